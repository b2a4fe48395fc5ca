/*
 * Checks the bevel control by reading back the pixels it draws. A snapshot is turned into rows of
 * letters by picture or sampled at one point by at, and both treat a fully transparent pixel as
 * not drawn. The tests cover the defaults, the exact lines of the shapes in both styles, the
 * rounding of centred lines, and which setters cause a redraw.
 */
#include "controls/bevel.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <string>
#include <vector>

#include "platform/gui/testing/qt_test_env.h"

namespace vn::controls {
namespace {

using namespace vn::gui;

// These equal the control's default colours, so tests that set no colours can compare against
// them.
constexpr TColor kShadow = clBlack;
constexpr TColor kHilite = clSilver;
constexpr TColor kNone = -1;  // left to the parent (transparent)

// The picture as characters: 'S' shadow, 'H' hilite, '.' untouched.
std::vector<std::string> picture(TRadBevel& b) {
    // Any colour other than the two expected ones becomes '?', which matches no expected row and
    // so makes the test fail instead of passing unseen.
    const QImage image = b.Snapshot();
    std::vector<std::string> rows;
    for (int y = 0; y < image.height(); ++y) {
        std::string row;
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (qAlpha(p) == 0)
                row += '.';
            else if (FromPixel(p) == kShadow)
                row += 'S';
            else if (FromPixel(p) == kHilite)
                row += 'H';
            else
                row += '?';
        }
        rows.push_back(row);
    }
    return rows;
}

TColor at(TRadBevel& b, int x, int y) {
    // Each call takes a new snapshot, so the answer reflects the properties as they are now.
    const QRgb p = b.Snapshot().pixel(x, y);
    return qAlpha(p) == 0 ? kNone : FromPixel(p);
}

TEST(RadBevel, StartsWithItsDefaults) {
    TRadBevel b;
    EXPECT_EQ(b.HiliteColor(), clSilver);
    EXPECT_EQ(b.ShadowColor(), clBlack);
    EXPECT_EQ(b.Style(), bsLowered);
    EXPECT_EQ(b.Shape(), bsBox);
    EXPECT_EQ(b.Width(), 50);
    EXPECT_EQ(b.Height(), 50);
}

TEST(RadBevel, LoweredBoxOfFiftyPixelByPixel) {
    TRadBevel b;
    const QImage image = b.Snapshot();
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 50; ++x) {
            TColor want = kNone;
            // The two colours meet in the corners: the shadow takes the whole left column,
            // including (0, 49), but stops at x = 48 on top, so (49, 0) belongs to the hilite. The
            // hilite likewise takes (49, 49).
            if (x == 0 || (y == 0 && x <= 48))
                want = kShadow;
            else if ((x == 49 && y <= 48) || (y == 49 && x >= 1))
                want = kHilite;
            const QRgb p = image.pixel(x, y);
            const TColor got = qAlpha(p) == 0 ? kNone : FromPixel(p);
            ASSERT_EQ(got, want) << x << "," << y;
        }
    testing::SaveImage("bevel_box_lowered", image);
}

TEST(RadBevel, SmallShapesDrawnExactly) {
    // Raised swaps the two colours and leaves the lines where they are. A frame is two rectangles
    // one pixel apart; where they cross, the upper left one is on top, and the corners (4, 0) and
    // (0, 4) stay empty.
    struct Case {
        TBevelShape shape;
        TBevelStyle style;
        std::vector<std::string> rows;
    } cases[] = {
        {bsBox, bsRaised, {"HHHHS", "H...S", "H...S", "HSSSS"}},
        {bsFrame, bsLowered, {"SSSS.", "SHHSH", "SH.SH", "SSSSH", ".HHHH"}},
        {bsFrame, bsRaised, {"HHHH.", "HSSHS", "HS.HS", "HHHHS", ".SSSS"}},
        {bsTopLine, bsLowered, {"SSSSS", "HHHHH", ".....", "....."}},
        {bsBottomLine, bsRaised, {".....", ".....", "HHHHH", "SSSSS"}},
        {bsLeftLine, bsLowered, {"SH...", "SH...", "SH...", "SH..."}},
        {bsRightLine, bsLowered, {"...SH", "...SH", "...SH", "...SH"}},
        {bsCenterHorizLine, bsLowered, {".....", ".....", "SSSSS", "HHHHH", "....."}},
        {bsCenterVertLine, bsRaised, {"..HS.", "..HS.", "..HS.", "..HS."}},
    };
    for (const Case& c : cases) {
        TRadBevel b;
        // The rows give the height, while the width is fixed, so each picture needs rows of five
        // characters.
        b.setBounds(0, 0, 5, static_cast<int>(c.rows.size()));
        b.setShape(c.shape);
        b.setStyle(c.style);
        EXPECT_EQ(picture(b), c.rows) << "shape " << int(c.shape) << " style " << int(c.style);
    }
}

