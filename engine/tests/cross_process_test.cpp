// One engine for every process of a session: what a second process sets is what this one
// reads next, and the other way round; its notifications reach this process's window.
#include <gtest/gtest.h>

#include <string>

#include "engine/api/lifecycle.h"
#include "engine/api/song_grid.h"
#include "engine/api/steps.h"
#include "engine/api/tracks.h"
#include "engine/api/transport.h"
#include "engine/tests/support/engine_fixture.h"

namespace vn::engine::test {
namespace {

using CrossProcess = EngineFixture;

// Copies the name into a std::string, so parent and child can compare it with a literal.
std::string trackName(uint16_t t) {
    ShortString s;
    vnGetTrkName(t, &s);
    return s.str();
}

// The child appends a track at index 2 and then moves Lead from 1 to 2, which pushes the new track
// down to 1 with the name it was given on creation.
TEST_F(CrossProcess, TrackListChangesAreSharedBothWays) {
    addTracks(2);
    ShortString lead("Lead");
    vnSetTrkName(1, &lead);
    clearPosted();
    ASSERT_TRUE(runInChild([] {
        EXPECT_TRUE(vnMidiInited());
        EXPECT_EQ(vnTrkCount(), 2);
        EXPECT_EQ(trackName(1), "Lead");
        EXPECT_TRUE(vnNewTrk());
        EXPECT_TRUE(vnMoveTrk(1, 2));
    }));
    EXPECT_EQ(vnTrkCount(), 3);
    EXPECT_EQ(trackName(2), "Lead");
    EXPECT_EQ(trackName(1), "MIDI Track 2");
    EXPECT_EQ(posted(), postedSequence({{"vnm_NEWTRACK", 2, 0}, {"vnm_MOVETRACK", 1, 2}}));
    // Now the change goes the other way: with track 0 gone, the child must find Lead at 1 instead
    // of 2.
    vnDeleteTrk(0);
    ASSERT_TRUE(runInChild([] {
        EXPECT_EQ(vnTrkCount(), 2);
        EXPECT_EQ(trackName(1), "Lead");
    }));
}

TEST_F(CrossProcess, StepDataIsShared) {
    addTracks(1);
    vnSetCurrentPattern(3);
    clearPosted();
    ASSERT_TRUE(runInChild([] {
        EXPECT_EQ(vnGetCurrentPattern(), 3);
        vnSetNote(0, 7, 72);
        vnSetStep(0, 3, 7, 1);
        // The high byte of the word is the duration, so 0x0203 reads back as 2.
        vnSetDataWord2(0, 8, 0x0203);
    }));
    EXPECT_EQ(vnGetNote(0, 7), 72);
    EXPECT_EQ(vnGetStep(0, 3, 7), 1);
    EXPECT_EQ(vnGetDuration(0, 8), 2);
    EXPECT_EQ(
        posted(),
        postedSequence({{"vnm_SETNOTE", 0, 7}, {"vnm_SETSTEP", 0, 7}, {"vnm_SETDATAWORD2", 0, 8}}));
    vnSetAttack(0, 7, 5);
    // Data word 1 has the note in its low byte and the attack in its high byte: 72 + 256 * 5 =
    // 1352.
    ASSERT_TRUE(runInChild([] { EXPECT_EQ(vnGetDataWord1(0, 7), 72 + 256 * 5); }));
}

TEST_F(CrossProcess, SongGridIsShared) {
    addTracks(3);
    vnSetSongCell(2, 1500, 44);
    clearPosted();
    ASSERT_TRUE(runInChild([] {
        EXPECT_EQ(vnGetSongCell(2, 1500), 44);
        vnSetSongCell(1, 10, 8);
        // Two positions filled with 6 go in at the front, so the cell at 10 moves to 12 and the
        // one at 1500 to 1502. The insertion posts nothing, as the list of messages below shows.
        vnInsertSongCol(0, 2, 6);
        vnSetSongPos(12);
    }));
    EXPECT_EQ(vnGetSongCell(1, 12), 8);
    EXPECT_EQ(vnGetSongCell(2, 1502), 44);
    EXPECT_EQ(vnGetSongCell(0, 1), 6);
    EXPECT_EQ(vnGetSongPos(), 12);
    EXPECT_EQ(posted(), postedSequence({{"vnm_SETSONGCELL", 1, 10}, {"vnm_SETSONGPOS", 12, 0}}));
}

// The other tests here rely on runInChild returning false both for an exception and for a failed
// expectation in the child.
TEST_F(CrossProcess, ChildFailuresAreReported) {
    EXPECT_FALSE(runInChild([] { throw 1; }));
    EXPECT_FALSE(runInChild([] { ADD_FAILURE() << "(expected: a failure inside the child)"; }));
    EXPECT_TRUE(runInChild([] {}));
}

}  // namespace
}  // namespace vn::engine::test
