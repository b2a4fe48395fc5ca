/*
 * Checks the gradient fill from the inside out: first the functions that work out band colours,
 * band rectangles, circles and the palette, then the TFountainFill control that paints with them.
 * The control tests set properties, take a Snapshot and compare single pixels with BlendColor or
 * with worked colours. The palette appears with a paint, so the tests that look at it paint first.
 * A lime pixel put on the canvas shows whether a setter painted, because a repaint covers it.
 */
#include "installer/gradient.h"

#include <gtest/gtest.h>

#include <QWidget>

#include "platform/gui/testing/qt_test_env.h"

namespace vn::installer {
namespace {

using namespace vn::gui;

TColor pixelAt(const QImage& image, int x, int y) { return FromPixel(image.pixel(x, y)); }

TEST(FountainBands, RedToNavyInFourBandsGivesTheWorkedColoursAndRows) {
    // Each channel moves in thirds, as four bands have three gaps: red goes 255, 170, 85, 0, and
    // blue goes 0, 42.67, 85.33, 128, rounded to the nearest whole number, so 43 and 85.
    const TColor expected[] = {RGB(255, 0, 0), RGB(170, 0, 43), RGB(85, 0, 85), RGB(0, 0, 128)};
    const TRect rows[] = {Rect(0, 0, 100, 25), Rect(0, 25, 100, 50), Rect(0, 50, 100, 75),
                          Rect(0, 75, 100, 100)};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(BlendColor(clRed, clNavy, 4, i), expected[i]) << "band " << i;
        EXPECT_EQ(FountainBand(fsHorizontal, i, 4, 100, 100), rows[i]) << "band " << i;
    }
}

TEST(FountainBands, FirstAndLastBandAreExactlyTheEndColours) {
    const TColor pairs[][2] = {{clAqua, clBlack}, {RGB(1, 2, 3), RGB(250, 7, 99)}, {clRed, clNavy}};
    for (const auto& p : pairs)
        for (int n : {2, 3, 20, 128, 255}) {
            // The weight runs from 0 to n - 1, so neither end may lose a unit to rounding,
            // whatever the channel values. The smallest n here is 2, where the two ends are the
            // only bands.
            EXPECT_EQ(BlendColor(p[0], p[1], n, 0), p[0]);
            EXPECT_EQ(BlendColor(p[0], p[1], n, n - 1), p[1]);
        }
}

TEST(FountainBands, VerticalBandsTileTheWidthWithoutGapsOrOverlap) {
    // 101 divides evenly by none of these counts but 1, so the band widths must vary. With 255
    // steps there are more bands than columns, and some bands have to be empty while the edges
    // still meet.
    for (int steps : {1, 3, 7, 20, 255}) {
        int next = 0;
        for (int i = 0; i < steps; ++i) {
            const TRect r = FountainBand(fsVertical, i, steps, 101, 9);
            EXPECT_EQ(r.Left, next);
            EXPECT_EQ(r.Top, 0);
            EXPECT_EQ(r.Bottom, 9);
            next = r.Right;
        }
        // The last band must end exactly at the width, or a strip at the right edge would stay
        // unpainted.
        EXPECT_EQ(next, 101);
    }
}

TEST(FountainBands, BandColoursAreMarkedPaletteRelativeWhenAPaletteIsInUse) {
    for (int i = 0; i < 4; ++i) {
        const TColor plain = BlendColor(clRed, clNavy, 4, i);
        EXPECT_EQ(FountainBandColor(clRed, clNavy, 4, i, false), plain);
        // The mark sits in the top byte alone; the three colour bytes stay those of the plain
        // blend.
        EXPECT_EQ(FountainBandColor(clRed, clNavy, 4, i, true), 0x02000000 | plain);
    }
}

TEST(FountainCircles, DiameterIsTheDiagonalRoundedUpWithWholeDiagonalsToEven) {
    struct Case {
        // The diagonal of 3 x 4 is exactly 5 and goes up to 6, and 12 x 5 gives 13 and then 14.
        // The diagonal of 50 x 50 is 70.71, which rounds up to 71 and stays odd, because only
        // whole diagonals are made even.
        int w, h, d;
    } cases[] = {{6, 8, 10}, {3, 4, 6}, {632, 453, 778}, {50, 50, 71}, {0, 0, 0},
                 {1, 0, 2},  {2, 0, 2}, {1, 1, 2},       {12, 5, 14}};
    for (const Case& c : cases) EXPECT_EQ(FountainDiameter(c.w, c.h), c.d) << c.w << "x" << c.h;
}

TEST(FountainCircles, SixByEightInFiveStepsGivesTheWorkedRectangles) {
    const int d = FountainDiameter(6, 8);
    // The circles share the centre (3, 4) of the 6 x 8 area. The first has diameter 10 and so
    // starts at 3 - 5 = -2 and 4 - 5 = -1, outside the control; each later one moves in by one
    // pixel on every side.
    const TRect expected[] = {Rect(-2, -1, 8, 9), Rect(-1, 0, 7, 8), Rect(0, 1, 6, 7),
                              Rect(1, 2, 5, 6), Rect(2, 3, 4, 5)};
    for (int i = 0; i < 5; ++i) {
        const TRect r = FountainCircle(i, 5, d, 6, 8);
        EXPECT_EQ(r, expected[i]) << "circle " << i;
        EXPECT_EQ(r.Width(), 10 - 2 * i);
    }
}

TEST(FountainPalette, HoldsTheBandColoursAndIsNoneForOneStepOrEqualColours) {
    const FountainPaletteHandle p = CreateFountainPalette(clRed, clNavy, 4);
    ASSERT_TRUE(p);
    ASSERT_EQ(p->entries.size(), 4u);
    // Entry i is the colour of band i, here the second band of the worked red to navy blend.
    EXPECT_EQ(p->entries[1], RGB(170, 0, 43));
    EXPECT_FALSE(CreateFountainPalette(clRed, clNavy, 1));
    EXPECT_FALSE(CreateFountainPalette(clRed, clRed, 20));
    // The two values differ as numbers but name the same colour, so they have to be resolved
    // before they are compared.
    EXPECT_FALSE(CreateFountainPalette(clBtnFace, ColorToRGB(clBtnFace), 20));
}

TEST(FountainFillControl, StartsWithItsDefaults) {
    TFountainFill f;
    EXPECT_FALSE(f.DrawOnScreen());
    EXPECT_EQ(f.FromColor(), clAqua);
    EXPECT_EQ(f.ToColor(), clBlack);
    EXPECT_EQ(f.Steps(), 20);
    EXPECT_EQ(f.Style(), fsHorizontal);
    EXPECT_TRUE(f.UsePalette());
    // UsePalette is on, yet there is no palette until the control has painted.
    EXPECT_FALSE(f.Palette());
    EXPECT_EQ(f.Width(), 50);
    EXPECT_EQ(f.Height(), 50);
}

TEST(FountainFillControl, PaintsTheWorkedHorizontalBandsRowByRow) {
    TFountainFill f;
    f.setBounds(0, 0, 100, 100);
    f.setFromColor(clRed);
    f.setToColor(clNavy);
    f.setSteps(4);
    const QImage image = f.Snapshot();
    const TColor expected[] = {RGB(255, 0, 0), RGB(170, 0, 43), RGB(85, 0, 85), RGB(0, 0, 128)};
    // Bands are 25 rows high, so y / 25 is the band number. The three columns are the two edges
    // and the middle, which shows that a band reaches across the full width.
    for (int y = 0; y < 100; ++y)
        for (int x : {0, 50, 99})
            ASSERT_EQ(pixelAt(image, x, y), expected[y / 25]) << x << "," << y;
    // DrawOnScreen is off by default, so this paint went through the off-screen bitmap.
    EXPECT_TRUE(f.LastPaintOffScreen());
    testing::SaveImage("gradient_horizontal_red_navy_4", image);
}

TEST(FountainFillControl, CircularBandsFillTheirCirclesOverTheLargerOnes) {
    TFountainFill f;
    f.setBounds(0, 0, 6, 8);
    f.setFromColor(clWhite);
    f.setToColor(clBlack);
    f.setSteps(5);
    f.setStyle(fsCircular);
    const QImage image = f.Snapshot();
    // The two centre pixels lie in the smallest circle (2, 3, 4, 5), the corners in the
    // outermost one only, which covers the whole control.
    EXPECT_EQ(pixelAt(image, 2, 3), clBlack);
    // Both pixels have their centre half a pixel from (3, 4) each way, well inside the smallest
    // circle's radius of 1.
    EXPECT_EQ(pixelAt(image, 3, 4), clBlack);
    // The centre of pixel (0, 0) is 2.5 and 3.5 away from (3, 4). The squares add up to 18.5, more
    // than 16 for the second circle and less than 25 for the first.
    EXPECT_EQ(pixelAt(image, 0, 0), clWhite);
    EXPECT_EQ(pixelAt(image, 5, 7), clWhite);
    // Band 2 is the circle (0, 1, 6, 7): its left middle pixel is in it, not in band 3.
    EXPECT_EQ(pixelAt(image, 0, 4), BlendColor(clWhite, clBlack, 5, 2));

    // The style stays circular from the part above; this larger picture is saved for looking at
    // and has no pixel checks.
    f.setBounds(0, 0, 160, 120);
    f.setFromColor(clAqua);
    f.setToColor(clNavy);
    f.setSteps(40);
    testing::SaveImage("gradient_circular_aqua_navy_40", f.Snapshot());
}

// Every pixel of the worked 6 x 8 example takes the colour of the smallest circle whose
// inside holds the pixel's centre (the circles are painted from the largest inwards).
TEST(FountainFillControl, CircularWorkedExamplePixelByPixel) {
    TFountainFill f;
    f.setBounds(0, 0, 6, 8);
    f.setFromColor(clWhite);
    f.setToColor(clBlack);
    f.setSteps(5);
    f.setStyle(fsCircular);
    const QImage image = f.Snapshot();
    const TRect circles[] = {Rect(-2, -1, 8, 9), Rect(-1, 0, 7, 8), Rect(0, 1, 6, 7),
                             Rect(1, 2, 5, 6), Rect(2, 3, 4, 5)};
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 6; ++x) {
            // Stays -1 if no circle holds the pixel, which the check after the loop reports before
            // the value is used as a band number.
            int band = -1;
            for (int i = 0; i < 5; ++i) {
                const TRect& c = circles[i];
                const double r = c.Width() / 2.0;
                // Adding 0.5 gives the pixel's centre. For pixel (0, 4) and circle 2 the offsets
                // are -2.5 and 0.5, so 6.5 is compared with 3 * 3 = 9 and the pixel is inside; for
                // circle 3 the limit is 4 and it is outside.
                const double dx = x + 0.5 - (c.Left + c.Right) / 2.0;
                const double dy = y + 0.5 - (c.Top + c.Bottom) / 2.0;
                // The circles are nested and run from large to small, so the last match is the
                // smallest one.
                if (dx * dx + dy * dy <= r * r) band = i;
            }
            ASSERT_GE(band, 0) << x << "," << y;  // the outermost circle covers the control
            ASSERT_EQ(pixelAt(image, x, y), BlendColor(clWhite, clBlack, 5, band)) << x << "," << y;
        }
    testing::SaveImage("gradient_circular_worked_6x8", image.scaled(60, 80));
}

