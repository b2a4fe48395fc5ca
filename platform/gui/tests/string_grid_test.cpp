/*
 * Checks that a string grid keeps its cell editor with the current cell and its fixed rows and
 * columns in step with its size. The editor is Qt's line edit, found as a child of the grid; it
 * gets its text from OnGetEditText and hands typed text to OnSetEditText.
 */
#include "platform/gui/string_grid.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <string>
#include <vector>

#include "platform/gui/testing/qt_test_env.h"

using namespace vn::gui;

namespace {

// One call of OnSetEditText; the defaulted comparison lets EXPECT_EQ check it as a whole.
struct Written {
    int col, row;
    std::string value;
    friend bool operator==(const Written&, const Written&) = default;
};

}  // namespace

TEST(StringGrid, SetSelectionTakesTheEditorAndItsTextToTheNewCell) {
    TStringGrid g;
    g.resize(400, 200);
    g.setColCount(10);
    g.setRowCount(5);
    g.setOptions(g.Options() | goEditing | goAlwaysShowEditor);
    g.OnGetEditText = [](TStringGrid*, int c, int r, std::string& v) {
        // The text names its cell: column 3, row 2 gives 32, so the editor's text tells which cell
        // it was filled for.
        v = std::to_string(c * 10 + r);
    };
    std::vector<Written> written;
    g.OnSetEditText = [&](TStringGrid*, int c, int r, const std::string& v) {
        written.push_back({c, r, v});
    };
    g.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&g));
    g.setFocus();
    g.setEditorMode(true);
    auto* editor = g.findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), "11");

    g.setSelection({3, 2, 3, 2});
    const TRect r = g.CellRect(3, 2);
    EXPECT_EQ(editor->geometry(), QRect(r.Left, r.Top, r.Width(), r.Height()));
    EXPECT_EQ(editor->text(), "32");
    EXPECT_TRUE(editor->isVisible());
    // The key replaces "32" as a whole instead of adding to it, so the text must be selected when
    // the editor arrives.
    QTest::keyClick(editor, Qt::Key_7);
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0], (Written{3, 2, "7"}));

    g.setSelection({1, 1, 4, 3});  // a block: the current cell is its far corner
    EXPECT_EQ(g.Col(), 4);
    EXPECT_EQ(g.Row(), 3);
    EXPECT_EQ(editor->text(), "43");
}

TEST(StringGrid, FixedRowsAndColumnsComeBackWhenTheGridGrowsAgain) {
    TStringGrid g;
    g.setColCount(2001);
    g.setRowCount(256);
    EXPECT_EQ(g.FixedRows(), 1);
    // A grid of one row can't also have a fixed one, so FixedRows falls to 0 and must return to 1
    // on growth. The current row then has to leave row 0, which is fixed again.
    for (int rows : {1, 2, 1, 30}) {
        g.setRowCount(rows);
        EXPECT_EQ(g.FixedRows(), rows > 1 ? 1 : 0) << rows;
        if (rows > 1) {
            EXPECT_GE(g.Row(), 1) << rows;
        }
    }
    g.setColCount(1);
    EXPECT_EQ(g.FixedCols(), 0);
    g.setColCount(2001);
    EXPECT_EQ(g.FixedCols(), 1);
    EXPECT_GE(g.Col(), 1);
}
