/*
 * Pins down which pixels the canvas operations touch, using small images that are read back pixel
 * by pixel. Most drawing tests start from a Surface, draw once or twice and either compare single
 * pixels or let picture turn the image into rows of characters, which read like the expected
 * drawing. The remaining tests cover colours, MulDiv, bevels, regions, text measuring and fonts,
 * and Probe checks what a control erases before it paints.
 */
#include "platform/gui/canvas.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <string>
#include <vector>

#include "platform/gui/control.h"
#include "platform/gui/testing/qt_test_env.h"

using namespace vn::gui;

namespace {

// The image as rows of characters: '.' for the background, '#' for the given colour, '?' else.
std::vector<std::string> picture(TCanvas& c, int w, int h, TColor ink, TColor paper = clWhite) {
    c.Flush();
    std::vector<std::string> rows;
    for (int y = 0; y < h; ++y) {
        std::string row;
        for (int x = 0; x < w; ++x) {
            const TColor p = c.GetPixel(x, y);
            // The ink is tested first, so a pixel shows as '#' even when ink and paper are the
            // same colour.
            row += p == ink ? '#' : p == paper ? '.' : '?';
        }
        rows.push_back(row);
    }
    return rows;
}

struct Surface {
    QImage image = TCanvas::NewImage(12, 10);
    // Declared after the image whose address it takes, since members are constructed in the order
    // of declaration.
    TCanvas canvas{&image};
    Surface() {
        canvas.Brush.Color = clWhite;
        canvas.FillRect(Rect(0, 0, 12, 10));
        canvas.Pen.Color = clBlack;
        canvas.Brush.Color = clBlack;
    }
};

}  // namespace

// A TColor holds red in its low byte and blue in its high one, so clRed is 0x0000FF and clNavy
// 0x800000. ToPixel turns this round into alpha, red, green, blue: clAqua, 0xFFFF00 as a TColor,
// becomes 0xFF00FFFF.
TEST(Colors, NamedColoursHaveFixedValues) {
    EXPECT_EQ(ColorToRGB(clRed), 0x0000FF);
    EXPECT_EQ(ColorToRGB(clNavy), 0x800000);
    EXPECT_EQ(ColorToRGB(clTeal), 0x808000);
    EXPECT_EQ(ColorToRGB(clSilver), 0xC0C0C0);
    EXPECT_EQ(ToPixel(clAqua), 0xFF00FFFFu);
}

// A system colour is a negative marker that is looked up in the application's palette when it is
// converted. That is why a new Button colour changes clBtnFace at once.
TEST(Colors, SystemColoursAreNegativeAndFollowThePalette) {
    EXPECT_LT(clBtnFace, 0);
    EXPECT_LT(clWindow, 0);
    EXPECT_EQ(ColorToRGB(clBtnFace), clSilver);  // the pinned classic palette
    EXPECT_EQ(ColorToRGB(clBtnShadow), clGray);
    EXPECT_EQ(ColorToRGB(clBtnHighlight), clWhite);
    QPalette p = QGuiApplication::palette();
    QPalette changed = p;
    changed.setColor(QPalette::Button, QColor(10, 20, 30));
    QGuiApplication::setPalette(changed);
    EXPECT_EQ(ColorToRGB(clBtnFace), RGB(10, 20, 30));
    // The palette belongs to the whole process, so it is put back for the tests that follow.
    QGuiApplication::setPalette(p);
}

