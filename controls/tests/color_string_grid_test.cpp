/*
 * Checks the colour grid and the string grid events beneath it: layout, painting of visible cells,
 * colour handlers, direct highlighting with ColorCell, and selection and editing. Tests start from
 * songLayout, which sizes, fills and shows a grid, and attach their handlers afterwards, so the
 * first painting does not reach them. Results are read from what the handlers record, from the
 * canvas image, or from the grid's position and selection.
 */
#include "controls/color_string_grid.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/gui/exception_handler.h"
#include "platform/gui/exceptions.h"
#include "platform/gui/testing/qt_test_env.h"

using namespace vn;
using controls::TColorStringGrid;
using gui::TGridDrawState;

namespace {

// The song editor's layout: a name column of 134 pixels, 26-pixel positions, 18-pixel rows.
template <class Grid>
void songLayout(Grid& g, int cols = 2001, int rows = 256) {
    g.setColCount(cols);
    g.setRowCount(rows);
    g.setDefaultColWidth(26);
    g.setDefaultRowHeight(18);
    // Comes after the default width, so that a default applied to all columns cannot overwrite it.
    g.setColWidths(0, 134);
    g.setColor(gui::clBtnShadow);
    g.setFixedColor(gui::clSilver);
    gui::TFont f;
    f.Name = "Arial";
    f.Height = -11;
    f.Style = gui::fsBold;
    f.Color = gui::clBtnText;
    g.setFont(f);
    g.setCells(0, 0, "Track");
    // The captions count from 0 while the data columns start at 1, so column 1 shows "0". At most
    // 59 columns get one, which keeps the setup short for 2001 columns.
    for (int c = 1; c < std::min(cols, 60); ++c) g.setCells(c, 0, std::to_string(c - 1));
    g.resize(640, 300);
    g.show();
    // Lets the grid appear and take its final size before a test asks for rectangles or the
    // viewport.
    QApplication::processEvents();
}

}  // namespace

TEST(ColorStringGrid, CellRectsFollowWidthsHeightsAndLines) {
    TColorStringGrid g;
    songLayout(g);
    EXPECT_EQ(g.CellRect(0, 0), gui::Rect(0, 0, 134, 18));
    // One pixel of grid line separates neighbours: column 0 ends at 134, so column 1 starts at 135
    // and column 2 at 135 + 26 + 1 = 162.
    EXPECT_EQ(g.CellRect(1, 0), gui::Rect(135, 0, 161, 18));
    EXPECT_EQ(g.CellRect(2, 1), gui::Rect(162, 19, 188, 37));
    // A cell scrolled out of view has an empty rectangle.
    EXPECT_TRUE(g.CellRect(1000, 1).IsEmpty());
    int c = -1, r = -1;
    g.MouseToCell(136, 20, c, r);
    EXPECT_EQ(std::make_pair(c, r), std::make_pair(1, 1));
}

TEST(ColorStringGrid, PaintsOnlyTheCellsInView) {
    TColorStringGrid g;
    songLayout(g);
    int drawn = 0;
    std::set<std::pair<int, int>> seen;
    g.OnDrawCell = [&](gui::TStringGrid*, int c, int r, const gui::TRect&, TGridDrawState) {
        ++drawn;
        seen.insert({c, r});
    };
    g.PaintCells();
    const int w = g.viewport()->width(), h = g.viewport()->height();
    // Both counts round up so that partly visible cells are included. A viewport of 640 by 300
    // gives 1 + 531 / 27 = 20 columns and 318 / 19 = 16 rows.
    const int cols = 1 + (w - 135 + 26) / 27, rows = (h + 18) / 19;
    // The counter also catches a cell drawn twice, which the set alone would hide.
    EXPECT_EQ(drawn, cols * rows);
    EXPECT_TRUE(seen.count({0, 0}));
    EXPECT_FALSE(seen.count({2000, 255}));
    g.setLeftCol(2000);  // both kept at the last position that fills the view
    g.setTopRow(255);
    ASSERT_GT(g.LeftCol(), 1950);
    seen.clear();
    g.PaintCells();
    EXPECT_TRUE(seen.count({2000, 255}));
    // The fixed column is still drawn after scrolling, beside the rows now in view.
    EXPECT_TRUE(seen.count({0, 250}));
    EXPECT_FALSE(seen.count({1, 1}));
}