TEST(FountainFillControl, OneStepOrEqualColoursPaintsFromColourAndBuildsNoPalette) {
    TFountainFill f;
    // With one step there is no second band to blend towards, so the whole 50 x 50 area takes the
    // from colour.
    f.setSteps(1);
    QImage image = f.Snapshot();
    EXPECT_EQ(pixelAt(image, 0, 0), clAqua);
    EXPECT_EQ(pixelAt(image, 49, 49), clAqua);
    EXPECT_FALSE(f.Palette());

    // Now there are steps enough, but both colours are aqua, which alone must keep the palette
    // away.
    f.setSteps(20);
    f.setToColor(clAqua);
    image = f.Snapshot();
    EXPECT_EQ(pixelAt(image, 25, 49), clAqua);
    EXPECT_FALSE(f.Palette());
}

TEST(FountainFillControl, StepsAreClampedAndAnUnchangedValueDoesNotRepaint) {
    TFountainFill f;
    struct Case {
        // Values below 1 become 1 and values above 255 become 255. The 7 has to stay last, because
        // the checks after the loop start from a control with 7 steps.
        int set, stored;
    } cases[] = {{0, 1}, {-5, 1}, {300, 255}, {255, 255}, {7, 7}};
    for (const Case& c : cases) {
        f.setSteps(c.set);
        EXPECT_EQ(f.Steps(), c.stored) << c.set;
    }
    // Paints once so that there is a palette whose handle can be compared later.
    f.Refresh();
    const FountainPaletteHandle before = f.Palette();
    ASSERT_TRUE(before);
    // A mark on the picture shows whether a setter painted over it.
    f.Canvas().SetPixel(0, 0, clLime);
    // The value is already 7, so both the lime mark and the palette handle must survive.
    f.setSteps(7);
    EXPECT_EQ(f.Canvas().GetPixel(0, 0), clLime);
    EXPECT_EQ(f.Palette(), before);
    f.setSteps(8);
    EXPECT_EQ(f.Canvas().GetPixel(0, 0), clAqua);  // painted at once
    ASSERT_TRUE(f.Palette());
    EXPECT_NE(f.Palette(), before);  // dropped and built again by that paint
    EXPECT_EQ(f.Palette()->entries.size(), 8u);
}

