// Forwarding of sends to the session's synthesizer through the shared ring
// (platform/core/shm_ring.h).
#include "platform/midi/synth/synth_forward.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "platform/core/immortal.h"
#include "platform/midi/midi_devices.h"
#include "platform/shared_state/session.h"
#include "platform/shared_state/shared_segment.h"

namespace vn::platform::midi::synth {
namespace {

constexpr const char* kPurpose = "synthfwd";
static_assert(kForwardLongMax <= UINT16_MAX);

// How long a claimed cell may stay unposted before the reader takes its poster for dead.
constexpr auto kStallLimit = std::chrono::milliseconds(1000);

pid_t pidOf(uint64_t owner) { return static_cast<pid_t>(owner & 0xFFFFFFFFu); }

bool ownerAlive(uint64_t owner) {
    const pid_t pid = pidOf(owner);
    if (owner == 0 || pid <= 0) return false;
    if (pid == ::getpid()) return true;
    // EPERM means the number now belongs to another user's process: the owner is gone.
    return ::kill(pid, 0) == 0;
}

void playEntry(OutputPort& port, const ForwardEntry& entry) {
    switch (entry.kind) {
        case ForwardEntry::Short:
            port.sendShort(entry.message);
            break;
        case ForwardEntry::Long:
            if (entry.length > 0) port.sendLong(entry.data, entry.length);
            break;
        case ForwardEntry::ShortBatch: {
            uint32_t messages[kForwardBatchMax];
            const std::size_t count = std::min<std::size_t>(entry.length / 4, kForwardBatchMax);
            std::memcpy(messages, entry.data, count * 4);
            port.sendShorts(messages, count);
            break;
        }
        case ForwardEntry::Reset:
            port.reset();
            break;
        default:
            break;
    }
}

// Posts a run of short messages as batch entries; false when one of them was dropped.
bool pushShorts(ForwardRing& ring, const uint32_t* messages, std::size_t count) {
    bool all = true;
    for (std::size_t at = 0; at < count; at += kForwardBatchMax) {
        const std::size_t n = std::min(kForwardBatchMax, count - at);
        all &= ring.push(ForwardEntry::ShortBatch, 0,
                         reinterpret_cast<const uint8_t*>(messages + at), n * sizeof(uint32_t));
    }
    return all;
}

// The owner's port: its own sends go through the ring as the others' do, and its reader plays
// them all in order, so that no sender waits for the synthesizer.
class OwnedPort final : public OutputPort {
  public:
    OwnedPort(std::unique_ptr<OutputPort> port, std::unique_ptr<SharedSegment> mapping,
              uint64_t owner)
        : port_(std::move(port)),
          mapping_(std::move(mapping)),
          ring_(static_cast<ForwardRing*>(mapping_->data())),
          owner_(owner) {}

    // Plays what is still in the ring, then gives up the ownership (also when start failed).
    ~OwnedPort() override {
        if (thread_.joinable()) {
            stopping_.store(true);
            ring_->ring.nudgeReader();
            thread_.join();
        }
        uint64_t mine = owner_;
        ring_->owner.compare_exchange_strong(mine, 0);
    }

    // Starts reading the ring; throws std::system_error when no thread can be made.
    void start() {
        thread_ = std::thread([this] { run(); });
    }

    unsigned sendShort(uint32_t message) override {
        post(ForwardEntry::Short, message, nullptr, 0);
        return kNoError;
    }
    unsigned sendShorts(const uint32_t* messages, std::size_t count) override {
        if (count > 0 && pushShorts(*ring_, messages, count)) ring_->ring.wakeReader();
        return kNoError;
    }
    unsigned sendLong(const uint8_t* data, std::size_t length) override {
        if (length == 0) return kNoError;
        if (data == nullptr) return kErrInvalidParam;
        if (length <= kForwardLongMax) {
            post(ForwardEntry::Long, 0, data, length);
            return kNoError;
        }
        // Too long for a cell: played here, once everything sent before it has been played.
        std::unique_lock<std::mutex> lock(playMutex_);
        drained_.wait_for(lock, kStallLimit, [this] { return ring_->ring.empty(); });
        return port_->sendLong(data, length);
    }
    unsigned reset() override {
        post(ForwardEntry::Reset, 0, nullptr, 0);
        return kNoError;
    }

  private:
    void run();
    void post(ForwardEntry::Kind kind, uint32_t message, const uint8_t* data, std::size_t length) {
        if (ring_->push(kind, message, data, length)) ring_->ring.wakeReader();
    }

