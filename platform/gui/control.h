#pragma once
// TControl: the base of the drawn controls. It owns an image of its size and a canvas on it
// (canvas.h gives the drawing rules); Paint() draws onto the canvas and the widget shows the
// image.
//
// Usage:
//   class TMyControl : public vn::gui::TControl {
//   public:
//       explicit TMyControl(QWidget* parent) : TControl(parent) { setBounds(0, 0, 65, 65); }
//       void setFaceColor(TColor c) { faceColor_ = c; Refresh(); }   // store, then redraw
//   protected:
//       void Paint() override {
//           TCanvas& c = Canvas();
//           c.Brush.Color = faceColor_;
//           c.FillRect(ClientRect());              // columns 0..Width-1, rows 0..Height-1
//           TRect r = ClientRect();
//           BevelFrame(c, r, clWhite, clBlack, 2); // r comes back 2 smaller on each side
//           c.TextOut(r.Left, r.Top, "Caption");
//       }
//       void MouseDown(TMouseButton, TShiftState, int x, int y) override { ... }
//   private:
//       TColor faceColor_ = clBtnFace;
//   };
//
// - TControl's mouse and key handlers get the platform's virtual-key codes (VK_RETURN 13,
//   VK_SPACE 32, VK_ESCAPE 27, ...); an exception thrown by a handler or by Paint goes to the
//   application's default handler (exception_handler.h) and the program goes on.
// - A key that no On... event takes and no override marks with UseKey() goes on to the
//   parent, as a plain widget's does: Enter and Esc typed in an edit on a drawn panel still
//   reach the window's default and cancel buttons.
// - Align: setAlign(alClient) makes a control fill its parent's client rectangle, alTop /
//   alBottom / alLeft / alRight dock it to an edge; the parent re-lays them out when it is
//   resized (AlignControls below).
#include <QImage>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/gui/canvas.h"
#include "platform/gui/font.h"
#include "platform/gui/types.h"

namespace vn::gui {

enum TMouseButton { mbLeft, mbRight, mbMiddle };
enum TShiftFlag : unsigned {
    ssShift = 1,
    ssAlt = 2,
    ssCtrl = 4,
    ssLeft = 8,
    ssRight = 16,
    ssMiddle = 32,
    ssDouble = 64
};
using TShiftState = unsigned;

// Base of the drawn controls. It owns an image of its size and a canvas on it; Paint() draws
// onto the canvas and the widget shows the image. Unpainted pixels stay transparent, so a
// control that draws only lines leaves its parent visible (as a windowless control would).
//   Invalidate(): schedule an erase-and-paint; Refresh(): erase and paint now;
//   PaintNow(): call Paint() on the current image without erasing, and show it.
// A Graphic control erases to transparent and takes no focus (a windowless control); a
// Windowed control erases to its Color and can take the keyboard focus.
enum class ControlKind { Graphic, Windowed };

// Where a control sits in its parent's client rectangle (the parent's contentsRect()).
enum TAlign : uint8_t { alNone, alTop, alBottom, alLeft, alRight, alClient };

class TControl : public QWidget {
    Q_OBJECT
  public:
    explicit TControl(QWidget* parent = nullptr, ControlKind kind = ControlKind::Graphic);
    ~TControl() override;

    TCanvas& Canvas() { return canvas_; }
    const QImage& Image() const { return image_; }
    // Renders the control as a fresh paint would and returns the picture (for tests).
    QImage Snapshot();

    int Width() const { return width(); }
    int Height() const { return height(); }
    void setBounds(int left, int top, int width, int height);
    TRect ClientRect() const { return TRect{0, 0, width(), height()}; }

    TColor Color() const { return color_; }
    void setColor(TColor c) {
        color_ = c;
        Invalidate();
    }
    const TFont& Font() const { return font_; }
    void setFont(const TFont& f) {
        font_ = f;
        Invalidate();
    }
    const std::string& Hint() const { return hint_; }
    void setHint(const std::string& h);
    bool Enabled() const { return isEnabled(); }
    void setEnabled(bool e) {
        QWidget::setEnabled(e);
        Invalidate();
    }
    int Tag = 0;
    TAlign Align() const { return align_; }
    // Stores the value and lays out the parent's aligned children again.
    void setAlign(TAlign a);

    void Invalidate();
    void Refresh();
    void PaintNow();

    std::function<void(TControl*)> OnClick;
    std::function<void(TControl*)> OnDblClick;
    std::function<void(TControl*, TMouseButton, TShiftState, int, int)> OnMouseDown;
    std::function<void(TControl*, TMouseButton, TShiftState, int, int)> OnMouseUp;
    std::function<void(TControl*, TShiftState, int, int)> OnMouseMove;
    std::function<void(TControl*, int& key, TShiftState)> OnKeyDown;
    std::function<void(TControl*, int& key, TShiftState)> OnKeyUp;
    std::function<void(TControl*, char& key)> OnKeyPress;

  protected:
    virtual void Paint() {}
    // Default handlers fire the matching On... event. A key event that neither an On... event
    // nor an override marks with UseKey goes on to the parent.
    virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
    virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
    virtual void MouseMove(TShiftState shift, int x, int y);
    virtual void Click();
    virtual void DblClick();
    virtual void KeyDown(int& key, TShiftState shift);
    virtual void KeyUp(int& key, TShiftState shift);
    virtual void KeyPress(char& key);
    // Marks the key event being handled as used: it goes no further.
    void UseKey() { keyUsed_ = true; }

    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

  private:
    void ensureImage();
    void eraseAndPaint();
    void watchParent();

    ControlKind kind_;
    QImage image_;
    TCanvas canvas_;
    TColor color_ = clBtnFace;
    TFont font_;
    std::string hint_;
    TAlign align_ = alNone;
    bool fresh_ = false;    // the image already holds what PaintNow drew
    bool clicked_ = false;  // a left press (not a double click) is waiting for its release
    bool keyUsed_ = false;  // the key event being handled was taken
};

// Hands the parent's client rectangle out to its visible aligned TControl children: the
// alTop ones in the order of their Top, stacked downwards at full width; the alBottom ones
// upwards from the bottom; then alLeft from the left and alRight from the right over the
// remaining height; alClient takes what is left. alNone children and other widgets stay
// where they are. It runs by itself when the parent is resized or loses a child, and when an
// aligned child changes its Align, bounds or visibility; `changed` is that child.
void AlignControls(QWidget* parent, const TControl* changed = nullptr);

// Shift state of a Qt event's modifiers and buttons.
TShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons);

// Key codes of OnKeyDown / OnKeyUp are the platform's virtual-key codes.
enum : int {
    VK_BACK = 8,
    VK_TAB = 9,
    VK_RETURN = 13,
    VK_SHIFT = 16,
    VK_CONTROL = 17,
    VK_MENU = 18,
    VK_ESCAPE = 27,
    VK_SPACE = 32,
    VK_PRIOR = 33,
    VK_NEXT = 34,
    VK_END = 35,
    VK_HOME = 36,
    VK_LEFT = 37,
    VK_UP = 38,
    VK_RIGHT = 39,
    VK_DOWN = 40,
    VK_INSERT = 45,
    VK_DELETE = 46,
    VK_F1 = 112,
    VK_F2 = 113
};
// The virtual-key code of a Qt key (letters and digits as their upper-case ASCII code,
// F1..F12 as 112..123); 0 for keys without one.
int VirtualKeyOf(int qtKey);

}  // namespace vn::gui
