#include <atomic>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "engine/engine.h"
#include "engine/hooks.h"
#include "engine/journal.h"
#include "engine/outbox.h"
#include "engine/step_watch.h"
#include "platform/messages/messages.h"
#include "platform/shared_state/session.h"
#include "platform/shared_state/shared_mutex.h"
#include "platform/shared_state/shared_segment.h"

namespace vn::engine {
namespace {

constexpr uint32_t kSegmentMagic = 0x564E4B32;  // "VNK2"
constexpr const char* kSegmentPurpose = "engine";

enum : uint32_t { kFresh = 0, kInitialising = 1, kReady = 2 };

// The layout of the state, as the sizes and places of its parts: a build that moves a field or
// resizes a record makes another value, even where the segment keeps its size. (A field that
// changes its meaning in place needs a new magic.)
constexpr uint64_t layoutOf(std::initializer_list<std::size_t> parts) {
    uint64_t hash = 14695981039346656037ull;  // FNV-1a
    for (std::size_t part : parts) {
        hash ^= part;
        hash *= 1099511628211ull;
    }
    return hash;
}
#define VN_AT(field) offsetof(State, field)
constexpr uint64_t kStateLayout = layoutOf({
    sizeof(State),
    sizeof(TrackRecord),
    sizeof(SongColumn),
    sizeof(PhraseRecord),
    sizeof(MuteSetRecord),
    sizeof(CommandRecord),
    sizeof(PendingNoteOff),
    sizeof(PatternEntry),
    sizeof(OutputDeviceEntry),
    sizeof(InputDeviceEntry),
    sizeof(GlobalBlock),
    sizeof(HostRequest),
    sizeof(HostReply),
    sizeof(PlaybackState),
    kJournalBlockSize,
    VN_AT(outputDevices),
    VN_AT(inputDevices),
    VN_AT(timerId),
    VN_AT(trackSlot),
    VN_AT(trackCount),
    VN_AT(globalBlock),
    VN_AT(patternTable),
    VN_AT(currentStep),
    VN_AT(songStart),
    VN_AT(recording),
    VN_AT(notifyList),
    VN_AT(midiWindowList),
    VN_AT(firstStep),
    VN_AT(tick),
    VN_AT(clockMode),
    VN_AT(mapName),
    VN_AT(muteQ),
    VN_AT(messageIds),
    VN_AT(listsExist),
    VN_AT(columnCount),
    VN_AT(columnSlot),
    VN_AT(phrases),
    VN_AT(muteSets),
    VN_AT(commands),
    VN_AT(playback),
    VN_AT(playback.hostPid),
    VN_AT(playback.clockWanted),
    VN_AT(playback.clockAsker),
    VN_AT(playback.pendingCount),
    VN_AT(playback.pending),
    VN_AT(playback.host),
    VN_AT(playback.host.replies),
    VN_AT(trackStore),
    VN_AT(columnStore),
});
#undef VN_AT

struct Segment {
    std::atomic<uint32_t> initPhase;
    uint32_t magic;
    uint64_t layout;
    platform::SharedMutex mutex;
    alignas(kStatePageSize) State state;
    Journal journal;
};

// A segment set up by this build; reported when it is another build's.
bool ofThisBuild(const Segment& seg) {
    if (seg.magic == kSegmentMagic && seg.layout == kStateLayout) return true;
    platform::reportSessionOfAnotherBuild();
    return false;
}

// This process's mapping of the session's segment; unmapped only by detachState, not even at
// exit, so a State pointer handed out stays valid and the engine's threads (the timer, the
// host's service, MIDI input) may take the lock while the process ends.
struct Mapping {
    std::unique_ptr<platform::SharedSegment> segment;
    ~Mapping() {
        if (segment) segment->leaveMapped();
    }
};
Mapping gMapping;
std::atomic<Segment*> gSegment{nullptr};
std::mutex gAttachMutex;
std::atomic<void (*)()> gKeepHook{nullptr};
std::atomic<void (*)()> gReleaseHook{nullptr};

// The tests' check of keep(): with it on, the outermost hold of the lock copies the state and
// its release compares the copy with the state, block by block. A block that the export changed
// and did not keep is one that a killed process would leave half-done. Guarded by the lock.
struct KeepCheck {
    std::atomic<bool> on{std::getenv("VEXLOR_CHECK_KEEPS") != nullptr};
    bool copied = false;
    std::vector<uint8_t> before;
    std::vector<std::size_t> unkept;  // offsets in the state of the blocks found
};
KeepCheck& keepCheck() {
    static KeepCheck& check = *std::make_unique<KeepCheck>().release();
    return check;
}

void beginKeepCheck(const State& state) {
    KeepCheck& c = keepCheck();
    c.copied = c.on.load(std::memory_order_relaxed);
    if (!c.copied) return;
    c.before.resize(sizeof(State));
    // Not the host channel, which other threads write meanwhile without the lock.
    const auto* bytes = reinterpret_cast<const uint8_t*>(&state);
    std::memcpy(c.before.data(), bytes, kHostChannelOffset);
    std::memcpy(c.before.data() + kHostChannelEnd, bytes + kHostChannelEnd,
                sizeof(State) - kHostChannelEnd);
}

void endKeepCheck(const Segment& seg) {
    KeepCheck& c = keepCheck();
    if (!c.copied) return;
    c.copied = false;
    std::vector<bool> kept(kStateBlocks);
    const uint32_t count = seg.journal.count.load(std::memory_order_relaxed);
    for (uint32_t i = 0; i < count && i < kStateBlocks; ++i) kept[seg.journal.blocks[i]] = true;
    const auto* now = reinterpret_cast<const uint8_t*>(&seg.state);
    for (std::size_t block = 0; block < kStateBlocks; ++block) {
        if (kept[block] || isLockFreeBlock(block)) continue;
        const std::size_t at = block * kJournalBlockSize;
        const std::size_t n = std::min(kJournalBlockSize, sizeof(State) - at);
        if (std::memcmp(c.before.data() + at, now + at, n) != 0) c.unkept.push_back(at);
    }
}

// A step of the host's timer, running on this thread: it keeps off no step, and publishes when
// the next one is due once it has let go of the lock.
constexpr uint64_t kLeaveDue = UINT64_MAX;  // a step that published nothing (a stale timer)
thread_local bool tTimerStep = false;
thread_local uint64_t tNextDue = kLeaveDue;

StepWatch& stepWatch(Segment& seg) { return seg.state.playback.host.steps; }

// Runs when a locker finds that the previous holder died inside an export.
void repairAfterDeadOwner(void* segment) {
    auto* seg = static_cast<Segment*>(segment);
    journalRollBack(seg->journal, seg->state);
}

Segment* initialise(platform::SharedSegment& mapping) {
    auto* seg = static_cast<Segment*>(mapping.data());
    uint32_t expected = kFresh;
    if (seg->initPhase.compare_exchange_strong(expected, kInitialising)) {
        seg->magic = kSegmentMagic;
        seg->layout = kStateLayout;
        seg->mutex.init();
        seg->initPhase.store(kReady, std::memory_order_release);
    }
    // Another process is setting it up: it takes microseconds.
    for (int i = 0; i < 100000 && seg->initPhase.load(std::memory_order_acquire) != kReady; ++i)
        std::this_thread::yield();
    if (seg->initPhase.load(std::memory_order_acquire) != kReady || !ofThisBuild(*seg))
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
    gMapping.segment = std::move(mapping);
    gSegment.store(seg, std::memory_order_release);
    return seg;
}

}  // namespace

Locked::Locked() : state_(nullptr), outbox_(nullptr), exceptions_(0) {
    if (Segment* seg = attach(false)) {
        if (!tTimerStep && !threadOutbox().held()) keepOffForStep(stepWatch(*seg));
        seg->mutex.lock(&repairAfterDeadOwner, seg);
        state_ = &seg->state;
        outbox_ = &threadOutbox();
        if (outbox_->enter()) {
            exceptions_ = std::uncaught_exceptions();
            beginKeepCheck(seg->state);
        }
    }
}

Locked::~Locked() {
    if (!state_) {
        tTimerStep = false;
        return;
    }
    Segment* seg = gSegment.load(std::memory_order_relaxed);
    if (!outbox_->leave()) {  // an inner hold
        seg->mutex.unlock();
        return;
    }
    // The outermost release: the export is done, or it is left by an exception and undone.
    Delivery delivery;
    if (std::uncaught_exceptions() > exceptions_) {
        keepCheck().copied = false;
        journalRollBack(seg->journal, seg->state);
        outbox_->drop();
    } else {
        endKeepCheck(*seg);
        if (!outbox_->empty() || seg->journal.count.load(std::memory_order_relaxed) != 0) {
            delivery = takeOutbox(seg->state);
            journalCommit(seg->journal);
        }
    }
    // Device output leaves first, then the notifications: a step's first byte waits on nobody.
    beforeEngineUnlock(seg->state);
    seg->mutex.unlock();
    if (void (*hook)() = gReleaseHook.load(std::memory_order_relaxed)) hook();
    // A step's output leaves first; then the threads that kept off the lock for it go on.
    afterEngineUnlock([&] {
        if (tTimerStep) {
            tTimerStep = false;
            if (tNextDue != kLeaveDue) publishStepDue(stepWatch(*seg), tNextDue);
        }
        if (!delivery.empty()) delivery.post();
    });
}

State* attachedState() {
    Segment* seg = gSegment.load(std::memory_order_acquire);
    return seg ? &seg->state : nullptr;
}

std::unique_ptr<platform::SharedSegment> mapStateSegment(State** state) {
    auto mapping = platform::SharedSegment::open(kSegmentPurpose, sizeof(Segment));
    if (!mapping) return nullptr;
    auto* seg = static_cast<Segment*>(mapping->data());
    if (seg->initPhase.load(std::memory_order_acquire) != kReady || !ofThisBuild(*seg))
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
    gMapping.segment.reset();
}

void withStateForTests(void (*body)(State&, void*), void* context) {
    Locked lock;
    keepCheck().copied = false;  // what a test arranges is no export's
    if (lock) body(*lock, context);
}

void keep(const void* p, std::size_t n) {
    if (void (*hook)() = gKeepHook.load(std::memory_order_relaxed)) hook();
    if (Segment* seg = gSegment.load(std::memory_order_relaxed))
        journalKeep(seg->journal, seg->state, p, n);
}

void setKeepHookForTests(void (*hook)()) { gKeepHook.store(hook); }

void beginTimerStep() {
    tTimerStep = true;
    tNextDue = kLeaveDue;
}

void setNextStepDue(uint64_t due) { tNextDue = due; }

void publishNextStepDue(uint64_t due) {
    if (Segment* seg = gSegment.load(std::memory_order_acquire))
        publishStepDue(stepWatch(*seg), due);
}

void setReleaseHookForTests(void (*hook)()) { gReleaseHook.store(hook); }

void setKeepCheckForTests(bool on) {
    Locked lock;  // not in the middle of a hold
    keepCheck().on.store(on);
}

std::vector<std::size_t> unkeptWritesForTests() {
    Locked lock;
    std::vector<std::size_t> found;
    found.swap(keepCheck().unkept);
    return found;
}

void notifyClients(State& s, uint16_t message, uint16_t wParam, int32_t lParam) {
    gather(s, Notice{message, false, wParam, wParam, lParam, lParam});
}

void notify(State& s, Msg msg, uint16_t wParam, int32_t lParam) {
    notifyClients(s, s.messageIds[msg], wParam, lParam);
}

void notifyBlock(State& s, Msg msg, uint16_t firstW, uint16_t lastW, int32_t firstL,
                 int32_t lastL) {
    if (lastW < firstW || lastL < firstL) return;
    gather(s, Notice{s.messageIds[msg], false, firstW, lastW, firstL, lastL});
}

void notifyMidiWindows(State& s, Msg msg, uint16_t wParam, int32_t lParam) {
    gather(s, Notice{s.messageIds[msg], true, wParam, wParam, lParam, lParam});
}

}  // namespace vn::engine
