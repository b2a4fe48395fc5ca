/*
 * Pins down when the combo box and the list box call their handlers: changes made by code stay
 * silent, while the user's clicks and key moves fire, in the list box even on the line already
 * chosen. Input is simulated with QTest; list clicks go to the viewport at a place taken from
 * visualRect, so the list must be shown first. Further tests cover colours and row height, changes
 * to single lines, and a very long list.
 */
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QTest>
#include <string>
#include <vector>

#include "platform/gui/combo_box.h"
#include "platform/gui/list_box.h"
#include "platform/gui/testing/qt_test_env.h"

using namespace vn::gui;

namespace {

std::vector<std::string> numbered(int n) {
    std::vector<std::string> v;
    for (int i = 0; i < n; ++i) v.push_back("line " + std::to_string(i));
    return v;
}

// Names in the order of the note list: "C-2" ... with sharps.
std::vector<std::string> notes() {
    static const char* const k[12] = {"C",  "C#", "D",  "D#", "E",  "F",
                                      "F#", "G",  "G#", "A",  "A#", "B"};
    std::vector<std::string> v;
    // Twelve names make an octave and the first octave is -2. Index 38 gives 38 % 12 = 2, "D", and
    // 38 / 12 - 2 = 1, so "D1", the line the tests look for; the last, 127, is "G8".
    for (int i = 0; i < 128; ++i) v.push_back(std::string(k[i % 12]) + std::to_string(i / 12 - 2));
    return v;
}

}  // namespace

TEST(ComboBox, OnlyTheUsersChoicesFireOnChange) {
    TComboBox c;
    c.setBounds(10, 32, 51, 21);
    c.setItems(notes());
    int changes = 0;
    c.OnChange = [&](TComboBox*) { ++changes; };
    // Filling the box must not choose a line, although a plain QComboBox takes the first one when
    // filled.
    EXPECT_EQ(c.ItemIndex(), -1);
    EXPECT_EQ(c.Text(), "");
    c.setItemIndex(38);
    EXPECT_EQ(c.Text(), "D1");
    c.setItemIndex(-1);
    c.setItems(notes());
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(c.ItemIndex(), -1);

    c.show();
    c.setFocus();
    // With nothing chosen, Down goes from -1 to the first line.
    QTest::keyClick(&c, Qt::Key_Down);  // on the closed box
    EXPECT_EQ(c.ItemIndex(), 0);
    EXPECT_EQ(changes, 1);
    // The "D" alone may first stop at an earlier name such as "D-2" before the "1" leads to "D1",
    // so the number of changes is checked only from below.
    QTest::keyClicks(&c, "D1");  // typed search
    EXPECT_EQ(c.Text(), "D1");
    EXPECT_EQ(c.ItemIndex(), 38);
    EXPECT_GE(changes, 2);
}

TEST(ComboBox, ColourFontAndItemHeight) {
    TComboBox c;
    c.setItems(notes());
    c.setColor(clSilver);
    TFont f;
    f.Name = "Arial";
    f.Style = fsBold;
    f.Color = clBlack;
    c.setFont(f);
    c.setItemHeight(14);
    // The set height applies to the rows of the drop-down list, whatever the font would ask for.
    EXPECT_EQ(c.view()->sizeHintForRow(0), 14);
    EXPECT_EQ(c.palette().color(QPalette::Button), ToQColor(clSilver));
    EXPECT_EQ(c.palette().color(QPalette::ButtonText), ToQColor(clBlack));
    EXPECT_TRUE(c.font().bold());
}