TEST(MulDiv, RoundsHalvesAwayFromZeroWithWideIntermediate) {
    struct Case {
        int a, b, c, want;
    };
    // 1 * 1 / 2 = 0.5 becomes 1 and -0.5 becomes -1, while 1 * -170 / 3 = -56.67 becomes -57.
    // 100000 * 100000 does not fit in 32 bits although the final result does, so the product needs
    // a wider type. A result that does not fit and a division by zero both give -1, which callers
    // cannot tell from a real -1 as in the second entry.
    const Case cases[] = {
        {1, 1, 2, 1},          {-1, 1, 2, -1},   {3, 1, 2, 2},
        {-3, 1, 2, -2},        {5, 1, 3, 2},     {4, 1, 3, 1},
        {1, -170, 3, -57},     {2, 255, 3, 170}, {100000, 100000, 100000, 100000},
        {65536, 65536, 2, -1},  // 2^31 does not fit
        {7, 8, 0, -1},
    };
    for (const Case& k : cases)
        EXPECT_EQ(MulDiv(k.a, k.b, k.c), k.want) << k.a << "*" << k.b << "/" << k.c;
}

TEST(Canvas, FillRectStopsBeforeRightAndBottomEdges) {
    Surface s;
    // Covers columns 2 to 4 and rows 1 to 2, which is 5 - 2 = 3 by 3 - 1 = 2 pixels.
    s.canvas.FillRect(Rect(2, 1, 5, 3));
    const std::vector<std::string> want = {
        "............",
        "..###.......",
        "..###.......",
        "............",
    };
    EXPECT_EQ(std::vector<std::string>(picture(s.canvas, 12, 4, clBlack)), want);
}

TEST(Canvas, LineToLeavesOutItsEndPoint) {
    struct Case {
        int x0, y0, x1, y1;
        std::vector<std::string> rows;
    };
    // In the third case the line falls one row every two columns. At x = 1 the exact height is 0.5
    // and the pixel stays in row 0, so the pixels are (0,0), (1,0), (2,1) and (3,1). The fourth
    // runs backwards and leaves out (0,0), its end, not its start.
    const Case cases[] = {
        {1, 1, 6, 1, {"............", ".#####......", "............"}},
        {1, 0, 1, 3, {".#..........", ".#..........", ".#..........", "............"}},
        {0, 0, 4, 2, {"##..........", "..##........", "............"}},
        {3, 3, 0, 0, {"............", ".#..........", "..#.........", "...#........"}},
    };
    for (const Case& k : cases) {
        Surface s;
        s.canvas.MoveTo(k.x0, k.y0);
        s.canvas.LineTo(k.x1, k.y1);
        EXPECT_EQ(picture(s.canvas, 12, static_cast<int>(k.rows.size()), clBlack), k.rows)
            << k.x0 << "," << k.y0 << "->" << k.x1 << "," << k.y1;
        // The position moves to the end point although that pixel is not drawn, so the next LineTo
        // starts there and a joint is drawn just once.
        EXPECT_EQ(s.canvas.PenPos, (TPoint{k.x1, k.y1}));
    }
}

TEST(Canvas, PolylineLeavesOutOnlyItsLastPoint) {
    Surface s;
    // The corner (0, 0) ends the first segment but starts the second, so it is drawn; only (3, 0)
    // is missing.
    s.canvas.Polyline({{0, 3}, {0, 0}, {3, 0}});
    EXPECT_EQ(picture(s.canvas, 5, 4, clBlack),
              (std::vector<std::string>{"###..", "#....", "#....", "#...."}));
}

TEST(Canvas, RectangleOutlinesWithPenAndFillsWithBrush) {
    Surface s;
    s.canvas.Brush.Color = clRed;
    // The right and bottom values lie just outside: the outline runs from (1, 1) to (5, 4), and
    // (6, 5) stays white.
    s.canvas.Rectangle(1, 1, 6, 5);
    s.canvas.Flush();
    EXPECT_EQ(s.canvas.GetPixel(1, 1), clBlack);
    EXPECT_EQ(s.canvas.GetPixel(5, 4), clBlack);
    EXPECT_EQ(s.canvas.GetPixel(6, 5), clWhite);
    EXPECT_EQ(s.canvas.GetPixel(2, 2), clRed);
    EXPECT_EQ(s.canvas.GetPixel(4, 3), clRed);
}

