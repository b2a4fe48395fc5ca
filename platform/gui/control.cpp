/*
 * Runs the drawn controls: Qt events come in, are translated to the virtual-key and shift-state
 * terms of the handlers, and go to virtual methods that fire the On... events. Drawing goes the
 * other way, from Paint through the canvas into image_, which paintEvent copies to the screen. The
 * fresh_ flag ties the two halves together: it tells paintEvent that the image is already drawn
 * and must not be erased. Handlers and paint events run inside Guarded, so that an exception does
 * not escape into Qt's event loop.
 */
#include "platform/gui/control.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include "platform/gui/exception_handler.h"

namespace vn::gui {

TShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons) {
    TShiftState s = 0;
    if (modifiers & Qt::ShiftModifier) s |= ssShift;
    if (modifiers & Qt::AltModifier) s |= ssAlt;
    if (modifiers & Qt::ControlModifier) s |= ssCtrl;
    if (buttons & Qt::LeftButton) s |= ssLeft;
    if (buttons & Qt::RightButton) s |= ssRight;
    if (buttons & Qt::MiddleButton) s |= ssMiddle;
    return s;
}

// The result is what handlers compare with VK_ constants; function keys are counted from F1, so F5
// gives 112 + 4 = 116.
int VirtualKeyOf(int k) {
    if (k >= Qt::Key_A && k <= Qt::Key_Z) return k;  // same codes as ASCII
    if (k >= Qt::Key_0 && k <= Qt::Key_9) return k;
    if (k >= Qt::Key_F1 && k <= Qt::Key_F12) return VK_F1 + (k - Qt::Key_F1);
    switch (k) {
        case Qt::Key_Backspace:
            return VK_BACK;
        case Qt::Key_Tab:
        // Qt reports Shift+Tab as a key of its own; handlers see VK_TAB and tell the two apart by
        // ssShift.
        case Qt::Key_Backtab:
            return VK_TAB;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return VK_RETURN;
        case Qt::Key_Shift:
            return VK_SHIFT;
        case Qt::Key_Control:
            return VK_CONTROL;
        case Qt::Key_Alt:
            return VK_MENU;
        case Qt::Key_Escape:
            return VK_ESCAPE;
        case Qt::Key_Space:
            return VK_SPACE;
        case Qt::Key_PageUp:
            return VK_PRIOR;
        case Qt::Key_PageDown:
            return VK_NEXT;
        case Qt::Key_End:
            return VK_END;
        case Qt::Key_Home:
            return VK_HOME;
        case Qt::Key_Left:
            return VK_LEFT;
        case Qt::Key_Up:
            return VK_UP;
        case Qt::Key_Right:
            return VK_RIGHT;
        case Qt::Key_Down:
            return VK_DOWN;
        case Qt::Key_Insert:
            return VK_INSERT;
        case Qt::Key_Delete:
            return VK_DELETE;
        default:
            return 0;
    }
}

namespace {

// Returns false for the extra buttons of a mouse, and leaves out untouched; the mouse handlers
// then ignore the event.
bool buttonOf(Qt::MouseButton b, TMouseButton& out) {
    switch (b) {
        case Qt::LeftButton:
            out = mbLeft;
            return true;
        case Qt::RightButton:
            out = mbRight;
            return true;
        case Qt::MiddleButton:
            out = mbMiddle;
            return true;
        default:
            return false;
    }
}

}  // namespace

TControl::TControl(QWidget* parent, ControlKind kind) : QWidget(parent), kind_(kind) {
    // Opaque promises Qt that every pixel gets painted, which holds for a Windowed control because
    // it fills with its color. A Graphic one needs the parent drawn beneath it.
    setAttribute(Qt::WA_OpaquePaintEvent, kind == ControlKind::Windowed);
    setFocusPolicy(kind == ControlKind::Windowed ? Qt::StrongFocus : Qt::NoFocus);
    font_.Color = clWindowText;
}

TControl::~TControl() {
    // The canvas draws on image_, so it is detached before the members are destroyed.
    canvas_.SetTarget(nullptr);
    if (align_ != alNone) {
        align_ = alNone;  // the siblings take up the room it leaves
        AlignControls(parentWidget());
    }
}

void TControl::setBounds(int left, int top, int w, int h) {
    setGeometry(left, top, std::max(0, w), std::max(0, h));
}

void TControl::setHint(const std::string& h) {
    hint_ = h;
    setToolTip(QString::fromStdString(h));
}

void TControl::ensureImage() {
    // A null image measures 0 by 0 and would match a control of no size, hence the last test.
    if (image_.width() == width() && image_.height() == height() && !image_.isNull()) return;
    // The canvas lets go of the old image before it is replaced, and is then pointed at the new
    // one.
    canvas_.SetTarget(nullptr);
    image_ = TCanvas::NewImage(width(), height());
    canvas_.SetTarget(&image_);
}

void TControl::eraseAndPaint() {
    ensureImage();
    // Drawing still held by the canvas must reach the old picture before the fill, not land on the
    // erased one. The second Flush completes the image for whoever reads it next.
    canvas_.Flush();
    if (kind_ == ControlKind::Windowed)
        image_.fill(ToQColor(color_));
    else
        image_.fill(0u);
    Paint();
    canvas_.Flush();
}

void TControl::Invalidate() {
    fresh_ = false;
    update();
}

// Paints at once, outside paintEvent and without Guarded, so an exception from Paint reaches the
// caller. With fresh_ set, the repaint only copies the image.
void TControl::Refresh() {
    eraseAndPaint();
    fresh_ = true;
    repaint();
}

