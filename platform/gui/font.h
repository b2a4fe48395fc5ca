#pragma once
// Fonts by name and pixel height, as the controls and forms ask for them.
#include <QFont>
#include <string>

#include "platform/gui/types.h"

namespace vn::gui {

enum TFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = unsigned;

// Height < 0: character height in pixels (without internal leading), as the forms give it
// (Arial, height -11). Height > 0: cell height including internal leading. Size is in points
// at PixelsPerInch and sets Height to -Size * PixelsPerInch / 72.
struct TFont {
    std::string Name = "MS Sans Serif";
    int Height = -11;
    TFontStyles Style = 0;
    TColor Color = clWindowText;
    int PixelsPerInch = 96;

    int Size() const;
    void SetSize(int points);
    friend bool operator==(const TFont&, const TFont&) = default;
};

// The family drawn for a font name: Arial, Helvetica and MS Sans Serif map to Liberation Sans
// (metrically compatible with Arial) when installed, else to the system's sans-serif font;
// Courier and Times names map to Liberation Mono and Serif the same way.
QString ResolveFamily(const std::string& name);
// The Qt font for a TFont (pixel-sized, no hinting differences between screens).
QFont ToQFont(const TFont& font);
// Whether the metric-compatible family for Arial is installed.
bool HaveLiberationSans();

}  // namespace vn::gui
