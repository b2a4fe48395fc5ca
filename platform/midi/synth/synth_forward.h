#pragma once
// The built-in synthesizer lives in one process of a session, its owner: the process that
// opened it. The other processes of the session reach it through a shared ring ("synthfwd"),
// which the owner reads on a thread of its own and plays in order.
#include <sys/types.h>

#include <atomic>
#include <cstddef>  // offsetof
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/midi/backend.h"

namespace vn::platform::midi::synth {

constexpr uint32_t kForwardCapacity = 256;     // entries; a power of two
constexpr std::size_t kForwardLongMax = 1024;  // bytes of a long message; longer are dropped

struct ForwardEntry {
    enum Kind : uint16_t { Short = 1, Long = 2, Reset = 3 };
    uint16_t kind;
    uint16_t length;   // of data, for Long
    uint32_t message;  // for Short
    uint8_t data[kForwardLongMax];
};

// A bounded multi-producer, single-consumer ring in shared memory: posters claim a cell by
// advancing tail and never wait; the owner reads at head. All-zero bytes are an empty ring
// without an owner.
struct ForwardRing {
    struct Cell {
        // Less the cell's index: the position + 1 once posted, the position + capacity once read.
        std::atomic<uint32_t> seq;
        ForwardEntry entry;
    };

    std::atomic<uint64_t> owner;  // pid | generation << 32; 0 while nobody plays the synthesizer
    std::atomic<uint32_t> generation;
    std::atomic<uint64_t> overflow;   // dropped: the ring was full
    std::atomic<uint64_t> tooLong;    // dropped: a long message above kForwardLongMax
    std::atomic<uint64_t> unowned;    // dropped: no living owner
    std::atomic<uint64_t> abandoned;  // dropped: a poster stopped half-way
    alignas(64) std::atomic<uint32_t> tail;
    alignas(64) std::atomic<uint32_t> head;  // written by the owner only
    std::atomic<uint32_t> signal;            // a futex word, advanced after every post
    std::atomic<uint32_t> readerWaiting;
    alignas(64) Cell cells[kForwardCapacity];

    // false (and counted) when the ring is full or data is longer than kForwardLongMax.
    bool push(ForwardEntry::Kind kind, uint32_t message, const uint8_t* data, std::size_t length);
    bool pop(ForwardEntry& out);
    bool empty() const;     // nothing claimed that is not yet read
    bool readable() const;  // the cell at head is posted
    // Skips the cell at head, which a poster claimed and never finished; its message, should it
    // still come, is dropped.
    void skipStalled();
    // Drops everything not yet read, for a new owner.
    void reset();
};
// Every process of a session maps the same bytes.
static_assert(sizeof(ForwardEntry) == 1032 && sizeof(ForwardRing::Cell) == 1036);
static_assert(offsetof(ForwardRing, tail) == 64 && offsetof(ForwardRing, head) == 128 &&
              offsetof(ForwardRing, cells) == 192);
static_assert(sizeof(ForwardRing) == 192 + kForwardCapacity * 1036);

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
