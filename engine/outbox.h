#pragma once
// Notifications leave the engine lock: while a thread holds it, what the engine posts is
// gathered in that thread's outbox, and the outermost release posts it, in the same order and
// with the same parameters, once no other process waits on this one.
#include <cstdint>
#include <vector>

#include "engine/state.h"

namespace vn::engine {

// One message to every window of a list, or a block of them: every (wParam, lParam) from
// (wParam, lParam) to (lastWParam, lastLParam), wParam outer, as a loop over song cells posts
// them. A block of a whole grid is one notice, however many cells it has.
struct Notice {
    uint16_t message;
    bool toMidiWindows;
    uint16_t wParam;
    uint16_t lastWParam;
    int32_t lParam;
    int32_t lastLParam;
};

// What one export posts, with the window lists as they were when it released the lock.
class Delivery {
  public:
    bool empty() const { return notices_.empty(); }
    void post() const;

  private:
    friend Delivery takeOutbox(const State& s);
    std::vector<Notice> notices_;
    std::vector<uint16_t> notifyWindows_;
    std::vector<uint16_t> midiWindows_;
    // Sent to a window whose queue could not take everything, once its reader has caught up.
    uint16_t refresh_ = 0;
};

// The notices a thread has gathered while it holds the engine lock (depth: how many times it
// holds it).
class Outbox {
  public:
    // Entered and left with the engine lock; true when this is the outermost hold.
    bool enter() { return depth_++ == 0; }
    bool leave() { return --depth_ == 0; }
    bool held() const { return depth_ > 0; }
    bool empty() const { return notices_.empty(); }
    // Drops the gathered notices: the export they belong to did not happen.
    void drop() { notices_.clear(); }

  private:
    friend void gather(const State& s, const Notice& notice);
    friend Delivery takeOutbox(const State& s);
    int depth_ = 0;
    std::vector<Notice> notices_;
};

// This thread's outbox.
Outbox& threadOutbox();
// Gathers a notice (posts it at once when this thread holds no lock, as no export runs then).
void gather(const State& s, const Notice& notice);
// Takes this thread's gathered notices, with the window lists they go to; under the lock.
Delivery takeOutbox(const State& s);

}  // namespace vn::engine
