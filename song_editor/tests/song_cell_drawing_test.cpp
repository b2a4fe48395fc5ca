// The song grid's pieces as pixels, drawn on the colour string grid from a table of cells:
// what piece each cell shows, its colours, its number, and where its overhangs may paint.
#include "song_editor/song_cell_drawing.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "controls/color_string_grid.h"
#include "platform/gui/testing/qt_test_env.h"
#include "song_editor/song_grid_layout.h"

using namespace vn;
using namespace vn::song_editor;
using gui::TColor;

namespace {

// A cell as the pixels show it.
struct Seen {
    Piece piece = Piece::Empty;
    TColor fill = gui::clGray;
    bool numbered = false;
    bool operator==(const Seen&) const = default;
};
// gtest finds this by argument-dependent lookup and uses it in failure messages. The names are
// indexed by the numeric value of Piece, so their order must follow the enum.
void PrintTo(const Seen& s, std::ostream* os) {
    static const char* names[] = {"empty", "start", "middle", "end", "single"};
    *os << names[static_cast<int>(s.piece)] << (s.fill == gui::clNavy ? " navy" : "")
        << (s.numbered ? " numbered" : "");
}
const Seen kEmpty{Piece::Empty, gui::clGray, false};
Seen green(Piece p) { return {p, gui::clGreen, true}; }
Seen navy(Piece p) { return {p, gui::clNavy, true}; }

// A grid of two tracks laid out as the song editor's, drawing from `cells` (track 0).
class PieceGrid {
  public:
    // Members are initialised before the body runs, so cells_ is filled by the time the first
    // paint calls reader(). OnDrawCell captures this, so a PieceGrid has to stay where it was
    // built.
    explicit PieceGrid(std::map<int, int16_t> cells) : cells_(std::move(cells)) {
        LayOutSongGrid(grid, 3);
        grid.setOptions(gui::goFixedVertLine | gui::goFixedHorzLine | gui::goVertLine |
                        gui::goHorzLine | gui::goRangeSelect | gui::goDrawFocusSelected);
        grid.setSelection({1, 2, 1, 2});  // out of the way, on track 1
        grid.OnDrawCell = [this](gui::TStringGrid*, int c, int r, const gui::TRect& rect,
                                 gui::TGridDrawState state) {
            if (c == 0 || r == 0) painter.DrawFixed(grid.Canvas(), rect, grid.Cells(c, r));
            painter.Draw(grid.Canvas(), c, r, rect, state, DataArea(grid), reader());
        };
        grid.DefaultDrawing = false;
        WriteSongHeader(grid);
        grid.setCells(0, 1, "Bass");
        grid.resize(700, 120);
        grid.show();
        QApplication::processEvents();
    }

    // Positions missing from the map and every cell of the other track read kEmptyCell, so a test
    // lists only the cells it fills.
    CellReader reader() {
        return [this](int t, int p) -> int16_t {
            if (t != 0) return kEmptyCell;
            auto it = cells_.find(p);
            return it == cells_.end() ? kEmptyCell : it->second;
        };
    }

