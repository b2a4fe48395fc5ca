/*
 * Draws the round button and leads keys and mouse along one path. KeyDown and KeyUp turn Enter,
 * Space and, with Cancel set, Esc into left-button MouseDown and MouseUp calls, which change
 * down_, repaint and then pass the event to TControl. Paint reads down_, the colours, the caption
 * and the focus, so a change to one of them has to ask for a repaint.
 */
#include "step_painter/round_button.h"

#include <QKeyEvent>

namespace vn::step_painter {

using namespace vn::gui;

TRoundBtn::TRoundBtn(QWidget* parent) : TControl(parent, ControlKind::Windowed) {
    setFocusPolicy(Qt::NoFocus);  // TabStop off until a form turns it on; a press still focuses
}

void TRoundBtn::SetColorHilite(TColor c) {
    colorHilite_ = c;
    Refresh();
}

void TRoundBtn::SetColorShadow(TColor c) {
    colorShadow_ = c;
    Refresh();
}

void TRoundBtn::SetColorFocus(TColor c) {
    colorFocus_ = c;
    Refresh();
}

void TRoundBtn::setCaption(const std::string& text) {
    caption_ = text;
    Invalidate();
}

void TRoundBtn::setTabStop(bool on) { setFocusPolicy(on ? Qt::StrongFocus : Qt::NoFocus); }

void TRoundBtn::Paint() {
    TCanvas& c = Canvas();
    c.Font = Font();
    c.Brush.Color = Color();
    c.Brush.Style = bsSolid;
    const TRect r = ClientRect();
    const int l = r.Left + 1, t = r.Top + 1, rt = r.Right - 1, b = r.Bottom - 1;
    // Sets where the two arcs meet. With a client area of 36 x 36, b is 35 and d is 11, so they
    // meet towards (1, 24) and (35, 12); exchanging the start and end points draws the other half.
    const int d = b / 3;
    c.Pen.Width = 2;
    c.Pen.Style = psSolid;
    c.Pen.Color = down_ ? colorHilite_ : colorShadow_;
    c.Arc(l, t, rt, b, l, b - d, rt, t + d);  // lower right half
    c.Pen.Color = down_ ? colorShadow_ : colorHilite_;
    c.Arc(l, t, rt, b, rt, t + d, l, b - d);  // upper left half

    int x = Width() / 2 - c.TextWidth(caption_) / 2;
    int y = Height() / 2 - c.TextHeight(caption_) / 2;
    if (down_) {
        x += 2;
        y += 2;
    }
    if (hasFocus()) c.Font.Color = colorFocus_;
    c.Brush.Style = bsClear;
    c.TextOut(x, y, caption_);
    c.Brush.Style = bsSolid;
}

void TRoundBtn::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    down_ = true;
    setFocus(Qt::MouseFocusReason);
    Refresh();
    TControl::MouseDown(button, shift, x, y);
}

void TRoundBtn::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    // Cleared and repainted before the base call, so whatever the release sets off finds the
    // button already up.
    down_ = false;
    Refresh();
    TControl::MouseUp(button, shift, x, y);
}

bool TRoundBtn::pressesButton(int key) const {
    return key == VK_RETURN || key == VK_SPACE || (key == VK_ESCAPE && Cancel);
}

void TRoundBtn::KeyDown(int& key, TShiftState shift) {
    if (pressesButton(key)) {
        // The key then takes the mouse's route with the position 0, 0, so code that reacts to a
        // press must not rely on the coordinates.
        UseKey();
        MouseDown(mbLeft, shift, 0, 0);
    }
    TControl::KeyDown(key, shift);
}

void TRoundBtn::KeyUp(int& key, TShiftState shift) {
    if (pressesButton(key)) {
        UseKey();
        MouseUp(mbLeft, shift, 0, 0);
    }
    TControl::KeyUp(key, shift);
}

void TRoundBtn::keyReleaseEvent(QKeyEvent* event) {
    // A held key repeats its press; only the real release lets the button up.
    if (event->isAutoRepeat()) return;
    TControl::keyReleaseEvent(event);
}

void TRoundBtn::focusInEvent(QFocusEvent* event) {
    Refresh();
    TControl::focusInEvent(event);
}

void TRoundBtn::focusOutEvent(QFocusEvent* event) {
    Refresh();
    TControl::focusOutEvent(event);
}

}  // namespace vn::step_painter
