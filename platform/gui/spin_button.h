#pragma once
// TSpinButton: an up arrow over a down arrow (15 x 24 in the forms). A press on an arrow fires
// its event at once; held, it fires again after 400 ms and then every 100 ms until the button
// is released or the mouse leaves the arrow. Ctl3D false draws flat arrows in a frame of the
// button-shadow colour instead of raised bevels.
#include <QTimer>
#include <functional>

#include "platform/gui/control.h"

namespace vn::gui {

class TSpinButton : public TControl {
    Q_OBJECT
  public:
    explicit TSpinButton(QWidget* parent = nullptr);
    ~TSpinButton() override;

    bool Ctl3D() const { return ctl3D_; }
    void setCtl3D(bool on);
    // The arrow held down now: 1 up, -1 down, 0 none.
    int Held() const { return held_; }
    bool Repeating() const { return repeat_.isActive(); }

    static constexpr int kInitialRepeatPause = 400;  // ms
    static constexpr int kRepeatPause = 100;         // ms

    std::function<void(TSpinButton*)> OnUpClick;
    std::function<void(TSpinButton*)> OnDownClick;

  protected:
    void Paint() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;

  private:
    int arrowAt(int x, int y) const;  // 1, -1 or 0
    void fire();
    void release();
    void paintArrow(const TRect& r, bool up, bool pressed);

    bool ctl3D_ = true;
    int held_ = 0;
    bool over_ = false;  // the mouse is over the held arrow
    QTimer repeat_;
};

}  // namespace vn::gui
