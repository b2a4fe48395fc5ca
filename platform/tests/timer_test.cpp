/*
 * Exercises the periodic timer in two modes: fired by hand on the test's own thread, and running
 * on its own thread against the real clock. The callbacks receive the address of a Calls record as
 * their user value and report through it, and the tests block on that record until enough calls
 * have arrived. Where a test must show that a stopped timer stays silent, a second timer has to
 * fire several times first, so the silence covers periods that really passed.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "platform/core/clock.h"
#include "platform/tests/support/peer_process.h"
#include "platform/timer/periodic_timer.h"

namespace vn::platform {
namespace {

// Shared by the test thread and the timer's thread. The counters are atomic because the tests also
// read them without taking the mutex.
struct Calls {
    std::atomic<int> count{0};
    std::atomic<uint32_t> lastId{0};
    std::atomic<bool> stopInside{false};
    std::atomic<bool> stalledOnce{false};
    std::mutex mutex;
    std::condition_variable called;

    void add() {
        // Counting under the mutex keeps the increment from falling between a waiter's check and
        // its sleep, where the notification would be lost.
        std::lock_guard<std::mutex> guard(mutex);
        ++count;
        called.notify_all();
    }
};

void countCall(uint32_t id, uint32_t, uintptr_t user, uintptr_t, uintptr_t) {
    auto* calls = reinterpret_cast<Calls*>(user);
    // Stored before the count rises, so a test that has seen the call also sees its id.
    calls->lastId = id;
    calls->add();
    if (calls->stopInside) stopPeriodicTimer(static_cast<uint16_t>(id));
}

// The stall is what the test is about, not a wait for something.
void stallOnce(uint32_t, uint32_t, uintptr_t user, uintptr_t, uintptr_t) {
    auto* calls = reinterpret_cast<Calls*>(user);
    // exchange returns the old value, so only the first call sleeps; it is counted after the
    // stall.
    if (!calls->stalledOnce.exchange(true))
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
    calls->add();
}

// Waits for `n` calls; the bound of ten minutes only keeps a timer that never fires from
// hanging the run, so a slow machine cannot fail the test.
void waitForCalls(Calls& calls, int n) {
    std::unique_lock<std::mutex> lock(calls.mutex);
    calls.called.wait_for(lock, std::chrono::minutes(10), [&] { return calls.count >= n; });
}

// A second timer of the same period: once it has fired `periods` times, a stopped timer that
// still ran would have fired too.
void waitForWitnessPeriods(uint32_t periodMs, int periods) {
    Calls witness;
    const uint16_t id =
        startPeriodicTimer(periodMs, 2, countCall, reinterpret_cast<uintptr_t>(&witness));
    ASSERT_NE(id, 0);
    waitForCalls(witness, periods);
    // Joins the witness's thread, which must end before the local record it writes to goes away.
    stopPeriodicTimer(id);
}

class ManualTimers : public testing::Test {
  protected:
    // A timer copies this flag when it starts, so the mode must be set before the test body starts
    // one.
    void SetUp() override { setManualTimers(true); }
    void TearDown() override { setManualTimers(false); }
};

TEST_F(ManualTimers, FireOnDemandOnlyAndNotAfterStop) {
    Calls calls;
    uint16_t id = startPeriodicTimer(24, 2, countCall, reinterpret_cast<uintptr_t>(&calls));
    ASSERT_NE(id, 0);
    EXPECT_TRUE(manualTimersEnabled());
    EXPECT_EQ(calls.count, 0);
    fireManualTimers();
    fireManualTimers(3);
    EXPECT_EQ(calls.count, 4);
    EXPECT_EQ(calls.lastId, id);
    stopPeriodicTimer(id);
    fireManualTimers(2);
    EXPECT_EQ(calls.count, 4);
}

TEST_F(ManualTimers, StopFromInsideTheCallbackEndsTheTimer) {
    Calls calls;
    calls.stopInside = true;
    uint16_t id = startPeriodicTimer(2, 2, countCall, reinterpret_cast<uintptr_t>(&calls));
    ASSERT_NE(id, 0);
    // The first period removes the timer from the table, and the list of due timers is rebuilt for
    // each period, so the other four find nothing to run.
    fireManualTimers(5);
    EXPECT_EQ(calls.count, 1);
}

TEST(PeriodicTimer, EnvironmentSelectsManualModeAtStart) {
    // The variable is read once per process, on first use of the flag, so each mode needs a fresh
    // process.
    setenv("VEXLOR_TIMER", "manual", 1);
    test::PeerProcess manual({"timer-mode"});
    unsetenv("VEXLOR_TIMER");
    test::PeerProcess automatic({"timer-mode"});
    EXPECT_EQ(manual.readLine(), "manual");
    EXPECT_EQ(automatic.readLine(), "automatic");
}

TEST(PeriodicTimer, RefusedStartsGiveZero) {
    Calls calls;
    EXPECT_EQ(startPeriodicTimer(0, 2, countCall, 0), 0);
    EXPECT_EQ(startPeriodicTimer(10, 2, nullptr, 0), 0);
    // The next start clears this request even if it is refused for its arguments, so it comes
    // after the two bad calls.
    failNextTimerStart();
    EXPECT_EQ(startPeriodicTimer(10, 2, countCall, reinterpret_cast<uintptr_t>(&calls)), 0);
    uint16_t id = startPeriodicTimer(10, 2, countCall, reinterpret_cast<uintptr_t>(&calls));
    EXPECT_NE(id, 0);
    stopPeriodicTimer(id);
}

TEST(PeriodicTimer, FiresRepeatedlyAndNeverAfterStopReturns) {
    Calls calls;
    beginTimerPeriod(2);
    uint16_t id = startPeriodicTimer(2, 2, countCall, reinterpret_cast<uintptr_t>(&calls));
    ASSERT_NE(id, 0);
    waitForCalls(calls, 5);
    stopPeriodicTimer(id);
    endTimerPeriod(2);
    // The stop has joined the timer's thread, so this count is final.
    int atStop = calls.count;
    EXPECT_GE(atStop, 5);
    waitForWitnessPeriods(2, 10);
    EXPECT_EQ(calls.count, atStop);
    EXPECT_EQ(calls.lastId, id);
}

TEST(PeriodicTimer, StopFromInsideItsOwnCallbackDoesNotDeadlock) {
    Calls calls;
    calls.stopInside = true;
    uint16_t id = startPeriodicTimer(2, 2, countCall, reinterpret_cast<uintptr_t>(&calls));
    ASSERT_NE(id, 0);
    waitForCalls(calls, 1);
    waitForWitnessPeriods(2, 10);
    EXPECT_EQ(calls.count, 1);
    stopPeriodicTimer(id);  // already stopped: nothing happens
}

TEST(PeriodicTimer, GridStartsAtTheStartCall) {
    Calls calls;
    const uint64_t before = monotonicMicros();
    uint16_t id = startPeriodicTimer(50, 2, countCall, reinterpret_cast<uintptr_t>(&calls));
    const uint64_t after = monotonicMicros();
    ASSERT_NE(id, 0);
    EXPECT_GE(timerStartMicros(id), before);
    EXPECT_LE(timerStartMicros(id), after);
    stopPeriodicTimer(id);
    EXPECT_EQ(timerStartMicros(id), 0u);
}

TEST(PeriodicTimer, StallIsCountedAsMissedPeriodsNotReplayed) {
    Calls calls;
    uint16_t id = startPeriodicTimer(5, 2, stallOnce, reinterpret_cast<uintptr_t>(&calls));
    ASSERT_NE(id, 0);
    // The first call begins at 5 ms or later and ends at 65 ms or later. The slots due at 10, 15
    // and so on up to 60 ms have then passed whole, which makes 11 missed. They are added before
    // the second call, so they are visible by the third.
    waitForCalls(calls, 3);
    // A 60 ms stall in a 5 ms period leaves at least ten whole periods unserved.
    EXPECT_GE(missedPeriods(id), 10u);
    stopPeriodicTimer(id);
    EXPECT_EQ(missedPeriods(id), 0u);  // a stopped timer is forgotten
}

}  // namespace
}  // namespace vn::platform