    // The cell of position p on track 0 as drawn.
    Seen seen(const QImage& img, int p) {
        // Column 0 holds the track names and row 0 the header, so position p is column p + 1 and
        // track 0 is row 1.
        const gui::TRect r = grid.CellRect(p + 1, 1);
        EXPECT_FALSE(r.IsEmpty()) << "position " << p << " not in view";
        auto at = [&](int x, int y) { return gui::FromPixel(img.pixel(x, y)); };
        // One row below the light top edge at Top + 1: on the edge row itself a Middle would look
        // closed on the left.
        const int y = r.Top + 2;
        Seen s;
        s.fill = at(r.Left + r.Width() / 2, y);
        const TColor light = s.fill == gui::clNavy ? gui::clBlue : gui::clLime;
        // A closed left end has a light line at Left + 1, a closed right end a black one at Right
        // - 1. Both give Single, light alone Start, black alone End, neither Middle.
        const bool lightLeft = at(r.Left + 1, y) == light,
                   darkRight = at(r.Right - 1, y) == gui::clBlack;
        if (s.fill == gui::clGray)
            s.piece = Piece::Empty;
        else if (lightLeft)
            s.piece = darkRight ? Piece::Single : Piece::Start;
        else
            s.piece = darkRight ? Piece::End : Piece::Middle;
        // Skips three pixels on each side so that the light top and left lines are not taken for
        // digits. One pixel in the exact light colour is enough; the number's value is not read.
        for (int x = r.Left + 3; x < r.Right - 3; ++x)
            for (int yy = r.Top + 3; yy < r.Bottom - 3; ++yy) s.numbered |= at(x, yy) == light;
        // Runs reach across the grid line on the side where they go on; closed ends do not.
        const bool joinsRight = s.piece == Piece::Start || s.piece == Piece::Middle;
        const bool joinsLeft = s.piece == Piece::Middle || s.piece == Piece::End;
        // Either fill counts, because at the border of a selection a green piece meets a navy one.
        auto isFill = [](TColor c) { return c == gui::clGreen || c == gui::clNavy; };
        if (s.piece != Piece::Empty) {
            EXPECT_EQ(isFill(at(r.Right, y)), joinsRight) << "line after position " << p;
            // The first scrolling column starts at x = 135 here, so the pixel before it, 134,
            // belongs to the fixed column, where no run may show. The check begins with the next
            // column.
            if (r.Left - 1 > 135) {
                EXPECT_EQ(isFill(at(r.Left - 1, y)), joinsLeft) << "line before position " << p;
            }
            EXPECT_EQ(at(r.Left + 4, r.Top + 1), light) << "top edge of position " << p;
            EXPECT_EQ(at(r.Left + 4, r.Bottom - 1), gui::clBlack) << "bottom edge of " << p;
        } else {
            // This catches a neighbour's overhang or number straying into the cell; the outermost
            // ring of pixels is not looked at.
            for (int x = r.Left + 1; x < r.Right - 1; ++x)
                for (int yy = r.Top + 1; yy < r.Bottom - 1; ++yy)
                    EXPECT_EQ(at(x, yy), gui::clGray) << "empty position " << p;
        }
        return s;
    }

    controls::TColorStringGrid grid;
    SongCellPainter painter;

