/*
 * Turns Qt mouse, key and focus events into push button behaviour and draws the result. Input
 * changes selected_, mouseHeld_ and spaceHeld_; Paint condenses these, with focus and the enabled
 * state, into one draw state that PaintButton reads. The default role follows the focus through
 * focusMoved, while an event filter on the top-level window lets a button answer Enter or Esc
 * without having the focus. Clicks from mouse and keyboard all end in Click, which also passes on
 * ModalResult.
 */
#include "controls/push_buttons.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMouseEvent>

#include "platform/gui/exception_handler.h"
#include "platform/gui/form.h"

namespace vn::controls {

using namespace vn::gui;

namespace {

bool isEnterKey(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

}  // namespace

TYCustomButton::TYCustomButton(QWidget* parent) : TControl(parent, ControlKind::Windowed) {
    // Qt no longer clears the background before painting, so PaintButton has to cover the whole
    // area itself.
    setAttribute(Qt::WA_OpaquePaintEvent, true);
    setFocusPolicy(Qt::StrongFocus);
    focusWatch_ = connect(qApp, &QApplication::focusChanged, this,
                          [this](QWidget*, QWidget* now) { focusMoved(now); });
    watchWindow();
}

TYCustomButton::~TYCustomButton() {
    // The widget's own destruction moves the focus: this part of us must not hear of it.
    disconnect(focusWatch_);
    // watchedWindow_ is a QPointer and turns null when the window is destroyed first, hence the
    // test.
    if (watchedWindow_) watchedWindow_->removeEventFilter(this);
}

void TYCustomButton::setCaption(const std::string& text) {
    caption_ = text;
    Invalidate();
}

void TYCustomButton::setDefault(bool on) {
    default_ = on;
    // Runs the focus rule again with the window's present focus widget, so the new mark does not
    // take the default role from a button that has the focus.
    focusMoved(window()->focusWidget());
}

// A button that receives the focus acts as the default button of its window while it keeps
// it; when another kind of control has the focus, the button marked Default does.
void TYCustomButton::focusMoved(QWidget* now) {
    // Focus going to another window leaves the role as it is. A null now, when no widget of the
    // application has the focus, passes on and counts as "not a button", so the marked button
    // takes the role.
    if (now && now->window() != window()) return;
    const bool nowIsButton =
        qobject_cast<TYCustomButton*>(now) != nullptr || qobject_cast<QAbstractButton*>(now);
    // With two buttons A (marked Default) and B, focus on B makes B the default and A not; focus
    // on an edit field gives the role back to A.
    SetButtonStyle(nowIsButton ? now == this : default_);
}

void TYCustomButton::SetButtonStyle(bool isDefault) {
    if (isDefault == isDefault_) return;
    isDefault_ = isDefault;
    Invalidate();
}

void TYCustomButton::Click() {
    TControl::Click();
    // ModalResult is read after TControl::Click, so a value set during that call already counts
    // for this click. Zero means the window is left alone.
    if (ModalResult == 0) return;
    if (auto* form = qobject_cast<gui::TForm*>(window()))
        form->setModalResult(ModalResult);
    else if (auto* dialog = qobject_cast<QDialog*>(window()))
        dialog->done(ModalResult);
}

void TYCustomButton::Paint() {
    // Pressed reports what was last drawn, not the live state: selected_ may change again before
    // the next paint.
    pressed_ = selected_;
    // The order sets the priority: disabled hides everything else, and the pressed look needs the
    // focus. That is why press takes the focus before it selects the button.
    if (!isEnabled())
        drawState_ = dsDisabled;
    else if (hasFocus())
        drawState_ = pressed_ ? dsPressed : dsFocused;
    else
        drawState_ = isDefault_ ? dsDefault : dsNormal;
    PaintButton();
}

void TYCustomButton::PaintButton() {
    TCanvas& c = Canvas();
    c.Rectangle(0, 0, Width(), Height());
    TRect r = ClientRect();
    c.DrawText("You should override the Paint() method.", r,
               DT_SINGLELINE | DT_VCENTER | DT_CENTER);
}

void TYCustomButton::setSelected(bool on) {
    if (on == selected_) return;
    selected_ = on;
    Invalidate();
}

void TYCustomButton::press(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    const TShiftState shift = ShiftStateOf(event->modifiers(), event->buttons());
    if (event->button() == Qt::LeftButton) {
        setFocus(Qt::MouseFocusReason);
        mouseHeld_ = true;
        setSelected(true);
        MouseDown(mbLeft, shift, p.x(), p.y());
    } else if (event->button() == Qt::RightButton) {
        MouseDown(mbRight, shift, p.x(), p.y());
    } else if (event->button() == Qt::MiddleButton) {
        MouseDown(mbMiddle, shift, p.x(), p.y());
    }
}

void TYCustomButton::mousePressEvent(QMouseEvent* event) {
    Guarded([&] { press(event); });
}

// A second press in quick succession is a press like any other, so it clicks again.
void TYCustomButton::mouseDoubleClickEvent(QMouseEvent* event) {
    Guarded([&] { press(event); });
}

void TYCustomButton::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    // Dragging off the held button lifts it and dragging back presses it again, so the position at
    // release decides whether it was a click.
    if (mouseHeld_) setSelected(rect().contains(p));
    Guarded([&] { MouseMove(ShiftStateOf(event->modifiers(), event->buttons()), p.x(), p.y()); });
}

void TYCustomButton::mouseReleaseEvent(QMouseEvent* event) {
    Guarded([&] { release(event); });
}

void TYCustomButton::release(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    const TShiftState shift = ShiftStateOf(event->modifiers(), event->buttons());
    if (event->button() == Qt::LeftButton) {
        // Must be read before the next lines clear both flags. Click comes last, after the button
        // is up and MouseUp has run, so a handler sees the button released.
        const bool click = mouseHeld_ && selected_;
        mouseHeld_ = false;
        // A button still held by Space stays down when the mouse lets go; keyReleaseEvent has the
        // matching test for the mouse.
        if (!spaceHeld_) setSelected(false);
        MouseUp(mbLeft, shift, p.x(), p.y());
        if (click) Click();
    } else if (event->button() == Qt::RightButton) {
        MouseUp(mbRight, shift, p.x(), p.y());
    } else if (event->button() == Qt::MiddleButton) {
        MouseUp(mbMiddle, shift, p.x(), p.y());
    }
}

void TYCustomButton::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    TControl::keyPressEvent(event);
    // Runs after the base handler so that the accept or ignore chosen in keyPressed is the one
    // that stands.
    Guarded([&] { keyPressed(key, event); });
}

