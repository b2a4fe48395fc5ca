/*
 * Drives a round push button with synthetic mouse, key and focus events, then checks its state,
 * its event callbacks and the pixels it paints. The fixture shows two buttons in an active window
 * and records the first one's presses in a counter and its releases in a list. Appearance is read
 * either from a snapshot or, where the moment of repainting matters, straight from the button's
 * current image. Sample points are in the button's own coordinates, with the middle of the 36 x 36
 * face at (18, 18).
 */
#include "step_painter/round_button.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <functional>
#include <memory>
#include <vector>

#include "platform/gui/testing/qt_test_env.h"

namespace vn::step_painter {
namespace {

using namespace vn::gui;

// One recorded OnMouseUp call, so a test can check how many releases came, with which button and
// where.
struct Up {
    TMouseButton button;
    int x, y;
};

// A 36 x 36 button on a shown and active window, with a second control to take the focus.
class RoundButton : public ::testing::Test {
  protected:
    void SetUp() override {
        window = std::make_unique<QWidget>();
        window->resize(120, 60);
        buttonOwner = std::make_unique<TRoundBtn>(window.get());
        button = buttonOwner.get();
        button->setBounds(10, 10, 36, 36);
        button->setTabStop(true);
        // The caption scan treats clGray as background, so a test that uses it must keep this face
        // colour.
        button->setColor(clGray);
        otherOwner = std::make_unique<TRoundBtn>(window.get());
        other = otherOwner.get();
        other->setBounds(60, 10, 36, 36);
        other->setTabStop(true);
        button->OnMouseUp = [this](TControl*, TMouseButton b, TShiftState, int x, int y) {
            ups.push_back({b, x, y});
        };
        button->OnMouseDown = [this](TControl*, TMouseButton, TShiftState, int, int) { ++downs; };
        window->show();
        window->activateWindow();
        // Keyboard focus needs an active window. A failed assertion here also keeps the test body
        // from running.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    std::unique_ptr<QWidget> window;
    // Members are destroyed in reverse order of declaration. Were the window destroyed first, it
    // would delete its child buttons and these pointers would then delete them a second time.
    std::unique_ptr<TRoundBtn> buttonOwner, otherOwner;  // the children go before their window
    TRoundBtn* button = nullptr;
    TRoundBtn* other = nullptr;
    std::vector<Up> ups;
    int downs = 0;
};

TColor pixelAt(const QImage& image, int x, int y) { return FromPixel(image.pixel(x, y)); }

TEST(RoundBtn, StartsWithItsDefaults) {
    TRoundBtn b;
    EXPECT_FALSE(b.Down());
    EXPECT_EQ(b.ColorHilite(), clWhite);
    EXPECT_EQ(b.ColorShadow(), clGray);
    EXPECT_EQ(b.ColorFocus(), clLime);
    EXPECT_FALSE(b.Cancel);
}

TEST_F(RoundButton, UpHasTheLightArcUpperLeftAndDownSwapsTheColours) {
    button->setColor(clNavy);
    button->SetColorHilite(clWhite);
    button->SetColorShadow(clBlack);
    // Points on the outline: left middle-top, top middle, right middle-bottom, bottom middle.
    QImage up = button->Snapshot();
    EXPECT_EQ(pixelAt(up, 2, 12), clWhite);
    EXPECT_EQ(pixelAt(up, 18, 1), clWhite);
    EXPECT_EQ(pixelAt(up, 33, 24), clBlack);
    EXPECT_EQ(pixelAt(up, 18, 34), clBlack);
    EXPECT_EQ(pixelAt(up, 18, 18), clNavy);  // the face is the control's colour
    // The corner lies outside the circle, about 25 pixels from the middle, and is still filled
    // with the control's colour.
    EXPECT_EQ(pixelAt(up, 0, 0), clNavy);
    testing::SaveImage("round_button_up", up);

    // Press and release are sent separately so that the picture can be taken while the button is
    // held down.
    QTest::mousePress(button, Qt::LeftButton, Qt::NoModifier, QPoint(18, 18));
    ASSERT_TRUE(button->Down());
    QImage down = button->Snapshot();
    EXPECT_EQ(pixelAt(down, 2, 12), clBlack);
    EXPECT_EQ(pixelAt(down, 18, 1), clBlack);
    EXPECT_EQ(pixelAt(down, 33, 24), clWhite);
    EXPECT_EQ(pixelAt(down, 18, 34), clWhite);
    testing::SaveImage("round_button_down", down);
    QTest::mouseRelease(button, Qt::LeftButton, Qt::NoModifier, QPoint(18, 18));
    EXPECT_FALSE(button->Down());
}

// Neighbouring pixels pin each colour change to one row: the light arc runs from row 22 on the
// left, over the top, to row 12 on the right.
TEST_F(RoundButton, TheOutlineSplitsOnTheRadialsThroughTheInnerBoxPoints) {
    button->SetColorHilite(clWhite);
    button->SetColorShadow(clBlack);
    const QImage up = button->Snapshot();
    // Left: the radial through (1, 24) meets the outline between rows 22 and 23.
    EXPECT_EQ(pixelAt(up, 2, 22), clWhite);
    EXPECT_EQ(pixelAt(up, 2, 23), clBlack);
    // Right: the radial through (35, 12) meets it between rows 12 and 13.
    EXPECT_EQ(pixelAt(up, 33, 12), clWhite);
    EXPECT_EQ(pixelAt(up, 33, 13), clBlack);
    testing::SaveImage("round_button_outline", up);
}

// The caption's pixels: whatever inside the outline is not the face.
QRect captionBounds(const QImage& image) {
    // Uniting a null rectangle with a pixel gives that pixel, so the first hit starts the box.
    // With no caption the result stays empty, which the caller must rule out before using its
    // centre.
    QRect r;
    // Even the corners of this square are only about 14 pixels from the middle, so the outline is
    // never taken for caption.
    for (int y = 8; y < 28; ++y)
        for (int x = 8; x < 28; ++x)
            if (pixelAt(image, x, y) != clGray) r |= QRect(x, y, 1, 1);
    return r;
}

// Only an exact match counts: one fully painted pixel is enough, while a blended edge pixel is
// not.
bool hasColour(const QImage& image, TColor colour) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (pixelAt(image, x, y) == colour) return true;
    return false;
}

TEST_F(RoundButton, CaptionIsCentredMovesWhenDownAndTakesTheFocusColour) {
    TFont f;
    f.Name = "Arial";
    f.Height = -11;
    f.Style = fsBold;
    f.Color = clYellow;
    button->setFont(f);
    button->setCaption("I");
    // Focus is parked on the second button so that the caption starts in its font colour.
    other->setFocus();
    const QImage upImage = button->Snapshot();
    const QRect up = captionBounds(upImage);
    ASSERT_FALSE(up.isEmpty());
    EXPECT_NEAR(up.center().x(), 18, 2);
    EXPECT_NEAR(up.center().y(), 18, 3);
    EXPECT_TRUE(hasColour(upImage, clYellow));
    EXPECT_FALSE(hasColour(upImage, clLime));

    QTest::mousePress(button, Qt::LeftButton, Qt::NoModifier, QPoint(18, 18));
    ASSERT_TRUE(button->hasFocus());  // a press moves the focus to the button
    const QImage downImage = button->Snapshot();
    // Comparing whole boxes shows that the caption moves by 2 in both directions without changing
    // size.
    EXPECT_EQ(captionBounds(downImage), up.translated(2, 2));
    EXPECT_TRUE(hasColour(downImage, clLime));
    EXPECT_FALSE(hasColour(downImage, clYellow));
    QTest::mouseRelease(button, Qt::LeftButton, Qt::NoModifier, QPoint(18, 18));
    const QImage focused = button->Snapshot();
    // Position follows the pressed state and colour follows the focus, so after the release the
    // caption is back in place but still lime.
    EXPECT_EQ(captionBounds(focused), up);
    EXPECT_TRUE(hasColour(focused, clLime));
    testing::SaveImage("round_button_focused_caption", focused);
}

TEST_F(RoundButton, SpaceAndEnterPressAndReleaseLikeTheMouseAtTheOrigin) {
    button->setFocus();
    for (Qt::Key key : {Qt::Key_Space, Qt::Key_Return}) {
        // Emptied for each key, so the count of one below belongs to this key alone.
        ups.clear();
        QTest::keyPress(button, key);
        EXPECT_TRUE(button->Down());
        QTest::keyRelease(button, key);
        EXPECT_FALSE(button->Down());
        ASSERT_EQ(ups.size(), 1u);
        EXPECT_EQ(ups[0].button, mbLeft);
        EXPECT_EQ(ups[0].x, 0);
        EXPECT_EQ(ups[0].y, 0);
    }
}

TEST_F(RoundButton, AHeldSpaceRepeatsThePressWithoutReleasing) {
    button->setFocus();
    QTest::keyPress(button, Qt::Key_Space);
    for (int i = 0; i < 3; ++i) {  // what the window system sends while the key is held
        // The last argument marks the event as an auto-repeat, which is how the button can tell it
        // from a real release.
        QKeyEvent repeatUp(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, " ", true);
        QApplication::sendEvent(button, &repeatUp);
        QKeyEvent repeatDown(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ", true);
        QApplication::sendEvent(button, &repeatDown);
    }
    // One real press plus three repeats make four; the repeated releases add nothing to the list.
    EXPECT_EQ(downs, 4);
    EXPECT_TRUE(ups.empty());
    EXPECT_TRUE(button->Down());
    QTest::keyRelease(button, Qt::Key_Space);
    EXPECT_EQ(ups.size(), 1u);
    EXPECT_FALSE(button->Down());
}

// Cancel is off by default, so the first Esc does nothing; once it is set, the same click gives
// one press and one release.
TEST_F(RoundButton, EscPressesOnlyACancelButton) {
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Escape);
    EXPECT_TRUE(ups.empty());
    EXPECT_EQ(downs, 0);
    button->Cancel = true;
    QTest::keyClick(button, Qt::Key_Escape);
    EXPECT_EQ(ups.size(), 1u);
    EXPECT_EQ(downs, 1);
}

TEST_F(RoundButton, ARightButtonReleaseFiresOnMouseUpToo) {
    QTest::mouseClick(button, Qt::RightButton, Qt::NoModifier, QPoint(5, 6));
    ASSERT_EQ(ups.size(), 1u);
    EXPECT_EQ(ups[0].button, mbRight);
    // A mouse release reports the pointer's place within the button, unlike a key release, which
    // reports (0, 0).
    EXPECT_EQ(ups[0].x, 5);
    EXPECT_EQ(ups[0].y, 6);
    EXPECT_EQ(downs, 1);
}

TEST_F(RoundButton, ColourSettersRepaint) {
    button->Refresh();
    button->SetColorShadow(clRed);
    EXPECT_EQ(button->ColorShadow(), clRed);
    // Events are processed before the image is read, so this passes for a queued repaint as well
    // as for an immediate one.
    QApplication::processEvents();
    EXPECT_EQ(FromPixel(button->Image().pixel(18, 34)), clRed);
}

// The picture changes before the event loop runs again: every colour setter and every focus
// change repaints at once, whatever the value was before.
TEST_F(RoundButton, ColourSettersAndFocusChangesRepaintAtOnce) {
    TFont f;
    f.Name = "Arial";
    f.Height = -11;
    f.Style = fsBold;
    f.Color = clYellow;
    button->setFont(f);
    button->setCaption("I");
    other->setFocus();
    // Clears events left by the setup before the starting picture is drawn. From here on the test
    // does not run the event loop, so a change in the image must come from the call itself.
    QApplication::processEvents();
    button->Refresh();
    // Each row names a change, a pixel on the arc it affects and the colour expected there. The
    // last row sets blue again, so a setter that skipped equal values would leave the lime mark
    // standing.
    struct Case {
        const char* name;
        std::function<void()> change;
        int x, y;
        TColor colour;
    } cases[] = {
        {"ColorShadow", [&] { button->SetColorShadow(clRed); }, 18, 34, clRed},
        {"ColorHilite", [&] { button->SetColorHilite(clBlue); }, 18, 1, clBlue},
        {"same ColorHilite", [&] { button->SetColorHilite(clBlue); }, 18, 1, clBlue},
    };
    for (const Case& c : cases) {
        button->Canvas().SetPixel(c.x, c.y, clLime);  // a mark that only a repaint removes
        c.change();
        EXPECT_EQ(FromPixel(button->Image().pixel(c.x, c.y)), c.colour) << c.name;
    }
    // Fetches the image anew on each call and searches the same inner square as the caption scan,
    // away from the outline.
    auto captionHas = [&](TColor colour) {
        const QImage& image = button->Image();
        for (int y = 8; y < 28; ++y)
            for (int x = 8; x < 28; ++x)
                if (FromPixel(image.pixel(x, y)) == colour) return true;
        return false;
    };
    button->setFocus();
    EXPECT_TRUE(captionHas(clLime));  // the focus colour, painted on arrival
    button->SetColorFocus(clAqua);
    EXPECT_TRUE(captionHas(clAqua));
    other->setFocus();
    EXPECT_TRUE(captionHas(clYellow));  // and the font colour again on departure
    // The absence of aqua shows that the old caption was fully replaced, not merely painted over
    // in part.
    EXPECT_FALSE(captionHas(clAqua));
}

}  // namespace
}  // namespace vn::step_painter
