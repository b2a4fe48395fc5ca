#include "engine/outbox.h"

#include "engine/messages.h"
#include "platform/messages/messages.h"

namespace vn::engine {
namespace {

thread_local Outbox tOutbox;

template <typename Fn>
void forEachMessage(const Notice& n, Fn fn) {
    for (uint32_t w = n.wParam; w <= n.lastWParam; ++w)
        for (int64_t l = n.lParam; l <= n.lastLParam; ++l)
            fn(static_cast<uint16_t>(w), static_cast<int32_t>(l));
}

std::vector<uint16_t> windowsOf(const FixedList<uint16_t, kMaxWindows>& list) {
    return {list.items, list.items + list.count};
}

}  // namespace

Outbox& threadOutbox() { return tOutbox; }

void gather(const State& s, const Notice& notice) {
    tOutbox.notices_.push_back(notice);
    if (tOutbox.depth_ == 0) takeOutbox(s).post();
}

Delivery takeOutbox(const State& s) {
    Delivery d;
    d.notices_.swap(tOutbox.notices_);
    if (d.notices_.empty()) return d;
    d.notifyWindows_ = windowsOf(s.notifyList);
    d.midiWindows_ = windowsOf(s.midiWindowList);
    d.refresh_ = s.messageIds[vnm_LOADSONG];
    return d;
}

// Message by message, each to every window of its list in list order, each reader woken once
// for the whole delivery. A window whose queue is full or gone gets nothing more of it: a full
// one is sent the refresh once its reader has caught up, and re-reads the whole state then.
void Delivery::post() const {
    platform::PostRun run;
    std::vector<uint8_t> notifyDone(notifyWindows_.size(), 0);
    for (const Notice& n : notices_) {
        if (n.toMidiWindows) {
            forEachMessage(n, [&](uint16_t w, int32_t l) {
                for (uint16_t window : midiWindows_) run.post(window, n.message, w, l);
            });
            continue;
        }
        forEachMessage(n, [&](uint16_t w, int32_t l) {
            for (std::size_t i = 0; i < notifyWindows_.size(); ++i) {
                if (notifyDone[i]) continue;
                if (run.post(notifyWindows_[i], n.message, w, l, refresh_) !=
                    platform::PostResult::Posted)
                    notifyDone[i] = 1;
            }
        });
    }
}

}  // namespace vn::engine
