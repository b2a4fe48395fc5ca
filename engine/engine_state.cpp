#include <atomic>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

#include "engine/engine.h"
#include "engine/hooks.h"
#include "platform/messages/messages.h"
#include "platform/shared_state/shared_mutex.h"
#include "platform/shared_state/shared_segment.h"

namespace vn::engine {
namespace {

constexpr uint32_t kSegmentMagic = 0x564E4B31;  // "VNK1"
constexpr const char* kSegmentPurpose = "engine";

enum : uint32_t { kFresh = 0, kInitialising = 1, kReady = 2 };

struct Segment {
    std::atomic<uint32_t> initPhase;
    uint32_t magic;
    uint64_t stateSize;
    platform::SharedMutex mutex;
    alignas(64) State state;
};

// This process's mapping of the session's segment; never unmapped while the library is
// loaded, so a State pointer handed out stays valid.
std::unique_ptr<platform::SharedSegment> gMapping;
std::atomic<Segment*> gSegment{nullptr};
std::mutex gAttachMutex;
// Holds of the lock by this thread; device output and requests to the host leave with the
// outermost one.
thread_local int tLockDepth = 0;

Segment* initialise(platform::SharedSegment& mapping) {
    auto* seg = static_cast<Segment*>(mapping.data());
    uint32_t expected = kFresh;
    if (seg->initPhase.compare_exchange_strong(expected, kInitialising)) {
        seg->magic = kSegmentMagic;
        seg->stateSize = sizeof(State);
        seg->mutex.init();
        seg->initPhase.store(kReady, std::memory_order_release);
    }
    // Another process is setting it up: it takes microseconds.
    for (int i = 0; i < 100000 && seg->initPhase.load(std::memory_order_acquire) != kReady; ++i)
        std::this_thread::yield();
    if (seg->initPhase.load(std::memory_order_acquire) != kReady || seg->magic != kSegmentMagic ||
        seg->stateSize != sizeof(State))
        return nullptr;
    return seg;
}

Segment* attach(bool create) {
    if (Segment* seg = gSegment.load(std::memory_order_acquire)) return seg;
    std::lock_guard<std::mutex> guard(gAttachMutex);
    if (Segment* seg = gSegment.load(std::memory_order_acquire)) return seg;
    auto mapping = create ? platform::SharedSegment::createOrOpen(kSegmentPurpose, sizeof(Segment))
                          : platform::SharedSegment::open(kSegmentPurpose, sizeof(Segment));
    if (!mapping) return nullptr;
    Segment* seg = initialise(*mapping);
    if (!seg) return nullptr;
    gMapping = std::move(mapping);
    gSegment.store(seg, std::memory_order_release);
    return seg;
}

}  // namespace

Locked::Locked() : state_(nullptr) {
    if (Segment* seg = attach(false)) {
        seg->mutex.lock();
        state_ = &seg->state;
        ++tLockDepth;
    }
}

Locked::~Locked() {
    if (!state_) return;
    const bool outermost = --tLockDepth == 0;
    if (outermost) beforeEngineUnlock(*state_);
    gSegment.load(std::memory_order_relaxed)->mutex.unlock();
    if (outermost) afterEngineUnlock();
}

State* attachedState() {
    Segment* seg = gSegment.load(std::memory_order_acquire);
    return seg ? &seg->state : nullptr;
}

std::unique_ptr<platform::SharedSegment> mapStateSegment(State** state) {
    auto mapping = platform::SharedSegment::open(kSegmentPurpose, sizeof(Segment));
    if (!mapping) return nullptr;
    auto* seg = static_cast<Segment*>(mapping->data());
    if (seg->initPhase.load(std::memory_order_acquire) != kReady || seg->magic != kSegmentMagic ||
        seg->stateSize != sizeof(State))
        return nullptr;
    *state = &seg->state;
    return mapping;
}

State* createState() {
    Segment* seg = attach(true);
    return seg ? &seg->state : nullptr;
}

void detachState() {
    std::lock_guard<std::mutex> guard(gAttachMutex);
    gSegment.store(nullptr, std::memory_order_release);
    gMapping.reset();
}

void withStateForTests(void (*body)(State&, void*), void* context) {
    Locked lock;
    if (lock) body(*lock, context);
}

void notifyClients(State& s, uint16_t message, uint16_t wParam, int32_t lParam) {
    // Indexed loop over the count read each time: a window added meanwhile (under the same
    // lock, so only by this thread) is never half-read.
    for (int i = 0; i < s.notifyList.count; ++i)
        platform::postMessage(s.notifyList.items[i], message, wParam, lParam);
}

void notify(State& s, Msg msg, uint16_t wParam, int32_t lParam) {
    notifyClients(s, s.messageIds[msg], wParam, lParam);
}

void notifyMidiWindows(State& s, Msg msg, uint16_t wParam, int32_t lParam) {
    for (int i = 0; i < s.midiWindowList.count; ++i)
        platform::postMessage(s.midiWindowList.items[i], s.messageIds[msg], wParam, lParam);
}

}  // namespace vn::engine
