/*
 * Turns the color values used by the controls into real colors and back. A TColor is either plain
 * RGB or, when negative, a reference to a system color; ColorToRGB settles which, asking
 * GetSysColor for the second kind, and ToQColor and ToPixel both go through it. System colors come
 * from the running application's palette, or from a fixed table when there is none. MulDiv stands
 * apart as rounded integer scaling.
 */
#include <QGuiApplication>
#include <QPalette>
#include <cstdlib>
#include <limits>

#include "platform/gui/types.h"

namespace vn::gui {
namespace {

// The classic scheme, used when no application (and so no palette) exists.
constexpr TColor kClassic[] = {
    RGB(192, 192, 192), RGB(0, 128, 128),   RGB(0, 0, 128),     RGB(128, 128, 128),
    RGB(192, 192, 192), RGB(255, 255, 255), RGB(0, 0, 0),       RGB(0, 0, 0),
    RGB(0, 0, 0),       RGB(255, 255, 255), RGB(192, 192, 192), RGB(192, 192, 192),
    RGB(128, 128, 128), RGB(0, 0, 128),     RGB(255, 255, 255), RGB(192, 192, 192),
    RGB(128, 128, 128), RGB(128, 128, 128), RGB(0, 0, 0),       RGB(192, 192, 192),
    RGB(255, 255, 255), RGB(0, 0, 0),       RGB(223, 223, 223), RGB(0, 0, 0),
    RGB(255, 255, 225)};

TColor fromQ(const QColor& c) { return RGB(c.red(), c.green(), c.blue()); }

}  // namespace

TColor GetSysColor(int index) {
    // The size of kClassic bounds the index for both tables; anything outside gives black.
    if (index < 0 || index >= static_cast<int>(std::size(kClassic))) return clBlack;
    // A plain QCoreApplication has no palette, so the type is tested and not just the pointer.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
        return kClassic[index];
    const QPalette p = QGuiApplication::palette();
    using R = QPalette::ColorRole;
    struct Entry {
        int index;
        QPalette::ColorGroup group;
        R role;
    };
    // Read by position, so the rows must follow the COLOR_ values from 0 upwards and be as many as
    // in kClassic.
    static const Entry kMap[] = {
        {COLOR_SCROLLBAR, QPalette::Active, R::Mid},
        {COLOR_BACKGROUND, QPalette::Active, R::Dark},
        {COLOR_ACTIVECAPTION, QPalette::Active, R::Highlight},
        {COLOR_INACTIVECAPTION, QPalette::Inactive, R::Mid},
        {COLOR_MENU, QPalette::Active, R::Window},
        {COLOR_WINDOW, QPalette::Active, R::Base},
        {COLOR_WINDOWFRAME, QPalette::Active, R::Shadow},
        {COLOR_MENUTEXT, QPalette::Active, R::WindowText},
        {COLOR_WINDOWTEXT, QPalette::Active, R::Text},
        {COLOR_CAPTIONTEXT, QPalette::Active, R::HighlightedText},
        {COLOR_ACTIVEBORDER, QPalette::Active, R::Button},
        {COLOR_INACTIVEBORDER, QPalette::Inactive, R::Button},
        {COLOR_APPWORKSPACE, QPalette::Active, R::Mid},
        {COLOR_HIGHLIGHT, QPalette::Active, R::Highlight},
        {COLOR_HIGHLIGHTTEXT, QPalette::Active, R::HighlightedText},
        {COLOR_BTNFACE, QPalette::Active, R::Button},
        {COLOR_BTNSHADOW, QPalette::Active, R::Dark},
        {COLOR_GRAYTEXT, QPalette::Disabled, R::Text},
        {COLOR_BTNTEXT, QPalette::Active, R::ButtonText},
        {COLOR_INACTIVECAPTIONTEXT, QPalette::Inactive, R::WindowText},
        {COLOR_BTNHIGHLIGHT, QPalette::Active, R::Light},
        {COLOR_3DDKSHADOW, QPalette::Active, R::Shadow},
        {COLOR_3DLIGHT, QPalette::Active, R::Midlight},
        {COLOR_INFOTEXT, QPalette::Active, R::ToolTipText},
        {COLOR_INFOBK, QPalette::Active, R::ToolTipBase},
    };
    return fromQ(p.color(kMap[index].group, kMap[index].role));
}

TColor ColorToRGB(TColor color) {
    // The low byte is the index: 0x80000005 is negative as a TColor and picks row 5, COLOR_WINDOW.
    if (color < 0) return GetSysColor(color & 0xFF);
    return color & 0x00FFFFFF;
}

QColor ToQColor(TColor color) {
    const TColor c = ColorToRGB(color);
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// Gives an opaque 0xAARRGGBB value, with red and blue the other way round than in a TColor: RGB(0,
// 0, 128) becomes 0xFF000080.
uint32_t ToPixel(TColor color) {
    const TColor c = ColorToRGB(color);
    return 0xFF000000u | (static_cast<uint32_t>(GetRValue(c)) << 16) |
           (static_cast<uint32_t>(GetGValue(c)) << 8) | static_cast<uint32_t>(GetBValue(c));
}

// Alpha is dropped. A system color sent through ToPixel comes back as plain RGB and no longer
// follows the palette.
TColor FromPixel(uint32_t pixel) {
    return RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
}

// Returns a * b / c rounded to nearest, with the product held in 64 bits so that it cannot
// overflow. A zero divisor or a result beyond 32 bits gives -1, which can also be a true result.
int32_t MulDiv(int32_t a, int32_t b, int32_t c) {
    if (c == 0) return -1;
    const int64_t p = static_cast<int64_t>(a) * b;
    const int64_t ap = std::llabs(p), ac = std::llabs(static_cast<int64_t>(c));
    // With 5 * 1 / 2 this is (5 + 1) / 2 = 3; the sign is put back afterwards, so -5 * 1 / 2 gives
    // -3.
    int64_t q = (ap + ac / 2) / ac;  // halves away from zero (ac odd: exact half impossible)
    if ((p < 0) != (c < 0)) q = -q;
    if (q > std::numeric_limits<int32_t>::max() || q < std::numeric_limits<int32_t>::min())
        return -1;
    return static_cast<int32_t>(q);
}

}  // namespace vn::gui
