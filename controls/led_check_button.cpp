/*
 * A check button drawn as an LED with a caption, optionally on a raised button face. A mouse press
 * flips the checked state at once and the release ends the pressed look; both repaint. Checking a
 * control, by mouse or by setChecked, unchecks its siblings with the same group index. Paint takes
 * the LED's place from LedRect and sets the caption beside it.
 */
#include "controls/led_check_button.h"

namespace vn::controls {

using namespace vn::gui;

TVexlorChk::TVexlorChk(QWidget* parent) : TControl(parent) { setBounds(0, 0, 65, 65); }

TVexlorChk::~TVexlorChk() = default;

void TVexlorChk::setLedWidth(int16_t v) { storeAndPaint(ledWidth_, v); }
void TVexlorChk::setLedHeight(int16_t v) { storeAndPaint(ledHeight_, v); }
void TVexlorChk::setCaptionMargin(int16_t v) { storeAndPaint(captionMargin_, v); }
void TVexlorChk::setUnlitColor(TColor c) { storeAndPaint(unlitColor_, c); }
void TVexlorChk::setLitColor(TColor c) { storeAndPaint(litColor_, c); }
void TVexlorChk::setUnlitHilite(TColor c) { storeAndPaint(unlitHilite_, c); }
void TVexlorChk::setLitHilite(TColor c) { storeAndPaint(litHilite_, c); }
void TVexlorChk::setUnliteShadow(TColor c) { storeAndPaint(unliteShadow_, c); }
void TVexlorChk::setLitShadow(TColor c) { storeAndPaint(litShadow_, c); }
void TVexlorChk::setBevelWidth(int16_t v) { storeAndPaint(bevelWidth_, v); }
void TVexlorChk::setLedBevel(int16_t v) { storeAndPaint(ledBevel_, v); }
void TVexlorChk::setDrawButton(bool v) { storeAndPaint(drawButton_, v); }

void TVexlorChk::setColorFace(TColor c) {
    colorFace_ = c;
    Refresh();
}
void TVexlorChk::setColorHilite(TColor c) {
    colorHilite_ = c;
    Refresh();
}
void TVexlorChk::setColorShadow(TColor c) {
    colorShadow_ = c;
    Refresh();
}

void TVexlorChk::setCaption(const std::string& text) {
    // Keeps at most the first 255 bytes.
    caption_ = text.substr(0, 255);
    Refresh();
}

void TVexlorChk::setChecked(bool v) {
    storeAndPaint(checked_, v);
    // The siblings get setChecked(false), which skips this call, so the unchecking does not
    // recurse.
    if (v) UncheckGroup();
}

void TVexlorChk::setGroupIndex(int16_t v) {
    storeAndPaint(groupIndex_, v);
    // A checked control that changes group takes over there: the members already checked go dark.
    if (checked_) UncheckGroup();
}

// Searches only direct children of the same parent, and no index is exempt, so equal indexes
// always exclude each other. A control without a parent has no group.
void TVexlorChk::UncheckGroup() {
    QWidget* parent = parentWidget();
    if (!parent) return;
    for (QObject* child : parent->children()) {
        auto* other = qobject_cast<TVexlorChk*>(child);
        if (other && other != this && other->groupIndex_ == groupIndex_) other->setChecked(false);
    }
}

void TVexlorChk::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    pressed_ = true;
    checked_ = !checked_;  // the field itself: the release shows the new state
    // Pressing a checked control merely unchecks it, so a group may be left with none checked.
    if (checked_) UncheckGroup();
    TControl::MouseDown(button, shift, x, y);
    Refresh();
}

void TVexlorChk::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    pressed_ = false;
    TControl::MouseUp(button, shift, x, y);
    Refresh();
}

TRect TVexlorChk::LedRect() const {
    const TRect r = ClientRect();
    TRect l;
    // Centres the LED vertically: a client height of 65 and an LED height of 20 give 32 - 10 = 22
    // to 42, or 24 to 44 while the button is held.
    l.Top = r.Top + (r.Bottom - r.Top) / 2 - ledHeight_ / 2;
    l.Bottom = l.Top + ledHeight_;
    l.Left = 6;
    l.Right = 6 + ledWidth_;
    if (pressed_ && drawButton_) {
        l.Top += 2;
        l.Bottom += 2;
        l.Left = 8;
        l.Right = ledWidth_ + 8;
    }
    return l;
}

void TVexlorChk::Paint() {
    TCanvas& c = Canvas();
    const TColor background = drawButton_ ? colorFace_ : Color();
    TRect r = ClientRect();
    c.Brush.Style = bsSolid;
    c.Brush.Color = background;
    c.FillRect(r);
    c.Font = Font();

    TRect l = LedRect();
    // Lit while checked and released, or while held after a press on a dark button: the LED
    // keeps the state from before the press until the release.
    const bool lit = checked_ != pressed_;
    c.Brush.Color = lit ? litColor_ : unlitColor_;
    c.FillRect(l);
    // The outer bevel keeps the face colours in either state; the second one below follows the lit
    // state.
    BevelFrame(c, l, colorShadow_, colorHilite_, ledBevel_);
    if (lit)
        BevelFrame(c, l, litHilite_, litShadow_, ledBevel_);
    else
        BevelFrame(c, l, unlitHilite_, unliteShadow_, ledBevel_);

    if (drawButton_) {
        BevelFrame(c, r, colorShadow_, colorHilite_, bevelWidth_);
        // Held, the second bevel repeats the order of the first; released, it swaps the colours so
        // that the face looks raised.
        if (pressed_)
            BevelFrame(c, r, colorShadow_, colorHilite_, bevelWidth_);
        else
            BevelFrame(c, r, colorHilite_, colorShadow_, bevelWidth_);
    }

    const TRect client = ClientRect();
    int x = l.Right + captionMargin_;
    int y = client.Top + client.Height() / 2 - c.TextHeight(caption_) / 2;
    if (pressed_ && drawButton_) {
        // LedRect has already moved l.Right by 2, so the held caption shifts 4 across but 2 down.
        x += 2;
        y += 2;
    }
    // The LED fill left its own colour in the brush, so the background colour is put back for the
    // caption.
    c.Brush.Color = background;
    c.Brush.Style = bsSolid;
    c.TextOut(x, y, caption_);
}

}  // namespace vn::controls