TEST(ColorStringGrid, HandlerGetsRowBeforeColumnAndSetsTheCellsColours) {
    TColorStringGrid g;
    songLayout(g, 20, 10);
    std::vector<std::pair<int, int>> calls;
    // The row comes before the column here, the reverse of OnDrawCell and CellRect, so handlers
    // cannot share their argument order.
    g.OnGetCellColor = [&](TColorStringGrid* sender, int row, int col, TGridDrawState,
                           gui::TBrush& brush, gui::TFont& font) {
        EXPECT_EQ(sender, &g);
        calls.push_back({row, col});
        if (row == 2 && col == 5) brush.Color = gui::clRed;
        font.Color = row == 0 ? gui::clBlack : gui::clWhite;
    };
    const QImage img = g.Snapshot();
    const gui::TRect cell = g.CellRect(5, 2);
    // One pixel inside the lower left corner is clear of both the grid line and the text, so it
    // shows the plain brush colour.
    EXPECT_EQ(gui::FromPixel(img.pixel(cell.Left + 1, cell.Bottom - 2)), gui::clRed);
    const gui::TRect other = g.CellRect(4, 2);
    // The neighbour keeps the grid's own colour, which shows that the red stays within the cell
    // the handler chose.
    EXPECT_EQ(gui::FromPixel(img.pixel(other.Left + 1, other.Bottom - 2)), gui::clGray);
    EXPECT_NE(std::find(calls.begin(), calls.end(), std::make_pair(2, 5)), calls.end());
    gui::testing::SaveImage("color_string_grid_coloured", img);
}

TEST(ColorStringGrid, WithoutHandlerDrawsLikeTheStringGrid) {
    TColorStringGrid coloured;
    gui::TStringGrid plain;
    songLayout(coloured, 30, 12);
    // The layout function is a template so that both classes get exactly the same setup, and the
    // pictures can then be compared as a whole.
    songLayout(plain, 30, 12);
    EXPECT_EQ(coloured.Snapshot(), plain.Snapshot());
}

TEST(ColorStringGrid, ColorCellPaintsInsideTheGridLinesWithTheFixedState) {
    TColorStringGrid g;
    songLayout(g, 40, 10);
    std::vector<TGridDrawState> states;
    g.OnDrawCell = [&](gui::TStringGrid*, int c, int r, const gui::TRect& rect, TGridDrawState s) {
        // Cell (3, 2) is neither in the fixed row nor in the fixed column, so the fixed state is
        // not the one its place would give it.
        if (c == 3 && r == 2 && s == gui::gdFixed) {
            states.push_back(s);
            EXPECT_EQ(rect, g.CellRect(3, 2).Inflate(-1, -1));
        }
    };
    g.PaintCells();
    // Forgets anything recorded by the full painting, so that the count below belongs to ColorCell
    // alone.
    states.clear();
    g.ColorCell(3, 2, gui::clBlue, gui::clWhite);
    ASSERT_EQ(states.size(), 1u);
    EXPECT_EQ(states[0], gui::gdFixed);  // a data cell, still given the fixed flag
    // This is a reference to the canvas image, not a copy, so the second ColorCell call also
    // appears in the saved picture.
    const QImage& img = *g.Canvas().Target();
    const gui::TRect cell = g.CellRect(3, 2);
    EXPECT_EQ(gui::FromPixel(img.pixel(cell.Left, cell.Top)), gui::clGray);  // edge untouched
    EXPECT_EQ(gui::FromPixel(img.pixel(cell.Left + 1, cell.Bottom - 2)), gui::clBlue);
    EXPECT_EQ(g.Canvas().Brush.Color, gui::clBlue);  // stays until the next drawing step
    EXPECT_EQ(g.Canvas().Font.Color, gui::clWhite);
    g.ColorCell(5, 0, gui::clBlue, gui::clWhite);
    gui::testing::SaveImage("color_string_grid_highlight", img);
}

TEST(ColorStringGrid, ColorCellOutOfViewShowsNothingAndHandlerMayOverride) {
    TColorStringGrid g;
    songLayout(g);
    const QImage before = g.Snapshot();
    gui::TRect given;
    g.OnDrawCell = [&](gui::TStringGrid*, int, int, const gui::TRect& rect, TGridDrawState) {
        given = rect;
    };
    g.ColorCell(1500, 0, gui::clBlue, gui::clWhite);
    // Nothing is painted, yet the draw handler is still called, so a handler has to cope with a
    // rectangle whose right edge lies left of its left edge.
    EXPECT_EQ(*g.Canvas().Target(), before);
    EXPECT_EQ(given, gui::Rect(1, 1, -1, -1));  // the empty cell rectangle, shrunk
    g.OnDrawCell = nullptr;
    // The colour handler runs after ColorCell has set its colours, so yellow wins over the blue
    // passed in.
    g.OnGetCellColor = [](TColorStringGrid*, int, int, TGridDrawState, gui::TBrush& b,
                          gui::TFont&) { b.Color = gui::clYellow; };
    g.ColorCell(2, 0, gui::clBlue, gui::clWhite);
    const gui::TRect cell = g.CellRect(2, 0);
    EXPECT_EQ(gui::FromPixel(g.Canvas().Target()->pixel(cell.Left + 1, cell.Bottom - 2)),
              gui::clYellow);
}

