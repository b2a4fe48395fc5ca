/*
 * Stores the panel's look and draws it from the outside in: outer bevel, border, inner bevel,
 * face, then the caption on one text line. The setters only store and request a redraw; the work
 * is in Paint, which asks AdjustColors for the edge colours of each bevel.
 */
#include "controls/panel.h"

namespace vn::controls {

using namespace vn::gui;

TRadPanel::TRadPanel(QWidget* parent) : TControl(parent, ControlKind::Windowed) {
    setFocusPolicy(Qt::NoFocus);  // a panel is a container, not a place for the focus
    setColor(clBtnFace);
    TFont f = Font();
    f.Color = clBtnText;
    setFont(f);
}

void TRadPanel::setHiliteColor(TColor c) {
    hiliteColor_ = c;
    Refresh();
}

void TRadPanel::setShadowColor(TColor c) {
    shadowColor_ = c;
    Refresh();
}

void TRadPanel::setAlignment(TAlignment a) {
    if (a == alignment_) return;
    alignment_ = a;
    Invalidate();
}

void TRadPanel::setBevelInner(TPanelBevel b) {
    if (b == bevelInner_) return;
    bevelInner_ = b;
    Invalidate();
}

void TRadPanel::setBevelOuter(TPanelBevel b) {
    if (b == bevelOuter_) return;
    bevelOuter_ = b;
    Invalidate();
}

void TRadPanel::setBevelWidth(int w) {
    if (w == bevelWidth_) return;
    bevelWidth_ = w;
    Invalidate();
}

void TRadPanel::setBorderWidth(int w) {
    if (w == borderWidth_) return;
    borderWidth_ = w;
    Invalidate();
}

void TRadPanel::setCaption(const std::string& text) {
    caption_ = text;
    Invalidate();
}

void TRadPanel::AdjustColors(TPanelBevel bevel, TColor& top, TColor& bottom) const {
    top = hiliteColor_;
    bottom = shadowColor_;
    // Swapping the two colours is what makes a bevel look sunken, since the light then seems to
    // fall on the lower right edges.
    if (bevel == bvLowered) std::swap(top, bottom);
}

void TRadPanel::Paint() {
    // Hidden on purpose (not merely not shown yet): draw nothing.
    if (isHidden() && testAttribute(Qt::WA_WState_ExplicitShowHide)) return;
    TCanvas& c = Canvas();
    TRect r = ClientRect();
    TColor top, bottom;
    if (bevelOuter_ != bvNone) {
        AdjustColors(bevelOuter_, top, bottom);
        BevelFrame(c, r, top, bottom, bevelWidth_);
    }
    // The border is a frame in the panel's own colour, so it shows as a plain gap between the
    // bevels. All the frames work on the same r, so their order matters.
    BevelFrame(c, r, Color(), Color(), borderWidth_);
    if (bevelInner_ != bvNone) {
        AdjustColors(bevelInner_, top, bottom);
        BevelFrame(c, r, top, bottom, bevelWidth_);
    }
    c.Brush.Style = bsSolid;
    c.Brush.Color = Color();
    c.FillRect(r);
    c.Brush.Style = bsClear;
    c.Font = Font();

    const int h = c.TextHeight("W");
    const int sum = r.Top + r.Bottom - h;
    // Plain division rounds toward zero, which would shift text taller than the panel. With Top 0,
    // Bottom 20 and h 25 the sum is -5, and (-5 - 1) / 2 gives -3 where -5 / 2 gives -2.
    r.Top = sum >= 0 ? sum / 2 : (sum - 1) / 2;  // halved, rounded down
    r.Bottom = r.Top + h;
    // Indexed by the alignment's numeric value, so the entries must stay in the order of the
    // TAlignment enumerators.
    static constexpr unsigned kAlign[] = {DT_LEFT, DT_RIGHT, DT_CENTER};
    c.DrawText(caption_, r, DT_EXPANDTABS | DT_VCENTER | kAlign[alignment_]);
}

}  // namespace vn::controls