TEST(Canvas, EllipseTakesPixelsWhoseCentresLieInside) {
    Surface s;
    // The centre is (4, 3) and the radii are 4 and 3. In the top row, pixel 2 has its centre at
    // (2.5, 0.5): (1.5/4)^2 + (2.5/3)^2 = 0.84, which is inside. Pixel 1 gives 1.09 and stays out.
    s.canvas.Ellipse(0, 0, 8, 6);
    const std::vector<std::string> want = {
        "..####..", ".######.", "########", "########", ".######.", "..####..",
    };
    EXPECT_EQ(picture(s.canvas, 8, 6, clBlack), want);
}

TEST(Canvas, RoundRectHasQuarterEllipseCorners) {
    Surface s;
    s.canvas.Pen.Style = psClear;
    // The last two arguments are the full width and height of the corner ellipse, so the radius is
    // 3. Pixel (0, 0) is 2.5 away from the corner's centre both ways, and 12.5 exceeds 9; pixel
    // (1, 0) gives 2.25 + 6.25 = 8.5 and is filled. The clear pen does not make the shape smaller.
    s.canvas.RoundRect(0, 0, 10, 6, 6, 6);
    const std::vector<std::string> want = {
        ".########.", "##########", "##########", "##########", "##########", ".########.",
    };
    EXPECT_EQ(picture(s.canvas, 10, 6, clBlack), want);
}

TEST(Canvas, PolygonFillsByPixelCentresAndOutlinesEveryPoint) {
    Surface s;
    s.canvas.Brush.Color = clRed;
    // Unlike a Polyline, the outline is closed and includes every corner, so row 0 is black up to
    // and including column 6. The slanted edge passes through the points where x + y = 6, among
    // them (3, 3).
    s.canvas.Polygon({{0, 0}, {6, 0}, {0, 6}});
    const std::vector<std::string> rows = picture(s.canvas, 7, 7, clBlack, clWhite);
    EXPECT_EQ(rows[0], "#######");
    EXPECT_EQ(rows[6], "#......");
    EXPECT_EQ(rows[1][1], '?');  // brush inside
    EXPECT_EQ(rows[3][3], '#');  // the diagonal edge
}

TEST(Canvas, XorPenTwiceRestoresAndNotInverts) {
    Surface s;
    s.canvas.Pen.Mode = pmXor;
    s.canvas.Pen.Color = clRed;
    s.canvas.MoveTo(0, 0);
    s.canvas.LineTo(4, 0);
    s.canvas.Flush();
    // White 0xFFFFFF xor red 0x0000FF is 0xFFFF00, which is clAqua. The same line drawn again
    // restores white.
    EXPECT_EQ(s.canvas.GetPixel(1, 0), clAqua);
    s.canvas.MoveTo(0, 0);
    s.canvas.LineTo(4, 0);
    EXPECT_EQ(s.canvas.GetPixel(1, 0), clWhite);
    // pmNot inverts what is there and ignores the pen's colour, so the red pen turns white into
    // black.
    s.canvas.Pen.Mode = pmNot;
    s.canvas.MoveTo(0, 1);
    s.canvas.LineTo(2, 1);
    EXPECT_EQ(s.canvas.GetPixel(0, 1), clBlack);
    s.canvas.InvertRect(Rect(0, 1, 1, 2));
    EXPECT_EQ(s.canvas.GetPixel(0, 1), clWhite);
}

