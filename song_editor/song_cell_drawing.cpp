/*
 * Paints song cells so that equal pattern numbers at neighbouring positions look like one
 * continuous bar. Draw reads a cell and its two neighbours, PieceOf turns the three values into a
 * shape, and DrawPiece paints the fill, number and edges. Joined pieces reach beyond their own
 * cell, so Draw clips them to the data area. The painter keeps its text measures between calls for
 * as long as the font stays the same.
 */
#include "song_editor/song_cell_drawing.h"

#include <algorithm>
#include <string>

namespace vn::song_editor {
namespace {

using gui::TCanvas;
using gui::TColor;
using gui::TPoint;
using gui::TRect;

struct PieceColours {
    TColor fill, light, dark;
};

// The piece edges are axis-aligned 1-pixel pen lines, each from point to point without its
// last point; they are filled as 1-pixel rectangles, which covers the same pixels at a
// fraction of the cost of plotting them one by one.
void polyline(TCanvas& c, TColor colour, std::initializer_list<TPoint> points) {
    c.Brush.Color = colour;
    const TPoint* from = nullptr;
    for (const TPoint& to : points) {
        if (from) {
            // From (10,20) to (15,20) the rectangle covers x 10 to 14; in the opposite direction
            // it covers x 11 to 15. The end point is left out both ways.
            const int dx = to.x > from->x ? 1 : 0, dy = to.y > from->y ? 1 : 0;
            // From `from` towards `to`, `to` itself left out.
            const int l = std::min(from->x, to.x + (1 - dx)), r = std::max(from->x + 1, to.x);
            const int t = std::min(from->y, to.y + (1 - dy)), b = std::max(from->y + 1, to.y);
            c.FillRect(TRect{l, t, r, b});
        }
        from = &to;
    }
}

}  // namespace

Piece PieceOf(int16_t left, int16_t cur, int16_t right) {
    // Tested first, or neighbouring empty cells would join into a bar. For pattern 5, neighbours 7
    // and 5 give Start, 5 and 7 give End.
    if (cur == kEmptyCell) return Piece::Empty;
    const bool joinsLeft = left == cur, joinsRight = right == cur;
    if (joinsLeft) return joinsRight ? Piece::Middle : Piece::End;
    return joinsRight ? Piece::Start : Piece::Single;
}

TColor SongFontColor(int col, int row, int songPos) {
    if (col == 0) return gui::clBlack;
    if (row >= 1) return gui::clWhite;
    return col == songPos + 1 ? gui::clWhite : gui::clBlack;
}

TRect DataArea(gui::TStringGrid& grid) {
    const TRect first = grid.CellRect(grid.LeftCol(), grid.TopRow());
    const TRect all{0, 0, grid.viewport()->width(), grid.viewport()->height()};
    // With no visible first cell there is no data area, and Draw then paints nothing.
    if (first.IsEmpty()) return {};
    return TRect{first.Left, first.Top, all.Right, all.Bottom};
}

void SongCellPainter::Draw(TCanvas& canvas, int col, int row, const TRect& rect,
                           gui::TGridDrawState state, const TRect& dataArea,
                           const CellReader& read) {
    if (col <= 0 || row <= 0 || dataArea.IsEmpty()) return;
    const int p = col - 1, t = row - 1;
    const int16_t cur = read(t, p);
    // The first and last positions have no cell beyond them, so the reader is never asked for a
    // position outside the song.
    const int16_t left = p == 0 ? kNoNeighbour : read(t, p - 1);
    const int16_t right = p >= kSongPositions - 1 ? kNoNeighbour : read(t, p + 1);
    const TRect saved = canvas.ClipRect;
    // An empty ClipRect means no clipping, so it is replaced; intersecting with it would hide
    // everything.
    canvas.ClipRect = saved.IsEmpty() ? dataArea : saved.Intersect(dataArea);
    const bool selected = (state & (gui::gdSelected | gui::gdFocused)) != 0;
    DrawPiece(canvas, rect, PieceOf(left, cur, right), cur, selected);
    canvas.ClipRect = saved;
}

void SongCellPainter::DrawFixed(TCanvas& canvas, const TRect& rect, const std::string& text) {
    canvas.TextRect(rect, rect.Left + 2, rect.Top + 2, text);
}

void SongCellPainter::DrawPiece(TCanvas& c, const TRect& rect, Piece piece, int16_t value,
                                bool selected) {
    const int L = rect.Left, T = rect.Top, R = rect.Right, B = rect.Bottom;
    c.Brush.Style = gui::bsSolid;
    if (piece == Piece::Empty) {
        c.Brush.Color = gui::clGray;
        c.FillRect(TRect{L + 1, T + 1, R - 1, B - 1});
        return;
    }
    const PieceColours k = selected ? PieceColours{gui::clNavy, gui::clBlue, gui::clBlack}
                                    : PieceColours{gui::clGreen, gui::clLime, gui::clBlack};
    // The fill and the number go in one text-drawing step, then the edges over them.
    TRect fill{L + 1, T + 1, R - 1, B - 1};
    // Joined sides run two pixels past the cell and so cover the gap and grid line between cells.
    // The clipping in Draw keeps this overhang off the fixed cells.
    if (piece == Piece::Start || piece == Piece::Middle) fill.Right = R + 2;
    if (piece == Piece::Middle || piece == Piece::End) fill.Left = L - 2;
    c.Brush.Color = k.fill;
    c.Font.Color = k.light;
    // Centred in the cell itself, not in the widened fill, so the numbers along a bar stay evenly
    // spaced.
    const int x = L + (R - L) / 2 - textWidth(c, value) / 2;
    const int y = (T + 1) + ((B - 1) - (T + 1)) / 2 - textHeight(c) / 2;
    c.TextRect(fill, x, y, std::to_string(value));
    switch (piece) {
        case Piece::Start:
            polyline(c, k.light, {{L + 1, B - 1}, {L + 1, T + 1}, {R + 2, T + 1}});
            polyline(c, k.dark, {{R + 2, B - 1}, {L + 1, B - 1}});
            break;
        case Piece::Middle:
            polyline(c, k.light, {{L - 2, T + 1}, {R + 2, T + 1}});
            polyline(c, k.dark, {{R + 2, B - 1}, {L - 2, B - 1}});
            break;
        case Piece::End:
            polyline(c, k.light, {{L - 2, T + 1}, {R - 1, T + 1}});
            polyline(c, k.dark, {{R - 1, T + 1}, {R - 1, B - 1}, {L - 2, B - 1}});
            break;
        default:  // single
            polyline(c, k.light, {{L + 1, B - 1}, {L + 1, T + 1}, {R - 1, T + 1}});
            polyline(c, k.dark, {{R - 1, T + 1}, {R - 1, B - 1}, {L + 1, B - 1}});
            break;
    }
}

int SongCellPainter::textWidth(TCanvas& canvas, int16_t value) {
    textHeight(canvas);  // makes sure the measures belong to this font
    auto it = widths_.find(value);
    if (it != widths_.end()) return it->second;
    const int w = canvas.TextWidth(std::to_string(value));
    widths_.emplace(value, w);
    return w;
}

int SongCellPainter::textHeight(TCanvas& canvas) {
    gui::TFont font = canvas.Font;
    // Taking over the cached colour makes the comparison ignore it; otherwise alternating selected
    // and unselected cells would empty the width cache each time.
    font.Color = measuredFont_.Color;  // the colour does not change a measure
    if (!haveMeasures_ || !(font == measuredFont_)) {
        measuredFont_ = font;
        widths_.clear();
        // One digit's height serves for all the numbers, while widths are kept per value.
        textHeight_ = canvas.TextHeight("0");
        haveMeasures_ = true;
    }
    return textHeight_;
}

}  // namespace vn::song_editor
