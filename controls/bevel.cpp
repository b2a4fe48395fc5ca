/*
 * Draws a two-colour bevel as a box, an etched frame or a pair of parallel lines. The setters
 * store a property and ask for a repaint; Paint then picks the colour order from the style and the
 * coordinates from the shape, and leaves the drawing to BevelRect and BevelLine. Both helpers
 * change only the pen colour, so Paint must set width, style and mode first.
 */
#include "controls/bevel.h"

namespace vn::controls {

using namespace vn::gui;

TRadBevel::TRadBevel(QWidget* parent) : TControl(parent) { setBounds(0, 0, 50, 50); }

void TRadBevel::setHiliteColor(TColor c) {
    hiliteColor_ = c;
    Refresh();
}

void TRadBevel::setShadowColor(TColor c) {
    shadowColor_ = c;
    Refresh();
}

void TRadBevel::setStyle(TBevelStyle s) {
    // An unchanged style asks for no repaint, whereas the colour setters call Refresh every time.
    if (s == style_) return;
    style_ = s;
    Invalidate();
}

void TRadBevel::setShape(TBevelShape s) {
    if (s == shape_) return;
    shape_ = s;
    Invalidate();
}

void TRadBevel::BevelRect(int left, int top, int right, int bottom, TColor c1, TColor c2) {
    TCanvas& c = Canvas();
    c.Pen.Color = c1;
    c.Polyline({{left, bottom}, {left, top}, {right, top}});
    c.Pen.Color = c2;
    // Starts on the top right corner already drawn in c1, so that corner ends up in c2.
    c.Polyline({{right, top}, {right, bottom}, {left, bottom}});
}

void TRadBevel::BevelLine(TColor color, int x1, int y1, int x2, int y2) {
    TCanvas& c = Canvas();
    c.Pen.Color = color;
    c.MoveTo(x1, y1);
    c.LineTo(x2, y2);
}

void TRadBevel::Paint() {
    TCanvas& c = Canvas();
    c.Pen.Width = 1;
    c.Pen.Style = psSolid;
    c.Pen.Mode = pmCopy;
    const TColor c1 = style_ == bsLowered ? shadowColor_ : hiliteColor_;
    const TColor c2 = style_ == bsLowered ? hiliteColor_ : shadowColor_;
    const int w = Width(), h = Height();
    switch (shape_) {
        case bsBox:
            BevelRect(0, 0, w - 1, h - 1, c1, c2);
            break;
        case bsFrame:
            // Two one-colour rectangles one pixel apart make the groove. The c1 one comes second
            // and wins where they cross; at 50 x 50 they span 1 to 49 and 0 to 48.
            BevelRect(1, 1, w - 1, h - 1, c2, c2);
            BevelRect(0, 0, w - 2, h - 2, c1, c1);
            break;
        case bsTopLine:
            // The end w lies one past the last column, so the line reaches the right edge even if
            // its end pixel is left out.
            BevelLine(c1, 0, 0, w, 0);
            BevelLine(c2, 0, 1, w, 1);
            break;
        case bsBottomLine:
            BevelLine(c1, 0, h - 2, w, h - 2);
            BevelLine(c2, 0, h - 1, w, h - 1);
            break;
        case bsLeftLine:
            BevelLine(c1, 0, 0, 0, h);
            BevelLine(c2, 1, 0, 1, h);
            break;
        case bsRightLine:
            BevelLine(c1, w - 2, 0, w - 2, h);
            BevelLine(c2, w - 1, 0, w - 1, h);
            break;
        case bsCenterHorizLine:
            BevelLine(c1, 0, h / 2, w, h / 2);
            BevelLine(c2, 0, h / 2 + 1, w, h / 2 + 1);
            break;
        case bsCenterVertLine:
            BevelLine(c1, w / 2, 0, w / 2, h);
            BevelLine(c2, w / 2 + 1, 0, w / 2 + 1, h);
            break;
    }
}

}  // namespace vn::controls