TEST(Canvas, CopyModesCombineSourceAndScreen) {
    QImage src = TCanvas::NewImage(2, 1);
    src.setPixel(0, 0, 0xFF0000FFu);  // blue
    src.setPixel(1, 0, 0xFFFFFFFFu);
    struct Case {
        TCopyMode mode;
        TColor at0, at1;
    };
    // The destination is red, 0x0000FF, and the source holds blue and white. And gives black and
    // red, or gives fuchsia and white, and xor gives fuchsia and aqua.
    const Case cases[] = {
        {cmSrcCopy, clBlue, clWhite},
        {cmSrcAnd, RGB(0, 0, 0), clRed},
        {cmSrcPaint, clFuchsia, clWhite},
        {cmSrcInvert, clFuchsia, clAqua},
    };
    for (const Case& k : cases) {
        // Each mode gets a fresh destination, because the result depends on the pixels already
        // there.
        QImage dst = TCanvas::NewImage(2, 1);
        TCanvas c(&dst);
        c.Brush.Color = clRed;
        c.FillRect(Rect(0, 0, 2, 1));
        c.CopyMode = k.mode;
        c.Draw(0, 0, src);
        EXPECT_EQ(c.GetPixel(0, 0), k.at0) << k.mode;
        EXPECT_EQ(c.GetPixel(1, 0), k.at1) << k.mode;
    }
}

TEST(Canvas, PatternBrushRepeatsFromTheImageOrigin) {
    QImage pat = TCanvas::NewImage(2, 2);
    pat.fill(0xFFFFFFFFu);
    pat.setPixel(0, 0, 0xFF000000u);
    pat.setPixel(1, 1, 0xFF000000u);
    Surface s;
    s.canvas.Brush.Style = bsPattern;
    s.canvas.Brush.Pattern = pat;
    // Pixel (x, y) takes the pattern's pixel at (x mod 2, y mod 2). So (1, 1) is black, while (2,
    // 1) takes (0, 1) and is white.
    s.canvas.FillRect(Rect(1, 1, 5, 3));
    EXPECT_EQ(picture(s.canvas, 6, 3, clBlack),
              (std::vector<std::string>{"......", ".#.#..", "..#.#."}));
}

TEST(BevelFrame, RingsWithTopLeftCornerInTopColour) {
    Surface s;
    TRect r = Rect(0, 0, 5, 4);
    BevelFrame(s.canvas, r, clRed, clBlue, 1);
    // The rectangle is passed by reference and comes back smaller by the ring, ready for drawing
    // the inside.
    EXPECT_EQ(r, Rect(1, 1, 4, 3));
    struct Px {
        int x, y;
        TColor c;
    };
    // The top colour owns the corner (0, 0), but the far ends of the top row and the left column,
    // (4, 0) and (0, 3), belong to the bottom colour.
    const Px want[] = {
        {0, 0, clRed},  {3, 0, clRed},  {4, 0, clBlue}, {0, 2, clRed},   {0, 3, clBlue},
        {4, 3, clBlue}, {2, 3, clBlue}, {4, 1, clBlue}, {2, 2, clWhite}, {1, 1, clWhite},
    };
    for (const Px& p : want) EXPECT_EQ(s.canvas.GetPixel(p.x, p.y), p.c) << p.x << "," << p.y;
}

TEST(BevelFrame, WidthZeroDrawsNothingAndWidthTwoShrinksByTwo) {
    Surface s;
    TRect r = Rect(0, 0, 6, 6);
    BevelFrame(s.canvas, r, clRed, clBlue, 0);
    EXPECT_EQ(r, Rect(0, 0, 6, 6));
    EXPECT_EQ(s.canvas.GetPixel(0, 0), clWhite);
    // Width two means two rings, one inside the other. The inner one spans 1 to 4, so (4, 1) and
    // (1, 4) are its ends in the bottom colour.
    BevelFrame(s.canvas, r, clRed, clBlue, 2);
    EXPECT_EQ(r, Rect(2, 2, 4, 4));
    EXPECT_EQ(s.canvas.GetPixel(1, 1), clRed);
    EXPECT_EQ(s.canvas.GetPixel(4, 1), clBlue);
    EXPECT_EQ(s.canvas.GetPixel(1, 4), clBlue);
}

