#pragma once
// The engine's own processing context in this process: one thread that handles incoming MIDI.
// The input threads of the device layer hand each message over without waiting (so they never
// wait for the engine lock, and a device or timer can be closed while the lock is held), into
// one of two bounded lanes: MIDI real-time messages (start, stop, clock) in a small lane of
// their own that is always served first, everything else in the other. Each lane keeps its
// arrival order; what finds its lane full is counted and dropped, so a flood of input neither
// grows the process nor holds up a start, a stop or the clock behind it.
#include <cstdint>

namespace vn::engine {

constexpr uint32_t kInputLaneCapacity = 4096;    // channel messages waiting to be handled
constexpr uint32_t kRealtimeLaneCapacity = 256;  // start, stop and clock waiting

struct IncomingMessage {
    uint32_t device;
    uint32_t generation;  // of the device's opening in this process
    uint32_t message;     // status + 256 x data1 + 65536 x data2
    uintptr_t instance;
};

// Hands a message over; it is handled later on the context thread, outside any lock of the
// caller (by handleIncoming of the input family). False, and counted, when its lane is full.
bool submitIncoming(const IncomingMessage& message);

// Waits until every message handed over so far has been handled. Never call it while holding
// the engine lock.
void waitForEngineContext();

// What this process's lanes took and dropped so far.
struct InputCounts {
    uint64_t handled = 0;
    uint64_t dropped = 0;          // ordinary lane full
    uint64_t realtimeDropped = 0;  // real-time lane full
};
__attribute__((visibility("default"))) InputCounts inputCounts();

}  // namespace vn::engine
