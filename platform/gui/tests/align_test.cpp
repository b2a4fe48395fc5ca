/*
 * Checks how aligned children share out their parent's client rectangle. The table kCases feeds
 * the parameterised AlignLayout test: it makes the children in order in a 200 x 100 parent,
 * applies at most one further change and compares the final bounds as text. The single tests below
 * it cover what the table has no fields for, such as unshown parents, showing and hiding later,
 * going back to alNone, losing a child and contents margins.
 */
#include <gtest/gtest.h>

#include <QWidget>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/gui/control.h"
#include "platform/gui/testing/qt_test_env.h"

using namespace vn::gui;

namespace {

// Bounds as "left,top widthxheight", so that a failure shows where a control went.
std::string where(const QWidget& w) {
    std::ostringstream s;
    s << w.x() << ',' << w.y() << ' ' << w.width() << 'x' << w.height();
    return s.str();
}
// Writes the same format as the overload above, so expected numbers and a real widget compare as
// equal strings.
std::string where(int left, int top, int width, int height) {
    std::ostringstream s;
    s << left << ',' << top << ' ' << width << 'x' << height;
    return s.str();
}

struct Child {
    TAlign align;
    int left, top, width, height;
    bool hidden = false;
};

// After the children are made (in order, each placed, then aligned), one more change:
// none, move child `index` to the given bounds, or resize the parent to width x height.
struct Then {
    // MoveChild uses index and all four bounds. ResizeParent reads only width and height, so its
    // rows fill the other fields with zeros.
    enum { Nothing, MoveChild, ResizeParent } what = Nothing;
    int index = 0;
    int left = 0, top = 0, width = 0, height = 0;
};

struct Case {
    const char* name;
    std::vector<Child> children;
    Then then;
    std::vector<std::string> expected;  // where each child ends up
};
// The case's name stands for it in the test's listing (instead of its raw bytes).
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// In the first case the top child takes rows 0 to 19 and the bottom child rows 70 to 99, which
// leaves the client 100 - 20 - 30 = 50 rows from 20 on. Edge children keep their thickness and are
// stretched the other way; a client's own size does not matter. EdgesBeforeSidesBeforeClient makes
// its children in the reverse order to show that the kind of alignment decides who is served
// first. In the last case 80 + 40 exceeds 100: the bottom child still gets its 40 rows,
// overlapping the top one, and the client's height stops at 0.
const Case kCases[] = {
    {"TopBottomClient",
     {{alTop, 0, 0, 50, 20}, {alBottom, 0, 0, 50, 30}, {alClient, 10, 10, 5, 5}},
     {},
     {"0,0 200x20", "0,70 200x30", "0,20 200x50"}},
    {"LeftRightClient",
     {{alLeft, 0, 0, 40, 10}, {alRight, 0, 0, 30, 10}, {alClient, 10, 10, 5, 5}},
     {},
     {"0,0 40x100", "170,0 30x100", "40,0 130x100"}},
    {"EdgesBeforeSidesBeforeClient",
     {{alClient, 0, 0, 5, 5},
      {alRight, 0, 0, 20, 5},
      {alLeft, 0, 0, 20, 5},
      {alBottom, 0, 0, 5, 10},
      {alTop, 0, 0, 5, 10}},
     {},
     {"20,10 160x80", "180,10 20x80", "0,10 20x80", "0,90 200x10", "0,0 200x10"}},
    {"TwoTopsStackInTheOrderTheyAreGiven",
     {{alTop, 0, 0, 50, 10}, {alTop, 0, 50, 50, 20}},
     {},
     {"0,0 200x10", "0,10 200x20"}},
    {"TopMovedAboveAnotherTopGoesFirst",
     {{alTop, 0, 0, 50, 10}, {alTop, 0, 50, 50, 20}},
     {Then::MoveChild, 1, 0, 0, 50, 20},
     {"0,20 200x10", "0,0 200x20"}},
    {"BottomsStackUpwards",
     {{alBottom, 0, 0, 50, 10}, {alBottom, 0, 0, 50, 20}},
     {},
     {"0,90 200x10", "0,70 200x20"}},
    {"HiddenChildIsSkipped",
     {{alTop, 0, 0, 50, 20, true}, {alLeft, 0, 0, 30, 5, true}, {alClient, 0, 0, 5, 5}},
     {},
     {"0,0 50x20", "0,0 30x5", "0,0 200x100"}},
    {"ParentResizeLaysOutAgain",
     {{alTop, 0, 0, 50, 20}, {alLeft, 0, 0, 30, 5}, {alClient, 0, 0, 5, 5}},
     {Then::ResizeParent, 0, 0, 0, 300, 150},
     {"0,0 300x20", "0,20 30x130", "30,20 270x130"}},
    {"ChildResizeLaysOutAgain",
     {{alTop, 0, 0, 50, 20}, {alClient, 0, 0, 5, 5}},
     {Then::MoveChild, 0, 0, 0, 50, 40},
     {"0,0 200x40", "0,40 200x60"}},
    {"AlNoneChildIsUntouched",
     {{alNone, 7, 8, 9, 10}, {alTop, 0, 0, 50, 20}, {alClient, 0, 0, 5, 5}},
     {Then::ResizeParent, 0, 0, 0, 120, 90},
     {"7,8 9x10", "0,0 120x20", "0,20 120x70"}},
    {"SpaceRunsOutToZeroSize",
     {{alTop, 0, 0, 5, 80}, {alBottom, 0, 0, 5, 40}, {alClient, 0, 0, 5, 5}},
     {},
     {"0,0 200x80", "0,60 200x40", "0,80 200x0"}},
};

class AlignLayout : public ::testing::TestWithParam<Case> {};

TEST_P(AlignLayout, HandsOutTheClientRectangle) {
    const Case& c = GetParam();
    QWidget parent;
    parent.resize(200, 100);
    parent.show();
    std::vector<std::unique_ptr<TControl>> children;
    for (const Child& k : c.children) {
        auto ctl = std::make_unique<TControl>(&parent);
        // The bounds come before the alignment because they supply the thickness to keep and,
        // between two alTop children, the order in which they stack.
        ctl->setBounds(k.left, k.top, k.width, k.height);
        // Qt does not show a child by itself when it is added to a parent that is already visible,
        // so each one is shown or hidden explicitly.
        if (k.hidden)
            ctl->hide();
        else
            ctl->show();
        ctl->setAlign(k.align);
        children.push_back(std::move(ctl));
    }
    if (c.then.what == Then::MoveChild)
        children[c.then.index]->setBounds(c.then.left, c.then.top, c.then.width, c.then.height);
    if (c.then.what == Then::ResizeParent) parent.resize(c.then.width, c.then.height);

    // Stops the test on a differing count, since the loop indexes the expected strings by child
    // number.
    ASSERT_EQ(children.size(), c.expected.size());
    for (size_t i = 0; i < children.size(); ++i)
        EXPECT_EQ(where(*children[i]), c.expected[i]) << "child " << i;
}

// Names each instance after its case. gtest accepts only unique names made of letters and digits
// here, so a new case needs a name of that kind.
INSTANTIATE_TEST_SUITE_P(Cases, AlignLayout, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Align, DefaultsToAlNoneAndLeavesTheBoundsAlone) {
    QWidget parent;
    parent.resize(200, 100);
    TControl c(&parent);
    c.setBounds(3, 4, 5, 6);
    EXPECT_EQ(c.Align(), alNone);
    // Gives the layout a reason to run; a child with alNone must not move when it does.
    parent.resize(300, 300);
    EXPECT_EQ(where(c), where(3, 4, 5, 6));
}

TEST(Align, WorksBeforeTheParentIsShownAndAfterItIsResizedUnshown) {
    QWidget parent;
    parent.resize(200, 100);
    TControl top(&parent), client(&parent);
    top.setBounds(0, 0, 10, 25);
    top.setAlign(alTop);
    client.setAlign(alClient);
    // The layout already holds although nothing has been shown: 100 - 25 = 75 rows are left for
    // the client.
    EXPECT_EQ(where(client), where(0, 25, 200, 75));
    parent.resize(80, 60);  // an unshown widget learns of this when it is shown
    // Showing delivers the pending resize, after which the client has 60 - 25 = 35 rows.
    parent.show();
    EXPECT_EQ(where(top), where(0, 0, 80, 25));
    EXPECT_EQ(where(client), where(0, 25, 80, 35));
}

TEST(Align, ShowingAndHidingAChildLaysOutAgain) {
    QWidget parent;
    parent.resize(200, 100);
    parent.show();
    TControl top(&parent), client(&parent);
    top.setBounds(0, 0, 10, 25);
    top.setAlign(alTop);
    client.setAlign(alClient);
    top.show();
    client.show();
    // A hidden child gives its 25 rows back to the client, and showing it again takes them away.
    top.hide();
    EXPECT_EQ(where(client), where(0, 0, 200, 100));
    top.show();
    EXPECT_EQ(where(client), where(0, 25, 200, 75));
}

TEST(Align, BackToAlNoneKeepsTheBoundsAndFreesTheRoom) {
    QWidget parent;
    parent.resize(200, 100);
    TControl left(&parent), client(&parent);
    left.setBounds(0, 0, 30, 10);
    left.setAlign(alLeft);
    client.setAlign(alClient);
    left.setAlign(alNone);
    // The left child keeps the height of 100 it was stretched to, not the 10 it was given at
    // first. The client now takes the full width and lies in the same area.
    EXPECT_EQ(where(left), where(0, 0, 30, 100));
    EXPECT_EQ(where(client), where(0, 0, 200, 100));
    parent.resize(150, 50);
    parent.show();
    EXPECT_EQ(where(left), where(0, 0, 30, 100));
}

TEST(Align, ADestroyedOrMovedAwayChildLeavesNoGap) {
    QWidget parent, other;
    parent.resize(200, 100);
    auto top = std::make_unique<TControl>(&parent);
    auto bottom = std::make_unique<TControl>(&parent);
    TControl client(&parent);
    top->setBounds(0, 0, 10, 20);
    top->setAlign(alTop);
    bottom->setBounds(0, 0, 10, 30);
    bottom->setAlign(alBottom);
    client.setAlign(alClient);
    // The client's height follows who is left: 100 - 20 - 30 = 50 with both neighbours, 70 once
    // the top one is destroyed and 100 once the bottom one has another parent.
    EXPECT_EQ(where(client), where(0, 20, 200, 50));
    top.reset();
    EXPECT_EQ(where(client), where(0, 0, 200, 70));
    // The unique_ptr still owns this child. Locals are destroyed in reverse order, so it goes
    // before its new parent, which then has no child left to delete.
    bottom->setParent(&other);
    EXPECT_EQ(where(client), where(0, 0, 200, 100));
}

TEST(Align, FollowsTheParentsContentsMargins) {
    QWidget parent;
    parent.resize(200, 100);
    parent.setContentsMargins(2, 3, 4, 5);
    TControl client(&parent);
    client.setAlign(alClient);
    // The margins come off on both sides: 200 - 2 - 4 = 194 wide and 100 - 3 - 5 = 92 high.
    EXPECT_EQ(where(client), where(2, 3, 194, 92));
}

}  // namespace