TEST(Region, RoundRectRegionAndFrameRegion) {
    const TRegion body = TRegion::CreateRoundRectRgn(0, 0, 10, 6, 6, 6);
    EXPECT_FALSE(body.Contains(0, 0));
    EXPECT_TRUE(body.Contains(1, 0));
    EXPECT_TRUE(body.Contains(9, 3));
    EXPECT_FALSE(body.Contains(10, 3));
    Surface s;
    s.canvas.Brush.Color = clRed;
    s.canvas.FillRegion(body);
    s.canvas.Brush.Color = clBlack;
    // Drawn after the fill, because it overwrites the region's own border pixels. (1, 1) stays
    // red: its left, right, upper and lower neighbours are inside, and the missing diagonal one at
    // (0, 0) does not count.
    s.canvas.FrameRegion(body, 1, 1);
    EXPECT_EQ(s.canvas.GetPixel(1, 0), clBlack);
    EXPECT_EQ(s.canvas.GetPixel(0, 1), clBlack);
    EXPECT_EQ(s.canvas.GetPixel(2, 0), clBlack);
    EXPECT_EQ(s.canvas.GetPixel(1, 1), clRed);  // all four neighbours inside
    EXPECT_EQ(s.canvas.GetPixel(4, 3), clRed);
}

TEST(Text, TextOutFillsTheCellWithTheBrushUnlessClear) {
    QImage img = TCanvas::NewImage(60, 20);
    TCanvas c(&img);
    c.Brush.Color = clWhite;
    c.FillRect(Rect(0, 0, 60, 20));
    c.Font.Name = "Arial";
    c.Font.Height = -11;
    c.Font.Color = clBlack;
    c.Brush.Color = clYellow;
    c.TextOut(2, 2, "Wg");
    const int w = c.TextWidth("Wg"), h = c.TextHeight("Wg");
    EXPECT_GT(w, 0);
    EXPECT_GT(h, 10);
    // The cell is as wide as TextWidth says, so its last column is 2 + w - 1 and the next column
    // keeps the white background.
    EXPECT_EQ(c.GetPixel(2 + w - 1, 2), clYellow);  // top-right of the cell
    EXPECT_EQ(c.GetPixel(2 + w, 2), clWhite);
    c.Brush.Style = bsClear;
    // One text height lower the background is still white, so any fill behind the letters would
    // show in the corner pixel.
    c.TextOut(2, 2 + h, "Wg");
    EXPECT_EQ(c.GetPixel(2 + w - 1, 2 + h), clWhite);
    vn::gui::testing::SaveImage("canvas_text", img);
}

