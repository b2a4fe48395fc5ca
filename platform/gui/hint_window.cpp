/*
 * Sizes, places and paints a top-level hint window. ActivateHint stores the text, which sizes the
 * window through CalcHintRect, and then the caller's rectangle replaces that geometry before the
 * window is shown. Paint draws with the font and wrapping flags used for measuring, so lines break
 * alike. Show and hide events both end in the ShowWindow hook.
 */
#include "platform/gui/hint_window.h"

#include <QGuiApplication>
#include <QScreen>

namespace vn::gui {

THintWindow::THintWindow(QWidget* owner) : TControl(nullptr, ControlKind::Windowed) {
    (void)owner;
    // These flags, the attribute and the focus policy together leave the keyboard focus where it
    // was.
    setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus |
                   Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setColor(RGB(255, 255, 128));
    TFont f;
    f.Name = "MS Sans Serif";
    f.Height = -11;
    f.Color = clInfoText;
    setFont(f);
}

THintWindow::~THintWindow() = default;

void THintWindow::setCaption(const std::string& text) {
    caption_ = text;
    TextChanged();
}

void THintWindow::TextChanged() {
    const TRect r = CalcHintRect(screen() ? screen()->geometry().width() : 640, caption_);
    resize(r.Width(), r.Height());
    Invalidate();
}

TRect THintWindow::CalcHintRect(int maxWidth, const std::string& hint) {
    Canvas().Font = Font();
    TRect r = Rect(0, 0, maxWidth, 0);
    Canvas().DrawText(hint, r, DT_CALCRECT | DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
    // Room for the frame and Paint's inset: a text measured at 100 by 13 gives 106 by 15. It is
    // added after wrapping, so the result can exceed maxWidth.
    r.Right += 6;
    r.Bottom += 2;
    return r;
}

void THintWindow::ActivateHint(const TRect& rect, const std::string& hint) {
    setCaption(hint);
    setGeometry(rect.Left, rect.Top, rect.Width(), rect.Height());
    show();
}

void THintWindow::ReleaseHint() { hide(); }

void THintWindow::Paint() {
    TCanvas& c = Canvas();
    c.Brush.Style = bsSolid;
    c.Brush.Color = Color();
    c.FillRect(ClientRect());
    c.Brush.Color = clWindowFrame;
    c.FrameRect(ClientRect());
    c.Font = Font();
    c.Brush.Style = bsClear;
    TRect r = ClientRect().Inflate(-2, 0);
    r.Top += 1;
    c.DrawText(caption_, r, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
}

void THintWindow::hideEvent(QHideEvent* e) {
    TControl::hideEvent(e);
    ShowWindow(false);
}

void THintWindow::showEvent(QShowEvent* e) {
    TControl::showEvent(e);
    ShowWindow(true);
}

void THintWindow::ShowWindow(bool) {}

}  // namespace vn::gui
