#pragma once
// Balloon hints: the hint window drawn as a speech balloon whose tail tip touches the mouse
// cursor, with a solid or shaded drop shadow, kept on the screen by flipping it to the other
// side of the cursor; and the components that carry its settings and install it as the
// application's hint window class.
#include <QImage>
#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "controls/hint_style.h"
#include "platform/gui/hint_window.h"
#include "platform/gui/region.h"

namespace vn::controls {

enum TBalloonShape { bsRoundRect, bsRectangle };
enum TBalloonShadowStyle { ssShaded, ssSolid };
enum TBalloonPosition { bpAboveLeft, bpAboveRight, bpBelowLeft, bpBelowRight };
enum TBalloonOperation { boDefault, boNoShowMouseDown, boUseRegions };
using TShadowDepth = int;  // 0 to 16

struct TBalloonSettings {
    gui::TColor BorderColor = gui::clBlack;
    gui::TColor Color = gui::clBlack;
    gui::TFont Font;
    int16_t MaxWidth = 0;
    int16_t MaxWidthPixels = 0;
    TBalloonOperation Operation = boDefault;
    TBalloonPosition Position = bpAboveLeft;
    TShadowDepth ShadowDepth = 0;
    TBalloonShadowStyle ShadowStyle = ssShaded;
    TBalloonShape Shape = bsRoundRect;
    THintStyle Style = hsDefault;
};

// ---- geometry (pure) ----

struct BalloonGeometry {
    gui::TRect body;
    std::array<gui::TPoint, 3> points;  // tail tip first
    gui::TRect text;
};
BalloonGeometry GetBalloonGeometry(TBalloonPosition position, int width, int height, int depth);
// The window rectangle (0, 0, W, H) moved against the cursor for the position.
gui::TRect OffsetToCursor(TBalloonPosition position, int width, int height, int cx, int cy);
// The position after the screen-edge flips of a showing (one test per axis, no second test).
TBalloonPosition FlipPosition(TBalloonPosition position, int width, int height, int cx, int cy,
                              int screenWidth, int screenHeight);
gui::TRegion CreateBalloonRgn(TBalloonShape shape, const gui::TRect& body,
                              const std::array<gui::TPoint, 3>& points, int offset);
// The window size for a measured text (Tw x Th) and shadow depth.
inline int BalloonWidth(int textWidth, int depth) { return std::max(textWidth + depth + 33, 59); }
inline int BalloonHeight(int textHeight, int depth) { return textHeight + depth + 38; }

// 8 x 8 checkerboard, black where x + y is even.
const QImage& ShadePattern();

// ---- the window ----

class TBalloonWindow : public gui::THintWindow {
    Q_OBJECT
  public:
    explicit TBalloonWindow(QWidget* owner = nullptr);
    ~TBalloonWindow() override;

    const TBalloonSettings* Settings = nullptr;  // never owned
    TBalloonPosition CurrentPosition = bpAboveLeft;
    gui::TColor FillColor = gui::clWhite;
    gui::TColor FrameColor = gui::clBlack;

    void UpdateBalloonSize();
    // The picture of the screen the window will cover, taken before it shows (the window's
    // own surface cannot show the screen beneath it). Null when the desktop gives none.
    void setScreenPicture(const QImage& picture) { screen_ = picture; }
    // Whether unpainted pixels are left transparent for the compositor instead.
    bool UsesTranslucency() const { return translucent_; }

  protected:
    void TextChanged() override;
    void Paint() override;
    void ShowWindow(bool shown) override;
    const TBalloonSettings& settings() const;

    QImage screen_;
    bool translucent_ = false;
};

class TBalloonHintWindow : public TBalloonWindow {
    Q_OBJECT
  public:
    explicit TBalloonHintWindow(QWidget* owner = nullptr);
    void ActivateHint(const gui::TRect& rect, const std::string& hint) override;

    // Where the cursor is taken from (tests place it); the real cursor when unset.
    static std::function<QPoint()>& CursorSource();
    // Whether a mouse button is down (tests hold one); the platform's state when unset.
    static std::function<bool()>& ButtonSource();
};

// The balloon shown in hook mode and its hook (0 when none).
TBalloonWindow* BalloonWnd();
int BalloonHook();
bool MouseMovedOnce();

// ---- the components ----

class TBalloonBase {
  public:
    TBalloonBase();
    virtual ~TBalloonBase();
    TBalloonBase(const TBalloonBase&) = delete;
    TBalloonBase& operator=(const TBalloonBase&) = delete;

    bool Designing = false;  // the component is being designed in a form designer

    gui::TColor BorderColor() const { return s_.BorderColor; }
    void setBorderColor(gui::TColor c) { s_.BorderColor = c; }
    gui::TColor Color() const { return s_.Color; }
    void setColor(gui::TColor c) { s_.Color = c; }
    const gui::TFont& Font() const { return s_.Font; }
    void setFont(const gui::TFont& f) { s_.Font = f; }
    int16_t MaxWidth() const { return s_.MaxWidth; }
    int16_t MaxWidthPixels() const { return s_.MaxWidthPixels; }
    void setMaxWidth(int16_t value);
    TBalloonOperation Operation() const { return s_.Operation; }
    void setOperation(TBalloonOperation o);
    TBalloonPosition Position() const { return s_.Position; }
    void setPosition(TBalloonPosition p) { s_.Position = p; }
    TShadowDepth ShadowDepth() const { return s_.ShadowDepth; }
    void setShadowDepth(TShadowDepth d) { s_.ShadowDepth = std::clamp(d, 0, 16); }
    TBalloonShadowStyle ShadowStyle() const { return s_.ShadowStyle; }
    void setShadowStyle(TBalloonShadowStyle s) { s_.ShadowStyle = s; }
    TBalloonShape Shape() const { return s_.Shape; }
    void setShape(TBalloonShape s) { s_.Shape = s; }
    THintStyle Style() const { return s_.Style; }
    void setStyle(THintStyle s);

  protected:
    TBalloonSettings s_;
};

class TBalloonHint : public TBalloonBase {
  public:
    TBalloonHint();
    ~TBalloonHint() override;
    bool Active() const { return active_; }
    void setActive(bool value);

  private:
    bool active_ = false;
};

// The settings of the most recently created TBalloonHint; null before any and after its end.
const TBalloonSettings*& LiveSettings();

}  // namespace vn::controls
