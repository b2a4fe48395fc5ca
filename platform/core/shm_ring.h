#pragma once
// A bounded multi-producer, single-consumer ring that may live in memory shared between
// processes: every shared queue of the system is one (the posted-message queues, the
// synthesizer's forwarding ring, the engine's requests to its host, the MIDI input lanes).
//
// - All-zero bytes are an empty ring: a cell's sequence number is stored less its index, so a
//   new segment needs no set-up and no page is touched before it is used.
// - Posters never wait: they claim a cell by advancing tail, fill it in place and publish it
//   with a compare-and-swap. A full ring drops the post and counts it.
// - A poster that dies (or stops) between claim and publish would hold up the reader for good:
//   the reader skips such a cell once it has waited for it longer than a limit of its choosing
//   (RingStallWatch). Should the poster still publish later, its compare-and-swap fails and its
//   message is dropped, so a skipped cell is never published late.
// - A ring left inconsistent (by a process of another build under the same name) drops the
//   post instead of spinning on it.
#include <atomic>
#include <chrono>
#include <cstdint>

#include "platform/core/futex.h"

namespace vn::platform {

template <typename Payload, uint32_t Capacity>
struct ShmRing {
    static_assert(Capacity > 0 && (Capacity & (Capacity - 1)) == 0, "a power of two");
    static_assert(std::atomic<uint32_t>::is_always_lock_free &&
                      std::atomic<uint64_t>::is_always_lock_free &&
                      sizeof(std::atomic<uint32_t>) == sizeof(uint32_t),
                  "the ring's atomics live in memory shared between processes");
    static constexpr uint32_t kCapacity = Capacity;
    static constexpr uint32_t kMask = Capacity - 1;

    struct Cell {
        // Less the cell's index: the position once free for it, + 1 once posted, + capacity
        // once read.
        std::atomic<uint32_t> seq;
        Payload payload;
    };

    alignas(64) std::atomic<uint32_t> tail;
    // Posts dropped: the ring was full, or left inconsistent.
    std::atomic<uint64_t> overflow;
    // Set by every post that found no room; the reader takes it with takeOverflowed(). A
    // reader that must not silently miss anything (a whole-state refresh once it has drained)
    // looks here.
    std::atomic<uint32_t> overflowed;
    // Claimed cells that the reader skipped, and late posts into them that were dropped.
    std::atomic<uint64_t> abandoned;
    alignas(64) std::atomic<uint32_t> head;  // written by the reader only
    // For a reader that sleeps until something is posted: advanced after every post.
    std::atomic<uint32_t> signal;
    std::atomic<uint32_t> readerWaiting;
    alignas(64) Cell cells[Capacity];

    // Claims a cell, has fill(Payload&) write it in place and publishes it. False (and counted)
    // when the ring is full or its cell was taken from the poster meanwhile.
    template <typename Fill>
    bool pushWith(Fill&& fill) {
        uint32_t pos = tail.load(std::memory_order_relaxed);
        Cell* cell = nullptr;
        for (;;) {
            cell = &cells[pos & kMask];
            const auto diff = static_cast<int32_t>(loadSeq(*cell, pos) - pos);
            if (diff == 0) {
                if (tail.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) break;
            } else if (diff < 0) {
                dropFull();
                return false;
            } else {
                // Ahead of us: another poster took this cell, so the tail has moved on. A tail
                // that has not moved means a ring left inconsistent.
                const uint32_t now = tail.load(std::memory_order_relaxed);
                if (now == pos) {
                    dropFull();
                    return false;
                }
                pos = now;
            }
        }
        fill(cell->payload);
        uint32_t claimed = rawSeq(pos, pos);
        if (!cell->seq.compare_exchange_strong(claimed, rawSeq(pos, pos + 1),
                                               std::memory_order_release,
                                               std::memory_order_relaxed)) {
            abandoned.fetch_add(1, std::memory_order_relaxed);
            return false;
        }
        return true;
    }

    bool push(const Payload& p) {
        return pushWith([&p](Payload& cell) { cell = p; });
    }

    // Hands the payload at head to take(const Payload&) and frees its cell; false when the cell
    // at head is not posted (the ring is empty, or its poster has not finished).
    template <typename Take>
    bool popWith(Take&& take) {
        const uint32_t at = head.load(std::memory_order_relaxed);
        Cell& cell = cells[at & kMask];
        if (loadSeq(cell, at) != at + 1) return false;
        take(cell.payload);
        storeSeq(cell, at, at + Capacity);
        head.store(at + 1, std::memory_order_release);
        return true;
    }