  private:
    std::map<int, int16_t> cells_;
};

struct PieceCase {
    const char* name;
    std::map<int, int16_t> cells;  // position -> pattern on track 0; the rest is empty
    int firstPosition;             // the grid's first scrolling column shows it
    // Left, top, right, bottom: {1, 2, 1, 2} lies on track 1, away from the tested cells, and {2,
    // 1, 3, 1} covers positions 1 and 2 of track 0.
    gui::TGridRect selection;      // grid coordinates
    std::vector<Seen> want;        // from firstPosition on
};
void PrintTo(const PieceCase& k, std::ostream* os) { *os << k.name; }

// In the first case positions 0 to 2 share pattern 7 and form start, middle and end; 3 holds
// another pattern and stands alone; 4 is not in the map and so is empty. Equal patterns with a gap
// between them do not join, and -1 and 300 count as patterns, not as empty.
const PieceCase kPieces[] = {
    {"RunThenSingleThenEmpty",
     {{0, 7}, {1, 7}, {2, 7}, {3, 2}},
     0,
     {1, 2, 1, 2},
     {green(Piece::Start), green(Piece::Middle), green(Piece::End), green(Piece::Single), kEmpty}},
    {"OtherRunsAroundAGap",
     {{0, 4}, {1, 5}, {3, 5}, {4, 4}},
     0,
     {1, 2, 1, 2},
     {green(Piece::Single), green(Piece::Single), kEmpty, green(Piece::Single),
      green(Piece::Single)}},
    {"FirstPositionHasNoLeftNeighbour",
     {{0, 9}, {1, 9}},
     0,
     {1, 2, 1, 2},
     {green(Piece::Start), green(Piece::End)}},
    {"LastPositionHasNoRightNeighbour",
     {{1998, 9}, {1999, 9}},
     1998,
     {1, 2, 1, 2},
     {green(Piece::Start), green(Piece::End)}},
    {"MinusOneAndBigValuesAreNumberedBlocks",
     {{0, -1}, {1, 300}, {2, 300}},
     0,
     {1, 2, 1, 2},
     {green(Piece::Single), green(Piece::Start), green(Piece::End)}},
    {"SelectedPartOfARun",
     {{0, 3}, {1, 3}, {2, 3}, {3, 3}},
     0,
     {2, 1, 3, 1},
     {green(Piece::Start), navy(Piece::Middle), navy(Piece::Middle), green(Piece::End)}},
};

class Pieces : public testing::TestWithParam<PieceCase> {};

TEST_P(Pieces, CellsShowTheirPieceColoursAndNumber) {
    const PieceCase& k = GetParam();
    PieceGrid g(k.cells);
    g.grid.setLeftCol(k.firstPosition + 1);
    g.grid.setSelection(k.selection);
    // Pixels read from a cell out of view would mean nothing, so the test stops here if scrolling
    // and selecting did not leave the first one visible.
    ASSERT_FALSE(g.grid.CellRect(k.firstPosition + 1, 1).IsEmpty());
    const QImage img = g.grid.Snapshot();
    for (size_t i = 0; i < k.want.size(); ++i)
        EXPECT_EQ(g.seen(img, k.firstPosition + static_cast<int>(i)), k.want[i])
            << "position " << k.firstPosition + i;
    // The EXPECTs above do not end the test, so the picture is saved for a failing case too.
    gui::testing::SaveImage(std::string("song_pieces_") + k.name, img);
}

INSTANTIATE_TEST_SUITE_P(SongGrid, Pieces, testing::ValuesIn(kPieces),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SongPieces, ChosenFromTheNeighbours) {
    struct Case {
        int16_t left, cur, right;
        Piece want;
    };
    // Equality with a neighbour decides, even for -1, which joins the -1 on its left and ends
    // before 0. A 255 in the middle is Empty even between equal neighbours, and kNoNeighbour
    // closes the piece on its side.
    const Case cases[] = {
        {kNoNeighbour, 7, 7, Piece::Start},  {7, 7, 7, Piece::Middle},      {7, 7, 2, Piece::End},
        {7, 2, kNoNeighbour, Piece::Single}, {255, 255, 255, Piece::Empty}, {-1, -1, 0, Piece::End},
        {4, 5, 255, Piece::Single},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PieceOf(c.left, c.cur, c.right), c.want)
            << c.left << " " << c.cur << " " << c.right;
}

// Compares the fixed row and column of a scrolled grid with and without a run. Column 2 shows
// position 1, a Middle, whose fill would start two pixels left of its cell, at x = 133, if it were
// not kept out.
TEST(SongPieces, OverhangsNeverPaintIntoTheFixedRowOrColumn) {
    std::map<int, int16_t> run;
    for (int p = 0; p < 60; ++p) run[p] = 6;
    PieceGrid plain({});
    plain.grid.setLeftCol(2);
    PieceGrid g(run);
    g.grid.setLeftCol(2);  // a middle piece is the first one in view
    const QImage without = plain.grid.Snapshot(), with = g.grid.Snapshot();
    const gui::TRect first = g.grid.CellRect(2, 1);
    // PieceGrid::seen() relies on the same 135, so a change of layout has to be followed there
    // too.
    ASSERT_EQ(first.Left, 135);
    for (int y = 0; y < with.height(); ++y)
        for (int x = 0; x < first.Left; ++x)
            ASSERT_EQ(with.pixel(x, y), without.pixel(x, y)) << x << "," << y;
    for (int x = 0; x < with.width(); ++x)
        for (int y = 0; y < first.Top; ++y)
            ASSERT_EQ(with.pixel(x, y), without.pixel(x, y)) << x << "," << y;
    // Equal fixed cells would also result if nothing were painted, so the run itself is checked as
    // well.
    EXPECT_EQ(g.seen(with, 1), green(Piece::Middle));
    gui::testing::SaveImage("song_pieces_overhang_at_names", with);
}

// The pieces as written out with the canvas's pen: fill, light lines, dark lines, number.
void referencePiece(gui::TCanvas& c, const gui::TRect& rect, Piece piece, bool selected) {
    const int L = rect.Left, T = rect.Top, R = rect.Right, B = rect.Bottom;
    const TColor fill = selected ? gui::clNavy : gui::clGreen;
    const TColor light = selected ? gui::clBlue : gui::clLime;
    struct Shape {
        gui::TRect fill;
        std::vector<gui::TPoint> light, dark;
    };
    // Indexed by the value of Piece, with a blank entry for Piece::Empty. An open side runs past
    // the cell: for Left 20 and Right 46 a Start fills from x = 21 up to, not including, 48, and a
    // Middle begins at 18.
    const Shape shapes[] = {
        {},
        {{L + 1, T + 1, R + 2, B - 1},
         {{L + 1, B - 1}, {L + 1, T + 1}, {R + 2, T + 1}},
         {{R + 2, B - 1}, {L + 1, B - 1}}},
        {{L - 2, T + 1, R + 2, B - 1},
         {{L - 2, T + 1}, {R + 2, T + 1}},
         {{R + 2, B - 1}, {L - 2, B - 1}}},
        {{L - 2, T + 1, R - 1, B - 1},
         {{L - 2, T + 1}, {R - 1, T + 1}},
         {{R - 1, T + 1}, {R - 1, B - 1}, {L - 2, B - 1}}},
        {{L + 1, T + 1, R - 1, B - 1},
         {{L + 1, B - 1}, {L + 1, T + 1}, {R - 1, T + 1}},
         {{R - 1, T + 1}, {R - 1, B - 1}, {L + 1, B - 1}}},
    };
    const Shape& s = shapes[static_cast<int>(piece)];
    c.Brush.Color = fill;
    c.FillRect(s.fill);
    c.Pen.Color = light;
    c.Polyline(s.light);
    // Drawn after the light lines, so black wins at a corner the two paths share.
    c.Pen.Color = gui::clBlack;
    c.Polyline(s.dark);
    c.Font.Color = light;
    // The integer divisions fix the exact pixel: for x from 20 to 46 the centre is 20 + 13 = 33,
    // for y from 2 to 20 it is 3 + 8 = 11, each less half the text size. The digit is fixed, so
    // only pattern 7 can be compared with this.
    const int x = L + (R - L) / 2 - c.TextWidth("7") / 2;
    const int y = (T + 1) + ((B - 1) - (T + 1)) / 2 - c.TextHeight("7") / 2;
    c.TextOut(x, y, "7");
}

TEST(SongPieces, EdgesAndNumberAreThoseOfThePenLines) {
    gui::TFont f;
    f.Name = "Arial";
    f.Height = -11;
    f.Style = gui::fsBold;
    for (bool selected : {false, true})
        for (Piece piece : {Piece::Start, Piece::Middle, Piece::End, Piece::Single}) {
            // The image is larger than the cell, so a stray pixel outside it breaks the equality
            // too.
            QImage mine = gui::TCanvas::NewImage(60, 24), want = gui::TCanvas::NewImage(60, 24);
            gui::TCanvas a(&mine), b(&want);
            a.Font = b.Font = f;
            SongCellPainter painter;
            painter.DrawPiece(a, gui::TRect{20, 2, 46, 20}, piece, 7, selected);
            referencePiece(b, gui::TRect{20, 2, 46, 20}, piece, selected);
            // The comparison reads the images, not the canvases, so both are flushed first.
            a.Flush();
            b.Flush();
            EXPECT_EQ(mine, want) << static_cast<int>(piece) << " selected " << selected;
        }
}

TEST(SongPieces, FontColoursByCell) {
    struct Case {
        int col, row, pos;
        TColor want;
    };
    // Position p is shown in column p + 1: for position 5, column 6 is white in the header and in
    // a track row, while columns 5 and 7 and the name column stay black.
    const Case cases[] = {
        {0, 0, 5, gui::clBlack}, {0, 3, 5, gui::clBlack}, {6, 0, 5, gui::clWhite},
        {5, 0, 5, gui::clBlack}, {7, 0, 5, gui::clBlack}, {6, 2, 5, gui::clWhite},
        {1, 1, 0, gui::clWhite}, {1, 0, 0, gui::clWhite},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SongFontColor(c.col, c.row, c.pos), c.want) << c.col << "," << c.row;
}

}  // namespace