TEST(StringGridEvents, SelectCellCanRefuseAMove) {
    TColorStringGrid g;
    songLayout(g, 30, 10);
    g.setFocus();
    // The handler refuses column 3, so the second step right leaves the selection in column 2,
    // while moving down from there is still allowed.
    g.OnSelectCell = [](gui::TStringGrid*, int c, int, bool& can) { can = c != 3; };
    EXPECT_EQ(g.Col(), 1);
    QTest::keyClick(&g, Qt::Key_Right);
    EXPECT_EQ(g.Col(), 2);
    QTest::keyClick(&g, Qt::Key_Right);
    EXPECT_EQ(g.Col(), 2);
    QTest::keyClick(&g, Qt::Key_Down);
    EXPECT_EQ(g.Row(), 2);
}

TEST(StringGridEvents, EditorAsksForTextAndHandsBackEveryChange) {
    TColorStringGrid g;
    songLayout(g, 30, 10);
    std::vector<std::pair<int, int>> asked;
    std::vector<std::string> got;
    g.OnGetEditText = [&](gui::TStringGrid*, int c, int r, std::string& v) {
        asked.push_back({c, r});
        v = "255";
    };
    g.OnSetEditText = [&](gui::TStringGrid*, int, int, const std::string& v) { got.push_back(v); };
    g.OnKeyPress = [](gui::TStringGrid*, char& k) {
        // Setting the key to 0 discards it. Backspace (8) and Enter (13) are let through so that
        // editing still works.
        if (k != 8 && k != 13 && (k < '0' || k > '9')) k = 0;  // a numeric field
    };
    g.setOptions(g.Options() | gui::goEditing | gui::goAlwaysShowEditor | gui::goDrawFocusSelected);
    g.activateWindow();
    g.setFocus();
    QApplication::processEvents();
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back(), std::make_pair(1, 1));
    auto* editor = g.viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), "255");
    editor->setFocus();
    // The text is selected on focus, so the first digit typed replaces it instead of being
    // appended.
    EXPECT_EQ(editor->selectedText(), "255") << asked.size();
    QTest::keyClicks(editor, "4x2");
    // The x is dropped without a report, and the "255" filled in by the grid is not reported
    // either; only the two typed digits count as changes.
    EXPECT_EQ(got, (std::vector<std::string>{"4", "42"}));
    // An arrow key pressed in the editor moves the grid, which then asks for the text of the new
    // cell.
    QTest::keyClick(editor, Qt::Key_Down);
    EXPECT_EQ(g.Row(), 2);
    EXPECT_EQ(asked.back(), std::make_pair(1, 2));
}

TEST(StringGridEvents, ExceptionFromAnEventGoesToTheDefaultHandler) {
    TColorStringGrid g;
    songLayout(g, 30, 10);
    std::vector<std::string> shown;
    // An exception must not travel through Qt's event delivery, so the grid hands it to this
    // program-wide handler.
    gui::SetExceptionHandler([&](std::exception_ptr e) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& x) {
            shown.push_back(x.what());
        }
    });
    g.OnSetEditText = [](gui::TStringGrid*, int, int, const std::string& v) { gui::StrToInt(v); };
    g.setOptions(g.Options() | gui::goEditing | gui::goAlwaysShowEditor);
    g.setFocus();
    auto* editor = g.viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setFocus();
    editor->selectAll();
    // Each key reports the whole text: "1" converts, "1a" throws, so exactly one message is
    // expected.
    QTest::keyClicks(editor, "1a");
    // Removed before the list it refers to goes out of scope.
    gui::SetExceptionHandler(nullptr);
    EXPECT_EQ(shown, (std::vector<std::string>{"'1a' is not a valid integer value"}));
    EXPECT_TRUE(g.isVisible());
}

TEST(StringGridEvents, RangeSelectionByShiftAndMouse) {
    TColorStringGrid g;
    songLayout(g, 30, 10);
    g.setFocus();
    QTest::keyClick(&g, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(&g, Qt::Key_Down, Qt::ShiftModifier);
    // Shift keeps the starting cell (1, 1) as one corner while each key moves the other, which
    // ends at (2, 2).
    EXPECT_EQ(g.Selection(), (gui::TGridRect{1, 1, 2, 2}));
    const gui::TRect a = g.CellRect(4, 3), b = g.CellRect(6, 5);
    QTest::mousePress(g.viewport(), Qt::LeftButton, {}, QPoint(a.Left + 3, a.Top + 3));
    // Built by hand so that the left button counts as held during the move, which makes it a drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(b.Left + 3, b.Top + 3), QPointF(), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(g.viewport(), &move);
    QTest::mouseRelease(g.viewport(), Qt::LeftButton, {}, QPoint(b.Left + 3, b.Top + 3));
    EXPECT_EQ(g.Selection(), (gui::TGridRect{4, 3, 6, 5}));
    // Dragging extends the selection, but the current cell stays where the button was pressed.
    EXPECT_EQ(std::make_pair(g.Col(), g.Row()), std::make_pair(4, 3));
    g.setColor(gui::clBtnShadow);
    gui::testing::SaveImage("color_string_grid_selection", g.Snapshot());
}
