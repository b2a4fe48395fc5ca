/*
 * Declares a container control framed by up to two bevels with a border between them, and a
 * caption inside. The public setters change the private fields and ask for a redraw, and Paint
 * reads the fields back. Both bevels share one width and one pair of colours.
 */
#pragma once
// TRadPanel: a panel whose bevels are drawn in two colours of its own instead of the system
// button colours.
#include <cstdint>
#include <string>

#include "platform/gui/control.h"

namespace vn::controls {

enum TPanelBevel : uint8_t { bvNone, bvLowered, bvRaised };
using gui::taCenter;
using gui::taLeftJustify;
using gui::TAlignment;
using gui::taRightJustify;

class TRadPanel : public gui::TControl {
    Q_OBJECT
  public:
    explicit TRadPanel(QWidget* parent = nullptr);

    gui::TColor HiliteColor() const { return hiliteColor_; }
    void setHiliteColor(gui::TColor c);
    gui::TColor ShadowColor() const { return shadowColor_; }
    void setShadowColor(gui::TColor c);

    TAlignment Alignment() const { return alignment_; }
    void setAlignment(TAlignment a);
    TPanelBevel BevelInner() const { return bevelInner_; }
    void setBevelInner(TPanelBevel b);
    TPanelBevel BevelOuter() const { return bevelOuter_; }
    void setBevelOuter(TPanelBevel b);
    int BevelWidth() const { return bevelWidth_; }
    void setBevelWidth(int w);
    int BorderWidth() const { return borderWidth_; }
    void setBorderWidth(int w);
    const std::string& Caption() const { return caption_; }
    void setCaption(const std::string& text);

  protected:
    void Paint() override;

  private:
    // Writes its result into top and bottom, whatever they held before. A lowered bevel gets the
    // pair swapped; callers leave bvNone out, since it would get the raised colours.
    void AdjustColors(TPanelBevel bevel, gui::TColor& top, gui::TColor& bottom) const;

    gui::TColor hiliteColor_ = gui::clWhite;
    gui::TColor shadowColor_ = gui::clBlack;
    TAlignment alignment_ = taCenter;
    TPanelBevel bevelInner_ = bvNone;
    // By default there is a single raised edge, one pixel wide, and no border.
    TPanelBevel bevelOuter_ = bvRaised;
    int bevelWidth_ = 1;
    int borderWidth_ = 0;
    std::string caption_;
};

}  // namespace vn::controls
