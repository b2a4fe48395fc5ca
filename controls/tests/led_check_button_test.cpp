/*
 * Drives TVexlorChk, a checkable button with an LED, through setters and simulated mouse events,
 * then checks its state and the pixels of its snapshots. The pixel tests rebuild the expected
 * picture from nested one-pixel rings, and several of them share songEditorLook, so a change there
 * shifts what they expect. Press and release are separate steps because the checked state flips on
 * the press, while the LED keeps its old look until the release. The group tests put buttons under
 * parent widgets, since exclusion works among siblings with the same group index. The assertions
 * do not depend on the saved images.
 */
#include "controls/led_check_button.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <memory>

#include "platform/gui/testing/qt_test_env.h"

namespace vn::controls {
namespace {

using namespace vn::gui;

// Converts from Qt's pixel format, so the result can be compared with the TColor constants; a raw
// image.pixel() value must not be.
TColor pixelAt(const QImage& image, int x, int y) { return FromPixel(image.pixel(x, y)); }

// The song editor's look: 101 x 27, red LEDs on the system button colours.
void songEditorLook(TVexlorChk& b) {
    // LED size and caption margin are not set here, so they stay at the defaults of 12, 12 and 6.
    // The LED rectangles expected by the pixel tests rest on that.
    b.setBounds(0, 0, 101, 27);
    b.setUnlitColor(clMaroon);
    b.setLitColor(clRed);
    b.setUnlitHilite(clRed);
    b.setLitHilite(clWhite);
    b.setUnliteShadow(clBlack);
    b.setLitShadow(clMaroon);
    b.setColorFace(clBtnFace);
    b.setColorHilite(clBtnHighlight);
    b.setColorShadow(clBtnShadow);
}

// Leaves the button held, so a test can look at it before calling release with the same mouse
// button. The point is in the widget's own coordinates.
void press(QWidget* w, Qt::MouseButton b = Qt::LeftButton) {
    QTest::mousePress(w, b, Qt::NoModifier, QPoint(5, 5));
}
void release(QWidget* w, Qt::MouseButton b = Qt::LeftButton) {
    QTest::mouseRelease(w, b, Qt::NoModifier, QPoint(5, 5));
}

// Leftmost and topmost pixel of the caption colour.
QPoint captionOrigin(const QImage& image, TColor colour) {
    // Starting at the image size means that an image without the colour returns a point just
    // outside it. The two minima are taken separately, so the returned point need not itself have
    // the colour.
    QPoint best(image.width(), image.height());
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (pixelAt(image, x, y) == colour) {
                best.setX(std::min(best.x(), x));
                best.setY(std::min(best.y(), y));
            }
    return best;
}

// Reads the getters before any setter has run. Other tests here lean on these values, such as the
// 12 x 12 LED and the clGray face.
TEST(VexlorChk, StartsWithItsDefaults) {
    TVexlorChk b;
    EXPECT_EQ(b.LedWidth(), 12);
    EXPECT_EQ(b.LedHeight(), 12);
    EXPECT_EQ(b.CaptionMargin(), 6);
    EXPECT_FALSE(b.Checked());
    EXPECT_EQ(b.GroupIndex(), 0);
    EXPECT_EQ(b.UnlitColor(), clGreen);
    EXPECT_EQ(b.LitColor(), clLime);
    EXPECT_EQ(b.UnlitHilite(), clLime);
    EXPECT_EQ(b.LitHilite(), clWhite);
    EXPECT_EQ(b.UnliteShadow(), clBlack);
    EXPECT_EQ(b.LitShadow(), clBlack);
    EXPECT_EQ(b.ColorFace(), clGray);
    EXPECT_EQ(b.ColorHilite(), clSilver);
    EXPECT_EQ(b.ColorShadow(), clBlack);
    EXPECT_FALSE(b.Pressed());
    EXPECT_EQ(b.BevelWidth(), 2);
    EXPECT_EQ(b.LedBevel(), 1);
    EXPECT_TRUE(b.DrawButton());
    EXPECT_EQ(b.Caption(), "");
    EXPECT_EQ(b.Width(), 65);
    EXPECT_EQ(b.Height(), 65);
}

// Every pixel of the 101 x 27 button released and dark, against a model of its rings.
TEST(VexlorChk, ReleasedButtonOfTheSongEditorPixelByPixel) {
    TVexlorChk b;
    songEditorLook(b);
    // The right and bottom edges are exclusive: 18 - 6 = 12 columns and 19 - 7 = 12 rows. Of the
    // 27 rows 15 are left over, 7 above the LED and 8 below it.
    EXPECT_EQ(b.LedRect(), Rect(6, 7, 18, 19));
    const QImage image = b.Snapshot();
    // Snapshot pixels hold plain colours, so the symbolic system colours have to be resolved
    // before they are compared.
    const TColor face = ColorToRGB(clBtnFace), hi = ColorToRGB(clBtnHighlight),
                 sh = ColorToRGB(clBtnShadow);
    // Ring k of rectangle r: top colour on the top and left sides with the top-left corner.
    auto ringColour = [](const TRect& r, int k, int x, int y, TColor top, TColor bottom,
                         TColor* out) {
        // The -1 turns the exclusive right and bottom edges into the last column and row. Ring 1
        // of the 101 x 27 client therefore runs from (1, 1) to (99, 25).
        const int l = r.Left + k, t = r.Top + k, rr = r.Right - 1 - k, bb = r.Bottom - 1 - k;
        const bool onRing = ((x == l || x == rr) && y >= t && y <= bb) ||
                            ((y == t || y == bb) && x >= l && x <= rr);
        if (!onRing) return false;
        *out = (x == rr || y == bb) && !(x == l && y == t) ? bottom : top;
        if (x == l && y == bb) *out = bottom;
        return true;
    };
    const TRect client = Rect(0, 0, 101, 27), led = Rect(6, 7, 18, 19);
    for (int y = 0; y < 27; ++y)
        for (int x = 0; x < 101; ++x) {
            TColor want = face;
            TColor c;
            // The outer rings are tried first, then the LED's two rings, then its inside, and what
            // remains is face. With two rings taken off each side, the maroon inside is 8 x 8
            // pixels, from (8, 9) to (15, 16).
            if (ringColour(client, 0, x, y, sh, hi, &c) ||
                ringColour(client, 1, x, y, sh, hi, &c) ||
                ringColour(client, 2, x, y, hi, sh, &c) || ringColour(client, 3, x, y, hi, sh, &c))
                want = c;
            else if (ringColour(led, 0, x, y, sh, hi, &c) ||
                     ringColour(led, 1, x, y, clRed, clBlack, &c))
                want = c;
            else if (led.Contains(x, y))
                want = clMaroon;
            // An assertion rather than an expectation: the first wrong pixel ends the test instead
            // of reporting up to 2727 of them.
            ASSERT_EQ(pixelAt(image, x, y), want) << x << "," << y;
        }
    testing::SaveImage("led_check_button_released_dark", image);
}

// The four looks of the 101 x 27 button, every pixel against a model: the LED (moved 2 right
// and down while held) in its sunken ring and its own raised ring, the button's sunken outer
// rings around raised inner ones, or all four sunken while held.
TEST(VexlorChk, FourLooksOfTheSongEditorButtonPixelByPixel) {
    // `lit` is what the picture shows, not what Checked() returns. While held it equals
    // checkedBefore, although the press has already flipped the state: held_after_dark is checked
    // but still drawn dark.
    struct Case {
        const char* name;
        bool checkedBefore, held, lit;
        TRect led;
    } cases[] = {
        {"released_dark", false, false, false, Rect(6, 7, 18, 19)},
        {"released_lit", true, false, true, Rect(6, 7, 18, 19)},
        {"held_after_dark", false, true, false, Rect(8, 9, 20, 21)},
        {"held_after_lit", true, true, true, Rect(8, 9, 20, 21)},
    };
    const TColor face = ColorToRGB(clBtnFace), hi = ColorToRGB(clBtnHighlight),
                 sh = ColorToRGB(clBtnShadow);
    // Colour of pixel (x, y) if it lies on ring k of r: top colour on the top and left sides
    // with the top-left corner, bottom colour on the rest.
    auto ring = [](const TRect& r, int k, int x, int y, TColor top, TColor bottom, TColor* out) {
        const int l = r.Left + k, t = r.Top + k, rr = r.Right - 1 - k, bb = r.Bottom - 1 - k;
        // Returning before *out is written lets callers pass their running colour directly: it
        // keeps the face colour until a ring claims the pixel.
        if (x < l || x > rr || y < t || y > bb) return false;
        if (x != l && x != rr && y != t && y != bb) return false;
        *out = (x == rr || y == bb) ? bottom : top;
        return true;
    };
    for (const Case& c : cases) {
        TVexlorChk b;
        songEditorLook(b);
        b.setChecked(c.checkedBefore);
        b.show();
        if (c.held) press(&b);
        // The toggle belongs to the press, so a held button already reports the new state.
        EXPECT_EQ(b.Checked(), c.held ? !c.checkedBefore : c.checkedBefore) << c.name;
        EXPECT_EQ(b.LedRect(), c.led) << c.name;
        const QImage image = b.Snapshot();
        // Holding swaps the colours of rings 2 and 3. They then match rings 0 and 1, and the whole
        // edge looks sunken.
        const TColor inner1 = c.held ? sh : hi, inner2 = c.held ? hi : sh;
        const TColor ledTop = c.lit ? clWhite : clRed, ledBottom = c.lit ? clMaroon : clBlack;
        const TRect client = Rect(0, 0, 101, 27);
        for (int y = 0; y < 27; ++y)
            for (int x = 0; x < 101; ++x) {
                TColor want = face;
                // The first ring that contains the pixel stores its colour in `want` and stops the
                // chain, which is why the branch body is empty.
                if (ring(client, 0, x, y, sh, hi, &want) || ring(client, 1, x, y, sh, hi, &want) ||
                    ring(client, 2, x, y, inner1, inner2, &want) ||
                    ring(client, 3, x, y, inner1, inner2, &want) ||
                    ring(c.led, 0, x, y, sh, hi, &want) ||
                    ring(c.led, 1, x, y, ledTop, ledBottom, &want)) {
                } else if (c.led.Contains(x, y)) {
                    want = c.lit ? clRed : clMaroon;
                }
                ASSERT_EQ(pixelAt(image, x, y), want) << c.name << " at " << x << "," << y;
            }
        testing::SaveImage(std::string("led_check_button_look_") + c.name, image);
        // Balances the press before this iteration's button is destroyed.
        if (c.held) release(&b);
    }
}

TEST(VexlorChk, HeldButtonMovesTheLedAndPushesTheFaceIn) {
    TVexlorChk b;
    songEditorLook(b);
    b.show();
    press(&b);
    // The released position (6, 7, 18, 19) moved by 2 in both directions.
    EXPECT_EQ(b.LedRect(), Rect(8, 9, 20, 21));
    const QImage image = b.Snapshot();
    const TColor hi = ColorToRGB(clBtnHighlight), sh = ColorToRGB(clBtnShadow);
    // Both button rings sunken: shadow at the top and left of rings 0 to 3.
    for (int k = 0; k < 4; ++k) {
        // Row 13 and column 50 cross the four rings well away from the corners, so each probe
        // meets just one side of ring k.
        EXPECT_EQ(pixelAt(image, k, 13), sh) << k;
        EXPECT_EQ(pixelAt(image, 50, k), sh) << k;
        EXPECT_EQ(pixelAt(image, 100 - k, 13), hi) << k;
        EXPECT_EQ(pixelAt(image, 50, 26 - k), hi) << k;
    }
    // Still dark while held (it was dark before the press), now lit inside (10, 11, 18, 19).
    EXPECT_EQ(pixelAt(image, 8, 9), sh);
    // The held LED covers columns 8 to 19 and rows 9 to 20. Its outer ring ends at (19, 20), the
    // second ring runs from (9, 10) to (18, 19), and the inside from (10, 11) to (17, 18).
    EXPECT_EQ(pixelAt(image, 19, 20), hi);
    EXPECT_EQ(pixelAt(image, 9, 10), clRed);     // the dark LED's hilite
    EXPECT_EQ(pixelAt(image, 18, 19), clBlack);  // and its shadow
    EXPECT_EQ(pixelAt(image, 10, 11), clMaroon);
    EXPECT_EQ(pixelAt(image, 17, 18), clMaroon);
    EXPECT_TRUE(b.Checked());
    testing::SaveImage("led_check_button_held_after_dark", image);
    release(&b);
    const QImage lit = b.Snapshot();
    // The LED is back at (6, 7), so (8, 9) is now its first inside pixel and (7, 8) the corner of
    // its second ring. Both have changed to the lit colours.
    EXPECT_EQ(pixelAt(lit, 8, 9), clRed);
    EXPECT_EQ(pixelAt(lit, 10, 10), clRed);
    EXPECT_EQ(pixelAt(lit, 7, 8), clWhite);
    testing::SaveImage("led_check_button_released_lit", lit);
    // This press clears the checked state, yet the LED goes on looking lit until the release.
    press(&b);
    testing::SaveImage("led_check_button_held_after_lit", b.Snapshot());
    EXPECT_EQ(pixelAt(b.Snapshot(), 10, 11), clRed);  // still lit while held
    release(&b);
}

TEST(VexlorChk, CaptionStartsAfterTheLedAndMovesFourRightTwoDownWhenHeld) {
    struct Case {
        bool drawButton;
        QPoint shift;
    } cases[] = {{true, {4, 2}}, {false, {0, 0}}};
    for (const Case& c : cases) {
        TVexlorChk b;
        songEditorLook(b);
        b.setDrawButton(c.drawButton);
        b.setColor(clWhite);
        TFont f;
        f.Name = "Arial";
        f.Height = -11;
        f.Style = fsBold;
        // Navy is not among the colours set for the button, so captionOrigin finds the text alone.
        // It needs exact matches, so blended glyph edges do not count.
        f.Color = clNavy;
        b.setFont(f);
        b.setCaption("Edit Song");
        b.show();
        const QPoint released = captionOrigin(b.Snapshot(), clNavy);
        // The LED ends at x = 18, so the first solid caption pixel has to follow 4 to 6 pixels
        // later.
        EXPECT_GE(released.x(), 22);
        EXPECT_LE(released.x(), 24);
        press(&b);
        const QPoint held = captionOrigin(b.Snapshot(), clNavy);
        // Comparing two measured origins cancels the glyphs' own offset, leaving the movement
        // alone. Without the drawn button the caption stays where it is.
        EXPECT_EQ(held - released, c.shift) << c.drawButton;
        if (c.drawButton) testing::SaveImage("led_check_button_caption_held", b.Snapshot());
        release(&b);
        if (!c.drawButton) testing::SaveImage("led_check_button_flat_caption", b.Snapshot());
    }
}

TEST(VexlorChk, InAGroupAtMostOneIsLit) {
    QWidget parent;
    // The buttons are declared after their parent and so destroyed before it. Each one leaves the
    // parent's child list as it goes, which keeps the parent from deleting it a second time.
    auto a = std::make_unique<TVexlorChk>(&parent);
    auto b = std::make_unique<TVexlorChk>(&parent);
    auto c = std::make_unique<TVexlorChk>(&parent);
    for (TVexlorChk* x : {a.get(), b.get(), c.get()}) x->setGroupIndex(1);
    parent.show();
    // Lights b first, so that the press on a has something to darken.
    b->setChecked(true);
    press(a.get());
    release(a.get());
    EXPECT_TRUE(a->Checked());
    EXPECT_FALSE(b->Checked());
    EXPECT_FALSE(c->Checked());
    press(a.get());  // pressing the lit one darkens it: the whole group is dark
    release(a.get());
    EXPECT_FALSE(a->Checked());
    EXPECT_FALSE(b->Checked());
    EXPECT_FALSE(c->Checked());
}

TEST(VexlorChk, GroupZeroIsAGroupAndOtherParentsAreNot) {
    QWidget panel1, panel2;
    auto a = std::make_unique<TVexlorChk>(&panel1);
    auto b = std::make_unique<TVexlorChk>(&panel1);
    auto other = std::make_unique<TVexlorChk>(&panel2);
    auto distinct = std::make_unique<TVexlorChk>(&panel1);
    // Shares panel1 with a and b but not their index. Those two keep the default 0, which excludes
    // like any other index.
    distinct->setGroupIndex(666);
    a->setChecked(true);
    other->setChecked(true);
    distinct->setChecked(true);
    // Darkens a alone: `other` has the same index under another parent, and `distinct` the same
    // parent with another index.
    b->setChecked(true);
    EXPECT_FALSE(a->Checked());
    EXPECT_TRUE(b->Checked());
    EXPECT_TRUE(other->Checked());
    EXPECT_TRUE(distinct->Checked());
    b->setChecked(false);  // touches nobody else
    EXPECT_TRUE(other->Checked());
    EXPECT_TRUE(distinct->Checked());
}

TEST(VexlorChk, MovingALitButtonIntoAGroupDarkensThatGroup) {
    QWidget parent;
    auto a = std::make_unique<TVexlorChk>(&parent);
    auto b = std::make_unique<TVexlorChk>(&parent);
    a->setGroupIndex(1);
    b->setGroupIndex(2);
    a->setChecked(true);
    b->setChecked(true);
    // The button that moves keeps its light, and the one already lit in group 2 gives way.
    a->setGroupIndex(2);
    EXPECT_TRUE(a->Checked());
    EXPECT_FALSE(b->Checked());
}

TEST(VexlorChk, AnyButtonTogglesButOnlyALeftClickFiresOnClick) {
    TVexlorChk b;
    b.show();
    int clicks = 0, downs = 0;
    b.OnClick = [&](TControl*) { ++clicks; };
    b.OnMouseDown = [&](TControl*, TMouseButton, TShiftState, int, int) { ++downs; };
    bool checkedAtClick = false;
    b.OnClick = [&](TControl*) {
        ++clicks;
        checkedAtClick = b.Checked();
    };
    for (Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
        const bool before = b.Checked();
        QTest::mouseClick(&b, button, Qt::NoModifier, QPoint(5, 5));
        EXPECT_NE(b.Checked(), before);
    }
    // The right click has turned the button on and the middle click has turned it off again. The
    // left click below therefore starts from unchecked, and its handler must see true.
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(downs, 2);
    QTest::mouseClick(&b, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(checkedAtClick);  // the new state is there by the click
}

TEST(VexlorChk, ADoubleClickTogglesTwiceAndClicksOnce) {
    TVexlorChk b;
    b.show();
    int clicks = 0;
    b.OnClick = [&](TControl*) { ++clicks; };
    int downs = 0;
    b.OnMouseDown = [&](TControl*, TMouseButton, TShiftState, int, int) { ++downs; };
    // The native window handle used below exists only once the widget has been shown.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&b));
    // Through the window, as the window system delivers it: press, release, double click
    // (in place of the second press), release.
    QTest::mouseDClick(b.windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    // Both presses count as mouse downs and toggle, off to on to off. Only one of the two releases
    // fires OnClick.
    EXPECT_EQ(downs, 2);
    EXPECT_FALSE(b.Checked());
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(b.Pressed());
}

TEST(VexlorChk, CaptionKeepsTheFirst255Characters) {
    TVexlorChk b;
    b.setCaption(std::string(300, 'x'));
    EXPECT_EQ(b.Caption().size(), 255u);
}

TEST(VexlorChk, SettersRedrawEvenWithTheCurrentValue) {
    TVexlorChk b;
    // Paints the button before the first mark is made, so that later changes at that point come
    // from the setters.
    b.Refresh();
    struct Setter {
        const char* name;
        std::function<void()> apply;
    } setters[] = {
        {"LitColor", [&] { b.setLitColor(b.LitColor()); }},
        {"LedWidth", [&] { b.setLedWidth(b.LedWidth()); }},
        {"DrawButton", [&] { b.setDrawButton(b.DrawButton()); }},
        {"Checked", [&] { b.setChecked(b.Checked()); }},
        {"GroupIndex", [&] { b.setGroupIndex(b.GroupIndex()); }},
        {"ColorFace", [&] { b.setColorFace(b.ColorFace()); }},
        {"Caption", [&] { b.setCaption(b.Caption()); }},
    };
    for (const Setter& s : setters) {
        b.Canvas().SetPixel(40, 30, clRed);  // a mark on the face
        s.apply();
        // No events are processed between the setter and this read, so the setter itself must have
        // redrawn. On the default 65 x 65 button (40, 30) is right of the LED and inside the
        // rings, where a redraw restores the clGray face.
        EXPECT_EQ(b.Canvas().GetPixel(40, 30), clGray) << s.name;
    }
}

TEST(VexlorChk, TheInstallersFlatLook) {
    TVexlorChk b;
    b.setBounds(0, 0, 140, 20);
    b.setDrawButton(false);
    b.setColor(clNavy);
    b.setUnlitColor(clTeal);
    b.setLitColor(clAqua);
    b.setUnlitHilite(clAqua);
    b.setLitHilite(clWhite);
    b.setColorHilite(clBlue);
    b.setColorShadow(clBlack);
    TFont f;
    f.Name = "Arial";
    f.Height = -11;
    f.Style = fsBold;
    f.Color = clAqua;
    b.setFont(f);
    b.setCaption("Song editor");
    b.setChecked(true);
    const QImage image = b.Snapshot();
    // Without the drawn button the background comes from setColor, and it reaches the very corner.
    EXPECT_EQ(pixelAt(image, 0, 0), clNavy);  // no button rings
    EXPECT_EQ(pixelAt(image, 10, 10), clAqua);
    testing::SaveImage("led_check_button_installer_lit", image);
}

}  // namespace
}  // namespace vn::controls
