/*
 * Fills a rectangle with a gradient made of solid bands or of shrinking circles. The control's
 * Paint makes the palette if it is wanted and absent, then calls DrawFountain, which runs
 * FillFountain either on an off-screen bitmap or straight on the canvas. Setters that change the
 * colours, the step count or the use of a palette drop the cached palette before they repaint. The
 * style only moves the bands and leaves the palette alone.
 */
#include "installer/gradient.h"

#include <cmath>
#include <cstdint>

namespace vn::installer {

using namespace vn::gui;

// Dividing by n - 1 makes band 0 exactly the first colour and band n - 1 exactly the last: from 0
// to 200 in 5 bands, band 1 is 50. With n = 1 the divisor would be zero, which is why callers turn
// away fewer than 2 steps.
TColor BlendColor(TColor fromRgb, TColor toRgb, int n, int i) {
    auto channel = [&](int shift) {
        const int from = (fromRgb >> shift) & 0xFF;
        const int to = (toRgb >> shift) & 0xFF;
        return (from + MulDiv(i, to - from, n - 1)) & 0xFF;
    };
    return RGB(channel(0), channel(8), channel(16));
}

TColor FountainBandColor(TColor fromRgb, TColor toRgb, int steps, int i, bool palette) {
    const TColor c = BlendColor(fromRgb, toRgb, steps, i);
    return palette ? static_cast<TColor>(0x02000000u | static_cast<uint32_t>(c)) : c;
}

// A band ends where the same formula starts the next one, so rounding leaves neither gaps nor
// overlaps, and the last band ends exactly at the edge. For a width of 100 and 20 steps, vertical
// band 3 runs from 15 to 20.
TRect FountainBand(TFountainStyle style, int i, int steps, int width, int height) {
    if (style == fsVertical)
        return Rect(MulDiv(i, width, steps), 0, MulDiv(i + 1, width, steps), height);
    return Rect(0, MulDiv(i, height, steps), width, MulDiv(i + 1, height, steps));
}

int FountainDiameter(int width, int height) {
    // The diagonal plus a half, rounded to nearest with halves to even: the next whole number
    // above the diagonal, or for a whole diagonal k, k itself when even and k + 1 when odd.
    // Worked out in integers so that no floating-point detail can change it.
    const int64_t square = int64_t{width} * width + int64_t{height} * height;
    // The floating-point root is only a first guess; the two loops move it to the exact integer
    // floor. A 3 x 4 area has the whole diagonal 5 and gives 6, 6 x 8 gives 10, and 1 x 1 gives 2.
    auto root = static_cast<int64_t>(std::sqrt(static_cast<double>(square)));
    while (root * root > square) --root;
    while ((root + 1) * (root + 1) <= square) ++root;
    if (root * root != square) return static_cast<int>(root + 1);
    return static_cast<int>(root % 2 == 0 ? root : root + 1);
}

// Circle 0 is the largest and the later ones are drawn over it: a diameter of 100 in 4 steps gives
// 100, 75, 50 and 25.
TRect FountainCircle(int i, int steps, int d, int width, int height) {
    const int v = MulDiv(steps - i, d, steps);
    const int left = width / 2 - v / 2;
    const int top = height / 2 - v / 2;
    return Rect(left, top, left + v, top + v);
}

FountainPaletteHandle CreateFountainPalette(TColor from, TColor to, int steps) {
    const TColor fromRgb = ColorToRGB(from);
    const TColor toRgb = ColorToRGB(to);
    // FillFountain uses the same test to paint one flat colour, so a palette exists only where
    // there are bands to colour.
    if (steps < 2 || fromRgb == toRgb) return nullptr;
    auto palette = std::make_shared<TFountainPalette>();
    palette->entries.reserve(static_cast<size_t>(steps));
    for (int i = 0; i < steps; ++i)
        palette->entries.push_back(BlendColor(fromRgb, toRgb, steps, i));
    return palette;
}

void FillFountain(TCanvas& canvas, TColor from, TColor to, int steps, TFountainStyle style,
                  int width, int height, const FountainPaletteHandle& palette) {
    const TPenStyle penStyle = canvas.Pen.Style;
    const TColor brushColor = canvas.Brush.Color;
    const TBrushStyle brushStyle = canvas.Brush.Style;
    canvas.Brush.Style = bsSolid;

    const TColor fromRgb = ColorToRGB(from);
    const TColor toRgb = ColorToRGB(to);
    if (steps < 2 || fromRgb == toRgb) {
        canvas.Brush.Color = from;
        canvas.FillRect(Rect(0, 0, width, height));
        canvas.Brush.Color = brushColor;
        return;
    }
    // Without an outline each circle is just its fill, and no ring shows between neighbouring
    // colours.
    canvas.Pen.Style = psClear;
    const int diameter = style == fsCircular ? FountainDiameter(width, height) : 0;
    for (int i = 0; i < steps; ++i) {
        // The colour is worked out again here, not read from the palette's entries; the palette
        // only decides whether it is marked as palette-relative.
        canvas.Brush.Color = FountainBandColor(fromRgb, toRgb, steps, i, palette != nullptr);
        if (style == fsCircular) {
            const TRect c = FountainCircle(i, steps, diameter, width, height);
            canvas.Ellipse(c.Left, c.Top, c.Right, c.Bottom);
        } else {
            canvas.FillRect(FountainBand(style, i, steps, width, height));
        }
    }
    canvas.Pen.Style = penStyle;
    canvas.Brush.Color = brushColor;
    canvas.Brush.Style = brushStyle;
}

FountainPaletteHandle SelectFountainPalette(TCanvas&, const FountainPaletteHandle&) {
    return nullptr;
}

bool DrawFountain(TCanvas& canvas, TColor from, TColor to, int steps, TFountainStyle style,
                  int width, int height, const FountainPaletteHandle& palette, bool drawOnScreen) {
    if (!drawOnScreen && width > 0 && height > 0) {
        QImage bitmap = TCanvas::NewImage(width, height);
        if (!bitmap.isNull()) {  // a null image is what running out of resources looks like
            TCanvas offScreen(&bitmap);
            const FountainPaletteHandle kept = SelectFountainPalette(offScreen, palette);
            FillFountain(offScreen, from, to, steps, style, width, height, palette);
            SelectFountainPalette(offScreen, kept);
            // The drawing has to be finished in the bitmap before the bitmap itself is copied to
            // the canvas.
            offScreen.Flush();
            canvas.CopyMode = cmSrcCopy;
            SelectFountainPalette(canvas, palette);
            canvas.Draw(0, 0, bitmap);
            return true;
        }
    }
    SelectFountainPalette(canvas, palette);
    FillFountain(canvas, from, to, steps, style, width, height, palette);
    return false;
}

TFountainFill::TFountainFill(QWidget* parent) : TControl(parent) {
    // Qt does not clear the background of such a widget first, so Paint has to cover the whole
    // rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent, true);
    setBounds(0, 0, 50, 50);
}

TFountainFill::~TFountainFill() = default;

void TFountainFill::setDrawOnScreen(bool v) { drawOnScreen_ = v; }

void TFountainFill::setFromColor(TColor c) {
    if (c == fromColor_) return;
    fromColor_ = c;
    dropPalette();
    Refresh();
}

void TFountainFill::setToColor(TColor c) {
    if (c == toColor_) return;
    toColor_ = c;
    dropPalette();
    Refresh();
}

void TFountainFill::setSteps(int n) {
    // One step is allowed and gives a flat fill of the first colour.
    const int clamped = n < 1 ? 1 : (n > 255 ? 255 : n);
    if (clamped == steps_) return;
    steps_ = static_cast<int16_t>(clamped);
    dropPalette();
    Refresh();
}

void TFountainFill::setStyle(TFountainStyle s) {
    if (s == style_) return;
    style_ = s;
    Refresh();
}

void TFountainFill::setUsePalette(bool v) {
    if (v == usePalette_) return;
    usePalette_ = v;
    dropPalette();
    Refresh();
}

void TFountainFill::Paint() {
    // The palette can still be null afterwards, for equal colours or a single step; the next paint
    // then simply asks again.
    if (usePalette_ && !palette_) palette_ = CreateFountainPalette(fromColor_, toColor_, steps_);
    lastOffScreen_ = DrawFountain(Canvas(), fromColor_, toColor_, steps_, style_, Width(), Height(),
                                  palette_, drawOnScreen_);
}

}  // namespace vn::installer
