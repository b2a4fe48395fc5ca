#pragma once
// How a data cell of the song grid is drawn: runs of one pattern along a track read as joined
// blocks (start, middle and end pieces reaching across the grid line, single pieces closed on
// both sides), empty cells (pattern 255) as grey, each block cell with its number centred.
// The drawing reads the cell and its two neighbours through a reader, so it is the same on the
// engine and on a table of values.
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

#include "platform/gui/canvas.h"
#include "platform/gui/string_grid.h"

namespace vn::song_editor {

constexpr int kSongPositions = 2000;
// A missing neighbour (before position 0, after 1999); no pattern number equals it.
constexpr int16_t kNoNeighbour = -666;
// The pattern number shown as an empty cell.
constexpr int16_t kEmptyCell = 255;

enum class Piece { Empty, Start, Middle, End, Single };

// The piece a cell shows from its own value and its neighbours'.
Piece PieceOf(int16_t left, int16_t cur, int16_t right);

// The font colour of a grid cell: names column black, data cells white, the header white at
// the engine's song position (songPos, asked by the caller) and black elsewhere.
gui::TColor SongFontColor(int col, int row, int songPos);

// The cell of a track at a position (0-based engine coordinates).
using CellReader = std::function<int16_t(int track, int position)>;

// The rectangle of a grid's scrolling cells in viewport coordinates: what a piece may paint.
gui::TRect DataArea(gui::TStringGrid& grid);

class SongCellPainter {
  public:
    // Draws grid cell (col, row) over the grid's own drawing; the fixed row and column are
    // left as the grid drew them, and nothing is painted outside dataArea.
    void Draw(gui::TCanvas& canvas, int col, int row, const gui::TRect& rect,
              gui::TGridDrawState state, const gui::TRect& dataArea, const CellReader& read);

    // Writes a fixed cell's text as the grid's default drawing does. The song grid turns the
    // default drawing off, so that a data cell costs one text step (its number) instead of
    // two, and writes its header and names through this.
    void DrawFixed(gui::TCanvas& canvas, const gui::TRect& rect, const std::string& text);

    // Draws one piece of value in rect, without clipping (the caller clips).
    void DrawPiece(gui::TCanvas& canvas, const gui::TRect& rect, Piece piece, int16_t value,
                   bool selected);

  private:
    int textWidth(gui::TCanvas& canvas, int16_t value);
    int textHeight(gui::TCanvas& canvas);

    // Text measures of the font they were taken in; every cell of a frame uses the same one.
    gui::TFont measuredFont_;
    bool haveMeasures_ = false;
    int textHeight_ = 0;
    std::unordered_map<int16_t, int> widths_;
};

}  // namespace vn::song_editor
