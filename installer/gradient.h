#pragma once
// Gradient fills: the band routines and the control that fills its rectangle with them.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gui/control.h"

namespace vn::installer {

using gui::TCanvas;
using gui::TColor;
using gui::TRect;

enum TFountainStyle : uint8_t { fsHorizontal, fsVertical, fsCircular };

// A palette of the band colours (RGB values, band 0 first). The displays we draw on have no
// hardware palette, so selecting one changes nothing; it is kept so that band colours are
// still sent as palette-relative colours, and for the entries themselves.
struct TFountainPalette {
    std::vector<TColor> entries;
};
using FountainPaletteHandle = std::shared_ptr<const TFountainPalette>;

// Colour of band i of a gradient of n bands (n >= 2); from and to are RGB values.
TColor BlendColor(TColor fromRgb, TColor toRgb, int n, int i);
// The brush colour of band i: palette-relative (top byte 2) when a palette is in use.
TColor FountainBandColor(TColor fromRgb, TColor toRgb, int steps, int i, bool palette);
// Rectangle of band i of a horizontal or vertical gradient.
TRect FountainBand(TFountainStyle style, int i, int steps, int width, int height);
// Diameter of the outermost circle of a circular gradient over width x height.
int FountainDiameter(int width, int height);
// Bounding rectangle of circle i of a circular gradient whose outermost diameter is d.
TRect FountainCircle(int i, int steps, int d, int width, int height);

// None when steps < 2 or the two colours are equal as RGB values.
FountainPaletteHandle CreateFountainPalette(TColor from, TColor to, int steps);
void FillFountain(TCanvas& canvas, TColor from, TColor to, int steps, TFountainStyle style,
                  int width, int height, const FountainPaletteHandle& palette);
// Selects and realises a palette into the canvas; returns the one selected before. With a
// true-colour canvas there is nothing to realise and no palette is selected before.
FountainPaletteHandle SelectFountainPalette(TCanvas& canvas, const FountainPaletteHandle& palette);
// Paints a whole gradient, through an off-screen bitmap unless drawOnScreen is set or no
// bitmap can be had. Returns whether the off-screen bitmap was used.
bool DrawFountain(TCanvas& canvas, TColor from, TColor to, int steps, TFountainStyle style,
                  int width, int height, const FountainPaletteHandle& palette, bool drawOnScreen);

// TFountainFill: a windowless control filled with a gradient of Steps bands.
class TFountainFill : public gui::TControl {
    Q_OBJECT
  public:
    explicit TFountainFill(QWidget* parent = nullptr);
    ~TFountainFill() override;

    bool DrawOnScreen() const { return drawOnScreen_; }
    void setDrawOnScreen(bool v);
    TColor FromColor() const { return fromColor_; }
    void setFromColor(TColor c);
    int Steps() const { return steps_; }
    void setSteps(int n);
    TFountainStyle Style() const { return style_; }
    void setStyle(TFountainStyle s);
    TColor ToColor() const { return toColor_; }
    void setToColor(TColor c);
    bool UsePalette() const { return usePalette_; }
    void setUsePalette(bool v);

    // The cached palette (none until the next paint after it was dropped).
    const FountainPaletteHandle& Palette() const { return palette_; }
    // Whether the last paint went through an off-screen bitmap.
    bool LastPaintOffScreen() const { return lastOffScreen_; }

  protected:
    void Paint() override;

  private:
    void dropPalette() { palette_.reset(); }

    bool drawOnScreen_ = false;
    TColor fromColor_ = gui::clAqua;
    int16_t steps_ = 20;
    TFountainStyle style_ = fsHorizontal;
    TColor toColor_ = gui::clBlack;
    bool usePalette_ = true;
    FountainPaletteHandle palette_;
    bool lastOffScreen_ = false;
};

}  // namespace vn::installer
