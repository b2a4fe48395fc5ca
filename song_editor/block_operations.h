#pragma once
// The song editor's block operations as calls into the engine's song grid. Blocks are in grid
// coordinates: column c is song position c - 1, row r is track r - 1. The engine posts nothing
// for these calls; the caller repaints.
#include <cstdint>

namespace vn::song_editor {

// The block remembered at the last left press or release on the grid. All zero: none yet.
struct TSavedSelection {
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
    int32_t Width = 0, Height = 0;

    bool Remembered() const {
        return Left != 0 || Top != 0 || Right != 0 || Bottom != 0 || Width != 0 || Height != 0;
    }
    static TSavedSelection Of(int32_t left, int32_t top, int32_t right, int32_t bottom) {
        return {left, top, right, bottom, right - left, bottom - top};
    }
};

// Copies the block over the cells whose top-left is grid cell (col, row). The engine skips the
// part past position 1999 or past the last track.
void ReplaceDrop(const TSavedSelection& block, int col, int row);

// Opens as many positions of pattern 0 at col as the block is wide, in every track, and copies
// the block into them at row. The block is copied as it was before the opening, also when col
// lies inside it; when col is at or before its first column the block has moved with its cells
// and `block` follows it.
void InsertDrop(TSavedSelection& block, int col, int row);

// Fills the block with one pattern.
void SetBlock(const TSavedSelection& block, int16_t pattern);

// Removes the positions of columns left..right from every track.
void DeletePositions(int left, int right);

// Inserts `times` positions holding `pattern` in every track before column col.
void InsertPattern(int col, int16_t times, int16_t pattern);

}  // namespace vn::song_editor
