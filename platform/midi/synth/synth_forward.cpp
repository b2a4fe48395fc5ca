// Forwarding of sends to the session's synthesizer. A cell's sequence number is stored less its
// index, so that the all-zero bytes of a new segment are an empty ring and no page is touched
// before it is used. Posters publish a cell with a compare-and-swap, so that a cell the reader
// skipped or a new owner dropped is never published late.
#include "platform/midi/synth/synth_forward.h"

#include <linux/futex.h>
#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstring>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "platform/midi/midi_devices.h"
#include "platform/shared_state/session.h"
#include "platform/shared_state/shared_segment.h"

namespace vn::platform::midi::synth {
namespace {

constexpr const char* kPurpose = "synthfwd";
constexpr uint32_t kMask = kForwardCapacity - 1;
static_assert((kForwardCapacity & kMask) == 0, "the capacity is a power of two");
static_assert(kForwardLongMax <= UINT16_MAX);
static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t) &&
                  std::atomic<uint32_t>::is_always_lock_free &&
                  std::atomic<uint64_t>::is_always_lock_free,
              "the ring's atomics live in memory shared between processes");

// How long a claimed cell may stay unposted before the reader takes its poster for dead.
constexpr auto kStallLimit = std::chrono::seconds(1);

uint32_t rawSeq(uint32_t pos, uint32_t seq) { return seq - (pos & kMask); }

uint32_t loadSeq(const ForwardRing::Cell& cell, uint32_t pos) {
    return cell.seq.load(std::memory_order_acquire) + (pos & kMask);
}

void storeSeq(ForwardRing::Cell& cell, uint32_t pos, uint32_t seq) {
    cell.seq.store(rawSeq(pos, seq), std::memory_order_release);
}

pid_t pidOf(uint64_t owner) { return static_cast<pid_t>(owner & 0xFFFFFFFFu); }

bool ownerAlive(uint64_t owner) {
    const pid_t pid = pidOf(owner);
    if (owner == 0 || pid <= 0) return false;
    if (pid == ::getpid()) return true;
    // EPERM means the number now belongs to another user's process: the owner is gone.
    return ::kill(pid, 0) == 0;
}

// The futex word is in memory shared between processes: no private futex operations.
uint32_t* futexWord(std::atomic<uint32_t>& word) { return reinterpret_cast<uint32_t*>(&word); }

void futexWait(std::atomic<uint32_t>& word, uint32_t seen, std::chrono::milliseconds timeout) {
    timespec limit{};
    limit.tv_sec = static_cast<time_t>(timeout.count() / 1000);
    limit.tv_nsec = static_cast<long>(timeout.count() % 1000) * 1000000L;
    ::syscall(SYS_futex, futexWord(word), FUTEX_WAIT, seen, &limit, nullptr, 0);
}

