/*
 * Checks a button made of two arrows, one above the other: which event a press fires, how holding
 * repeats it, and how it is drawn. Mouse events go straight to the widget at points inside the
 * upper or lower half, and the drawing is compared pixel by pixel in a snapshot.
 */
#include "platform/gui/spin_button.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>

#include "platform/gui/testing/qt_test_env.h"

using namespace vn::gui;

namespace {

constexpr TColor kFace = RGB(192, 192, 192);
constexpr TColor kText = clBlack;

}  // namespace

TEST(SpinButton, EachArrowFiresItsOwnEventOnPress) {
    TSpinButton s;
    s.setBounds(76, 8, 15, 24);
    int up = 0, down = 0;
    s.OnUpClick = [&](TSpinButton*) { ++up; };
    s.OnDownClick = [&](TSpinButton*) { ++down; };
    // The button is 24 high and its lower half starts at row 12, so row 4 hits the upper arrow and
    // row 18 the lower one.
    QTest::mousePress(&s, Qt::LeftButton, Qt::NoModifier, QPoint(7, 4));
    EXPECT_EQ(up, 1);  // at once, before the release
    EXPECT_EQ(s.Held(), 1);
    QTest::mouseRelease(&s, Qt::LeftButton, Qt::NoModifier, QPoint(7, 4));
    EXPECT_EQ(s.Held(), 0);
    QTest::mouseClick(&s, Qt::LeftButton, Qt::NoModifier, QPoint(7, 18));
    // Qt reports the second press of a double click as an event of its own, which must fire like a
    // plain press or fast clicking would lose steps.
    QTest::mouseDClick(&s, Qt::LeftButton, Qt::NoModifier, QPoint(7, 18));
    EXPECT_EQ(up, 1);
    EXPECT_EQ(down, 2);  // the click and the double click's second press
    QTest::mouseClick(&s, Qt::RightButton, Qt::NoModifier, QPoint(7, 4));
    EXPECT_EQ(up, 1);
}

TEST(SpinButton, HeldItRepeatsUntilReleased) {
    TSpinButton s;
    int down = 0;
    s.OnDownClick = [&](TSpinButton*) { ++down; };
    QTest::mousePress(&s, Qt::LeftButton, Qt::NoModifier, QPoint(7, 18));
    EXPECT_TRUE(s.Repeating());
    // The macro runs the event loop while it waits, which lets the repeat go on. Three events mean
    // the press itself and at least two repeats.
    QTRY_VERIFY_WITH_TIMEOUT(down >= 3, 5000);
    QTest::mouseRelease(&s, Qt::LeftButton, Qt::NoModifier, QPoint(7, 18));
    EXPECT_FALSE(s.Repeating());
}

TEST(SpinButton, ArrowsAndFramesInBothLooks) {
    struct Case {
        bool ctl3D;
        TColor topLeft;
    };
    for (const Case c : {Case{true, clWhite}, Case{false, RGB(128, 128, 128)}}) {
        TSpinButton s;
        s.setCtl3D(c.ctl3D);
        const QImage img = s.Snapshot();
        vn::gui::testing::SaveImage(c.ctl3D ? "spin_button_3d" : "spin_button_flat", img);
        EXPECT_EQ(FromPixel(img.pixel(0, 0)), c.topLeft);
        // Row 12 is the top of the lower half, so each arrow has a frame with its own corner.
        EXPECT_EQ(FromPixel(img.pixel(0, 12)), c.topLeft);
        // Up arrow: apex at (7, 4), base from 5 to 9 on row 6; down arrow mirrored below.
        const struct {
            int x, y;
            TColor colour;
        } pixels[] = {{7, 4, kText},  {6, 4, kFace},  {5, 6, kText},  {9, 6, kText},
                      {4, 6, kFace},  {5, 16, kText}, {9, 16, kText}, {7, 18, kText},
                      {6, 18, kFace}, {7, 8, kFace}};
        for (const auto& p : pixels)
            EXPECT_EQ(FromPixel(img.pixel(p.x, p.y)), p.colour) << p.x << "," << p.y;
    }
}
