#pragma once
// TRoundBtn: a push button drawn as an ellipse outline of a light and a dark arc that swap
// while it is held down. It has no click logic of its own: owners react to its mouse events.
#include <string>

#include "platform/gui/control.h"

namespace vn::step_painter {

class TRoundBtn : public gui::TControl {
    Q_OBJECT
  public:
    explicit TRoundBtn(QWidget* parent = nullptr);

    bool Cancel = false;  // Esc presses the button too
    gui::TColor ColorHilite() const { return colorHilite_; }
    void SetColorHilite(gui::TColor c);
    gui::TColor ColorShadow() const { return colorShadow_; }
    void SetColorShadow(gui::TColor c);
    gui::TColor ColorFocus() const { return colorFocus_; }
    void SetColorFocus(gui::TColor c);
    const std::string& Caption() const { return caption_; }
    void setCaption(const std::string& text);
    bool TabStop() const { return focusPolicy() != Qt::NoFocus; }
    void setTabStop(bool on);
    bool Down() const { return down_; }

  protected:
    void Paint() override;
    void MouseDown(gui::TMouseButton button, gui::TShiftState shift, int x, int y) override;
    void MouseUp(gui::TMouseButton button, gui::TShiftState shift, int x, int y) override;
    void KeyDown(int& key, gui::TShiftState shift) override;
    void KeyUp(int& key, gui::TShiftState shift) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

  private:
    bool pressesButton(int key) const;

    bool down_ = false;
    gui::TColor colorFocus_ = gui::clLime;
    gui::TColor colorHilite_ = gui::clWhite;
    gui::TColor colorShadow_ = gui::clGray;
    std::string caption_;
};

}  // namespace vn::step_painter
