#include "platform/timer/periodic_timer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <chrono>
#include <thread>

#include "platform/tests/support/peer_process.h"

namespace vn::platform {
namespace {

struct Calls {
    std::atomic<int> count{0};
    std::atomic<uint32_t> lastId{0};
    std::atomic<bool> stopInside{false};
    std::atomic<bool> stalledOnce{false};
};

void countCall(uint32_t id, uint32_t, uintptr_t user, uintptr_t, uintptr_t) {
    auto* calls = reinterpret_cast<Calls*>(user);
    calls->lastId = id;
    ++calls->count;
    if (calls->stopInside) stopPeriodicTimer(static_cast<uint16_t>(id));
}

void stallOnce(uint32_t, uint32_t, uintptr_t user, uintptr_t, uintptr_t) {
    auto* calls = reinterpret_cast<Calls*>(user);
    if (!calls->stalledOnce.exchange(true))
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
    ++calls->count;
}

// Waits, without a time limit that could fail on a slow machine, for `n` calls.
void waitForCalls(const Calls& calls, int n) {
    for (int i = 0; i < 600000 && calls.count < n; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

class ManualTimers : public testing::Test {
protected:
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
    fireManualTimers(5);
    EXPECT_EQ(calls.count, 1);
}

TEST(PeriodicTimer, EnvironmentSelectsManualModeAtStart) {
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
    int atStop = calls.count;
    EXPECT_GE(atStop, 5);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(calls.count, atStop);
    EXPECT_EQ(calls.lastId, id);
}

TEST(PeriodicTimer, StopFromInsideItsOwnCallbackDoesNotDeadlock) {
    Calls calls;
    calls.stopInside = true;
    uint16_t id = startPeriodicTimer(2, 2, countCall, reinterpret_cast<uintptr_t>(&calls));
    ASSERT_NE(id, 0);
    waitForCalls(calls, 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(calls.count, 1);
    stopPeriodicTimer(id);  // already stopped: nothing happens
}

TEST(PeriodicTimer, StallIsCountedAsMissedPeriodsNotReplayed) {
    Calls calls;
    uint16_t id = startPeriodicTimer(5, 2, stallOnce, reinterpret_cast<uintptr_t>(&calls));
    ASSERT_NE(id, 0);
    waitForCalls(calls, 3);
    // A 60 ms stall in a 5 ms period leaves at least ten whole periods unserved.
    EXPECT_GE(missedPeriods(id), 10u);
    stopPeriodicTimer(id);
    EXPECT_EQ(missedPeriods(id), 0u);  // a stopped timer is forgotten
}

}  // namespace
}  // namespace vn::platform