void TYCustomButton::keyPressed(int key, QKeyEvent* event) {
    if (key == Qt::Key_Space) {
        event->accept();
        // Repeats of a held Space are accepted but change nothing; the click waits for the
        // release.
        if (!event->isAutoRepeat()) {
            spaceHeld_ = true;
            setSelected(true);
        }
    } else if ((isEnterKey(key) && isDefault_) || (key == Qt::Key_Escape && Cancel)) {
        event->accept();
        Click();
    } else if (isEnterKey(key) || key == Qt::Key_Escape) {
        // An ignored key travels up the parents to the window, where the eventFilter of another
        // button can take it. Esc on a focused OK button reaches the Cancel button this way.
        event->ignore();  // for the window's default or cancel button
    }
}

void TYCustomButton::keyReleaseEvent(QKeyEvent* event) {
    // A held key can send repeated releases as well. Without this test the first of them would
    // click while Space is still down.
    if (event->isAutoRepeat()) return;
    TControl::keyReleaseEvent(event);
    if (event->key() == Qt::Key_Space && spaceHeld_) {
        event->accept();
        spaceHeld_ = false;
        const bool click = selected_;
        if (!mouseHeld_) setSelected(false);
        if (click) Guarded([&] { Click(); });
    }
}

void TYCustomButton::focusInEvent(QFocusEvent* event) {
    Invalidate();
    TControl::focusInEvent(event);
}

void TYCustomButton::focusOutEvent(QFocusEvent* event) {
    // Losing the focus lets a button held by Space up without a click.
    spaceHeld_ = false;
    // Written directly instead of through setSelected because a redraw is requested in any case.
    // With the mouse still held, the release decides.
    if (!mouseHeld_) selected_ = false;
    Invalidate();
    TControl::focusOutEvent(event);
}

void TYCustomButton::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) Invalidate();
    TControl::changeEvent(event);
}

bool TYCustomButton::event(QEvent* event) {
    // Show is checked too, because moving an ancestor to another window changes window() without
    // sending this button a ParentChange.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) watchWindow();
    return TControl::event(event);
}

// Enter and Esc that no control of the window took reach the window itself: the default and
// the cancel button answer them there.
void TYCustomButton::watchWindow() {
    QObject* w = window();
    if (w == watchedWindow_.data()) return;
    if (watchedWindow_) watchedWindow_->removeEventFilter(this);
    // A button that is itself the top-level window needs no filter, as its own key handler gets
    // the keys.
    watchedWindow_ = w == this ? nullptr : w;
    if (watchedWindow_) watchedWindow_->installEventFilter(this);
}

bool TYCustomButton::eventFilter(QObject* watched, QEvent* event) {
    // Hidden and disabled buttons still have their filter installed, so they must be ruled out
    // here or Enter could click a button the user cannot use.
    if (watched == watchedWindow_ && event->type() == QEvent::KeyPress && isVisible() &&
        isEnabled()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((isEnterKey(key) && isDefault_) || (key == Qt::Key_Escape && Cancel)) {
            Guarded([&] { Click(); });
            // Taking the event stops it here, so the window and the filters still to run do not
            // act on the same key.
            return true;
        }
    }
    return TControl::eventFilter(watched, event);
}