TEST(Text, DrawTextCalcRectBreaksWords) {
    QImage img = TCanvas::NewImage(10, 10);
    TCanvas c(&img);
    c.Font.Name = "Arial";
    c.Font.Height = -11;
    const int one = c.TextWidth("alpha beta");
    // One pixel more than the text needs keeps it on one line, and the rectangle's right side
    // shrinks to the measured width. One pixel too few, below, breaks the text at the blank and
    // doubles the height.
    TRect r = Rect(0, 0, one + 1, 0);
    const int h1 = c.DrawText("alpha beta", r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    EXPECT_EQ(r.Right, one);
    TRect narrow = Rect(0, 0, one - 1, 0);
    const int h2 = c.DrawText("alpha beta", narrow, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    EXPECT_EQ(h2, 2 * h1);
    EXPECT_EQ(narrow.Bottom, h2);
    EXPECT_LE(narrow.Right, one - 1);
}

TEST(Fonts, ArialResolvesToAMetricCompatibleFamily) {
    const QString family = ResolveFamily("Arial");
    // The expected family depends on the fonts installed on the machine that runs the test.
    if (HaveLiberationSans())
        EXPECT_EQ(family, "Liberation Sans");
    else
        EXPECT_EQ(family, "sans-serif");
    TFont f;
    f.Height = -11;
    EXPECT_EQ(ToQFont(f).pixelSize(), 11);
    // Negative heights stand for the character size in pixels. The result agrees with 96 dots per
    // inch: 8 * 96 / 72 = 10.67, rounded to 11 and stored as -11.
    f.SetSize(8);
    EXPECT_EQ(f.Height, -11);
}

TEST(Canvas, ArcTakesTheOutlineBetweenTheTwoRadials) {
    // The upper-right quarter, counter-clockwise from the right radial to the top radial.
    Surface s;
    // The last four values are two points that give directions from the centre (5, 5): (10, 5)
    // points right and (5, 0) points up.
    s.canvas.Arc(0, 0, 10, 10, 10, 5, 5, 0);
    s.canvas.Flush();
    int upperRight = 0, elsewhere = 0;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            if (s.canvas.GetPixel(x, y) == clBlack) ++(x >= 5 && y < 5 ? upperRight : elsewhere);
    EXPECT_GT(upperRight, 3);
    EXPECT_EQ(elsewhere, 0);
    // The two complementary arcs together give the ellipse's outline.
    Surface whole, halves;
    // Without a fill only the outline remains, which is all that an arc draws.
    whole.canvas.Brush.Style = bsClear;
    whole.canvas.Ellipse(0, 0, 10, 10);
    // The points (0, 7) and (10, 3) lie opposite each other through the centre. The second call
    // swaps them, so the two arcs go round the ellipse once between them.
    halves.canvas.Arc(0, 0, 10, 10, 0, 7, 10, 3);
    halves.canvas.Arc(0, 0, 10, 10, 10, 3, 0, 7);
    EXPECT_EQ(picture(whole.canvas, 10, 10, clBlack), picture(halves.canvas, 10, 10, clBlack));
}

namespace {

// Paints only the top left 5 x 5 pixels of its 20 x 10 area, so the tests can look at pixels that
// Paint leaves alone.
class Probe : public TControl {
  public:
    explicit Probe(ControlKind kind) : TControl(nullptr, kind) { setBounds(0, 0, 20, 10); }
    int paints = 0;

  protected:
    void Paint() override {
        ++paints;
        Canvas().Brush.Color = clRed;
        Canvas().FillRect(Rect(0, 0, 5, 5));
    }
};

}  // namespace

TEST(Control, GraphicControlsLeaveUnpaintedPixelsTransparent) {
    Probe graphic(ControlKind::Graphic), windowed(ControlKind::Windowed);
    windowed.setColor(clBlue);
    const QImage g = graphic.Snapshot(), w = windowed.Snapshot();
    EXPECT_EQ(g.pixel(2, 2), ToPixel(clRed));
    // Column 10 is outside what Paint covers. A graphic control leaves it with alpha 0, while a
    // windowed one has filled it with its own colour.
    EXPECT_EQ(qAlpha(g.pixel(10, 2)), 0);
    EXPECT_EQ(w.pixel(10, 2), ToPixel(clBlue));
}

TEST(Control, PaintNowDrawsOverWhatIsThere) {
    Probe p(ControlKind::Graphic);
    p.Snapshot();
    // A mark outside the painted corner: it survives PaintNow, which only runs over the old
    // picture, and is gone after Refresh, which erases first.
    p.Canvas().SetPixel(15, 5, clGreen);
    p.PaintNow();
    EXPECT_EQ(p.Canvas().GetPixel(15, 5), clGreen);  // not erased
    p.Refresh();
    EXPECT_NE(p.Canvas().GetPixel(15, 5), clGreen);  // erased, then painted
}

// Qt numbers keys such as Return and Escape differently from the virtual key codes, so they have
// to be translated; the letter A gives its upper-case character code.
TEST(Control, VirtualKeyCodes) {
    EXPECT_EQ(VirtualKeyOf(Qt::Key_Return), 13);
    EXPECT_EQ(VirtualKeyOf(Qt::Key_Space), 32);
    EXPECT_EQ(VirtualKeyOf(Qt::Key_Escape), 27);
    EXPECT_EQ(VirtualKeyOf(Qt::Key_A), 'A');
    EXPECT_EQ(VirtualKeyOf(Qt::Key_Down), VK_DOWN);
    EXPECT_EQ(VirtualKeyOf(Qt::Key_F2), VK_F2);
}