    bool pop(Payload& out) {
        return popWith([&out](const Payload& p) { out = p; });
    }

    // Nothing claimed that is not yet read.
    bool empty() const {
        return head.load(std::memory_order_relaxed) == tail.load(std::memory_order_acquire);
    }
    // The cell at head is posted.
    bool readable() const {
        const uint32_t at = head.load(std::memory_order_relaxed);
        return loadSeq(cells[at & kMask], at) == at + 1;
    }
    uint32_t size() const {
        return tail.load(std::memory_order_acquire) - head.load(std::memory_order_relaxed);
    }

    // Skips the cell at head, which a poster claimed and never finished.
    void skipStalled() {
        const uint32_t at = head.load(std::memory_order_relaxed);
        if (at == tail.load(std::memory_order_acquire)) return;
        storeSeq(cells[at & kMask], at, at + Capacity);
        head.store(at + 1, std::memory_order_release);
        abandoned.fetch_add(1, std::memory_order_relaxed);
    }

    // Drops everything not yet read (for a new reader); a poster still writing one of these
    // cells finds it taken and drops its message.
    void reset() {
        const uint32_t end = tail.load(std::memory_order_acquire);
        uint32_t pos = head.load(std::memory_order_relaxed);
        if (end - pos > Capacity) pos = end - Capacity;
        for (; pos != end; ++pos) storeSeq(cells[pos & kMask], pos, pos + Capacity);
        head.store(end, std::memory_order_release);
        overflow.store(0, std::memory_order_relaxed);
        overflowed.store(0, std::memory_order_relaxed);
    }

    // True, once, when a post found no room since the last call.
    bool takeOverflowed() { return overflowed.exchange(0, std::memory_order_acq_rel) != 0; }

    // After a post: wakes a reader that sleeps in waitForPost.
    void wakeReader() {
        signal.fetch_add(1);
        if (readerWaiting.load()) futexWake(signal);
    }

    // Sleeps until something is posted, at most timeoutMs (the reader only).
    void waitForPost(int timeoutMs) {
        readerWaiting.store(1);
        const uint32_t seen = signal.load();
        if (!readable()) futexWait(signal, seen, timeoutMs);
        readerWaiting.store(0);
    }
    // Wakes the reader without a post (to tell it to look at something else).
    void nudgeReader() {
        signal.fetch_add(1);
        futexWake(signal);
    }

  private:
    static uint32_t rawSeq(uint32_t pos, uint32_t seq) { return seq - (pos & kMask); }
    static uint32_t loadSeq(const Cell& cell, uint32_t pos) {
        return cell.seq.load(std::memory_order_acquire) + (pos & kMask);
    }
    static void storeSeq(Cell& cell, uint32_t pos, uint32_t seq) {
        cell.seq.store(rawSeq(pos, seq), std::memory_order_release);
    }
    void dropFull() {
        overflow.fetch_add(1, std::memory_order_relaxed);
        overflowed.store(1, std::memory_order_release);
    }
};

// The reader's watch over a cell at head that was claimed and is not posted: once the reader
// has found it so for longer than the limit, at the same head, it skips it.
class RingStallWatch {
  public:
    explicit RingStallWatch(std::chrono::milliseconds limit) : limit_(limit) {}

    // Call after a pop found nothing; true when it skipped a cell (pop again).
    template <typename Ring>
    bool skipIfStalled(Ring& ring) {
        if (ring.empty()) {
            watching_ = false;
            return false;
        }
        const uint32_t at = ring.head.load(std::memory_order_relaxed);
        const auto now = std::chrono::steady_clock::now();
        if (!watching_ || at_ != at) {
            watching_ = true;
            at_ = at;
            since_ = now;
            return false;
        }
        if (now - since_ < limit_) return false;
        ring.skipStalled();
        watching_ = false;
        return true;
    }

    // A cell is being waited for: the reader should look again within this time.
    bool watching() const { return watching_; }
    std::chrono::milliseconds limit() const { return limit_; }

  private:
    std::chrono::milliseconds limit_;
    bool watching_ = false;
    uint32_t at_ = 0;
    std::chrono::steady_clock::time_point since_;
};

}  // namespace vn::platform