void futexWake(std::atomic<uint32_t>& word) {
    ::syscall(SYS_futex, futexWord(word), FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
}

// After a post; the reader announces that it waits before it looks at signal a last time.
void wakeReader(ForwardRing& ring) {
    ring.signal.fetch_add(1);
    if (ring.readerWaiting.load()) futexWake(ring.signal);
}

void playEntry(OutputPort& port, const ForwardEntry& entry) {
    switch (entry.kind) {
        case ForwardEntry::Short:
            port.sendShort(entry.message);
            break;
        case ForwardEntry::Long:
            if (entry.length > 0) port.sendLong(entry.data, entry.length);
            break;
        case ForwardEntry::Reset:
            port.reset();
            break;
        default:
            break;
    }
}

// The owner's port: its own sends play at once, the others' arrive through the ring.
class OwnedPort final : public OutputPort {
  public:
    OwnedPort(std::unique_ptr<OutputPort> port, std::unique_ptr<SharedSegment> mapping,
              uint64_t owner)
        : port_(std::move(port)),
          mapping_(std::move(mapping)),
          ring_(static_cast<ForwardRing*>(mapping_->data())),
          owner_(owner) {}

    // Gives up the ownership, also when start failed.
    ~OwnedPort() override {
        if (thread_.joinable()) {
            stopping_.store(true);
            ring_->signal.fetch_add(1);
            futexWake(ring_->signal);
            thread_.join();
        }
        uint64_t mine = owner_;
        ring_->owner.compare_exchange_strong(mine, 0);
    }

    // Starts reading the ring; throws std::system_error when no thread can be made.
    void start() {
        thread_ = std::thread([this] { run(); });
    }

    unsigned sendShort(uint32_t message) override { return port_->sendShort(message); }
    unsigned sendLong(const uint8_t* data, std::size_t length) override {
        return port_->sendLong(data, length);
    }
    unsigned reset() override { return port_->reset(); }

  private:
    void run();

    std::unique_ptr<OutputPort> port_;  // the synthesizer goes last
    std::unique_ptr<SharedSegment> mapping_;
    ForwardRing* ring_;
    const uint64_t owner_;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

void OwnedPort::run() {
    using Clock = std::chrono::steady_clock;
    auto entry = std::make_unique<ForwardEntry>();
    bool stalled = false;
    uint32_t stalledAt = 0;
    Clock::time_point stalledSince;
    while (!stopping_.load()) {
        if (ring_->pop(*entry)) {
            stalled = false;
            playEntry(*port_, *entry);
            continue;
        }
        const bool pending = !ring_->empty();
        if (pending) {
            const uint32_t head = ring_->head.load(std::memory_order_relaxed);
            if (!stalled || stalledAt != head) {
                stalled = true;
                stalledAt = head;
                stalledSince = Clock::now();
            } else if (Clock::now() - stalledSince > kStallLimit) {
                ring_->skipStalled();
                stalled = false;
                continue;
            }
        }
        ring_->readerWaiting.store(1);
        const uint32_t seen = ring_->signal.load();
        if (!stopping_.load() && !ring_->readable())
            futexWait(ring_->signal, seen,
                      pending ? std::chrono::milliseconds(20) : std::chrono::milliseconds(1000));
        ring_->readerWaiting.store(0);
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
        if (ring->push(kind, message, data, length)) wakeReader(*ring);
    }

    std::mutex mutex_;
    std::string session_;
    std::unique_ptr<SharedSegment> mapping_;
};

ForwardingPort& forwarder() {
    static ForwardingPort& instance = *std::make_unique<ForwardingPort>().release();
    return instance;
}

}  // namespace

bool ForwardRing::push(ForwardEntry::Kind kind, uint32_t message, const uint8_t* data,
                       std::size_t length) {
    if (length > kForwardLongMax) {
        tooLong.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    uint32_t pos = tail.load(std::memory_order_relaxed);
    Cell* cell = nullptr;
    for (;;) {
        cell = &cells[pos & kMask];
        const auto diff = static_cast<int32_t>(loadSeq(*cell, pos) - pos);
        if (diff == 0) {
            if (tail.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) break;
        } else if (diff < 0) {
            overflow.fetch_add(1, std::memory_order_relaxed);
            return false;
        } else {
            pos = tail.load(std::memory_order_relaxed);
        }
    }
    cell->entry.kind = kind;
    cell->entry.length = static_cast<uint16_t>(length);
    cell->entry.message = message;
    if (length > 0) std::memcpy(cell->entry.data, data, length);
    uint32_t claimed = rawSeq(pos, pos);
    if (!cell->seq.compare_exchange_strong(claimed, rawSeq(pos, pos + 1), std::memory_order_release,
                                           std::memory_order_relaxed)) {
        abandoned.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    return true;
}

bool ForwardRing::pop(ForwardEntry& out) {
    const uint32_t at = head.load(std::memory_order_relaxed);
    Cell& cell = cells[at & kMask];
    if (loadSeq(cell, at) != at + 1) return false;
    out.kind = cell.entry.kind;
    out.message = cell.entry.message;
    out.length = cell.entry.length <= kForwardLongMax ? cell.entry.length : 0;
    if (out.length > 0) std::memcpy(out.data, cell.entry.data, out.length);
    storeSeq(cell, at, at + kForwardCapacity);
    head.store(at + 1, std::memory_order_release);
    return true;
}

bool ForwardRing::empty() const {
    return head.load(std::memory_order_relaxed) == tail.load(std::memory_order_acquire);
}

bool ForwardRing::readable() const {
    const uint32_t at = head.load(std::memory_order_relaxed);
    return loadSeq(cells[at & kMask], at) == at + 1;
}

void ForwardRing::skipStalled() {
    const uint32_t at = head.load(std::memory_order_relaxed);
    if (at == tail.load(std::memory_order_acquire)) return;
    storeSeq(cells[at & kMask], at, at + kForwardCapacity);
    head.store(at + 1, std::memory_order_release);
    abandoned.fetch_add(1, std::memory_order_relaxed);
}

void ForwardRing::reset() {
    const uint32_t end = tail.load(std::memory_order_acquire);
    uint32_t pos = head.load(std::memory_order_relaxed);
    if (end - pos > kForwardCapacity) pos = end - kForwardCapacity;
    // A poster still writing one of these cells finds it taken and drops its message.
    for (; pos != end; ++pos) storeSeq(cells[pos & kMask], pos, pos + kForwardCapacity);
    head.store(end, std::memory_order_release);
}

pid_t forwardOwner() {
    ForwardRing* ring = forwarder().attach();
    const uint64_t owner = ring ? ring->owner.load() : 0;
    return ownerAlive(owner) ? pidOf(owner) : 0;
}

ForwardCounts forwardCounts() {
    ForwardCounts counts;
    if (ForwardRing* ring = forwarder().attach()) {
        counts.overflow = ring->overflow.load();
        counts.tooLong = ring->tooLong.load();
        counts.unowned = ring->unowned.load();
        counts.abandoned = ring->abandoned.load();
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
    ring.reset();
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
