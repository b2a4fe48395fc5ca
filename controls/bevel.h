#pragma once
// TRadBevel: a windowless box, etched frame or line whose light and dark colours are
// properties, so that a form can keep its own colour scheme.
#include <cstdint>

#include "platform/gui/control.h"

namespace vn::controls {

enum TBevelStyle : uint8_t { bsLowered, bsRaised };
enum TBevelShape : uint8_t {
    bsBox,
    bsFrame,
    bsTopLine,
    bsBottomLine,
    bsLeftLine,
    bsRightLine,
    bsCenterHorizLine,
    bsCenterVertLine
};

class TRadBevel : public gui::TControl {
    Q_OBJECT
  public:
    explicit TRadBevel(QWidget* parent = nullptr);

    gui::TColor HiliteColor() const { return hiliteColor_; }
    void setHiliteColor(gui::TColor c);
    gui::TColor ShadowColor() const { return shadowColor_; }
    void setShadowColor(gui::TColor c);
    TBevelStyle Style() const { return style_; }
    void setStyle(TBevelStyle s);
    TBevelShape Shape() const { return shape_; }
    void setShape(TBevelShape s);

  protected:
    void Paint() override;

  private:
    void BevelRect(int left, int top, int right, int bottom, gui::TColor c1, gui::TColor c2);
    void BevelLine(gui::TColor color, int x1, int y1, int x2, int y2);

    gui::TColor hiliteColor_ = gui::clSilver;
    gui::TColor shadowColor_ = gui::clBlack;
    TBevelStyle style_ = bsLowered;
    TBevelShape shape_ = bsBox;
};

}  // namespace vn::controls
