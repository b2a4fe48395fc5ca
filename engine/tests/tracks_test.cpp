// Track list: creating, deleting, moving, resetting and duplicating tracks with their song
// columns, names, types and step-flag summaries.
#include "engine/api/tracks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/api/devices.h"
#include "engine/api/song_grid.h"
#include "engine/api/steps.h"
#include "engine/api/track_settings.h"
#include "engine/api/transport.h"
#include "engine/engine.h"
#include "engine/tests/support/engine_fixture.h"
#include "platform/midi/loopback/loopback.h"

namespace vn::engine::test {
namespace {

using TrackList = EngineFixture;

// A missing track gives an empty string, so callers can compare it without a range check.
std::string trackName(uint16_t t) {
    ShortString s;
    vnGetTrkName(t, &s);
    return s.str();
}

void setName(uint16_t t, const std::string& name) {
    ShortString s(name);
    vnSetTrkName(t, &s);
}

// Names tracks A, B, C ... and marks song cell 0 of each column with 10 + index.
void labelTracks(int n) {
    for (int t = 0; t < n; ++t) {
        setName(static_cast<uint16_t>(t), std::string(1, static_cast<char>('A' + t)));
        // The mark moves with the column, so columnOrder() can later tell which track the column
        // was made for.
        vnSetSongCell(static_cast<int16_t>(t), 0, static_cast<int16_t>(10 + t));
    }
}

// Joins the one-letter names in list order, so a whole track order compares as one string such as
// "ACD".
std::string order(int n) {
    std::string out;
    for (int t = 0; t < n; ++t) out += trackName(static_cast<uint16_t>(t));
    return out;
}

// Turns the marks of labelTracks() back into letters: a cell of 12 gives 'A' + 12 - 10 = 'C'.
// Comparing this with order() shows whether columns followed their tracks.
std::string columnOrder(int n) {
    std::string out;
    for (int t = 0; t < n; ++t)
        out += static_cast<char>('A' + vnGetSongCell(static_cast<int16_t>(t), 0) - 10);
    return out;
}

TEST_F(TrackList, FirstNewTrackHasTheNewTrackValues) {
    EXPECT_TRUE(vnNewTrk());
    EXPECT_EQ(posted(), postedSequence({{"vnm_NEWTRACK", 0, 0}}));
    EXPECT_EQ(vnTrkCount(), 1);
    EXPECT_EQ(trackName(0), "MIDI Track 0");
    EXPECT_EQ(vnGetTrkType(0), 0);
    EXPECT_EQ(vnGetChannel(0), 1);
    EXPECT_EQ(vnGetDevice(0), 0);
    EXPECT_EQ(vnGetPan(0), 63);
    EXPECT_EQ(vnGetVol(0), 127);
    // The mutation settings are filled for the patterns as a block, so a high pattern such as 200
    // must hold the starting value too.
    EXPECT_EQ(vnGetModDir(0, 200), 1);
    EXPECT_EQ(vnGetDoMutate(0, 200), 0);
    // Steps are numbered from 1 to 32 in the exports, not from 0.
    for (uint16_t k = 1; k <= 32; ++k) {
        EXPECT_EQ(vnGetNote(0, k), 60);
        EXPECT_EQ(vnGetAttack(0, k), 64);
        EXPECT_EQ(vnGetRelease(0, k), 64);
        EXPECT_EQ(vnGetDuration(0, k), 1);
        EXPECT_EQ(vnGetStep(0, 9, k), 0);
    }
    for (int16_t p : {0, 1000, 1999}) EXPECT_EQ(vnGetSongCell(0, p), 0);
}

TEST_F(TrackList, ChannelOfANewTrackFollowsItsIndex) {
    addTracks(101);
    // The channel is index + 1 up to index 15 and then stays at 1. It does not go round: index 100
    // gives 1, where counting on in sixteens would give 5.
    const struct {
        uint16_t track;
        uint8_t channel;
    } cases[] = {{0, 1}, {1, 2}, {15, 16}, {16, 1}, {100, 1}};
    for (auto c : cases) {
        EXPECT_EQ(vnGetChannel(c.track), c.channel) << c.track;
        EXPECT_EQ(trackName(c.track), "MIDI Track " + std::to_string(c.track));
    }
}

TEST_F(TrackList, NewTrackCopiesTheLastButOneColumn) {
    addTracks(1);
    vnSetSongCell(0, 0, 7);
    ASSERT_TRUE(vnNewTrk());
    EXPECT_EQ(vnGetSongCell(1, 0), 0);  // one column: all zero
    addTracks(1);
    labelTracks(3);
    // Three columns exist before the call, so the source is column 3 - 2 = 1, marked 11.
    ASSERT_TRUE(vnNewTrk());
    EXPECT_EQ(vnGetSongCell(3, 0), 11);  // B, not C
}

// A new track sends full volume on its own channel to device 0; a duplicate's copied
// settings are not sent.
TEST_F(TrackList, NewTrackSendsFullVolumeToDeviceZero) {
    addTracks(1);
    // Track 0 is put on device 1 so that a volume sent with the duplicate's copied settings would
    // show up as the wrong device.
    vnSetDevice(0, 1);
    ASSERT_TRUE(vnOpenDev(kOutputKind, 0));
    platform::midi::loopback::clearSent();
    clearPosted();
    EXPECT_TRUE(vnNewTrk());
    // Duplicating makes a new track first. Index 2 starts on channel 3 and device 0, so 0xB2 goes
    // out before the copy of track 0 replaces those settings.
    EXPECT_TRUE(vnDuplicateTrk(0));
    std::vector<std::vector<uint8_t>> bytes;
    for (const auto& m : platform::midi::loopback::sent()) {
        EXPECT_EQ(m.device, 0u);
        bytes.push_back(m.bytes);
    }
    EXPECT_EQ(bytes, (std::vector<std::vector<uint8_t>>{{0xB1, 7, 127}, {0xB2, 7, 127}}));
    EXPECT_EQ(vnGetDevice(2), 1);
    // The last message carries the source index and the new track count, 3.
    EXPECT_EQ(
        posted(),
        postedSequence({{"vnm_NEWTRACK", 1, 0}, {"vnm_NEWTRACK", 2, 0}, {"vnm_DUPETRACK", 0, 3}}));
}

TEST_F(TrackList, NewTrackWithTheDeviceClosedIsStillCreated) {
    platform::midi::loopback::clearSent();
    EXPECT_TRUE(vnNewTrk());
    EXPECT_EQ(vnTrkCount(), 1);
    EXPECT_TRUE(platform::midi::loopback::sent().empty());
}

TEST_F(TrackList, The256thTrackIsRefused) {
    addTracks(255);
    EXPECT_FALSE(vnNewTrk());
    EXPECT_EQ(vnTrkCount(), 255);
    EXPECT_TRUE(posted().empty());
    // A duplicate needs a new track as well, so it is refused by the same limit.
    EXPECT_FALSE(vnDuplicateTrk(0));
    EXPECT_TRUE(posted().empty());
}

// Some loads leave more columns than tracks; a full column list refuses the next column but
// the new track is still made, and finds the column of its index.
TEST_F(TrackList, FullColumnListAddsTheTrackWithoutAColumn) {
    addTracks(1);
    // Fills the column list by hand: column i uses slot i and holds i in cell 0, so a read shows
    // which column was found.
    withStateForTests(
        [](State& s, void*) {
            for (int i = 0; i < kMaxSongColumns; ++i) {
                s.columnSlot[i] = static_cast<uint8_t>(i);
                s.columnStoreUsed[i] = 1;
                s.columnStore[i].cells[0] = static_cast<int16_t>(i);
            }
            s.columnCount = kMaxSongColumns;
        },
        nullptr);
    EXPECT_TRUE(vnNewTrk());
    EXPECT_EQ(vnTrkCount(), 2);
    // The 1 is the mark of the column that was already at index 1; a fresh column would hold 0.
    EXPECT_EQ(vnGetSongCell(1, 0), 1);
    EXPECT_EQ(vnGetSongCell(kMaxSongColumns - 1, 0), kMaxSongColumns - 1);
    EXPECT_EQ(vnGetSongCell(kMaxSongColumns, 0), -1);
}

TEST_F(TrackList, DeleteOnlyTrackIsRefused) {
    addTracks(1);
    // The answer is false for successful deletes too, so the count and the empty message list are
    // the real proof.
    EXPECT_FALSE(vnDeleteTrk(0));
    EXPECT_EQ(vnTrkCount(), 1);
    EXPECT_TRUE(posted().empty());
}

TEST_F(TrackList, DeleteMovesLaterTracksDownAndKeepsCurrentTrackBelowCount) {
    // After the delete three tracks remain. Current track 3 is lowered to 2, while 2 keeps its
    // number and now names D instead of C.
    const struct {
        uint8_t current;
        uint8_t after;
    } cases[] = {{3, 2}, {2, 2}, {0, 0}};
    for (auto c : cases) {
        while (vnTrkCount() > 1) vnDeleteTrk(0);
        // The first pass starts with no tracks and adds four; later passes start from the one
        // track that cannot be deleted and add three.
        addTracks(4 - vnTrkCount());
        labelTracks(4);
        vnSetCurrentTrack(c.current);
        clearPosted();
        EXPECT_FALSE(vnDeleteTrk(1));
        // The message carries the deleted index and the count after the delete.
        EXPECT_EQ(posted(), postedSequence({{"vnm_DELETETRACK", 1, 3}}));
        EXPECT_EQ(order(3), "ACD");
        EXPECT_EQ(columnOrder(3), "ACD");
        // Only three columns are left, so column 3 answers -1 like any missing cell.
        EXPECT_EQ(vnGetSongCell(3, 0), -1);
        EXPECT_EQ(vnGetCurrentTrack(), c.after) << int(c.current);
    }
}

TEST_F(TrackList, DeleteOutOfRangeChangesNothing) {
    addTracks(2);
    EXPECT_FALSE(vnDeleteTrk(2));
    EXPECT_FALSE(vnDeleteTrk(255));
    EXPECT_EQ(vnTrkCount(), 2);
    EXPECT_TRUE(posted().empty());
}

TEST_F(TrackList, MoveTrackReordersTracksAndColumns) {
    // The moved track lands exactly on the target index and those between shift by one: moving 0
    // to 2 turns ABC into BCA. Moving a track onto itself still succeeds and posts.
    const struct {
        uint16_t from, to;
        const char* result;
    } cases[] = {{0, 2, "BCA"}, {2, 0, "CAB"}, {1, 1, "ABC"}, {0, 1, "BAC"}};
    addTracks(3);
    for (auto c : cases) {
        // Each pass starts from ABC again, because the move before it left names and marks in
        // another order.
        labelTracks(3);
        clearPosted();
        EXPECT_TRUE(vnMoveTrk(c.from, c.to));
        EXPECT_EQ(order(3), c.result);
        EXPECT_EQ(columnOrder(3), c.result);
        EXPECT_EQ(posted(), postedSequence({{"vnm_MOVETRACK", c.from, c.to}}));
    }
}

TEST_F(TrackList, MoveTrackRefusesIndexesAtOrAboveCount) {
    addTracks(3);
    EXPECT_FALSE(vnMoveTrk(3, 0));
    EXPECT_FALSE(vnMoveTrk(0, 3));
    EXPECT_TRUE(posted().empty());
}

TEST_F(TrackList, DuplicateCopiesStepsSettingsAndCells) {
    addTracks(2);
    setName(1, "Bass");
    vnSetCurrentPattern(4);
    vnSetNote(1, 5, 33);
    vnSetStep(1, 4, 5, 1);
    vnSetChannel(1, 9);
    vnSetSongCell(1, 100, 42);
    clearPosted();
    EXPECT_TRUE(vnDuplicateTrk(1));
    // The new track's own message comes first; only then is the source copied and reported.
    EXPECT_EQ(posted(), postedSequence({{"vnm_NEWTRACK", 2, 0}, {"vnm_DUPETRACK", 1, 3}}));
    EXPECT_EQ(trackName(2), "Bass copy");
    EXPECT_EQ(vnGetNote(2, 5), 33);
    EXPECT_EQ(vnGetStep(2, 4, 5), 1);
    // The copied 9 replaces channel 3, which index 2 was given on creation.
    EXPECT_EQ(vnGetChannel(2), 9);
    // Creation filled the new column from column 0, so 42 proves that the source's own column was
    // copied over it.
    EXPECT_EQ(vnGetSongCell(2, 100), 42);
}

TEST_F(TrackList, DuplicateCutsTheNameTo32Characters) {
    addTracks(1);
    const std::string thirty(30, 'n');
    setName(0, thirty);
    ASSERT_TRUE(vnDuplicateTrk(0));
    // 30 characters and " copy" make 35, so only the space and the c fit within 32.
    EXPECT_EQ(trackName(1), thirty + " c");
}

TEST_F(TrackList, DuplicateOutOfRangeIsRefused) {
    addTracks(1);
    EXPECT_FALSE(vnDuplicateTrk(1));
    EXPECT_EQ(vnTrkCount(), 1);
    EXPECT_TRUE(posted().empty());
}

TEST_F(TrackList, ResetClearsEveryStepByteAndFlagAndAnswersFalse) {
    addTracks(2);
    // A flag in pattern 200 shows that the reset reaches patterns far from the first.
    vnSetStep(1, 200, 3, 1);
    clearPosted();
    EXPECT_FALSE(vnResetTrk(1));
    EXPECT_EQ(posted(), postedSequence({{"vnm_RESETTRACK", 1, 0}}));
    EXPECT_EQ(vnGetStep(1, 200, 3), 0);
    for (uint16_t k = 1; k <= 32; ++k) {
        // Reset writes zeros and does not bring back the 60, 64, 64 and 1 of a new track.
        EXPECT_EQ(vnGetDataWord1(1, k), 0);
        EXPECT_EQ(vnGetDataWord2(1, k), 0);
    }
    EXPECT_EQ(vnGetNote(0, 1), 60);
    EXPECT_FALSE(vnResetTrk(2));
    EXPECT_TRUE(posted().empty());
}

TEST_F(TrackList, NamesKeep32CharactersAndNullIsEmpty) {
    addTracks(1);
    setName(0, std::string(40, 'x'));
    EXPECT_EQ(trackName(0), std::string(32, 'x'));
    // A null name counts as an empty one: the call succeeds and posts like any other rename.
    EXPECT_TRUE(vnSetTrkName(0, nullptr));
    EXPECT_EQ(trackName(0), "");
    EXPECT_EQ(posted(), postedSequence({{"vnm_SETTRACKNAME", 0, 0}, {"vnm_SETTRACKNAME", 0, 0}}));
    ShortString name("z");
    EXPECT_FALSE(vnSetTrkName(1, &name));
    EXPECT_EQ(trackName(1), "");
    EXPECT_TRUE(posted().empty());
}

TEST_F(TrackList, StoredNameLongerThanItsCapacityReadsAs32Characters) {
    addTracks(1);
    setName(0, std::string(32, 'q'));
    // Forces a length byte above the 32 characters the name can hold; readers must limit it
    // themselves.
    withStateForTests([](State& s, void*) { trackAt(s, 0)->Name.len = 200; }, nullptr);
    EXPECT_EQ(trackName(0), std::string(32, 'q'));
    ASSERT_TRUE(vnDuplicateTrk(0));
    // The name already fills all 32 characters, so " copy" is cut off completely.
    EXPECT_EQ(trackName(1), std::string(32, 'q'));
}

TEST_F(TrackList, TypeIsStoredUncheckedAndOutOfRangeAnswersZero) {
    addTracks(1);
    EXPECT_TRUE(vnSetTrkType(0, 9));
    EXPECT_EQ(vnGetTrkType(0), 9);
    // The message holds 0, not the new type, so a listener has to read the type back.
    EXPECT_EQ(posted(), postedSequence({{"vnm_SETTRACKTYPE", 0, 0}}));
    EXPECT_FALSE(vnSetTrkType(1, 3));
    EXPECT_EQ(vnGetTrkType(1), 0);
    EXPECT_TRUE(posted().empty());
}

TEST_F(TrackList, OnlyTheLowByteOfTheTrackCounts) {
    addTracks(2);
    // 0x101 is 257, whose low byte names track 1.
    EXPECT_TRUE(vnSetTrkType(0x101, 4));
    EXPECT_EQ(vnGetTrkType(1), 4);
    EXPECT_EQ(posted(), postedSequence({{"vnm_SETTRACKTYPE", 1, 0}}));
}

TEST_F(TrackList, StepSumAddsInEightBits) {
    addTracks(1);
    for (uint16_t k = 1; k <= 32; ++k) vnSetStep(0, 3, k, 9);
    // The flags add up to 288, which leaves 32 in eight bits.
    EXPECT_EQ(vnGetStepSum(0, 3), (9 * 32) % 256);
    EXPECT_EQ(vnGetStepSum(0, 4), 0);
    EXPECT_EQ(vnGetStepSum(1, 3), 0);
}

TEST_F(TrackList, FirstAndLastStepSearchTheFlags) {
    addTracks(1);
    // An empty pattern answers first 32 and last 1, a reversed pair. A pattern with only step 32
    // also has first 32, so it is the last step that tells them apart.
    const struct {
        std::vector<uint16_t> set;
        uint8_t first, last;
    } cases[] = {{{}, 32, 1}, {{32}, 32, 32}, {{1}, 1, 1}, {{5, 20}, 5, 20}, {{1, 32}, 1, 32}};
    // Each case gets its own pattern, so flags set by an earlier one cannot affect its search.
    uint16_t pattern = 10;
    for (const auto& c : cases) {
        for (uint16_t k : c.set) vnSetStep(0, pattern, k, 1);
        EXPECT_EQ(vnGetFirstStep(0, pattern), c.first) << pattern;
        EXPECT_EQ(vnGetLastStep(0, pattern), c.last) << pattern;
        ++pattern;
    }
    // A missing track answers the full range, 1 to 32, the opposite of an empty pattern.
    EXPECT_EQ(vnGetFirstStep(1, 10), 1);
    EXPECT_EQ(vnGetLastStep(1, 10), 32);
}

TEST_F(TrackList, FewerColumnsThanTracksNeverCrash) {
    addTracks(3);
    withStateForTests([](State& s, void*) { s.columnCount = 1; }, nullptr);
    // Column 2 does not exist, so only the track list is reordered, yet the move still succeeds.
    EXPECT_TRUE(vnMoveTrk(2, 0));
    EXPECT_TRUE(vnDuplicateTrk(2));
    EXPECT_FALSE(vnDeleteTrk(1));
    // Three tracks plus the duplicate minus the deleted one leave three.
    EXPECT_EQ(vnTrkCount(), 3);
}

}  // namespace
}  // namespace vn::engine::test