TEST(RadBevel, CentreLinesLieOnTheMiddleRowsAndColumns) {
    TRadBevel h;
    h.setBounds(0, 0, 40, 23);
    h.setShape(bsCenterHorizLine);
    // The first line lies at the size divided by two, rounded down: 23 / 2 = 11 here and 25 / 2 =
    // 12 for the vertical one. The second line follows right after it.
    EXPECT_EQ(at(h, 7, 11), kShadow);
    EXPECT_EQ(at(h, 7, 12), kHilite);
    EXPECT_EQ(at(h, 39, 12), kHilite);
    EXPECT_EQ(at(h, 7, 10), kNone);
    TRadBevel v;
    v.setBounds(0, 0, 25, 30);
    v.setShape(bsCenterVertLine);
    EXPECT_EQ(at(v, 12, 0), kShadow);
    EXPECT_EQ(at(v, 13, 29), kHilite);
    EXPECT_EQ(at(v, 14, 5), kNone);
    testing::SaveImage("bevel_center_vert_line", v.Snapshot());
}

TEST(RadBevel, ShapeAndStyleRedrawOnlyOnChangeAndColoursAlways) {
    TRadBevel b;
    b.show();
    QApplication::processEvents();
    // Paints a red mark where neither box nor frame draws; a redraw wipes it, so a surviving mark
    // means that none happened. The events are run first so that an older pending paint cannot
    // wipe the mark, and again afterwards so that a requested one arrives.
    auto markSurvives = [&](const std::function<void()>& change) {
        QApplication::processEvents();
        b.Canvas().SetPixel(20, 20, clRed);
        change();
        QApplication::processEvents();
        return b.Image().pixel(20, 20) == ToPixel(clRed);
    };
    EXPECT_TRUE(markSurvives([&] { b.setShape(bsBox); }));
    EXPECT_TRUE(markSurvives([&] { b.setStyle(bsLowered); }));
    // The calls build on each other: the two above repeat the default values, these two really
    // change them.
    EXPECT_FALSE(markSurvives([&] { b.setShape(bsFrame); }));
    EXPECT_FALSE(markSurvives([&] { b.setStyle(bsRaised); }));
    // Setting a colour redraws even when the value is the same.
    EXPECT_FALSE(markSurvives([&] { b.setHiliteColor(b.HiliteColor()); }));
    EXPECT_FALSE(markSurvives([&] { b.setShadowColor(b.ShadowColor()); }));
}

TEST(RadBevel, PicturesOfEveryShape) {
    // A lowered 60 x 40 bevel of each shape: a few pixels that tell the shape, its dark side
    // (shadow, black) and its light side (hilite, blue), and where nothing is drawn.
    struct Pixel {
        int x, y;
        TColor colour;
    };
    struct Case {
        TBevelShape shape;
        const char* name;
        std::vector<Pixel> pixels;
    };
    const Case cases[] = {
        {bsBox,
         "box",
         {{0, 20, clBlack}, {30, 0, clBlack}, {59, 20, clBlue}, {30, 39, clBlue}, {30, 20, kNone}}},
        {bsFrame,
         "frame",
         {{0, 20, clBlack},
          {1, 20, clBlue},
          {30, 0, clBlack},
          {30, 1, clBlue},
          {58, 20, clBlack},
          {59, 20, clBlue},
          {30, 20, kNone}}},
        {bsTopLine, "top_line", {{30, 0, clBlack}, {30, 1, clBlue}, {30, 2, kNone}}},
        {bsBottomLine, "bottom_line", {{30, 38, clBlack}, {30, 39, clBlue}, {30, 37, kNone}}},
        {bsLeftLine, "left_line", {{0, 20, clBlack}, {1, 20, clBlue}, {2, 20, kNone}}},
        {bsRightLine, "right_line", {{58, 20, clBlack}, {59, 20, clBlue}, {57, 20, kNone}}},
        {bsCenterHorizLine,
         "center_horiz_line",
         {{30, 20, clBlack}, {30, 21, clBlue}, {30, 19, kNone}, {0, 0, kNone}}},
        {bsCenterVertLine,
         "center_vert_line",
         {{30, 20, clBlack}, {31, 20, clBlue}, {29, 20, kNone}, {0, 0, kNone}}},
    };
    for (const Case& c : cases) {
        TRadBevel b;
        // The style is left at its lowered default. At this size the centred lines start at row 40
        // / 2 = 20 and column 60 / 2 = 30, and the inner edge of a frame's right side is column
        // 58.
        b.setBounds(0, 0, 60, 40);
        b.setShape(c.shape);
        // Blue differs from the default hilite, so a control that ignored the setter would be
        // caught.
        b.setShadowColor(clBlack);
        b.setHiliteColor(clBlue);
        for (const Pixel& p : c.pixels)
            EXPECT_EQ(at(b, p.x, p.y), p.colour) << c.name << " " << p.x << "," << p.y;
        testing::SaveImage(std::string("bevel_") + c.name, b.Snapshot());
    }
}

}  // namespace
}  // namespace vn::controls
