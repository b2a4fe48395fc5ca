/*
 * Holds the check button's sizes, colours, caption and state in private fields, which inline
 * getters return as they are. Changes go through setters, and storeAndPaint is the shared helper
 * that writes a field and paints at once, so the picture does not wait for a later paint event.
 * Mouse input arrives through the MouseDown and MouseUp overrides, and Paint draws from the same
 * fields. The sizes, margins and group number are 16-bit, so a wider integer is narrowed before a
 * setter sees it: 70000 arrives as 4464 with the usual wrap.
 */
#pragma once
// TVexlorChk: a windowless check button that shows a small coloured "LED" and a caption,
// optionally on a bevelled button face. Buttons of one parent with the same GroupIndex light
// one at a time.
#include <cstdint>
#include <string>

#include "platform/gui/control.h"

namespace vn::controls {

class TVexlorChk : public gui::TControl {
    Q_OBJECT
  public:
    explicit TVexlorChk(QWidget* parent = nullptr);
    ~TVexlorChk() override;

    int16_t LedWidth() const { return ledWidth_; }
    void setLedWidth(int16_t v);
    int16_t LedHeight() const { return ledHeight_; }
    void setLedHeight(int16_t v);
    int16_t CaptionMargin() const { return captionMargin_; }
    void setCaptionMargin(int16_t v);
    bool Checked() const { return checked_; }
    void setChecked(bool v);
    int16_t GroupIndex() const { return groupIndex_; }
    void setGroupIndex(int16_t v);
    gui::TColor UnlitColor() const { return unlitColor_; }
    void setUnlitColor(gui::TColor c);
    gui::TColor LitColor() const { return litColor_; }
    void setLitColor(gui::TColor c);
    gui::TColor UnlitHilite() const { return unlitHilite_; }
    void setUnlitHilite(gui::TColor c);
    gui::TColor LitHilite() const { return litHilite_; }
    void setLitHilite(gui::TColor c);
    gui::TColor UnliteShadow() const { return unliteShadow_; }
    void setUnliteShadow(gui::TColor c);
    gui::TColor LitShadow() const { return litShadow_; }
    void setLitShadow(gui::TColor c);
    gui::TColor ColorFace() const { return colorFace_; }
    void setColorFace(gui::TColor c);
    gui::TColor ColorHilite() const { return colorHilite_; }
    void setColorHilite(gui::TColor c);
    gui::TColor ColorShadow() const { return colorShadow_; }
    void setColorShadow(gui::TColor c);
    int16_t BevelWidth() const { return bevelWidth_; }
    void setBevelWidth(int16_t v);
    int16_t LedBevel() const { return ledBevel_; }
    void setLedBevel(int16_t v);
    bool DrawButton() const { return drawButton_; }
    void setDrawButton(bool v);
    const std::string& Caption() const { return caption_; }
    void setCaption(const std::string& text);  // keeps at most 255 characters

    bool Pressed() const { return pressed_; }
    // The LED rectangle before its rings, in the look of the moment.
    gui::TRect LedRect() const;

  protected:
    void Paint() override;
    void MouseDown(gui::TMouseButton button, gui::TShiftState shift, int x, int y) override;
    void MouseUp(gui::TMouseButton button, gui::TShiftState shift, int x, int y) override;

  private:
    // T is deduced from both arguments, so the field and the value must have exactly the same
    // type. A plain int literal passed with an int16_t field does not compile, which keeps silent
    // conversions out of this helper.
    template <typename T>
    void storeAndPaint(T& field, T value) {
        // There is no test for an unchanged value, so storing the same value again still paints.
        // The store comes first because PaintNow has to see the new value.
        field = value;
        PaintNow();
    }
    void UncheckGroup();

    int16_t ledWidth_ = 12;
    int16_t ledHeight_ = 12;
    int16_t captionMargin_ = 6;
    bool checked_ = false;
    int16_t groupIndex_ = 0;
    // The colours come in matching unlit and lit sets of face, highlight and shadow; keep a new
    // colour in both sets, or one state has nothing to draw with.
    gui::TColor unlitColor_ = gui::clGreen;
    gui::TColor litColor_ = gui::clLime;
    gui::TColor unlitHilite_ = gui::clLime;
    gui::TColor litHilite_ = gui::clWhite;
    gui::TColor unliteShadow_ = gui::clBlack;
    gui::TColor litShadow_ = gui::clBlack;
    gui::TColor colorFace_ = gui::clGray;
    gui::TColor colorHilite_ = gui::clSilver;
    gui::TColor colorShadow_ = gui::clBlack;
    bool pressed_ = false;
    int16_t bevelWidth_ = 2;
    int16_t ledBevel_ = 1;
    bool drawButton_ = true;
    std::string caption_;
};

}  // namespace vn::controls
