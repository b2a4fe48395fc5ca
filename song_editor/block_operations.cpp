/*
 * Turns block edits in one-based grid coordinates into engine calls, which take zero-based 16-bit
 * positions and tracks, rows before columns. Both drops share one copy helper; the inserting drop
 * first opens room and must then find where the block's cells have gone.
 */
#include "song_editor/block_operations.h"

#include "client/engine_binding.h"

namespace vn::song_editor {
namespace {

int16_t w(int v) { return static_cast<int16_t>(v); }

// Copies block columns first..last (grid columns) to the destination's grid cell.
void copyColumns(const TSavedSelection& b, int first, int last, int dstCol, int dstRow) {
    client::vnSongRangeCopy(w(b.Top - 1), w(first - 1), w(b.Bottom - 1), w(last - 1), w(dstRow - 1),
                            w(dstCol - 1));
}

}  // namespace

void ReplaceDrop(const TSavedSelection& block, int col, int row) {
    copyColumns(block, block.Left, block.Right, col, row);
}

void InsertDrop(TSavedSelection& block, int col, int row) {
    // Both edge columns belong to the block, hence the + 1.
    const int n = block.Right - block.Left + 1;
    client::vnInsertSongCol(w(col - 1), w(n), 0);
    if (col <= block.Left) {
        block.Left += n;
        block.Right += n;
        copyColumns(block, block.Left, block.Right, col, row);
    } else if (col <= block.Right) {
        // The opening split the block: its columns before col stayed, the rest moved n later.
        copyColumns(block, block.Left, col - 1, col, row);
        // With block columns 3..6 dropped at 5, positions 5..8 open. Columns 3..4 stay and are
        // copied to 5; old 5..6 now lie at 9..10 and are copied to 7. The caller's block keeps its
        // old columns here.
        TSavedSelection moved = block;
        moved.Left = col + n;
        moved.Right = block.Right + n;
        copyColumns(moved, moved.Left, moved.Right, col + (col - block.Left), row);
    } else {
        copyColumns(block, block.Left, block.Right, col, row);
    }
}

void SetBlock(const TSavedSelection& block, int16_t pattern) {
    client::vnSongSetRange(w(block.Top - 1), w(block.Left - 1), w(block.Bottom - 1),
                           w(block.Right - 1), pattern);
}

void DeletePositions(int left, int right) {
    client::vnDeleteSongCol(w(left - 1), w(right - left + 1));
}

void InsertPattern(int col, int16_t times, int16_t pattern) {
    client::vnInsertSongCol(w(col - 1), times, pattern);
}

}  // namespace vn::song_editor
