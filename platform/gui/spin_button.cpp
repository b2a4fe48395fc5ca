/*
 * Draws two stacked arrows and turns a held press into repeated click events. MouseDown records
 * the arrow in held_, fires once and starts the timer; later timeouts fire while over_ says the
 * mouse is still on that arrow, and MouseUp ends the press through release(). Paint reads the same
 * two fields, so the mouse methods call Invalidate() when the pressed look changes.
 */
#include "platform/gui/spin_button.h"

#include "platform/gui/exception_handler.h"

namespace vn::gui {

TSpinButton::TSpinButton(QWidget* parent) : TControl(parent, ControlKind::Windowed) {
    setFocusPolicy(Qt::NoFocus);
    setBounds(0, 0, 15, 24);
    repeat_.setSingleShot(false);
    // Setting the interval of a running timer restarts it, so the first wait of 400 ms is followed
    // by waits of 100 ms. Off the arrow the timer runs on without firing, and clicks resume when
    // the mouse returns.
    connect(&repeat_, &QTimer::timeout, this, [this] {
        repeat_.setInterval(kRepeatPause);
        if (over_) fire();
    });
}

TSpinButton::~TSpinButton() = default;

void TSpinButton::setCtl3D(bool on) {
    ctl3D_ = on;
    Invalidate();
}

// Splits at the same Height() / 2 as Paint: at height 24, y = 11 gives 1 and y = 12 gives -1.
int TSpinButton::arrowAt(int x, int y) const {
    if (x < 0 || x >= Width() || y < 0 || y >= Height()) return 0;
    return y < Height() / 2 ? 1 : -1;
}

void TSpinButton::fire() {
    auto& handler = held_ > 0 ? OnUpClick : OnDownClick;
    if (handler) Guarded([&] { handler(this); });
}

void TSpinButton::release() {
    repeat_.stop();
    held_ = 0;
    over_ = false;
    Invalidate();
}

void TSpinButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    TControl::MouseDown(button, shift, x, y);
    if (button != mbLeft || !isEnabled()) return;
    held_ = arrowAt(x, y);
    if (held_ == 0) return;
    over_ = true;
    Invalidate();
    // Started before the handler runs, so that a release during the handler stops a running timer
    // instead of being followed by a new start.
    repeat_.start(kInitialRepeatPause);
    fire();
}

void TSpinButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    TControl::MouseUp(button, shift, x, y);
    if (button == mbLeft) release();
}

void TSpinButton::MouseMove(TShiftState shift, int x, int y) {
    TControl::MouseMove(shift, x, y);
    if (held_ == 0) return;
    const bool over = arrowAt(x, y) == held_;
    if (over != over_) {
        over_ = over;
        Invalidate();
    }
}

void TSpinButton::paintArrow(const TRect& area, bool up, bool pressed) {
    TCanvas& c = Canvas();
    c.Brush.Style = bsSolid;
    c.Brush.Color = clBtnFace;
    c.FillRect(area);
    TRect r = area;
    if (ctl3D_) {
        BevelFrame(c, r, pressed ? clBtnShadow : clBtnHighlight,
                   pressed ? clBtnHighlight : cl3DDkShadow, 1);
    } else {
        BevelFrame(c, r, clBtnShadow, clBtnShadow, 1);
        if (pressed) {
            c.Brush.Color = clBtnShadow;
            c.FillRect(r);
        }
    }
    // A triangle of 2h - 1 pixels across and h rows, centred; one pixel down and right when
    // pressed.
    const int h = std::max(1, std::min((r.Width() + 1) / 4, r.Height() / 3));
    const int shift = pressed ? 1 : 0;
    const int cx = r.Left + (r.Width() - 1) / 2 + shift;
    const int top = r.Top + (r.Height() - h) / 2 + shift;
    c.Brush.Color = isEnabled() ? clBtnText : clBtnShadow;
    // With r 13 wide and 10 high, h is 3: the up arrow's rows are 1, 3 and 5 pixels wide, the down
    // arrow's 5, 3 and 1.
    for (int row = 0; row < h; ++row) {
        const int half = up ? row : h - 1 - row;
        c.FillRect(Rect(cx - half, top + row, cx + half + 1, top + row + 1));
    }
}

void TSpinButton::Paint() {
    const int mid = Height() / 2;
    paintArrow(Rect(0, 0, Width(), mid), true, held_ > 0 && over_);
    paintArrow(Rect(0, mid, Width(), Height()), false, held_ < 0 && over_);
}

}  // namespace vn::gui
