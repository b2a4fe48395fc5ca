/*
 * Checks a row of tabs: which clicks fire OnClick, how chosen and other tabs are drawn, and what
 * disabling changes. The fixture sets up four tabs and records the index seen inside each OnClick,
 * so a list of clicks also proves that the index is updated before the handler runs. The drawing
 * tests read pixels from a snapshot at places derived from TabRect.
 */
#include "platform/gui/tab_set.h"

#include <gtest/gtest.h>

#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/gui/testing/qt_test_env.h"

using namespace vn::gui;

namespace {

struct TabSetFixture : ::testing::Test {
    TTabSet t;
    std::vector<int> clicks;  // TabIndex at each OnClick
    TabSetFixture() {
        t.setBounds(2, 146, 273, 20);
        t.setTabs({"Note", "Duration", "Attack", "Release"});
        t.setUnselectedColor(clBtnShadow);
        TFont f;
        f.Name = "Arial";
        f.Style = fsBold;
        t.setFont(f);
        t.OnClick = [this](TControl*) { clicks.push_back(t.TabIndex()); };
    }
    // Half the width lies clear of the slanted sides, and half the height is inside the tab, since
    // the tabs start at the top of the set.
    QPoint middleOf(int i) {
        const TRect r = t.TabRect(i);
        return {(r.Left + r.Right) / 2, r.Height() / 2};
    }
};

}  // namespace

TEST_F(TabSetFixture, EveryClickOnATabFiresAlsoOnTheChosenOne) {
    EXPECT_EQ(t.TabIndex(), 0);
    t.setTabIndex(2);
    EXPECT_TRUE(clicks.empty());
    t.setTabIndex(0);
    // Tab 1 is clicked twice in a row: the second click changes nothing and still has to fire.
    for (int i : {1, 1, 3, 0}) QTest::mouseClick(&t, Qt::LeftButton, Qt::NoModifier, middleOf(i));
    EXPECT_EQ(clicks, (std::vector<int>{1, 1, 3, 0}));
    // Column 270 is inside the set, which is 273 wide, but right of the last tab, so neither a
    // click nor a change follows.
    QTest::mouseClick(&t, Qt::LeftButton, Qt::NoModifier, QPoint(270, 10));  // past the tabs
    EXPECT_EQ(clicks.size(), 4u);
}

TEST_F(TabSetFixture, UnselectedTabsInTheirColourAndTheChosenOneJoinsTheTop) {
    t.setTabIndex(1);
    const QImage img = t.Snapshot();
    vn::gui::testing::SaveImage("tab_set", img);
    const QPoint chosen = middleOf(1);
    for (int i : {0, 2, 3}) {
        const QPoint p = middleOf(i);
        // Row 1 lies just under the top edge and above the letters, so it shows the plain fill.
        // Row 0 is the edge: black on the other tabs, but in the tab's own colour on the chosen
        // one, which leaves it open at the top.
        EXPECT_EQ(FromPixel(img.pixel(p.x(), 1)), RGB(128, 128, 128)) << i;  // clBtnShadow
        EXPECT_EQ(FromPixel(img.pixel(p.x(), 0)), clBlack) << i;
    }
    EXPECT_EQ(FromPixel(img.pixel(chosen.x(), 1)), RGB(192, 192, 192));
    EXPECT_EQ(FromPixel(img.pixel(chosen.x(), 0)), RGB(192, 192, 192));
    EXPECT_EQ(FromPixel(img.pixel(272, 10)), RGB(192, 192, 192));  // the set's own colour
}

TEST_F(TabSetFixture, DisabledItTakesNoClicks) {
    t.setEnabled(false);
    QTest::mouseClick(&t, Qt::LeftButton, Qt::NoModifier, middleOf(2));
    EXPECT_TRUE(clicks.empty());
    EXPECT_EQ(t.TabIndex(), 0);
    t.setEnabled(true);
    QTest::mouseClick(&t, Qt::LeftButton, Qt::NoModifier, middleOf(2));
    // Only the click after enabling is recorded; the earlier one is dropped, not kept for later.
    EXPECT_EQ(clicks, (std::vector<int>{2}));
}

namespace {

// Pixels of a tab's caption area (inside its slanted sides and its top and bottom edges)
// that stand out from the tab's colour: at least 64 apart in some channel.
int inkPixels(const QImage& img, const TRect& tab, TColor fill) {
    const QColor f = ToQColor(fill);
    int ink = 0;
    // The margins keep the edge lines and the slanted sides out of the count, as they would pass
    // for ink.
    for (int y = tab.Top + 2; y < tab.Bottom - 2; ++y)
        for (int x = tab.Left + TTabSet::kSlope + 2; x < tab.Right - TTabSet::kSlope - 2; ++x) {
            const QColor p = QColor::fromRgb(img.pixel(x, y));
            // The largest difference of the three channels decides. On a fill of 192, grey 128 is
            // 64 apart and counts as ink, while grey 130 is 62 apart and doesn't.
            const int apart =
                std::max({std::abs(p.red() - f.red()), std::abs(p.green() - f.green()),
                          std::abs(p.blue() - f.blue())});
            if (apart >= 64) ++ink;
        }
    return ink;
}

}  // namespace

TEST_F(TabSetFixture, DisabledCaptionsStayReadableOnTheChosenAndTheOtherTabs) {
    t.setTabIndex(1);
    t.setEnabled(false);
    const QImage img = t.Snapshot();
    vn::gui::testing::SaveImage("tab_set_disabled", img);
    for (int i = 0; i < 4; ++i) {
        // Tab 1 was chosen above and has the set's light grey; the others have the unselected
        // colour from the fixture.
        const TColor fill = i == 1 ? RGB(192, 192, 192) : RGB(128, 128, 128);
        // A caption of a few letters inks a good many pixels.
        EXPECT_GE(inkPixels(img, t.TabRect(i), fill), 20) << t.Tabs()[i];
        const TRect r = t.TabRect(i);
        // The same inner area as in inkPixels, since the edges may be black. ASSERT ends the test
        // at the first black pixel instead of reporting each one.
        for (int y = r.Top + 2; y < r.Bottom - 2; ++y)
            for (int x = r.Left + TTabSet::kSlope + 2; x < r.Right - TTabSet::kSlope - 2; ++x)
                ASSERT_NE(FromPixel(img.pixel(x, y)), clBlack)
                    << "enabled text colour on tab " << i << " at " << x << "," << y;
    }
}
