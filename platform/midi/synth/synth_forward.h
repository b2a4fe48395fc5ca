#pragma once
// The built-in synthesizer lives in one process of a session, its owner: the process that
// opened it. Every send reaches it through a shared ring ("synthfwd"), which the owner reads on
// a thread of its own and plays in order: the other processes' sends and the owner's own, so
// that no sender (the playback timer least of all) ever waits for the synthesizer.
#include <sys/types.h>

#include <atomic>
#include <cstddef>  // offsetof
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/core/shm_ring.h"
#include "platform/midi/backend.h"

namespace vn::platform::midi::synth {

constexpr uint32_t kForwardCapacity = 256;     // entries; a power of two
constexpr std::size_t kForwardLongMax = 1024;  // bytes of a long message; longer are dropped

struct ForwardEntry {
    // ShortBatch carries short messages back to back in data, 4 bytes each (length bytes).
    enum Kind : uint16_t { Short = 1, Long = 2, Reset = 3, ShortBatch = 4 };
    uint16_t kind;
    uint16_t length;   // of data, for Long and ShortBatch
    uint32_t message;  // for Short
    uint8_t data[kForwardLongMax];
};
constexpr std::size_t kForwardBatchMax = kForwardLongMax / sizeof(uint32_t);

// The session's ring: any process posts, the owner reads on a thread of its own and plays in
// order. All-zero bytes are an empty ring without an owner.
struct ForwardRing {
    std::atomic<uint64_t> owner;  // pid | generation << 32; 0 while nobody plays the synthesizer
    std::atomic<uint32_t> generation;
    std::atomic<uint64_t> tooLong;  // dropped: a long message above kForwardLongMax
    std::atomic<uint64_t> unowned;  // dropped: no living owner
    // Its overflow counts what was dropped for want of room, its abandoned count what a poster
    // left half-way.
    ShmRing<ForwardEntry, kForwardCapacity> ring;

    // false (and counted) when the ring is full or data is longer than kForwardLongMax.
    bool push(ForwardEntry::Kind kind, uint32_t message, const uint8_t* data, std::size_t length);
};
// Every process of a session maps the same bytes.
static_assert(sizeof(ForwardEntry) == 1032 && sizeof(ShmRing<ForwardEntry, 1>::Cell) == 1036);
static_assert(offsetof(ForwardRing, ring) == 64 &&
              sizeof(ForwardRing) == 64 + 128 + kForwardCapacity * 1036);

// The session's owner pid, 0 when none lives.
pid_t forwardOwner();

// What the session's ring dropped so far (all 0 when the session has no ring).
struct ForwardCounts {
    uint64_t overflow = 0;
    uint64_t tooLong = 0;
    uint64_t unowned = 0;
    uint64_t abandoned = 0;
};
ForwardCounts forwardCounts();

// The port of a process that did not open the synthesizer: it posts to the owner, and drops
// what it is sent while there is none. Never destroyed.
OutputPort& forwardingPort();

// Opens the synthesizer with open and makes this process its owner for the session. When
// another living process owns it already, nothing is opened: null with *error kNoError, and
// this process reaches it as any other through forwardingPort().
std::unique_ptr<OutputPort> openOwned(
    const std::function<std::unique_ptr<OutputPort>(unsigned* error)>& open, unsigned* error);

}  // namespace vn::platform::midi::synth
