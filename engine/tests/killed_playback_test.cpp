// A client killed inside a start, a stop or a tempo change of playback leaves the playback as
// before the call or as after it, and the host's clock runs exactly when that state plays:
// killed at every point the export keeps something, and at the moment its changes stand but it
// has not yet asked the host to follow the clock.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <ostream>
#include <string>
#include <thread>

#include "engine/api/pattern_table.h"
#include "engine/api/playback.h"
#include "engine/api/steps.h"
#include "engine/api/transport.h"
#include "engine/engine.h"
#include "engine/tests/midi_test_util.h"
#include "engine/tests/support/engine_fixture.h"
#include "platform/timer/periodic_timer.h"

namespace vn::engine::test {
namespace {

// What a start, a stop and a tempo change change, but the numbers that differ from run to run
// (the timer's id and generation, the seed from the time of day).
struct PlaybackView {
    uint8_t playing = 0;
    uint8_t clockWanted = 0;
    uint8_t currentStep = 0;
    uint8_t currentPattern = 0;
    uint8_t firstStep = 0;
    uint8_t pendingExists = 0;
    uint8_t externalClock = 0;
    uint32_t clockPeriodMs = 0;
    uint32_t tick = 0;
    uint32_t pendingCount = 0;
    uint16_t tempo0 = 0;
    uint16_t tempo3 = 0;
    bool operator==(const PlaybackView&) const = default;
};

void PrintTo(const PlaybackView& v, std::ostream* os) {
    *os << "{playing " << int(v.playing) << ", wanted " << int(v.clockWanted) << ", period "
        << v.clockPeriodMs << ", step " << int(v.currentStep) << ", tick " << v.tick << ", pending "
        << v.pendingCount << ", tempos " << v.tempo0 << "/" << v.tempo3 << "}";
}

PlaybackView view() {
    PlaybackView v;
    withState([&](State& s) {
        v = {s.playing,
             s.playback.clockWanted,
             s.currentStep,
             s.currentPattern,
             s.firstStep,
             s.playback.pendingExists,
             s.playback.externalClock,
             s.playback.clockPeriodMs,
             s.tick,
             s.playback.pendingCount,
             s.patternTable[0].tempo,
             s.patternTable[3].tempo};
    });
    return v;
}

struct Call {
    const char* name;
    bool playingBefore;
    void (*run)();
};

void PrintTo(const Call& c, std::ostream* os) { *os << c.name; }

const Call kCalls[] = {
    {"StartPlay", false, [] { vnStartPlay(); }},
    {"StopPlay", true, [] { vnStopPlay(); }},
    {"SetTempoWhilePlaying", true, [] { vnSetTempo(0, 200); }},
    {"SetBpmOfAnotherPatternWhilePlaying", true, [] { vnSetBPM(3, 90); }},
};

// Counts the keeps and the releases of a child and ends the child at the chosen one.
std::atomic<int> gPointsLeft{0};
int gSignal = SIGKILL;
void dieAtChosenPoint() {
    if (--gPointsLeft == 0) raise(gSignal);
}

class KilledPlaybackCall : public EngineFixture, public testing::WithParamInterface<Call> {
  protected:
    void SetUp() override {
        EngineFixture::SetUp();
        ASSERT_TRUE(vnOpenDev(kOutputKind, 0));
        addTracks(2);
        for (uint16_t step = 1; step <= 32; step += 3) vnSetStep(0, 0, step, 1);
        vnSetDuration(0, 1, 4);
        setKeepCheckForTests(true);
    }
    void TearDown() override {
        setKeepCheckForTests(false);
        vnStopPlay();
        EngineFixture::TearDown();
    }

    // The host's playback before each call: stopped, or three steps into a playback.
    void arrange() {
        vnStopPlay();
        vnSetTempo(0, 120);
        vnSetTempo(3, 120);
        vnStartPlay();  // from step 1 at tick 0
        vnStopPlay();
        if (GetParam().playingBefore) {
            vnStartPlay();
            platform::fireManualTimers(3);
        }
        clearPosted();
        takeSent();
    }

    // Waits until the host follows the clock that the state asks for (the next locker first
    // undoes an export left half-done).
    static bool hostFollows() {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (;;) {
            uint32_t asker = 1;
            withState([&](State& s) { asker = s.playback.clockAsker.load(); });
            if (asker == 0) return true;
            if (std::chrono::steady_clock::now() > giveUp) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // The host's timer runs exactly when the state plays: a tick plays a step then, else none.
    void expectTheClockToMatch(const std::string& where) {
        bool playing = false;
        withState([&](State& s) {
            playing = s.playing && s.playback.clockWanted;
            if (playing) {
                EXPECT_EQ(s.playback.timerOwnerPid, static_cast<uint32_t>(getpid())) << where;
                EXPECT_NE(s.timerId, 0) << where;
            } else {
                EXPECT_EQ(s.timerId, 0) << where;
            }
        });
        clearPosted();
        platform::fireManualTimers(1);
        int steps = 0;
        for (const Posted& p : posted()) steps += p.name == "vnm_PLAYEDSTEP" ? 1 : 0;
        EXPECT_EQ(steps, playing ? 1 : 0) << where;
    }
};

TEST_P(KilledPlaybackCall, LeavesThePlaybackAsBeforeOrAsAfterAndTheHostsClockFollowsIt) {
    const Call& call = GetParam();
    arrange();
    const PlaybackView before = view();
    ASSERT_TRUE(runInChild(call.run));
    ASSERT_TRUE(hostFollows());
    const PlaybackView after = view();
    ASSERT_NE(before, after) << "the call changes nothing to tell apart";
    expectTheClockToMatch("not killed");

    int points = 0;
    for (int n = 1;; ++n) {
        arrange();
        ASSERT_EQ(view(), before);
        const int signal = n % 2 ? SIGKILL : SIGINT;
        const bool finished = runInChild([&] {
            gPointsLeft = n;
            gSignal = signal;
            setKeepHookForTests(&dieAtChosenPoint);
            setReleaseHookForTests(&dieAtChosenPoint);
            call.run();
        });
        if (finished) break;
        ++points;
        const std::string where = std::string(call.name) + " killed at point " + std::to_string(n);
        ASSERT_TRUE(hostFollows()) << where << ": the host never followed the clock";
        const PlaybackView now = view();
        EXPECT_TRUE(now == before || now == after) << where << ": " << testing::PrintToString(now);
        expectTheClockToMatch(where);
        // And the host still starts and stops.
        vnStopPlay();
        vnStartPlay();
        expectTheClockToMatch(where + ", started again");
        ASSERT_LT(n, 1000) << "the call never finished";
    }
    EXPECT_GT(points, 1) << "no kill point inside " << call.name;
    RecordProperty("killPoints", points);
}

INSTANTIATE_TEST_SUITE_P(Calls, KilledPlaybackCall, testing::ValuesIn(kCalls),
                         [](const testing::TestParamInfo<Call>& info) { return info.param.name; });

}  // namespace
}  // namespace vn::engine::test
