#pragma once
// TDrawBox: 32 values shown side by side as vertical bars, drawn with the mouse.
#include <array>
#include <cstdint>
#include <functional>

#include "platform/gui/control.h"
#include "step_painter/bar_scaling.h"

namespace vn::step_painter {

class TDrawBox : public gui::TControl {
    Q_OBJECT
  public:
    static constexpr int kBars = 32;
    using TOnValueChange = std::function<void(TDrawBox* sender, uint8_t which, int16_t value)>;

    explicit TDrawBox(QWidget* parent = nullptr);

    TOnValueChange OnChange;
    int16_t ElementWidth() const { return elementWidth_; }
    void SetElementWidth(int16_t value);
    int16_t Max() const { return max_; }
    void SetMax(int16_t value);
    int16_t Min() const { return min_; }
    void SetMin(int16_t value);
    int16_t MinRange = 0;   // bars up to and including this number ignore the mouse
    int16_t MaxRange = 32;  // bars above this number ignore the mouse
    std::function<void(TDrawBox*)> OnPaint;

    gui::TColor BarColor() const { return barColor_; }
    gui::TColor BackColor() const { return backColor_; }
    bool Drawing() const { return drawing_; }

    // Bar values, bars numbered 1 to 32; other numbers read 0 and are never written.
    int16_t GetValue(uint8_t index) const;
    void SetValue(uint8_t index, int16_t value);  // limited, drawn, reported through OnChange
    void PutValue(uint8_t index, int16_t value);  // the same without OnChange
    // Bar number under column x (no bar when ElementWidth is 0: 0 is returned).
    int ElementAt(int x) const;
    void DrawElement(int index);

  protected:
    void Paint() override;
    void MouseDown(gui::TMouseButton button, gui::TShiftState shift, int x, int y) override;
    void MouseMove(gui::TShiftState shift, int x, int y) override;
    void MouseUp(gui::TMouseButton button, gui::TShiftState shift, int x, int y) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    int16_t limited(int64_t value) const;
    void store(uint8_t index, int16_t value, bool report);
    void drawAt(int x, int y);
    void paintBar(int index);

    std::array<int16_t, kBars> values_{};
    int16_t elementWidth_ = 0;
    gui::TColor barColor_ = gui::clRed;
    gui::TColor backColor_ = gui::clMaroon;
    int16_t max_ = 0;
    int16_t min_ = 0;
    bool drawing_ = false;
    bool canvasShown_ = false;  // the image already holds the latest bars: show it as it is
};

}  // namespace vn::step_painter
