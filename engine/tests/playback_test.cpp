// Clock and play modes: start and stop, every play mode across pattern ends, recording into
// the song, MIDI sync output, the tempo restart and the failure paths, on the manual clock;
// and one playback on the real timer.
#include "engine/api/playback.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "engine/api/devices.h"
#include "engine/api/lifecycle.h"
#include "engine/api/mutes.h"
#include "engine/api/pattern_table.h"
#include "engine/api/phrases.h"
#include "engine/api/song_grid.h"
#include "engine/api/track_types.h"
#include "engine/api/transport.h"
#include "engine/tests/midi_test_util.h"
#include "engine/tests/support/engine_fixture.h"
#include "platform/core/clock.h"
#include "platform/timer/periodic_timer.h"

namespace vn::engine::test {
namespace {

// Device 0 carries the track's notes and device 1 is there for sync output or a second track, so
// tests can tell the two streams apart. SetUp drops whatever opening the devices and adding the
// track sent.
class Playback : public EngineFixture {
  protected:
    void SetUp() override {
        EngineFixture::SetUp();
        ASSERT_TRUE(vnOpenDev(kOutputKind, 0));
        ASSERT_TRUE(vnOpenDev(kOutputKind, 1));
        addTracks(1);
        takeSent();
    }
    // Playback stops before the base fixture is torn down, so no timer is left running on its
    // state. After a test that has already stopped, the call does nothing.
    void TearDown() override {
        vnStopPlay();
        EngineFixture::TearDown();
    }
    // One firing is one timer tick. That is one step without sync, but one MIDI clock with it, so
    // a step then takes several firings.
    void fire(unsigned steps = 1) { platform::fireManualTimers(steps); }
    // Only the playback messages, in order.
    std::vector<Posted> steps() {
        std::vector<Posted> out;
        for (const Posted& p : posted())
            if (p.name == "vnm_PLAYEDSTEP" || p.name == "vnm_PATTERNCHANGE") out.push_back(p);
        return out;
    }
    // Each pair is a pattern and its length in steps.
    static void lengths(std::initializer_list<std::pair<uint16_t, uint8_t>> items) {
        for (auto [p, l] : items) vnSetPatLen(p, l);
    }
};

// The second value is the pattern, except in song play, where both messages carry the song
// position.
Posted played(uint16_t step, int32_t pattern) { return {"vnm_PLAYEDSTEP", step, pattern}; }
Posted change(uint16_t step, int32_t pattern) { return {"vnm_PATTERNCHANGE", step, pattern}; }

// Channels count from 1, so channel 3 gives status byte 0xC2, followed by program 5. The pitch
// bend track gets no program change, and the leftover step 7 goes back to 1.
TEST_F(Playback, StartPostsFirstSendsProgramsAndPlaysOnTheFirstTick) {
    withState([](State& s) {
        track(s, 0).Voice = 5;
        track(s, 0).Channel = 3;
        s.currentStep = 7;
    });
    addTracks(1);
    withState([](State& s) { track(s, 1).Type = kPitchBendTrack; });
    takeSent();
    vnStartPlay();
    EXPECT_EQ(posted(), postedSequence({{"vnm_STARTPLAY", 0, 0}}));
    EXPECT_EQ(takeSent(), (std::vector<Sent>{{0, {0xC2, 5}}}));
    EXPECT_TRUE(vnIsTheNukPlaying());
    EXPECT_EQ(vnGetCurrentStep(), 1);
    vnStartPlay();  // while playing: nothing
    // posted() empties the queue as it reads, so this sees just what the second start posted.
    EXPECT_TRUE(posted().empty());
    fire();
    EXPECT_EQ(steps(), postedSequence({played(1, 0)}));
}

// The change message is posted on the last step of a pattern, ahead of that step's own message,
// and still names the pattern that is ending. Pattern 9 then repeats because it stays queued.
TEST_F(Playback, QueuedPatternPlayChangesBeforeTheLastStepSounds) {
    lengths({{4, 16}, {9, 2}});
    vnSetCurrentPattern(4);
    vnSetQeuePat(9);
    clearPosted();
    vnStartPlay();
    // 16 steps of pattern 4, then pattern 9 twice at 2 steps each.
    fire(20);
    std::vector<Posted> expected;
    for (uint16_t i = 1; i <= 15; ++i) expected.push_back(played(i, 4));
    expected.push_back(change(16, 4));
    expected.push_back(played(16, 4));
    for (int r = 0; r < 2; ++r) {
        expected.push_back(played(1, 9));
        expected.push_back(change(2, 9));
        expected.push_back(played(2, 9));
    }
    EXPECT_EQ(steps(), expected);
    EXPECT_EQ(vnGetCurrentPattern(), 9);
}

TEST_F(Playback, RangePlayWrapsToTheRangeStart) {
    // The counter is 16 bits wide because a uint8_t would wrap from 255 to 0 and never end the
    // loop. With length 1, each tick is also a pattern end.
    for (uint16_t p = 0; p < 256; ++p) vnSetPatLen(p, 1);
    struct Case {
        uint8_t start, end, current;
        std::vector<int> patterns;
    };
    // Starting at the range end, 8 is followed by 3. Starting below the range, at 1, play runs up
    // through 8 before it goes to 3. With the end at 255, play goes on to 0 and 1.
    const std::vector<Case> cases = {
        {3, 8, 8, {8, 3, 4}},
        {3, 8, 1, {1, 2, 3, 4, 5, 6, 7, 8, 3}},
        {3, 255, 255, {255, 0, 1}},
    };
    vnSetPlayMode(kRangePlay);
    for (const Case& c : cases) {
        vnSetPatStart(c.start);
        vnSetPatEnd(c.end);
        vnSetCurrentPattern(c.current);
        clearPosted();
        vnStartPlay();
        fire(static_cast<unsigned>(c.patterns.size()));
        vnStopPlay();
        std::vector<Posted> expected;
        // Range play posts the change after the step's MIDI, before its vnm_PLAYEDSTEP.
        for (int p : c.patterns) {
            expected.push_back(change(1, p));
            expected.push_back(played(1, p));
        }
        EXPECT_EQ(steps(), expected);
    }
}

// In this mode the queue holds a phrase, not a pattern: phrase 0 plays its patterns 5 and 6, then
// the queued phrase 1 plays 7 and repeats.
TEST_F(Playback, QueuedPhrasePlayFollowsThePhraseThenTheQueue) {
    for (uint16_t p = 0; p < 256; ++p) vnSetPatLen(p, 1);
    vnSetElement(0, 1, 5);
    vnSetElement(0, 2, 6);
    vnSetPhraseLen(0, 2);
    vnNewPhrase();
    vnSetElement(1, 1, 7);
    vnSetPhraseLen(1, 1);
    vnSetPlayMode(kQueuedPhrasePlay);
    vnSetQeuePat(1);
    clearPosted();
    vnStartPlay();
    fire(2);
    // The current pattern moves on at the last step of the old one, so it is already 7 although 7
    // has not sounded yet.
    EXPECT_EQ(vnGetCurrentPattern(), 7);
    fire(2);
    const std::vector<Posted> got = steps();
    std::vector<int> patterns;
    for (const Posted& p : got)
        if (p.name == "vnm_PLAYEDSTEP") patterns.push_back(p.lParam);
    EXPECT_EQ(patterns, (std::vector<int>{5, 6, 7, 7}));
}

// Deleting the playing phrase leaves currentPhrase at 1 with one phrase in the list. The next tick
// must not read past the list: it plays phrase 0, whose first element is pattern 5.
TEST_F(Playback, QueuedPhrasePlayAfterTheLastPhraseIsDeleted) {
    for (uint16_t p = 0; p < 256; ++p) vnSetPatLen(p, 1);
    vnSetElement(0, 1, 5);
    vnNewPhrase();
    vnSetElement(1, 1, 7);
    vnSetPlayMode(kQueuedPhrasePlay);
    withState([](State& s) { s.currentPhrase = 1; });
    vnStartPlay();
    vnDeletePhrase(1);
    clearPosted();
    fire();
    EXPECT_EQ(steps(), postedSequence({change(1, 5), played(1, 5)}));
}

// At position 0 the tracks play patterns 1 and 2, of 16 and 8 steps, so the position lasts 8.
// Positions 1 and 2 have no cells set here and last 2 steps, the length of pattern 0. The song end
// is included in the loop.
TEST_F(Playback, SongPlayLastsTheShortestPatternAndLoops) {
    addTracks(1);
    lengths({{0, 2}, {1, 16}, {2, 8}});
    vnSetSongCell(0, 0, 1);
    vnSetSongCell(1, 0, 2);
    vnSetSongEnd(2);
    vnSetPlayMode(kSongPlay);
    clearPosted();
    vnStartPlay();
    // The last tick goes past position 2 and shows the return to position 0.
    fire(8 + 2 + 2 + 1);
    std::vector<Posted> expected;
    for (uint16_t i = 1; i <= 7; ++i) expected.push_back(played(i, 0));
    expected.push_back(change(8, 0));
    expected.push_back(played(8, 0));
    for (int pos : {1, 2}) {
        expected.push_back(played(1, pos));
        expected.push_back(change(2, pos));
        expected.push_back(played(2, pos));
    }
    expected.push_back(played(1, 0));
    // Reading empties the queue, so the messages are kept once for both checks: that song play
    // posts no vnm_SETSONGPOS, and the order of the steps.
    const std::vector<Posted> all = posted();
    std::vector<Posted> got;
    for (const Posted& p : all) {
        EXPECT_NE(p.name, "vnm_SETSONGPOS");
        if (p.name == "vnm_PLAYEDSTEP" || p.name == "vnm_PATTERNCHANGE") got.push_back(p);
    }
    EXPECT_EQ(got, expected);
}

// On the last step of pattern 4 the song gets a 4 for both sounding tracks and -1 for the muted
// one. The position then moves from 5 to 6 and takes the song end with it. This comes before the
// change message and the step's own message.
TEST_F(Playback, RecordingWritesEachFinishedPatternIntoTheSong) {
    addTracks(2);
    vnSetMute(2, 1);
    lengths({{4, 2}});
    vnSetCurrentPattern(4);
    vnSetQeuePat(4);
    vnSetSongEnd(5);
    vnSetSongPos(5);
    vnSetRecording(1);
    clearPosted();
    vnStartPlay();
    fire(2);
    EXPECT_EQ(vnGetSongCell(0, 5), 4);
    EXPECT_EQ(vnGetSongCell(1, 5), 4);
    EXPECT_EQ(vnGetSongCell(2, 5), -1);
    EXPECT_EQ(vnGetSongPos(), 6);
    EXPECT_EQ(vnGetSongEnd(), 6);
    // The muted track's cell is announced twice, the others once.
    EXPECT_EQ(posted(), postedSequence({{"vnm_STARTPLAY", 0, 0},
                                        played(1, 4),
                                        {"vnm_SETSONGCELL", 0, 5},
                                        {"vnm_SETSONGCELL", 1, 5},
                                        {"vnm_SETSONGCELL", 2, 5},
                                        {"vnm_SETSONGCELL", 2, 5},
                                        {"vnm_SETSONGPOS", 6, 0},
                                        {"vnm_SETSONGLEN", 0, 6},
                                        change(2, 4),
                                        played(2, 4)}));
}

// 1999 is the last song position, so recording cannot move on: pattern 0 is written there at the
// first tick, and the queued pattern 1 replaces it at the second.
TEST_F(Playback, RecordingAtTheLastPositionOverwritesIt) {
    lengths({{0, 1}, {1, 1}});
    vnSetSongEnd(1999);
    vnSetSongPos(1999);
    vnSetRecording(1);
    vnSetCurrentPattern(0);
    vnSetQeuePat(1);
    vnStartPlay();
    fire();
    EXPECT_EQ(vnGetSongCell(0, 1999), 0);
    fire();
    EXPECT_EQ(vnGetSongCell(0, 1999), 1);
    EXPECT_EQ(vnGetSongPos(), 1999);
}

// The tempo is the length of a step in milliseconds. With sync it is rounded to a whole number of
// milliseconds per clock: 100 over 3 clocks gives 33 each, so 99, and over 6 clocks gives 17 each,
// so 102. 120 divides evenly by both and stays.
struct SyncCase {
    const char* name;
    uint8_t prescale;
    uint8_t playMode;
    uint16_t tempo;
    uint16_t clocks;
    uint16_t roundedTempo;
};

TEST_F(Playback, SyncSendsStartClocksAndStop) {
    const std::vector<SyncCase> cases = {
        {"3 clocks, range play", 32, kRangePlay, 100, 3, 99},
        {"3 clocks, queued pattern play", 32, kQueuedPatternPlay, 120, 3, 120},
        {"6 clocks, range play", 16, kRangePlay, 100, 6, 102},
        {"6 clocks, queued pattern play", 16, kQueuedPatternPlay, 120, 6, 120},
    };
    vnSetUseSync(1);
    vnSetDevSync(1, 1);
    for (const SyncCase& c : cases) {
        SCOPED_TRACE(c.name);
        vnSetPrescale(0, c.prescale);
        vnSetTempo(0, c.tempo);
        vnSetPlayMode(c.playMode);
        clearPosted();
        takeSent();
        vnStartPlay();
        EXPECT_EQ(posted(),
                  postedSequence({{"vnm_STARTPLAY", 0, 0}, {"vnm_SETTEMPO", 0, c.roundedTempo}}));
        EXPECT_EQ(vnGetTempo(0), c.roundedTempo);
        // The first tick plays step 1, and steps 2 and 3 follow after c.clocks ticks each: 7 ticks
        // for 3 clocks, 13 for 6.
        fire(1 + 2 * c.clocks);  // three steps
        vnStopPlay();
        std::vector<Sent> toSync;
        // Device 0 gets the note-offs that stopping sends, so just the sync device's bytes are
        // compared.
        for (const Sent& s : takeSent())
            if (s.device == 1) toSync.push_back(s);
        std::vector<Sent> expected = {{1, {0xFA}}};
        // Queued pattern play sends a clock on the first tick too, range play does not: 7 clocks
        // against 6 when a step has 3. They stand between MIDI start (0xFA) and stop (0xFC).
        const unsigned clocks = 2 * c.clocks + (c.playMode == kQueuedPatternPlay ? 1 : 0);
        for (unsigned i = 0; i < clocks; ++i) expected.push_back({1, {0xF8}});
        expected.push_back({1, {0xFC}});
        EXPECT_EQ(toSync, expected);
    }
}

// Prescale 0, PPQ 0 and a prescale too large for one whole clock per step must neither break the
// start nor stretch the step. Each falls back to one clock per step, which leaves the tempo at
// 120.
TEST_F(Playback, SyncWithoutAWholeClockUsesOneClockPerStep) {
    vnSetUseSync(1);
    vnSetDevSync(1, 1);
    for (auto [ppq, prescale] : {std::pair<uint8_t, uint8_t>{24, 0}, {0, 32}, {24, 200}}) {
        vnSetPPQ(ppq);
        vnSetPrescale(0, prescale);
        vnSetTempo(0, 120);
        clearPosted();
        vnStartPlay();
        ASSERT_TRUE(vnIsTheNukPlaying());
        EXPECT_EQ(vnGetTempo(0), 120);
        fire(3);  // every tick plays a step
        vnStopPlay();
        EXPECT_EQ(steps().size(), 3u);
    }
}

TEST_F(Playback, TempoZeroStillMakesATimer) {
    // The zero is written straight into the state, without going through vnSetTempo.
    withState([](State& s) { s.patternTable[0].tempo = 0; });
    vnStartPlay();
    ASSERT_TRUE(vnIsTheNukPlaying());
    fire();
    EXPECT_EQ(steps(), postedSequence({played(1, 0)}));
    vnStopPlay();
    vnSetUseSync(1);
    withState([](State& s) { s.patternTable[0].tempo = 1; });
    vnStartPlay();
    // A clock lasts at least 1 ms, so a step of 3 clocks cannot be shorter than 3 ms, and tempo 1
    // is raised to 3.
    EXPECT_EQ(vnGetTempo(0), 3);
}

// The start is announced before the timer is made, so a failure has to be followed by a stop
// message for listeners. The tick count of 77 must survive, and no pending note-off list may be
// left behind.
TEST_F(Playback, TimerThatCannotBeCreatedLeavesPlaybackStopped) {
    withState([](State& s) { s.tick = 77; });
    platform::failNextTimerStart();
    vnStartPlay();
    EXPECT_EQ(posted(), postedSequence({{"vnm_STARTPLAY", 0, 0}, {"vnm_STOPPLAY", 0, 0}}));
    EXPECT_FALSE(vnIsTheNukPlaying());
    withState([](State& s) {
        EXPECT_FALSE(s.playback.pendingExists);
        EXPECT_EQ(s.tick, 77u);
    });
    // The forced failure covers one start, so this one succeeds.
    vnStartPlay();
    EXPECT_TRUE(vnIsTheNukPlaying());
}

TEST_F(Playback, StopSweepsEveryNoteOfEveryNoteTrack) {
    addTracks(1);
    vnSetDevSync(1, 1);
    for (uint8_t sync : {0, 1}) {
        vnSetUseSync(sync);
        vnStartPlay();
        // Duration 8 leaves a note-off pending when playback stops after one step.
        withState([](State& s) { setStepValues(s, 0, 0, 1, {60, 100, 0, 8}); });
        fire();
        takeSent();
        clearPosted();
        vnStopPlay();
        EXPECT_EQ(posted(), postedSequence({{"vnm_STOPPLAY", 0, 0}}));
        const std::vector<Sent> sent = takeSent();
        std::vector<Sent> expected;
        if (sync) expected.push_back({1, {0xFC}});
        // The two tracks are on channels 1 and 2, so the stop sends 2 x 128 note-offs, after the
        // MIDI stop byte if sync is on.
        for (uint8_t ch : {0x80, 0x81})
            for (int n = 0; n < 128; ++n) expected.push_back({0, {ch, static_cast<uint8_t>(n), 0}});
        EXPECT_EQ(sent, expected);  // the pending note-off is discarded, not sent
        // A second stop finds nothing playing and posts nothing.
        vnStopPlay();
        EXPECT_TRUE(posted().empty());
    }
}

TEST_F(Playback, TempoChangeWhilePlayingRestartsFromStepOne) {
    vnStartPlay();
    fire(3);
    clearPosted();
    // Pattern 9 is not the one playing, yet its tempo change restarts the playback. The stop and
    // start messages come before the tempo message.
    vnSetTempo(9, 200);
    EXPECT_EQ(posted(),
              postedSequence(
                  {{"vnm_STOPPLAY", 0, 0}, {"vnm_STARTPLAY", 0, 0}, {"vnm_SETTEMPO", 9, 200}}));
    EXPECT_TRUE(vnIsTheNukPlaying());
    // Three steps had played, so without the restart this tick would play step 4.
    fire();
    EXPECT_EQ(steps(), postedSequence({played(1, 0)}));
}

TEST_F(Playback, StartAgainContinuesFromTheCurrentPatternAtStepOne) {
    lengths({{2, 2}});
    vnSetCurrentPattern(2);
    vnSetQeuePat(2);
    vnStartPlay();
    // Plays steps 1, 2 and 1 of the two-step pattern, so the stop falls in the middle of it. The
    // new start does not go on with step 2.
    fire(3);
    vnStopPlay();
    clearPosted();
    vnStartPlay();
    fire();
    EXPECT_EQ(steps(), postedSequence({played(1, 2)}));
}

// A step's MIDI is made under the engine lock and leaves once the lock is released, all of it
// at once and in the order it was made, across devices.
TEST_F(Playback, StepOutputLeavesOnceTheLockIsReleasedInItsOrder) {
    addTracks(1);
    withState([](State& s) {
        // Track 1 shares device 1 with the sync clock, so the expected order mixes both devices:
        // the clock first, then the tracks in turn, each with a velocity 0 note-on before the
        // sounding one.
        track(s, 1).Device = 1;
        track(s, 1).Channel = 2;
        for (int step : {1, 2}) {
            setStepValues(s, 0, 0, step, {60, 100, 0, 0});
            setStepValues(s, 1, 0, step, {62, 90, 0, 0});
        }
    });
    vnSetUseSync(1);
    vnSetDevSync(1, 1);
    vnSetPlayMode(kRangePlay);
    vnStartPlay();
    fire();  // step 1: the clock falls on the step from step 2 on
    takeSent();
    std::vector<Sent> whileHeld;
    withState([&](State&) {
        // The step is played by a direct call from inside withState, so the engine lock is still
        // held when the call returns. This works because the thread that holds the lock can take
        // it again.
        vnRangePlay(0, 0, 0, 0, 0);
        whileHeld = takeSent();
    });
    EXPECT_TRUE(whileHeld.empty()) << "sent while the lock was held";
    EXPECT_EQ(takeSent(), (std::vector<Sent>{{1, {0xF8}},
                                             {0, {0x90, 60, 0}},
                                             {0, {0x90, 60, 100}},
                                             {1, {0x91, 62, 0}},
                                             {1, {0x91, 62, 90}}}));
}

TEST_F(Playback, PatPlayLoopsOnePatternWithoutChanges) {
    lengths({{0, 2}});
    vnStartPlay();
    clearPosted();
    // The play routine is called directly in place of the timer. It goes round the two steps of
    // pattern 0 and posts no change message at the pattern end.
    for (int i = 0; i < 3; ++i) vnPatPlay(0, 0, 0, 0, 0);
    EXPECT_EQ(steps(), postedSequence({played(1, 0), played(2, 0), played(1, 0)}));
}

TEST_F(Playback, CloseMidiWhilePlayingStopsFirst) {
    vnStartPlay();
    clearPosted();
    vnCloseMidi();
    EXPECT_EQ(posted(), postedSequence({{"vnm_STOPPLAY", 0, 0}, {"vnm_SHUTDOWN", 0, 0}}));
    EXPECT_FALSE(vnIsTheNukPlaying());
    fire(3);  // the stopped timer plays nothing on the freed data
    EXPECT_TRUE(posted().empty());
    // The engine is brought up again for the calls that TearDown still makes.
    ASSERT_EQ(vnInitMidi(), kEngineReady);
}

TEST_F(Playback, AnotherProcessStopsThePlayback) {
    vnStartPlay();
    fire();
    clearPosted();
    // The child process stops a playback it did not start. The state is shared, so this process
    // sees the stop too, and its own timer plays nothing more.
    EXPECT_TRUE(runInChild([] { vnStopPlay(); }));
    EXPECT_FALSE(vnIsTheNukPlaying());
    fire(3);
    EXPECT_TRUE(steps().empty());
    vnStartPlay();  // and the host starts again
    fire();
    EXPECT_EQ(steps(), postedSequence({played(1, 0)}));
}

TEST_F(Playback, AnotherProcessStartsAndTheHostStops) {
    // The child has ended by the time runInChild returns, yet the playback it started is still on
    // and this process can stop it.
    EXPECT_TRUE(runInChild([] { vnStartPlay(); }));
    EXPECT_TRUE(vnIsTheNukPlaying());
    clearPosted();
    vnStopPlay();
    EXPECT_EQ(posted(), postedSequence({{"vnm_STOPPLAY", 0, 0}}));
}

// The manual clock fires only the timers of the process that calls it: a step played here
// proves that the host's own timer runs the playback that another process started, and that it
// goes on once that process has ended.
TEST_F(Playback, AnotherProcessStartsTheHostsTimerWhichOutlivesIt) {
    EXPECT_TRUE(runInChild([] {
        vnStartPlay();
        EXPECT_TRUE(vnIsTheNukPlaying());
    }));
    EXPECT_EQ(steps(), std::vector<Posted>{});
    withState([](State& s) {
        // The timer is recorded under this process's id, although the child made the call.
        EXPECT_EQ(s.playback.timerOwnerPid, static_cast<uint32_t>(getpid()));
        EXPECT_NE(s.timerId, 0);
    });
    fire(2);
    EXPECT_EQ(steps(), postedSequence({played(1, 0), played(2, 0)}));
}

TEST_F(Playback, TempoChangeFromAnotherProcessRestartsTheHostsTimer) {
    vnStartPlay();
    fire(3);
    uint16_t before = 0;
    withState([&](State& s) { before = s.timerId; });
    clearPosted();
    EXPECT_TRUE(runInChild([] { vnSetTempo(0, 200); }));
    EXPECT_EQ(posted(),
              postedSequence(
                  {{"vnm_STOPPLAY", 0, 0}, {"vnm_STARTPLAY", 0, 0}, {"vnm_SETTEMPO", 0, 200}}));
    withState([&](State& s) {
        // Without sync the clock period is the tempo itself, so 200 ms.
        EXPECT_EQ(s.playback.clockPeriodMs, 200u);
        // A new id shows that the timer was made anew and the old one, with the old period, was
        // not kept.
        EXPECT_NE(s.timerId, before);
    });
    fire();
    EXPECT_EQ(steps(), postedSequence({played(1, 0)}));
}

TEST_F(Playback, HostThatCannotMakeTheTimerOfAnotherProcessesStartStopsIt) {
    // The failure is set in this process, so it takes effect only if the timer for the child's
    // start is made here.
    platform::failNextTimerStart();
    EXPECT_TRUE(runInChild([] {
        vnStartPlay();
        EXPECT_FALSE(vnIsTheNukPlaying());  // the host has answered before the call returns
    }));
    EXPECT_EQ(posted(), postedSequence({{"vnm_STARTPLAY", 0, 0}, {"vnm_STOPPLAY", 0, 0}}));
    EXPECT_FALSE(vnIsTheNukPlaying());
}

// The child makes both calls, but the bytes turn up here: the program change of the start, then
// the 128 note-offs of the stop on channel 1.
TEST_F(Playback, StartAndStopOfAnotherProcessSendThroughTheHostInOrder) {
    withState([](State& s) { track(s, 0).Voice = 5; });
    EXPECT_TRUE(runInChild([] {
        vnStartPlay();
        vnStopPlay();
    }));
    std::vector<Sent> expected = {{0, {0xC0, 5}}};
    for (int n = 0; n < 128; ++n) expected.push_back({0, {0x80, static_cast<uint8_t>(n), 0}});
    EXPECT_EQ(takeSent(), expected);
}

// Waits for the next message posted to this process (at most a minute, a bound against a timer
// that never fires, so that a loaded machine cannot fail the test).
std::optional<platform::Message> nextMessage() {
    platform::Message m{};
    if (!platform::MessageQueue::wait(m, 60000)) return std::nullopt;
    return m;
}

TEST_F(Playback, RealTimerPlaysEveryStepInOrder) {
    platform::setManualTimers(false);
    lengths({{0, 4}});
    // 24 ms per step.
    vnSetTempo(0, 24);
    clearPosted();
    vnStartPlay();
    // Plays until 100 steps have come in (2.4 s).
    std::vector<Posted> all;
    int playedCount = 0;
    while (playedCount < 100) {
        const std::optional<platform::Message> m = nextMessage();
        ASSERT_TRUE(m) << "no step came for a minute";
        // Messages for other windows share the queue and are passed over.
        if (m->window != window()) continue;
        all.push_back(Posted{messageName(m->message), m->wParam, m->lParam});
        playedCount += all.back().name == "vnm_PLAYEDSTEP";
    }
    vnStopPlay();
    platform::setManualTimers(true);
    // Whatever a step posted came before the stop's own message: it is all in the queue.
    for (const Posted& p : posted()) all.push_back(p);
    ASSERT_GE(all.size(), 2u);
    EXPECT_EQ(all.front(), (Posted{"vnm_STARTPLAY", 0, 0}));
    EXPECT_EQ(all.back(), (Posted{"vnm_STOPPLAY", 0, 0}));
    int stepsPlayed = 0;
    uint16_t expectedStep = 1;
    // The start and stop messages at both ends are left out. What remains must be an unbroken run
    // of 1, 2, 3, 4, 1, with a change message allowed at step 4.
    for (std::size_t i = 1; i + 1 < all.size(); ++i) {
        if (all[i].name == "vnm_PATTERNCHANGE") {
            EXPECT_EQ(all[i], change(4, 0));
            continue;
        }
        ASSERT_EQ(all[i], played(expectedStep, 0)) << "message " << i;
        expectedStep = static_cast<uint16_t>(expectedStep % 4 + 1);
        ++stepsPlayed;
    }
    // More than 100 is possible: the timer can play further steps between the hundredth message
    // and the stop.
    EXPECT_GE(stepsPlayed, 100);
}

// Just before a step is due, the other threads keep off the engine lock until the step has
// taken it: a call made then finds the step played. A round whose call got the lock only once
// the wait's bound had passed (the step being that late) proves nothing and is not counted.
TEST_F(Playback, ACallJustBeforeAStepIsDueFindsTheStepPlayed) {
    platform::setManualTimers(false);
    vnSetTempo(0, 24);
    StepWatch* watch = nullptr;
    // The pointer is used after the lock is released. Taking the lock to read the due time would
    // bring in the very wait that is being tested.
    withState([&](State& s) { watch = &s.playback.host.steps; });
    clearPosted();
    vnStartPlay();
    int counted = 0;
    for (int round = 0; round < 20; ++round) {
        // Right after a step has posted, the next one is due a period later.
        for (bool stepped = false; !stepped;) {
            const std::optional<platform::Message> m = nextMessage();
            ASSERT_TRUE(m) << "no step came for a minute";
            stepped = messageName(m->message) == "vnm_PLAYEDSTEP";
        }
        const uint64_t due = watch->nextDue.load();
        // Zero means that no step is due.
        ASSERT_NE(due, 0u);
        uint32_t before = 0;
        withState([&](State& s) { before = s.tick; });
        const uint64_t now = platform::monotonicMicros();
        // Sleeps until 150 microseconds before the step. The comparison also keeps the unsigned
        // subtraction from wrapping when that moment has already passed.
        if (due > now + 150)
            std::this_thread::sleep_for(std::chrono::microseconds(due - now - 150));
        uint32_t after = 0;
        uint64_t lockedAt = 0;
        withState([&](State& s) {
            // The time is taken with the lock held, so it tells when the lock was obtained, not
            // when it was asked for.
            lockedAt = platform::monotonicMicros();
            after = s.tick;
        });
        if (lockedAt > due + 2000) continue;
        EXPECT_GT(after, before) << "round " << round;
        ++counted;
    }
    vnStopPlay();
    platform::setManualTimers(true);
    // Late rounds are skipped, so at least half of the 20 must count, or the test would pass
    // without having shown anything.
    EXPECT_GE(counted, 10);
}

// A step that is due and never comes (its host stopped, here the manual clock) holds up no call
// longer than the wait's bound.
TEST_F(Playback, ACallWaitsForNoStepThatNeverComes) {
    StepWatch* watch = nullptr;
    withState([&](State& s) { watch = &s.playback.host.steps; });
    // Announces a step 100 microseconds ahead that nothing will play. A wait without a bound would
    // hang the next call. The second round asks the same of another process.
    watch->nextDue.store(platform::monotonicMicros() + 100);
    EXPECT_EQ(vnGetCurrentStep(), 1);
    watch->nextDue.store(platform::monotonicMicros() + 100);
    EXPECT_TRUE(runInChild([] { EXPECT_EQ(vnGetCurrentStep(), 1); }));
    // Withdraws the announced step, so that later calls do not wait for it.
    watch->nextDue.store(0);
}

// A timer of the test's own with the playback's period: once it has fired a few times, a timer
// of the playback that still ran would have played too.
void waitForPeriods(uint32_t periodMs, int periods) {
    struct Witness {
        std::mutex mutex;
        std::condition_variable fired;
        int count = 0;
    } witness;
    const uint16_t id = platform::startPeriodicTimer(
        periodMs, 2,
        [](uint32_t, uint32_t, uintptr_t user, uintptr_t, uintptr_t) {
            auto* w = reinterpret_cast<Witness*>(user);
            std::lock_guard<std::mutex> guard(w->mutex);
            ++w->count;
            w->fired.notify_all();
        },
        reinterpret_cast<uintptr_t>(&witness));
    // A failed ASSERT leaves just this helper; the calling test goes on.
    ASSERT_NE(id, 0);
    {
        std::unique_lock<std::mutex> lock(witness.mutex);
        witness.fired.wait_for(lock, std::chrono::minutes(1),
                               [&] { return witness.count >= periods; });
    }
    // The timer holds a pointer to the local witness, so it must be stopped before the function
    // returns.
    platform::stopPeriodicTimer(id);
    EXPECT_GE(witness.count, periods);
}

TEST_F(Playback, StartsStopsAndTempoChangesFromManyThreadsEndStopped) {
    platform::setManualTimers(false);
    vnSetTempo(0, 24);
    std::vector<std::thread> threads;
    threads.emplace_back([] {
        for (int i = 0; i < 200; ++i) {
            vnStartPlay();
            vnStopPlay();
        }
    });
    threads.emplace_back([] {
        // Tempos run from 24 to 28 ms, and each change made during a playback stops and restarts
        // it, in competition with the starts and stops of the first thread.
        for (int i = 0; i < 200; ++i) vnSetTempo(0, static_cast<uint16_t>(24 + i % 5));
    });
    threads.emplace_back([] {
        // Plays steps 1 to 32 directly, so that steps also run while the playback is being set up
        // and taken down.
        for (int i = 0; i < 200; ++i) vnDoMidi(0, static_cast<uint8_t>(i % 32 + 1));
    });
    for (std::thread& t : threads) t.join();
    clearPosted();
    vnStartPlay();
    // Plays a step, so that the last start's timer is known to run.
    for (bool stepped = false; !stepped;) {
        const std::optional<platform::Message> m = nextMessage();
        ASSERT_TRUE(m) << "no step came for a minute";
        stepped = messageName(m->message) == "vnm_PLAYEDSTEP";
    }
    vnStopPlay();
    EXPECT_FALSE(vnIsTheNukPlaying());
    withState([](State& s) {
        EXPECT_FALSE(s.playback.pendingExists);
        EXPECT_EQ(s.timerId, 0);
    });
    clearPosted();
    // The last tempo set is 24 + 199 % 5 = 28 ms. Four periods of 24 ms are 96 ms, enough for a
    // leftover timer of 28 ms to fire three times.
    waitForPeriods(24, 4);
    platform::setManualTimers(true);
    EXPECT_TRUE(steps().empty());  // no timer of the stopped playbacks plays on
}

}  // namespace
}  // namespace vn::engine::test
