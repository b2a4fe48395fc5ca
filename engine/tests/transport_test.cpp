// Transport settings: current step, pattern and track, range, queued pattern, play mode,
// clock mode and sync flags.
#include "engine/api/transport.h"

#include <gtest/gtest.h>

#include "engine/api/phrases.h"
#include "engine/api/tracks.h"
#include "engine/engine.h"
#include "engine/tests/support/engine_fixture.h"

namespace vn::engine::test {
namespace {

using Transport = EngineFixture;

TEST_F(Transport, CurrentTrackIsLoweredToTheLastTrack) {
    // With no tracks the stored value is 255, which is 0 - 1 in eight bits. These cases must come
    // first, since a list that has tracks cannot be emptied again.
    const struct {
        uint8_t tracks, asked, stored;
    } cases[] = {{0, 0, 255}, {0, 7, 255}, {4, 10, 3}, {4, 2, 2}, {4, 255, 3}};
    for (auto c : cases) {
        while (vnTrkCount() > 1) vnDeleteTrk(0);
        if (vnTrkCount() < c.tracks) addTracks(c.tracks - vnTrkCount());
        // Pattern 5 is set so that the second value of the track message can be recognised.
        vnSetCurrentPattern(5);
        clearPosted();
        if (c.tracks == 0 && vnTrkCount() > 0) continue;  // tracks cannot go back to none
        vnSetCurrentTrack(c.asked);
        EXPECT_EQ(vnGetCurrentTrack(), c.stored) << int(c.tracks) << "/" << int(c.asked);
        EXPECT_EQ(posted(), postedSequence({{"vnm_TRACKCHANGE", c.stored, 5}}));
    }
}

TEST_F(Transport, CurrentPatternPostsTheCurrentTrack) {
    addTracks(3);
    vnSetCurrentTrack(2);
    clearPosted();
    vnSetCurrentPattern(7);
    EXPECT_EQ(vnGetCurrentPattern(), 7);
    // The message names the current track first and the new pattern second.
    EXPECT_EQ(posted(), postedSequence({{"vnm_PATTERNCHANGE", 2, 7}}));
}

TEST_F(Transport, CurrentStepIsUncheckedAndPostedAsPlayedStep) {
    vnSetCurrentStep(5);
    // 200 lies beyond the 32 steps of a pattern and is still stored and posted.
    vnSetCurrentStep(200);
    EXPECT_EQ(vnGetCurrentStep(), 200);
    EXPECT_EQ(posted(), postedSequence({{"vnm_PLAYEDSTEP", 5, 0}, {"vnm_PLAYEDSTEP", 200, 0}}));
}

TEST_F(Transport, RangeIsStoredUncheckedWithoutNotification) {
    // The start may lie after the end; neither value is checked against the other.
    vnSetPatStart(200);
    vnSetPatEnd(1);
    EXPECT_EQ(vnGetPatStart(), 200);
    EXPECT_EQ(vnGetPatEnd(), 1);
    EXPECT_TRUE(posted().empty());
}

TEST_F(Transport, PlayModeIsStoredUncheckedAndPosted) {
    vnSetPlayMode(7);
    EXPECT_EQ(vnGetPlayMode(), 7);
    // The message carries 0 instead of the mode, so a listener has to read it back.
    EXPECT_EQ(posted(), postedSequence({{"vnm_SETPLAYMODE", 0, 0}}));
}

TEST_F(Transport, QueuedPhraseIsKeptBelowThePhraseCount) {
    vnNewPhrase();
    // In mode 3 an index of 9 is lowered to 1, the last phrase; modes 0 and 1 keep 9 and 200 as
    // given. The mode has to be set before the index.
    const struct {
        uint8_t mode, index, stored;
    } cases[] = {{3, 9, 1}, {3, 1, 1}, {3, 0, 0}, {1, 9, 9}, {0, 200, 200}};
    for (auto c : cases) {
        vnSetPlayMode(c.mode);
        vnSetQeuePat(c.index);
        EXPECT_EQ(vnGetQeuePat(), c.stored) << int(c.mode) << "/" << int(c.index);
    }
}

TEST_F(Transport, ClockModeAcceptsOnlyTheTwoClocksWhileStopped) {
    // The order matters: 3 and 0 are refused and leave the 2 of the first case in place, and the
    // final 1 is what the check while playing relies on.
    const struct { uint8_t mode, stored; } cases[] = {{2, 2}, {3, 2}, {0, 2}, {1, 1}};
    for (auto c : cases) {
        vnSetCLockMode(c.mode);
        EXPECT_EQ(vnGetCLockMode(), c.stored) << int(c.mode);
    }
    // Sets the playing flag directly, so the refusal is tested without running the transport.
    withStateForTests([](State& s, void*) { s.playing = 1; }, nullptr);
    vnSetCLockMode(2);
    EXPECT_EQ(vnGetCLockMode(), 1);
    EXPECT_EQ(vnIsTheNukPlaying(), 1);
    withStateForTests([](State& s, void*) { s.playing = 0; }, nullptr);
    EXPECT_TRUE(posted().empty());
}

TEST_F(Transport, SyncFlagsOfTheDeviceTableAndUseSync) {
    vnSetUseSync(1);
    EXPECT_EQ(vnGetUseSync(), 1);
    vnSetDevSync(255, 1);
    EXPECT_EQ(vnGetDevSync(255), 1);
    // 300 is not cut to its low byte, as track indexes are: it would then be entry 44 and read
    // back as 1.
    vnSetDevSync(300, 1);
    EXPECT_EQ(vnGetDevSync(300), 0);
    EXPECT_EQ(vnGetDevSync(256), 0);
    EXPECT_TRUE(posted().empty());
}

}  // namespace
}  // namespace vn::engine::test