TYPushButton::TYPushButton(QWidget* parent) : TYCustomButton(parent) {
    TFont f = Font();
    f.Color = clBtnText;
    setFont(f);
}

TYPushButton::~TYPushButton() = default;

void TYPushButton::setColorFace(TColor c) {
    if (c == colorFace_) return;
    colorFace_ = c;
    Invalidate();
}

void TYPushButton::setColorHighlight(TColor c) {
    if (c == colorHighlight_) return;
    colorHighlight_ = c;
    Invalidate();
}

void TYPushButton::setColorShadow(TColor c) {
    if (c == colorShadow_) return;
    colorShadow_ = c;
    Invalidate();
}

void TYPushButton::setTexture(const QImage& bitmap) {
    // A deep copy, so later changes to the caller's pixels, or the end of a buffer the image was
    // wrapped around, do not affect the button.
    texture_ = bitmap.copy();
    Invalidate();
}

// Ring k: the outline of (k, k) to (W-1-k, H-1-k). The top and left sides with the top-left
// corner are drawn only when asked; the right and bottom sides take the other three corners.
void TYPushButton::ring(int k, bool topAndLeft, TColor top, TColor bottom) {
    TCanvas& c = Canvas();
    const int w = Width(), h = Height();
    c.Brush.Style = bsSolid;
    if (topAndLeft) {
        // The right and bottom limits are exclusive. For a 10 by 6 button and k = 1, the top
        // covers x 1 to 7 in row 1, the left rows 2 and 3 of column 1, the right column 8 in rows
        // 1 to 4, and the bottom x 1 to 7 in row 4. No pixel is drawn twice.
        c.Brush.Color = top;
        c.FillRect(Rect(k, k, w - 1 - k, k + 1));
        c.FillRect(Rect(k, k + 1, k + 1, h - 1 - k));
    }
    c.Brush.Color = bottom;
    c.FillRect(Rect(w - 1 - k, k, w - k, h - k));
    c.FillRect(Rect(k, h - 1 - k, w - 1 - k, h - k));
}

void TYPushButton::PaintButton() {
    const uint8_t state = DrawState();
    if (state > dsNormal) return;
    TCanvas& c = Canvas();
    const int w = Width(), h = Height();
    const bool down = state == dsPressed;

    c.Pen.Width = 1;
    c.Pen.Style = psSolid;
    if (texture_.isNull() || texture_.width() == 0 || texture_.height() == 0) {
        c.Brush.Style = bsSolid;
        c.Brush.Color = colorFace_;
        c.Pen.Color = colorFace_;
        c.Rectangle(0, 0, w, h);
    } else {
        c.CopyMode = cmSrcCopy;
        // Tiles start at the top left and run past the right and bottom edges. When pressed they
        // move by one pixel, which leaves row 0 and column 0 bare; the full black ring 0 of
        // dsPressed covers them.
        for (int y = 0; y < h; y += texture_.height())
            for (int x = 0; x < w; x += texture_.width())
                c.Draw(down ? x + 1 : x, down ? y + 1 : y, texture_);
    }

    c.Brush.Style = bsClear;
    c.Font = Font();
    const unsigned flags = DT_SINGLELINE | DT_VCENTER | DT_CENTER;
    TRect normal = Rect(2, 1, w - 1, h - 2);
    // The normal rectangle moved by one pixel right and down, used for the pressed caption and for
    // the light copy behind a disabled one.
    TRect moved = Rect(3, 2, w, h - 1);
    if (state == dsDisabled) {
        // The light copy goes first, so the dark one lies over it and the text looks engraved.
        c.Font.Color = colorHighlight_;
        c.DrawText(Caption(), moved, flags);
        c.Font.Color = colorShadow_;
        c.DrawText(Caption(), normal, flags);
    } else {
        c.DrawText(Caption(), down ? moved : normal, flags);
    }

    switch (state) {
        case dsDefault:
        case dsFocused:
            // The black outline takes ring 0, which pushes the edges of the normal look one ring
            // inwards. Those edges are black at the right and bottom, then highlight and shadow.
            ring(0, true, clBlack, clBlack);
            ring(1, false, clBlack, clBlack);
            ring(2, true, colorHighlight_, colorShadow_);
            break;
        case dsDisabled:
        case dsNormal:
            ring(0, false, clBlack, clBlack);
            ring(1, true, colorHighlight_, colorShadow_);
            break;
        case dsPressed:
            ring(0, true, clBlack, clBlack);
            ring(1, true, colorShadow_, colorShadow_);
            break;
        default:
            break;
    }

    // Paint gives dsPressed only to a button with the focus, so the focus rectangle belongs to
    // both states. Its inset of 4 keeps it clear of the rings, which reach 3 pixels in at most.
    if (state == dsPressed || state == dsFocused) {
        c.Brush.Style = bsSolid;
        c.Brush.Color = colorFace_;
        c.DrawFocusRect(Rect(4, 4, w - 4, h - 4));
    }
}

}  // namespace vn::controls