TEST(ListBox, EveryUserClickAndKeyboardMoveFiresOnClickAndCodeNever) {
    TListBox l;
    l.setBounds(10, 60, 209, 289);
    l.setItems(notes());
    int clicks = 0;
    l.OnClick = [&](TListBox*) { ++clicks; };
    EXPECT_EQ(l.ItemIndex(), -1);
    l.setItemIndex(5);
    EXPECT_EQ(l.ItemIndex(), 5);
    l.setItemIndex(-1);
    EXPECT_EQ(l.ItemIndex(), -1);
    EXPECT_EQ(clicks, 0);

    l.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&l));
    l.scrollTo(l.model()->index(38, 0));
    const QPoint at = l.visualRect(l.model()->index(38, 0)).center();
    QTest::mouseClick(l.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_EQ(l.ItemIndex(), 38);
    EXPECT_EQ(clicks, 1);
    // This click changes no selection, so OnClick can't depend on a change of the current line.
    QTest::mouseClick(l.viewport(), Qt::LeftButton, Qt::NoModifier, at);  // the same line
    EXPECT_EQ(clicks, 2);
    QTest::keyClick(&l, Qt::Key_Down);
    EXPECT_EQ(l.ItemIndex(), 39);
    EXPECT_EQ(clicks, 3);
    QTest::keyClick(&l, Qt::Key_Up);
    EXPECT_EQ(l.ItemIndex(), 38);
    EXPECT_EQ(clicks, 4);
    EXPECT_EQ(l.Item(38), "D1");
}

TEST(ListBox, TheChosenLineStaysChosenWhateverTheUserClicksOrTypes) {
    TListBox l;
    l.setBounds(10, 60, 209, 289);
    l.setItems(numbered(5));
    std::vector<int> chosenAtClicks;
    l.OnClick = [&](TListBox* b) { chosenAtClicks.push_back(b->ItemIndex()); };
    l.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&l));
    auto line = [&](int row) { return l.visualRect(l.model()->index(row, 0)).center(); };
    QTest::mouseClick(l.viewport(), Qt::LeftButton, Qt::NoModifier, line(2));
    // In Qt a click or Space with Ctrl can take the selection off a line; here the line has to
    // stay chosen.
    QTest::mouseClick(l.viewport(), Qt::LeftButton, Qt::ControlModifier, line(2));
    EXPECT_EQ(l.ItemIndex(), 2);
    l.setFocus();
    QTest::keyClick(&l, Qt::Key_Space, Qt::ControlModifier);
    EXPECT_EQ(l.ItemIndex(), 2);
    // Five rows of 14 pixels end at 70, so this point lies on empty ground.
    QTest::mouseClick(l.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 250));  // below
    EXPECT_EQ(l.ItemIndex(), 2);
    QTest::mouseClick(l.viewport(), Qt::LeftButton, Qt::ControlModifier, line(4));
    EXPECT_EQ(l.ItemIndex(), 4);
    // Ctrl+Space and the click below the lines add no entry. The handler reads ItemIndex, so the
    // new choice must be in place before OnClick runs.
    EXPECT_EQ(chosenAtClicks, (std::vector<int>{2, 2, 4}));
}

TEST(ListBox, LinesChangeInPlaceAndAReplaceKeepsTheChoice) {
    TListBox l;
    l.setItems(numbered(128));
    l.setItemIndex(38);
    EXPECT_TRUE(l.setItem(38, "038 Acoustic Snare"));
    EXPECT_EQ(l.ItemIndex(), 38);
    EXPECT_EQ(l.Item(38), "038 Acoustic Snare");
    // Valid lines are 0 to 127: outside them setItem returns false and Item gives an empty string.
    // Replacing the whole list, unlike one line, drops the choice.
    EXPECT_FALSE(l.setItem(128, "x"));
    EXPECT_EQ(l.Item(-1), "");
    l.setItems(numbered(3));
    EXPECT_EQ(l.ItemIndex(), -1);
    EXPECT_EQ(l.Items(), numbered(3));
}

TEST(ListBox, SixtyFiveThousandRowsOfFourteenPixels) {
    TListBox l;
    l.resize(209, 289);
    l.setItems(numbered(65536));
    EXPECT_EQ(l.Count(), 65536);
    EXPECT_TRUE(l.uniformItemSizes());
    l.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&l));
    l.setItemIndex(65535);
    // The row is in view only because setItemIndex scrolls to it: 65536 rows of 14 pixels are
    // 917504 pixels high. Uniform sizes spare the view from measuring every row.
    const QRect last = l.visualRect(l.model()->index(65535, 0));
    EXPECT_EQ(last.height(), 14);
    EXPECT_TRUE(l.viewport()->rect().contains(last));
    EXPECT_EQ(l.Item(65535), "line 65535");
}
