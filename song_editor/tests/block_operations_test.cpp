// Block operations on the real engine: three tracks whose cell at position p of track t holds
// t * 100 + p, whole columns compared with what a musician expects the operation to leave.
#include "song_editor/block_operations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "client/engine_binding.h"
#include "song_editor/tests/support/live_engine.h"

using namespace vn;
using namespace vn::song_editor;
using Song = std::vector<std::vector<int16_t>>;

namespace {

constexpr int kTracks = 3;

// The largest value is 2 * 100 + 1999 = 2199, well inside int16_t.
int16_t startValue(int t, int p) { return static_cast<int16_t>(t * 100 + p); }

Song startSong() {
    Song s(kTracks, std::vector<int16_t>(2000));
    for (int t = 0; t < kTracks; ++t)
        for (int p = 0; p < 2000; ++p) s[t][p] = startValue(t, p);
    return s;
}

// Reads the song back from the engine in the layout of startSong, so that one comparison covers
// all 2000 positions of the three tracks.
Song engineSong() {
    Song s;
    for (int t = 0; t < kTracks; ++t) s.push_back(test::Column(t));
    return s;
}

// n positions of pattern at position in every track; cells pushed past 1999 are lost.
void openPositions(Song& s, int position, int n, int16_t pattern) {
    for (auto& col : s) {
        // Inserting first and cutting back to 2000 afterwards drops the last n values of the
        // column, as a shift inside a song of fixed length does.
        col.insert(col.begin() + position, static_cast<size_t>(n), pattern);
        col.resize(2000);
    }
}

// The block's cells as they were in `from`, written with their corner at grid cell (c, r).
void writeBlock(Song& s, const Song& from, const TSavedSelection& b, int c, int r) {
    // Width and Height are one less than the number of cells, hence <=: a block from column 5 to 7
    // has Width 2 and three columns.
    for (int dt = 0; dt <= b.Height; ++dt)
        for (int dp = 0; dp <= b.Width; ++dp) {
            // Row 0 and column 0 of the grid are fixed, so grid cell (c, r) is track r - 1 at
            // position c - 1.
            const int t = r - 1 + dt, p = c - 1 + dp;
            // What falls beyond the last track or position is dropped: three rows and five columns
            // written at (1999, 2) leave only tracks 1 and 2, positions 1998 and 1999.
            if (t < kTracks && p < 2000) s[t][p] = from[b.Top - 1 + dt][b.Left - 1 + dp];
        }
}

class BlockOperations : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(test::StartLiveEngine());
        test::ResetSong(kTracks);
        test::FillSong(kTracks, startValue);
        // Confirms the starting song, so that a later difference comes from the operation under
        // test.
        ASSERT_EQ(engineSong(), startSong());
    }
};

struct DropCase {
    const char* name;
    TSavedSelection block;
    int col, row;
};
void PrintTo(const DropCase& k, std::ostream* os) { *os << k.name; }

// Blocks are given as left, top, right, bottom, in grid coordinates with both ends included.
// Several destinations overlap their own block, where copying cell by cell in the wrong order
// would read cells already overwritten.
const DropCase kDrops[] = {
    {"OneRowDown", TSavedSelection::Of(5, 1, 7, 2), 5, 2},
    {"OneRowDownOneLater", TSavedSelection::Of(5, 1, 7, 2), 6, 2},
    {"ClippedAtLastPositionAndTrack", TSavedSelection::Of(10, 1, 14, 3), 1999, 2},
    {"Before", TSavedSelection::Of(10, 2, 12, 3), 4, 1},
    {"AtFirstColumnOtherRow", TSavedSelection::Of(10, 2, 12, 3), 10, 1},
    {"InsideSecondColumn", TSavedSelection::Of(10, 1, 12, 2), 11, 1},
    {"InsideLastColumn", TSavedSelection::Of(10, 1, 12, 1), 12, 3},
    {"After", TSavedSelection::Of(10, 1, 12, 2), 20, 3},
    {"SingleCell", TSavedSelection::Of(1, 1, 1, 1), 2000, 3},
};

class Drops : public BlockOperations, public testing::WithParamInterface<DropCase> {};

TEST_P(Drops, ReplaceCopiesTheBlockAsItWasOverTheDestination) {
    const DropCase& k = GetParam();
    ReplaceDrop(k.block, k.col, k.row);
    Song want = startSong();
    writeBlock(want, startSong(), k.block, k.col, k.row);
    EXPECT_EQ(engineSong(), want);
}

TEST_P(Drops, InsertOpensPositionsAndCopiesTheBlockAsItWasIntoThem) {
    const DropCase& k = GetParam();
    // InsertDrop may move the block it is given, so it gets a copy and k.block keeps the old place
    // for the comparisons.
    TSavedSelection block = k.block;
    InsertDrop(block, k.col, k.row);
    const int n = k.block.Right - k.block.Left + 1;
    Song want = startSong();
    openPositions(want, k.col - 1, n, 0);
    writeBlock(want, startSong(), k.block, k.col, k.row);
    EXPECT_EQ(engineSong(), want);
    TSavedSelection moved = k.block;
    // Opening n columns at or before the block pushes it right: block 10 to 12 dropped at column 4
    // has n = 3 and ends up at 13 to 15. A drop at column 11, inside it, leaves its edges alone.
    if (k.col <= k.block.Left) moved.Left += n, moved.Right += n;
    EXPECT_EQ(block.Left, moved.Left);
    EXPECT_EQ(block.Right, moved.Right);
    EXPECT_EQ(block.Width, k.block.Width);
    EXPECT_EQ(block.Height, k.block.Height);
}

INSTANTIATE_TEST_SUITE_P(Blocks, Drops, testing::ValuesIn(kDrops),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BlockOperations, InsertBeforeLeavesTheBlockOnItsMovedCells) {
    TSavedSelection block = TSavedSelection::Of(10, 2, 12, 3);
    InsertDrop(block, 4, 1);
    // The block now covers positions 12 to 14, which hold what stood at 9 to 11, hence p - 3.
    for (int t = block.Top - 1; t < block.Bottom; ++t)
        for (int p = block.Left - 1; p < block.Right; ++p)
            EXPECT_EQ(client::vnGetSongCell(t, p), startValue(t, p - 3));
}

TEST_F(BlockOperations, SetBlockFillsExactlyTheBlock) {
    SetBlock(TSavedSelection::Of(3, 2, 6, 3), 42);
    Song want = startSong();
    for (int t = 1; t <= 2; ++t)
        for (int p = 2; p <= 5; ++p) want[t][p] = 42;
    EXPECT_EQ(engineSong(), want);
}

TEST_F(BlockOperations, DeleteRemovesThePositionsFromEveryTrack) {
    DeletePositions(5, 7);  // positions 4 to 6, whatever rows were selected
    Song want = startSong();
    for (auto& col : want) {
        const int16_t last = col[1999];
        col.erase(col.begin() + 4, col.begin() + 7);
        // The three positions freed at the end repeat the track's old last value; they are not
        // filled with zero.
        col.resize(2000, last);
    }
    EXPECT_EQ(engineSong(), want);
}

TEST_F(BlockOperations, InsertPatternOpensTimesPositionsOfThePattern) {
    // Column 8 is position 7, so pattern 12 fills positions 7 to 9 and the old cells from 7 on
    // move three later.
    InsertPattern(8, 3, 12);
    Song want = startSong();
    openPositions(want, 7, 3, 12);
    EXPECT_EQ(engineSong(), want);
}

}  // namespace
