// The bounded ring of one process's queue. A cell's sequence number is stored less its index,
// so that the all-zero bytes of a new segment are an empty ring and no page is touched
// before it is used.
#include <cstdint>

#include "platform/messages/message_store.h"

namespace vn::platform::messages {
namespace {

constexpr uint32_t kMask = kQueueCapacity - 1;

uint32_t loadSeq(const Cell& cell, uint32_t pos) {
    return cell.seq.load(std::memory_order_acquire) + (pos & kMask);
}

void storeSeq(Cell& cell, uint32_t pos, uint32_t seq) {
    cell.seq.store(seq - (pos & kMask), std::memory_order_release);
}

}  // namespace

void Queue::reset() {
    // What the previous owner left unread (or a poster that died half-way left unfinished)
    // is marked read, so the ring goes on from its tail.
    const uint32_t end = tail.load(std::memory_order_acquire);
    for (uint32_t pos = head; pos != end; ++pos)
        storeSeq(cells[pos & kMask], pos, pos + kQueueCapacity);
    head = end;
    overflow.store(0, std::memory_order_relaxed);
    wakePending.store(0, std::memory_order_release);
}

bool Queue::push(const Message& m) {
    uint32_t pos = tail.load(std::memory_order_relaxed);
    Cell* cell = nullptr;
    for (;;) {
        cell = &cells[pos & kMask];
        auto diff = static_cast<int32_t>(loadSeq(*cell, pos) - pos);
        if (diff == 0) {
            if (tail.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) break;
        } else if (diff < 0) {
            overflow.fetch_add(1, std::memory_order_relaxed);
            return false;
        } else {
            // Ahead of us: another poster took this cell, so the tail has moved on. A tail
            // that has not moved means a ring left inconsistent (by a process that died or
            // one of another build); the message is dropped rather than spun on forever.
            const uint32_t now = tail.load(std::memory_order_relaxed);
            if (now == pos) {
                overflow.fetch_add(1, std::memory_order_relaxed);
                return false;
            }
            pos = now;
        }
    }
    cell->msg = m;
    storeSeq(*cell, pos, pos + 1);
    return true;
}

bool Queue::pop(Message& out) {
    Cell& cell = cells[head & kMask];
    if (loadSeq(cell, head) != head + 1) return false;
    out = cell.msg;
    storeSeq(cell, head, head + kQueueCapacity);
    ++head;
    return true;
}

}  // namespace vn::platform::messages
