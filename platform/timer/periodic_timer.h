#pragma once
// The periodic timer of playback. Its callback runs on a high-priority thread of its own
// (SCHED_FIFO where allowed). Deadlines are absolute: a late wake-up never shifts the later
// periods; periods missed during a stall are counted, not replayed in a burst.
#include <cstdint>

namespace vn::platform {

using TimerCallback = void (*)(uint32_t timerId, uint32_t msg, uintptr_t user, uintptr_t dw1,
                               uintptr_t dw2);

// Starts a periodic timer; returns its id, 0 on failure (period 0 is a failure).
uint16_t startPeriodicTimer(uint32_t periodMs, uint32_t resolutionMs, TimerCallback callback,
                            uintptr_t user);
// Stops the timer and waits until its callback is no longer running, unless called from
// that callback itself.
void stopPeriodicTimer(uint16_t timerId);
// Stops the timer without waiting for a callback that runs at this moment (for a caller that
// holds a lock the callback may be waiting for); no new period starts after it returns.
void cancelPeriodicTimer(uint16_t timerId);
// Requests and releases a minimum timer resolution (kept for callers' symmetry).
void beginTimerPeriod(uint32_t ms);
void endTimerPeriod(uint32_t ms);
// Periods that the timer could not serve in time.
uint64_t missedPeriods(uint16_t timerId);
// Where the timer's grid begins (platform::monotonicMicros), for measurements: period n is due
// at this time + n x the period. 0 for a timer that does not run.
uint64_t timerStartMicros(uint16_t timerId);

// A manual clock for tests: while enabled, new timers never fire by themselves and
// fireManualTimers() runs one period of every active timer on the caller's thread.
// VEXLOR_TIMER=manual in the environment enables it at start.
void setManualTimers(bool enabled);
bool manualTimersEnabled();
void fireManualTimers(unsigned periods = 1);
// Makes the next startPeriodicTimer fail (tests of the failure path).
void failNextTimerStart();

}  // namespace vn::platform
