#include "platform/gui/tab_set.h"

#include <gtest/gtest.h>

#include <QTest>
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
    for (int i : {1, 1, 3, 0}) QTest::mouseClick(&t, Qt::LeftButton, Qt::NoModifier, middleOf(i));
    EXPECT_EQ(clicks, (std::vector<int>{1, 1, 3, 0}));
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
    EXPECT_EQ(clicks, (std::vector<int>{2}));
}