TEST(FountainFillControl, DrawOnScreenIsStoredWithoutRepainting) {
    TFountainFill f;
    f.Refresh();
    f.Canvas().SetPixel(0, 0, clLime);
    // The flag takes effect at the next paint, so the mark must still be there.
    f.setDrawOnScreen(true);
    EXPECT_EQ(f.Canvas().GetPixel(0, 0), clLime);
    EXPECT_TRUE(f.DrawOnScreen());
}

TEST(FountainFillControl, StyleKeepsThePaletteAndColoursDropIt) {
    TFountainFill f;
    f.Snapshot();
    const FountainPaletteHandle built = f.Palette();
    ASSERT_TRUE(built);
    // The top right corner tells the styles apart: it is in the first band, aqua, when the bands
    // are rows, and in the last band, black, when they are columns.
    f.Canvas().SetPixel(49, 0, clLime);
    f.setStyle(fsVertical);
    EXPECT_EQ(f.Canvas().GetPixel(49, 0), clBlack);  // repainted at once, now vertical
    // The colours and the number of steps are the same in either style, so the palette still fits.
    EXPECT_EQ(f.Palette(), built);
    // A new end colour changes the blends, so the old palette must go, and the repaint builds one
    // that begins with red.
    f.setFromColor(clRed);
    ASSERT_TRUE(f.Palette());
    EXPECT_NE(f.Palette(), built);
    EXPECT_EQ(f.Palette()->entries.front(), clRed);
    f.setUsePalette(false);
    // The check comes after a paint, so it also shows that painting with the palette turned off
    // does not build one again.
    f.Snapshot();
    EXPECT_FALSE(f.Palette());
}

