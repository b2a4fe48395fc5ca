#pragma once
// The session's message state in shared memory: the atom table, the window table and one
// bounded queue per process. Internal to the messages module.
#include <sys/types.h>

#include <atomic>
#include <cstdint>

#include "platform/core/shm_ring.h"
#include "platform/messages/messages.h"
#include "platform/shared_state/shared_mutex.h"

namespace vn::platform::messages {

// Changed whenever the layout or the ring format changes, so stores of other builds refuse.
constexpr uint32_t kStoreMagic = 0x564E4D35;  // "VNM5"
constexpr uint16_t kFirstAtom = 0xC000;
constexpr int kAtomCapacity = 4096;
constexpr int kWindowCount = 65536;  // indexed by handle; 0 is never used
constexpr int kQueueSlots = 256;     // processes of a session with a queue at one time
// A whole burst of 100,000 messages fits, so a reader that keeps up at all loses none.
constexpr uint32_t kQueueCapacity = 1u << 17;
// Windows of one queue that can wait for a refresh at one time (see postMessage).
constexpr int kRefreshSlots = 8;

struct Atom {
    uint8_t len;
    char name[255];
};

using MessageRing = ShmRing<Message, kQueueCapacity>;
static_assert(sizeof(MessageRing::Cell) == 16);

// One process's queue. Its ring's overflow count is the queue's; its overflowed flag tells the
// reader that a post found no room.
struct Queue {
    std::atomic<uint64_t> owner;  // pid | generation << 32; 0 while free
    uint32_t generation;          // changed under the store mutex on every claim
    // 1 while a wake-up has been sent and the reader has not yet found the queue empty.
    std::atomic<uint32_t> wakePending;
    // Windows that lost messages to a full ring, each with the message that tells its reader
    // to re-read (window << 16 | message); taken by the reader once the ring is empty.
    std::atomic<uint32_t> refresh[kRefreshSlots];
    MessageRing ring;

    // Starts the ring over for a new owner, dropping what is left in it (also what a poster
    // that died half-way left unfinished).
    void reset() {
        ring.reset();
        wakePending.store(0, std::memory_order_release);
    }
};

struct Store {
    std::atomic<uint32_t> initPhase;
    uint32_t magic;
    SharedMutex mutex;  // guards the atom table, window allocation and queue claims
    uint32_t atomCount;
    uint32_t nextWindow;
    Atom atoms[kAtomCapacity];
    // A window: bit 63 in use, bits 48-55 queue slot, bits 32-47 queue generation, bits 0-31 pid.
    std::atomic<uint64_t> windows[kWindowCount];
    Queue queues[kQueueSlots];
};

constexpr uint64_t kWindowInUse = 1ull << 63;
static_assert(kQueueSlots <= 256, "a window entry holds the queue slot in 8 bits");
// Set in a queue's owner when a poster found its process gone: the queue takes no more posts
// and the next claim may take it over.
constexpr uint64_t kOwnerGone = 1ull << 63;

inline uint64_t ownerValue(pid_t pid, uint32_t generation) {
    return static_cast<uint32_t>(pid) | static_cast<uint64_t>(generation) << 32;
}
inline pid_t ownerPid(uint64_t owner) { return static_cast<pid_t>(owner & 0xFFFFFFFFu); }
inline uint64_t windowEntry(int slot, uint64_t owner) {
    return kWindowInUse | static_cast<uint64_t>(slot & 0xFF) << 48 |
           (owner & 0x0000FFFFFFFFFFFFull);
}
inline int windowSlot(uint64_t entry) { return static_cast<int>((entry >> 48) & 0xFF); }
// True when the window entry belongs to the queue's current owner.
inline bool sameOwner(uint64_t entry, uint64_t owner) {
    return (entry & 0x0000FFFFFFFFFFFFull) == (owner & 0x0000FFFFFFFFFFFFull);
}

}  // namespace vn::platform::messages
