/*
 * Checks TRadPanel's defaults, bevels, caption placement and repainting by reading pixels back
 * from snapshots or straight from its canvas. The bevel tests treat the panel as nested one-pixel
 * rings counted from the edge. The caption test measures where the text colour lands, with
 * tolerances because glyph shapes vary. The repaint test plants a red mark that only a fresh
 * drawing can remove.
 */
#include "controls/panel.h"

#include <gtest/gtest.h>

#include <QApplication>

#include "platform/gui/testing/qt_test_env.h"

namespace vn::controls {
namespace {

using namespace vn::gui;

TColor pixelAt(const QImage& image, int x, int y) { return FromPixel(image.pixel(x, y)); }

TEST(RadPanel, StartsWithItsDefaults) {
    TRadPanel p;
    EXPECT_EQ(p.HiliteColor(), clWhite);
    EXPECT_EQ(p.ShadowColor(), clBlack);
    EXPECT_EQ(p.Alignment(), taCenter);
    EXPECT_EQ(p.BevelInner(), bvNone);
    EXPECT_EQ(p.BevelOuter(), bvRaised);
    EXPECT_EQ(p.BevelWidth(), 1);
    EXPECT_EQ(p.BorderWidth(), 0);
    EXPECT_EQ(p.Color(), clBtnFace);
}

TEST(RadPanel, RaisedAndLoweredOuterBevelsOfTwoRings) {
    struct Case {
        TPanelBevel outer;
        TColor top, bottom;
    } cases[] = {{bvRaised, clWhite, clBlack}, {bvLowered, clBlack, clWhite}};
    for (const Case& c : cases) {
        TRadPanel p;
        p.setBounds(0, 0, 40, 30);
        p.setColor(clTeal);
        p.setBevelOuter(c.outer);
        p.setBevelWidth(2);
        const QImage image = p.Snapshot();
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) {
                // The distance to the nearest edge is the ring number. Pixel (5, 1) gives min(5,
                // 1, 34, 28) = 1, so it lies in the second bevel ring.
                const int k = std::min({x, y, 39 - x, 29 - y});
                TColor want = clTeal;
                if (k < 2) {
                    // The top-right and bottom-left corners count as bottom side: at (39, 0) k is
                    // 0 and x equals 39 - k.
                    const bool bottomSide = x == 39 - k || y == 29 - k;
                    want = bottomSide ? c.bottom : c.top;
                }
                ASSERT_EQ(pixelAt(image, x, y), want) << x << "," << y;
            }
        testing::SaveImage(c.outer == bvRaised ? "panel_raised_2" : "panel_lowered_2", image);
    }
}

TEST(RadPanel, BorderAndInnerBevelFollowTheOuterOne) {
    TRadPanel p;
    p.setBounds(0, 0, 30, 20);
    p.setColor(clNavy);
    p.setHiliteColor(clBlue);
    p.setShadowColor(clMaroon);
    p.setBevelInner(bvLowered);
    p.setBorderWidth(1);
    // Going inwards, ring 0 is the raised outer bevel, ring 1 the border and ring 2 the lowered
    // inner bevel; the panel's inside starts at (3, 3). Both bevels use the default width of 1.
    const QImage image = p.Snapshot();
    EXPECT_EQ(pixelAt(image, 0, 0), clBlue);  // outer, raised
    EXPECT_EQ(pixelAt(image, 29, 19), clMaroon);
    EXPECT_EQ(pixelAt(image, 1, 1), clNavy);    // the border in the panel colour
    EXPECT_EQ(pixelAt(image, 2, 2), clMaroon);  // inner, lowered
    EXPECT_EQ(pixelAt(image, 27, 17), clBlue);
    EXPECT_EQ(pixelAt(image, 3, 3), clNavy);
    testing::SaveImage("panel_inner_lowered_border_1", image);
}

TEST(RadPanel, CaptionIsCentredByTheHeightOfW) {
    TRadPanel p;
    p.setBounds(0, 0, 120, 40);
    p.setColor(clSilver);
    TFont f;
    f.Name = "Arial";
    f.Height = -11;
    f.Style = fsBold;
    f.Color = clNavy;
    p.setFont(f);
    auto rowsOf = [&](const std::string& caption) {
        p.setCaption(caption);
        const QImage image = p.Snapshot();
        // These start values lie beyond the image, so a caption that leaves no navy pixel gives
        // top 99 and bottom -1 and fails the checks. The scan skips the outermost pixels, where
        // the bevel is.
        int top = 99, bottom = -1, left = 999, right = -1;
        for (int y = 1; y < 39; ++y)
            for (int x = 1; x < 119; ++x)
                if (pixelAt(image, x, y) == clNavy) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        return std::array<int, 4>{top, bottom, left, right};
    };
    const auto w = rowsOf("W");
    const auto lower = rowsOf("ace");  // no ascenders: still on the same baseline
    // The middle of the 40 rows is 20, and the middle of the 120 columns is 60.
    EXPECT_NEAR((w[0] + w[1]) / 2.0, 20, 3);
    EXPECT_NEAR(lower[1], w[1], 1);  // round letters may reach a pixel below it
    EXPECT_NEAR((w[2] + w[3]) / 2.0, 60, 2);
    p.setAlignment(taLeftJustify);
    EXPECT_LE(rowsOf("Left")[2], 4);
    p.setAlignment(taRightJustify);
    // The scan ends at column 118, so the text must reach one of its last four columns.
    EXPECT_GE(rowsOf("Right")[3], 115);
    p.setAlignment(taCenter);
    p.setCaption("Quibbo Scrimbo");
    testing::SaveImage("panel_caption", p.Snapshot());
}

TEST(RadPanel, ColourSettersRepaintAtOnceEveryTime) {
    TRadPanel p;
    p.Refresh();
    p.Canvas().SetPixel(10, 10, clRed);
    // Assigns the value the panel already has. The mark is read back with no event processing in
    // between, so the redraw has to happen inside the setter.
    p.setHiliteColor(p.HiliteColor());
    EXPECT_EQ(p.Canvas().GetPixel(10, 10), ColorToRGB(clBtnFace));
    p.Canvas().SetPixel(10, 10, clRed);
    p.setShadowColor(p.ShadowColor());
    EXPECT_EQ(p.Canvas().GetPixel(10, 10), ColorToRGB(clBtnFace));
}

TEST(RadPanel, AHiddenPanelDrawsNothing) {
    TRadPanel p;
    p.setBounds(0, 0, 20, 20);
    p.setColor(clTeal);
    p.hide();
    const QImage image = p.Snapshot();
    // The default raised bevel would make this corner white and the opposite one black.
    EXPECT_EQ(pixelAt(image, 0, 0), clTeal);  // only the erase in the panel colour
    EXPECT_EQ(pixelAt(image, 19, 19), clTeal);
}

}  // namespace
}  // namespace vn::controls
