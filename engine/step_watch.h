#pragma once
// The steps of the host's timer find the engine lock free. The host publishes when its next step
// is due; in the last moments before that, every other thread of the session waits (a bounded
// time) before it takes the lock, until the step has had it. So a step never waits behind an
// editor's export that began just before it, whatever the number of editors.
#include <atomic>
#include <cstdint>

namespace vn::engine {

// Shared by the session's processes, written without the lock (in the host channel).
struct StepWatch {
    std::atomic<uint64_t> nextDue;    // platform::monotonicMicros of the next step; 0: none
    std::atomic<uint32_t> stepsDone;  // advanced once each step has let go of the lock
    std::atomic<uint32_t> waiting;    // threads waiting for the step
};

// Before a thread that plays no step takes the lock: waits while a step is about to be due and
// has not had the lock yet, at most until a little after it was due.
void keepOffForStep(StepWatch& watch);
// When the next step is due (0: none), and the end of the wait for the last one.
void publishStepDue(StepWatch& watch, uint64_t due);

}  // namespace vn::engine