// Adds to the picture already there. Setting fresh_ keeps the coming paint event from erasing it;
// after a resize, though, ensureImage starts with a new image.
void TControl::PaintNow() {
    ensureImage();
    Paint();
    canvas_.Flush();
    fresh_ = true;
    update();
}

QImage TControl::Snapshot() {
    eraseAndPaint();
    fresh_ = true;
    return image_.copy();
}

bool TControl::event(QEvent* e) {
    // QWidget goes first, so the new geometry, visibility or parent is in force when the siblings
    // are laid out.
    const bool handled = QWidget::event(e);
    if (align_ != alNone) {
        switch (e->type()) {
            case QEvent::Resize:
            case QEvent::Move:
            case QEvent::ShowToParent:
            case QEvent::HideToParent:
                AlignControls(parentWidget(), this);
                break;
            case QEvent::ParentChange:
                watchParent();
                AlignControls(parentWidget(), this);
                break;
            default:
                break;
        }
    }
    return handled;
}

void TControl::paintEvent(QPaintEvent*) {
    if (!fresh_ || image_.size() != size()) Guarded([&] { eraseAndPaint(); });
    // A finished image serves for one paint event; the next one erases and paints anew unless
    // Refresh, PaintNow or Snapshot has run in between.
    fresh_ = false;
    QPainter p(this);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.drawImage(0, 0, image_);
}

void TControl::resizeEvent(QResizeEvent*) { fresh_ = false; }

void TControl::mousePressEvent(QMouseEvent* e) {
    TMouseButton b;
    if (!buttonOf(e->button(), b)) return;
    // Set before the handler runs, so the release that follows can count as a click. A double
    // click does not set it.
    if (b == mbLeft) clicked_ = true;
    const QPoint p = e->position().toPoint();
    Guarded([&] { MouseDown(b, ShiftStateOf(e->modifiers(), e->buttons()), p.x(), p.y()); });
}

void TControl::mouseDoubleClickEvent(QMouseEvent* e) {
    TMouseButton b;
    if (!buttonOf(e->button(), b)) return;
    // A double click is a press that is followed by no click.
    const QPoint p = e->position().toPoint();
    Guarded([&] {
        if (b == mbLeft) DblClick();
        MouseDown(b, ShiftStateOf(e->modifiers(), e->buttons()) | ssDouble, p.x(), p.y());
    });
}

void TControl::mouseReleaseEvent(QMouseEvent* e) {
    TMouseButton b;
    if (!buttonOf(e->button(), b)) return;
    const QPoint p = e->position().toPoint();
    // A click needs a left press that began here and a release inside the control; dragging out
    // and letting go gives MouseUp alone.
    const bool click = b == mbLeft && clicked_ && rect().contains(p);
    // Cleared before the handlers, so one that throws leaves no press waiting.
    if (b == mbLeft) clicked_ = false;
    Guarded([&] {
        MouseUp(b, ShiftStateOf(e->modifiers(), e->buttons()), p.x(), p.y());
        if (click) Click();
    });
}

void TControl::mouseMoveEvent(QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    Guarded([&] { MouseMove(ShiftStateOf(e->modifiers(), e->buttons()), p.x(), p.y()); });
}

// A key that no handler takes goes on to the parent, as keys typed in a child edit come
// through here: Enter and Esc must still reach the window's default and cancel buttons.
void TControl::keyPressEvent(QKeyEvent* e) {
    int key = VirtualKeyOf(e->key());
    keyUsed_ = false;
    const QPointer<TControl> alive(this);  // a handler may delete the control
    Guarded([&] {
        KeyDown(key, ShiftStateOf(e->modifiers(), Qt::NoButton));
        const QString t = e->text();
        // KeyPress gets single ASCII characters only, control characters such as Enter's 13
        // included. Arrow keys have no text and stop at KeyDown.
        if (alive && t.size() == 1 && t[0].unicode() < 128) {
            char c = static_cast<char>(t[0].unicode());
            KeyPress(c);
        }
    });
    // The order matters: keyUsed_ may not be read once the control is deleted. A deleted control
    // counts as having used the key.
    e->setAccepted(!alive || keyUsed_);
}

void TControl::keyReleaseEvent(QKeyEvent* e) {
    int key = VirtualKeyOf(e->key());
    keyUsed_ = false;
    const QPointer<TControl> alive(this);
    Guarded([&] { KeyUp(key, ShiftStateOf(e->modifiers(), Qt::NoButton)); });
    e->setAccepted(!alive || keyUsed_);
}

void TControl::MouseDown(TMouseButton b, TShiftState s, int x, int y) {
    if (OnMouseDown) OnMouseDown(this, b, s, x, y);
}
void TControl::MouseUp(TMouseButton b, TShiftState s, int x, int y) {
    if (OnMouseUp) OnMouseUp(this, b, s, x, y);
}
void TControl::MouseMove(TShiftState s, int x, int y) {
    if (OnMouseMove) OnMouseMove(this, s, x, y);
}
void TControl::Click() {
    if (OnClick) OnClick(this);
}
void TControl::DblClick() {
    if (OnDblClick) OnDblClick(this);
}
void TControl::KeyDown(int& key, TShiftState s) {
    if (!OnKeyDown) return;
    // Marked before the call, because the handler may throw or delete this control. Having a
    // handler is enough to use up the key, whatever it does with it.
    UseKey();
    OnKeyDown(this, key, s);
}
void TControl::KeyUp(int& key, TShiftState s) {
    if (!OnKeyUp) return;
    UseKey();
    OnKeyUp(this, key, s);
}
void TControl::KeyPress(char& key) {
    if (!OnKeyPress) return;
    UseKey();
    OnKeyPress(this, key);
}

}  // namespace vn::gui
