#pragma once
// The application's hint window: a borderless top-level window that shows a control's hint
// near the mouse cursor. Replaceable: the application creates its hint windows through a
// factory (TApplication::setHintWindowClass), so a derived class can draw its own shape.
#include <string>

#include "platform/gui/control.h"

namespace vn::gui {

class THintWindow : public TControl {
    Q_OBJECT
  public:
    explicit THintWindow(QWidget* owner = nullptr);
    ~THintWindow() override;

    const std::string& Caption() const { return caption_; }
    // Stores the text, then TextChanged (which sizes the window).
    void setCaption(const std::string& text);

    // Shows the hint: the caption is set and the window placed at rect (screen coordinates),
    // shown without taking the focus.
    virtual void ActivateHint(const TRect& rect, const std::string& hint);
    // The plain hint size for a text, at the origin, within maxWidth.
    virtual TRect CalcHintRect(int maxWidth, const std::string& hint);
    // Hides the window (the application's CancelHint comes here).
    virtual void ReleaseHint();

  protected:
    virtual void TextChanged();
    void Paint() override;
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Called when the window is shown (true) or hidden (false).
    virtual void ShowWindow(bool shown);

  private:
    std::string caption_;
};

}  // namespace vn::gui