TEST(FountainFillControl, DrawOnScreenPaintsWithoutAnOffScreenBitmap) {
    TFountainFill f;
    f.setBounds(0, 0, 120, 60);
    f.setDrawOnScreen(true);
    f.setStyle(fsVertical);
    const QImage image = f.Snapshot();
    EXPECT_FALSE(f.LastPaintOffScreen());
    // Twenty bands over 120 columns are 6 wide each, so column 0 is in the first band and column
    // 119 in the last.
    EXPECT_EQ(pixelAt(image, 0, 30), clAqua);
    EXPECT_EQ(pixelAt(image, 119, 30), clBlack);
    testing::SaveImage("gradient_vertical_aqua_black_20", image);
}

TEST(FountainFillControl, TheInstallerBackgroundRunsRedToNavyInEveryRow) {
    TFountainFill f;
    f.setBounds(0, 0, 320, 256);
    f.setFromColor(clRed);
    f.setToColor(clNavy);
    f.setSteps(128);
    const QImage image = f.Snapshot();
    EXPECT_EQ(pixelAt(image, 10, 0), clRed);
    EXPECT_EQ(pixelAt(image, 10, 255), clNavy);
    // 256 rows over 128 bands make 2 rows a band, so row y belongs to band y / 2.
    for (int y = 0; y < 256; ++y)
        ASSERT_EQ(pixelAt(image, 300, y), BlendColor(clRed, clNavy, 128, y / 2));
    testing::SaveImage("gradient_installer_background", image);
}

TEST(FountainFillControl, AlignedToTheClientItFillsTheWindowAndFollowsItsSize) {
    QWidget window;
    window.resize(200, 150);
    // Qt holds back resize events from a hidden widget, so the window is shown before its size is
    // changed below.
    window.show();
    // Declared after the window so that it is destroyed first and leaves its parent; the other way
    // round the window would delete a child that lives on the stack.
    TFountainFill f(&window);
    EXPECT_EQ(f.Align(), alNone);
    // A child made without being shown stays hidden until it is shown itself.
    f.show();
    f.setAlign(alClient);
    EXPECT_EQ(f.geometry(), QRect(0, 0, 200, 150));
    window.resize(320, 256);
    EXPECT_EQ(f.geometry(), QRect(0, 0, 320, 256));
    EXPECT_EQ(f.Snapshot().size(), QSize(320, 256));
}

}  // namespace
}  // namespace vn::installer