    std::unique_ptr<OutputPort> port_;  // the synthesizer goes last
    std::unique_ptr<SharedSegment> mapping_;
    ForwardRing* ring_;
    const uint64_t owner_;
    std::atomic<bool> stopping_{false};
    std::mutex playMutex_;  // held while an entry plays
    std::condition_variable drained_;
    std::thread thread_;
};

void OwnedPort::run() {
    auto entry = std::make_unique<ForwardEntry>();
    RingStallWatch stall(kStallLimit);
    auto& ring = ring_->ring;
    for (;;) {
        bool played;
        {
            std::lock_guard<std::mutex> guard(playMutex_);
            played = ring.pop(*entry);
            if (played) playEntry(*port_, *entry);
        }
        if (played) continue;
        drained_.notify_all();
        if (stall.skipIfStalled(ring)) continue;
        // Stopping: what was posted before has been played.
        if (stopping_.load()) return;
        ring.waitForPost(stall.watching() ? 20 : 1000);
    }
}

// Takes the session's synthesizer for this process; 0 when another living process has it.
uint64_t claim(ForwardRing& ring) {
    for (;;) {
        uint64_t current = ring.owner.load();
        if (ownerAlive(current)) return 0;
        const uint32_t generation = ring.generation.fetch_add(1) + 1;
        const uint64_t mine = static_cast<uint32_t>(::getpid()) | static_cast<uint64_t>(generation)
                                                                      << 32;
        if (ring.owner.compare_exchange_strong(current, mine)) return mine;
    }
}

void release(ForwardRing& ring, uint64_t mine) { ring.owner.compare_exchange_strong(mine, 0); }

// Posts to the ring of the current session.
class ForwardingPort final : public OutputPort {
  public:
    unsigned sendShort(uint32_t message) override {
        post(ForwardEntry::Short, message, nullptr, 0);
        return kNoError;
    }
    unsigned sendLong(const uint8_t* data, std::size_t length) override {
        if (data == nullptr && length > 0) return kErrInvalidParam;
        if (length > 0) post(ForwardEntry::Long, 0, data, length);
        return kNoError;
    }
    unsigned reset() override {
        post(ForwardEntry::Reset, 0, nullptr, 0);
        return kNoError;
    }

    ForwardRing* attach() {
        std::lock_guard<std::mutex> guard(mutex_);
        return attached();
    }

  private:
    // Under mutex_; null when the session has no ring.
    ForwardRing* attached() {
        std::string session = sessionName();
        auto* ring = mapping_ ? static_cast<ForwardRing*>(mapping_->data()) : nullptr;
        if (ring && session == session_ && ownerAlive(ring->owner.load())) return ring;
        // Without an owner the ring may since have been made anew: look again. Nobody else
        // uses the old mapping, all use is under mutex_.
        if (auto fresh = SharedSegment::open(kPurpose, sizeof(ForwardRing)))
            mapping_ = std::move(fresh);
        else if (session != session_)
            mapping_.reset();
        session_ = std::move(session);
        return mapping_ ? static_cast<ForwardRing*>(mapping_->data()) : nullptr;
    }

    void post(ForwardEntry::Kind kind, uint32_t message, const uint8_t* data, std::size_t length) {
        std::lock_guard<std::mutex> guard(mutex_);
        ForwardRing* ring = attached();
        if (!ring) return;  // nobody ever played the synthesizer in this session
        if (!ownerAlive(ring->owner.load())) {
            ring->unowned.fetch_add(1, std::memory_order_relaxed);
            return;
        }
        if (ring->push(kind, message, data, length)) ring->ring.wakeReader();
    }

    unsigned sendShorts(const uint32_t* messages, std::size_t count) override {
        std::lock_guard<std::mutex> guard(mutex_);
        ForwardRing* ring = attached();
        if (!ring || count == 0) return kNoError;
        if (!ownerAlive(ring->owner.load())) {
            ring->unowned.fetch_add(count, std::memory_order_relaxed);
            return kNoError;
        }
        if (pushShorts(*ring, messages, count)) ring->ring.wakeReader();
        return kNoError;
    }

    std::mutex mutex_;
    std::string session_;
    std::unique_ptr<SharedSegment> mapping_;
};

ForwardingPort& forwarder() {
    static Immortal<ForwardingPort> instance;
    return *instance;
}

}  // namespace

bool ForwardRing::push(ForwardEntry::Kind kind, uint32_t message, const uint8_t* data,
                       std::size_t length) {
    if (length > kForwardLongMax) {
        tooLong.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    return ring.pushWith([&](ForwardEntry& entry) {
        entry.kind = kind;
        entry.length = static_cast<uint16_t>(length);
        entry.message = message;
        if (length > 0) std::memcpy(entry.data, data, length);
    });
}

pid_t forwardOwner() {
    ForwardRing* ring = forwarder().attach();
    const uint64_t owner = ring ? ring->owner.load() : 0;
    return ownerAlive(owner) ? pidOf(owner) : 0;
}

ForwardCounts forwardCounts() {
    ForwardCounts counts;
    if (ForwardRing* ring = forwarder().attach()) {
        counts.overflow = ring->ring.overflow.load();
        counts.tooLong = ring->tooLong.load();
        counts.unowned = ring->unowned.load();
        counts.abandoned = ring->ring.abandoned.load();
    }
    return counts;
}

OutputPort& forwardingPort() { return forwarder(); }

std::unique_ptr<OutputPort> openOwned(
    const std::function<std::unique_ptr<OutputPort>(unsigned* error)>& open, unsigned* error) {
    auto mapping = SharedSegment::createOrOpen(kPurpose, sizeof(ForwardRing));
    if (!mapping) {
        *error = kErrNoMemory;
        return nullptr;
    }
    auto& ring = *static_cast<ForwardRing*>(mapping->data());
    const uint64_t mine = claim(ring);
    if (mine == 0) {
        *error = kNoError;
        return nullptr;
    }
    ring.ring.reset();
    *error = kNoError;
    std::unique_ptr<OutputPort> port = open(error);
    if (!port) {
        release(ring, mine);
        if (*error == kNoError) *error = kErrNotReady;
        return nullptr;
    }
    auto owned = std::make_unique<OwnedPort>(std::move(port), std::move(mapping), mine);
    try {
        owned->start();
    } catch (const std::system_error&) {
        *error = kErrNoMemory;
        return nullptr;
    }
    return owned;
}

}  // namespace vn::platform::midi::synth
