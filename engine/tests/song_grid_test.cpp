// Song grid: cells, fills, range copies, inserted and deleted positions, the song position,
// start and end, and the recording flag.
#include "engine/api/song_grid.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/api/tracks.h"
#include "engine/engine.h"
#include "engine/tests/support/engine_fixture.h"

namespace vn::engine::test {
namespace {

// Four tracks give four song columns, so valid track numbers are 0 to 3. The base SetUp has to run
// first. Tests compare posted messages from their first call on, so none may be pending after
// SetUp.
class SongGrid : public EngineFixture {
  protected:
    void SetUp() override {
        EngineFixture::SetUp();
        addTracks(4);
    }
};

// Cell p of each column holds p (track 0), 10000 + p (track 1), ...
void fillWithPositions() {
    // Writes straight into the state, so nothing is posted. The lambda captures nothing and gets
    // its data through its parameters. The highest value, 31999 in track 3, still fits 16 bits; a
    // fifth column would not.
    withStateForTests(
        [](State& s, void*) {
            for (int t = 0; t < s.columnCount; ++t)
                for (int p = 0; p < kSongPositions; ++p)
                    columnAt(s, t)->cells[p] = static_cast<int16_t>(t * 10000 + p);
        },
        nullptr);
}

// Covers both sides of each limit. Writes outside the grid are ignored and post nothing.
TEST_F(SongGrid, CellsOutsideTheGridReadMinusOne) {
    const struct {
        int16_t track, position;
    } cases[] = {{4, 0}, {-1, 0}, {0, 2000}, {0, -1}, {255, 5}};
    for (auto c : cases)
        EXPECT_EQ(vnGetSongCell(c.track, c.position), -1) << c.track << "/" << c.position;
    vnSetSongCell(4, 0, 1);
    vnSetSongCell(0, 2000, 1);
    EXPECT_TRUE(posted().empty());
}

// No range is enforced on the value, so -1 can be stored too; a reader cannot tell it from the
// answer for a cell outside the grid.
TEST_F(SongGrid, SetSongCellStoresAnyValueAndPostsTrackAndPosition) {
    vnSetSongCell(0, 10, 300);
    vnSetSongCell(3, 1999, -1);
    EXPECT_EQ(vnGetSongCell(0, 10), 300);
    EXPECT_EQ(vnGetSongCell(3, 1999), -1);
    EXPECT_EQ(posted(), postedSequence({{"vnm_SETSONGCELL", 0, 10}, {"vnm_SETSONGCELL", 3, 1999}}));
}

// posted() also empties the list, which is why the refused call can be checked without clearing
// first.
TEST_F(SongGrid, SetSongColPostsOncePerColumn) {
    vnSetSongCol(7, 5);
    for (int16_t t = 0; t < 4; ++t) EXPECT_EQ(vnGetSongCell(t, 7), 5);
    EXPECT_EQ(posted(), postedSequence({{"vnm_SETSONGCELL", 0, 7},
                                        {"vnm_SETSONGCELL", 1, 7},
                                        {"vnm_SETSONGCELL", 2, 7},
                                        {"vnm_SETSONGCELL", 3, 7}}));
    vnSetSongCol(2000, 5);
    EXPECT_TRUE(posted().empty());
}

// Corners (3, 20) and (1, 10) become tracks 1 to 3 and positions 10 to 20, or 33 messages, with
// the position running fastest.
TEST_F(SongGrid, SetSongGridPutsCornersInOrderAndPostsTracksOuter) {
    vnSetSongGrid(3, 20, 1, 10, 5);
    std::vector<Posted> expected;
    for (uint16_t t = 1; t <= 3; ++t)
        for (int32_t p = 10; p <= 20; ++p) expected.push_back({"vnm_SETSONGCELL", t, p});
    EXPECT_EQ(posted(), expected);
    EXPECT_EQ(vnGetSongCell(2, 15), 5);
    EXPECT_EQ(vnGetSongCell(0, 15), 0);
    vnSetSongGrid(0, 0, 4, 0, 5);  // track2 names no column
    EXPECT_TRUE(posted().empty());
}

// Limits are clipped before the loop, so the extreme values neither overflow nor post for cells
// that do not exist.
TEST_F(SongGrid, SetSongGridClipsExtremeCornersToTheGrid) {
    vnSetSongGrid(-32768, 1990, 1, 32767, 3);
    EXPECT_EQ(posted().size(), 20u);  // tracks 0 and 1, positions 1990 to 1999
    EXPECT_EQ(vnGetSongCell(1, 1999), 3);
}

// Unlike vnSetSongGrid, reversed corners here mean an empty range, and listeners are not told
// about the change.
TEST_F(SongGrid, SongSetRangeDoesNotSwapCornersAndPostsNothing) {
    vnSongSetRange(3, 20, 1, 10, 5);
    EXPECT_EQ(vnGetSongCell(2, 15), 0);
    vnSongSetRange(1, 10, 3, 20, 5);
    EXPECT_EQ(vnGetSongCell(2, 15), 5);
    EXPECT_EQ(vnGetSongCell(0, 15), 0);
    EXPECT_EQ(vnGetSongCell(2, 21), 0);
    vnSongSetRange(-32768, -32768, 32767, 32767, 9);  // clipped: the whole grid
    EXPECT_EQ(vnGetSongCell(0, 0), 9);
    EXPECT_EQ(vnGetSongCell(3, 1999), 9);
    EXPECT_TRUE(posted().empty());
}

// Cells 0 to 3 move one position later and overlap their source. Copying in place from the front
// would spread the first value and give 1, 1, 1, 1, 1.
TEST_F(SongGrid, RangeCopyOverItselfCopiesTheSourceAsItWas) {
    for (int16_t p = 0; p < 5; ++p) vnSetSongCell(0, p, static_cast<int16_t>(p + 1));
    clearPosted();
    vnSongRangeCopy(0, 0, 0, 3, 0, 1);
    const int16_t expected[] = {1, 1, 2, 3, 4};
    for (int16_t p = 0; p < 5; ++p) EXPECT_EQ(vnGetSongCell(0, p), expected[p]) << p;
    EXPECT_TRUE(posted().empty());
}

// Cells are checked one by one at the destination: 100 lands on 1999 and is kept, 101 would land
// on 2000 and is dropped.
TEST_F(SongGrid, RangeCopyMovesARectangleAndSkipsCellsOutsideTheGrid) {
    fillWithPositions();
    vnSongRangeCopy(0, 100, 1, 101, 2, 1999);  // only position 1999 of tracks 2 and 3 fits
    EXPECT_EQ(vnGetSongCell(2, 1999), 100);
    EXPECT_EQ(vnGetSongCell(3, 1999), 10100);
    EXPECT_EQ(vnGetSongCell(2, 1998), 20000 + 1998);
    vnSongRangeCopy(2, 5, 3, 6, -1, 0);  // track 2 lands on -1 and is skipped, 3 on 0
    EXPECT_EQ(vnGetSongCell(0, 0), 30005);
    EXPECT_EQ(vnGetSongCell(0, 1), 30006);
    EXPECT_EQ(vnGetSongCell(1, 0), 10000);
    vnSongRangeCopy(1, 6, 0, 5, 0, 0);  // reversed corners: nothing
    EXPECT_EQ(vnGetSongCell(0, 0), 30005);
    // Destination plus offset goes beyond 16 bits here; a sum that wrapped round could land back
    // inside the grid.
    vnSongRangeCopy(-32768, -32768, 32767, 32767, 32767, 32767);
    EXPECT_EQ(vnGetSongCell(3, 0), 30000);
}

// Cell 5 moves to 7 in all columns, and the last two cells fall off the end, so 1999 now holds
// what 1997 held.
TEST_F(SongGrid, InsertSongColShiftsEveryColumnLater) {
    fillWithPositions();
    vnInsertSongCol(5, 2, 9);
    for (int16_t t = 0; t < 4; ++t) {
        EXPECT_EQ(vnGetSongCell(t, 4), t * 10000 + 4);
        EXPECT_EQ(vnGetSongCell(t, 5), 9);
        EXPECT_EQ(vnGetSongCell(t, 6), 9);
        EXPECT_EQ(vnGetSongCell(t, 7), t * 10000 + 5);
        EXPECT_EQ(vnGetSongCell(t, 1999), t * 10000 + 1997);
    }
    EXPECT_TRUE(posted().empty());
}

// 1990 + 32767 does not fit 16 bits, yet just the ten cells up to 1999 are filled. The calls after
// that, with a count of zero or less or a position outside the grid, change nothing.
TEST_F(SongGrid, InsertSongColWithAHugeCountFillsToTheEnd) {
    fillWithPositions();
    vnInsertSongCol(1990, 32767, 4);
    EXPECT_EQ(vnGetSongCell(1, 1989), 11989);
    for (int16_t p = 1990; p < 2000; ++p) EXPECT_EQ(vnGetSongCell(1, p), 4);
    vnInsertSongCol(0, 0, 7);
    vnInsertSongCol(0, -3, 7);
    vnInsertSongCol(2000, 3, 7);
    vnInsertSongCol(-1, 3, 7);
    EXPECT_EQ(vnGetSongCell(1, 0), 10000);
}

// Each cell from the position on takes the one count places later, but never beyond 1999, so the
// old last value repeats at the end. With position 5 and count 3, cell 1996 takes 1999, and so do
// 1997 to 1999.
TEST_F(SongGrid, DeleteSongColKeepsTheLastCell) {
    const struct {
        int16_t position, count;
    } cases[] = {{5, 1}, {5, 3}, {1990, 32767}, {0, 1999}, {1999, 1}};
    for (auto c : cases) {
        // Refilled for each case, because the previous delete has changed the grid.
        fillWithPositions();
        std::vector<int16_t> before;
        for (int16_t p = 0; p < 2000; ++p) before.push_back(vnGetSongCell(2, p));
        vnDeleteSongCol(c.position, c.count);
        for (int p = 0; p < 2000; ++p) {
            const int from = p < c.position ? p : std::min(p + c.count, 1999);
            ASSERT_EQ(vnGetSongCell(2, static_cast<int16_t>(p)),
                      before[static_cast<std::size_t>(from)])
                << c.position << "/" << c.count << " at " << p;
        }
    }
    fillWithPositions();
    vnDeleteSongCol(5, 1);
    EXPECT_EQ(vnGetSongCell(0, 5), 6);
    EXPECT_EQ(vnGetSongCell(0, 1998), 1999);
    EXPECT_EQ(vnGetSongCell(0, 1999), 1999);
    EXPECT_TRUE(posted().empty());
}

// Inserting 1999 cells leaves room for a single old one: cell 0 moves to 1999 and the delete
// brings it back.
TEST_F(SongGrid, InsertThenDeleteRestoresTheSongBeforeTheEnd) {
    fillWithPositions();
    vnInsertSongCol(0, 1999, 7);
    EXPECT_EQ(vnGetSongCell(3, 1998), 7);
    EXPECT_EQ(vnGetSongCell(3, 1999), 30000);
    vnDeleteSongCol(0, 1999);
    EXPECT_EQ(vnGetSongCell(3, 0), 30000);
}

// With four tracks but two columns, track numbers must be checked against the column count. Two
// messages come from vnSetSongCol, and none from the write to track 3. The later calls name tracks
// 2 and 3 as source or target and must stay within the two columns.
TEST_F(SongGrid, FewerColumnsThanTracksAreChecked) {
    withStateForTests([](State& s, void*) { s.columnCount = 2; }, nullptr);
    EXPECT_EQ(vnGetSongCell(2, 0), -1);
    vnSetSongCell(3, 0, 1);
    vnSetSongCol(0, 1);
    EXPECT_EQ(posted().size(), 2u);
    vnSongSetRange(0, 0, 3, 10, 2);
    vnSongRangeCopy(0, 0, 3, 10, 1, 0);
    vnSetSongGrid(0, 0, 1, 1, 3);
    vnInsertSongCol(0, 5, 1);
    vnDeleteSongCol(0, 5);
    EXPECT_EQ(vnGetSongCell(3, 0), -1);
}

// A start of 150 beyond the end of 100 first raises the end, then sets the start, so two messages
// go out and no listener sees the start after the end. An end of 5 is raised to the start instead.
// Values outside 0 to 1999 are ignored without a message.
TEST_F(SongGrid, SongStartAndEndStayInOrder) {
    vnSetSongEnd(100);
    EXPECT_EQ(posted(), postedSequence({{"vnm_SETSONGLEN", 0, 100}}));
    vnSetSongStart(10);
    EXPECT_EQ(vnGetSongEnd(), 100);
    EXPECT_EQ(posted(), postedSequence({{"vnm_SETSONGLEN", 10, 100}}));
    vnSetSongStart(0);
    clearPosted();
    vnSetSongStart(150);
    EXPECT_EQ(vnGetSongStart(), 150);
    EXPECT_EQ(vnGetSongEnd(), 150);
    EXPECT_EQ(posted(), postedSequence({{"vnm_SETSONGLEN", 0, 150}, {"vnm_SETSONGLEN", 150, 150}}));
    vnSetSongEnd(5);
    EXPECT_EQ(vnGetSongEnd(), 150);
    EXPECT_EQ(posted(), postedSequence({{"vnm_SETSONGLEN", 150, 150}}));
    for (int16_t bad : {-1, 2000, -32768}) {
        vnSetSongStart(bad);
        vnSetSongEnd(bad);
    }
    EXPECT_TRUE(posted().empty());
}

// A refused position keeps the old one; it is not clipped to the nearest valid position.
TEST_F(SongGrid, SongPositionIsRefusedOutsideTheGrid) {
    vnSetSongPos(1999);
    EXPECT_EQ(vnGetSongPos(), 1999);
    EXPECT_EQ(posted(), postedSequence({{"vnm_SETSONGPOS", 1999, 0}}));
    vnSetSongPos(2000);
    vnSetSongPos(-1);
    EXPECT_EQ(vnGetSongPos(), 1999);
    EXPECT_TRUE(posted().empty());
}

// The flag travels as the first value of the message, and switching it off posts just like
// switching it on.
TEST_F(SongGrid, RecordingFlagIsStoredAndPosted) {
    vnSetRecording(1);
    EXPECT_EQ(vnRecording(), 1);
    vnSetRecording(0);
    EXPECT_EQ(vnRecording(), 0);
    EXPECT_EQ(posted(), postedSequence({{"vnm_SETRECORDING", 1, 0}, {"vnm_SETRECORDING", 0, 0}}));
}

}  // namespace
}  // namespace vn::engine::test
