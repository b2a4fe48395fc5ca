/*
 * Shows hints as speech balloons with a tail towards the cursor and an optional shadow.
 * TBalloonHint publishes its settings through LiveSettings and makes the application create
 * TBalloonHintWindow objects. ActivateHint then picks colours and font, measures the text, chooses
 * a side that fits the screen, takes a picture of what lies beneath and shows the window, which
 * Paint composes from that picture. Without a window region the balloon is really a rectangle with
 * a copied background, so an application event hook hides it on mouse activity or when something
 * beneath repaints.
 */
#include "controls/balloon.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QScreen>
#include <QWidget>

#include "platform/gui/application.h"

namespace vn::controls {
namespace {

// These three describe the balloon shown without a region. ActivateHint sets them; hiding or
// destroying that window clears the pointer and the hook. A hook number of 0 means that none is
// installed.
TBalloonWindow* gBalloonWnd = nullptr;
int gBalloonHook = 0;
bool gMouseMovedOnce = false;

QSize screenSize() {
    const QScreen* s = QGuiApplication::primaryScreen();
    // Without a screen, 640 by 480 keeps the width calculations above zero.
    return s ? s->geometry().size() : QSize(640, 480);
}

// Used by a window without settings. The values are worked out at the first call and kept, so a
// later change of screen size has no effect on them. MaxWidth -4 stands for a quarter of the
// screen: 480 pixels of 1920.
const TBalloonSettings& fallbackSettings() {
    static const TBalloonSettings s = [] {
        TBalloonSettings d;
        d.Position = bpAboveRight;
        d.ShadowDepth = 8;
        d.MaxWidth = -4;
        d.MaxWidthPixels = static_cast<int16_t>(screenSize().width() / 4);
        return d;
    }();
    return s;
}

// May be called repeatedly. The number is cleared even when the application is already gone, so a
// dead hook is not removed later.
void removeHook() {
    if (gBalloonHook != 0) {
        if (gui::Application()) gui::Application()->RemoveEventHook(gBalloonHook);
        gBalloonHook = 0;
    }
}

void cancelHint() {
    if (gui::Application()) gui::Application()->CancelHint();
    // A balloon that is not the application's hint window is hidden directly.
    if (gBalloonWnd && gBalloonWnd->isVisible()) gBalloonWnd->hide();
}

// The task hook: the program's mouse and paint activity ends a balloon shown without regions.
void balloonHookProc(QObject* receiver, QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::NonClientAreaMouseButtonPress:
            if (receiver->isWindowType()) cancelHint();
            break;
        case QEvent::MouseMove:
            if (!receiver->isWindowType()) break;  // counted once, at the window
            // The first move after showing just sets the flag; the second one hides the balloon.
            if (gMouseMovedOnce)
                cancelHint();
            else
                gMouseMovedOnce = true;
            break;
        case QEvent::Paint: {
            auto* w = qobject_cast<QWidget*>(receiver);
            // The balloon's own painting must not count, or it would hide itself as soon as it was
            // drawn.
            if (!w || !gBalloonWnd || w == gBalloonWnd || gBalloonWnd->isAncestorOf(w)) break;
            const QRect update = static_cast<QPaintEvent*>(event)->rect();
            // The paint rectangle is relative to its widget and the balloon's frame is in screen
            // coordinates, so it is converted before they are compared.
            const QRect global(w->mapToGlobal(update.topLeft()),
                               w->mapToGlobal(update.bottomRight()));
            if (global.intersects(gBalloonWnd->frameGeometry())) cancelHint();
            break;
        }
        default:
            break;
    }
}

}  // namespace

// ---- geometry ----

BalloonGeometry GetBalloonGeometry(TBalloonPosition position, int W, int H, int D) {
    // W and H are the whole window, including D pixels at the right and bottom for the shadow. The
    // tail takes 19 rows above or below the body, and the body stands 15 columns in from the
    // tail's side.
    BalloonGeometry g;
    switch (position) {
        case bpAboveLeft:
            g.body = gui::Rect(0, 0, W - D - 15, H - D - 19);
            g.points = {{{W - D, H - D}, {W - D - 21, H - D - 20}, {W - D - 41, H - D - 20}}};
            break;
        case bpAboveRight:
            // With W 200, H 100 and D 8 the body is (15, 0) to (192, 73), the tail's tip is (0,
            // 92) and its base runs from (21, 72) to (41, 72).
            g.body = gui::Rect(15, 0, W - D, H - D - 19);
            g.points = {{{0, H - D}, {21, H - D - 20}, {41, H - D - 20}}};
            break;
        case bpBelowLeft:
            g.body = gui::Rect(0, 19, W - D - 15, H - D);
            g.points = {{{W - D, 0}, {W - D - 21, 19}, {W - D - 41, 19}}};
            break;
        case bpBelowRight:
            g.body = gui::Rect(15, 19, W - D, H - D);
            g.points = {{{0, 0}, {21, 19}, {41, 19}}};
            break;
    }
    g.text = g.body.Inflate(-9, -9);
    return g;
}

gui::TRect OffsetToCursor(TBalloonPosition position, int W, int H, int cx, int cy) {
    const gui::TRect r = gui::Rect(0, 0, W, H);
    switch (position) {
        case bpAboveLeft:
            return r.Offset(cx - W, cy - H);
        case bpAboveRight:
            return r.Offset(cx, cy - H);
        case bpBelowLeft:
            return r.Offset(cx - W, cy);
        case bpBelowRight:
            // The right and bottom edges of a rectangle are exclusive, so the other three
            // positions already leave out the cursor's pixel. This one would start on it without
            // the shift by 1.
            return r.Offset(cx + 1, cy + 1);
    }
    return r;
}

TBalloonPosition FlipPosition(TBalloonPosition position, int W, int H, int cx, int cy,
                              int screenWidth, int screenHeight) {
    const gui::TRect r = OffsetToCursor(position, W, H, cx, cy);
    // Takes the position apart as below * 2 + right, so the enum's order must stay above left,
    // above right, below left, below right.
    int below = static_cast<int>(position) / 2;
    int right = static_cast<int>(position) % 2;
    // The top and left tests come last and win when the balloon fits on neither side. For above
    // right, 200 by 100, cursor (1850, 50) on 1920 by 1080: the right edge 2050 is too far and the
    // top is -50, so the result is below left.
    if (r.Top + H > screenHeight) below = 0;
    if (r.Top < 0) below = 1;
    if (r.Left + W > screenWidth) right = 0;
    if (r.Left < 0) right = 1;
    return static_cast<TBalloonPosition>(below * 2 + right);
}

gui::TRegion CreateBalloonRgn(TBalloonShape shape, const gui::TRect& bodyIn,
                              const std::array<gui::TPoint, 3>& pointsIn, int offset) {
    gui::TRect body = bodyIn;
    std::vector<gui::TPoint> points(pointsIn.begin(), pointsIn.end());
    // The shadow is the same shape moved right and down by the shadow depth; the balloon itself
    // uses offset 0.
    if (offset > 0) {
        body = body.Offset(offset, offset);
        for (gui::TPoint& p : points) p = {p.x + offset, p.y + offset};
    }
    const gui::TRegion b =
        shape == bsRoundRect
            ? gui::TRegion::CreateRoundRectRgn(body.Left, body.Top, body.Right, body.Bottom, 18, 18)
            : gui::TRegion::CreateRectRgn(body.Left, body.Top, body.Right, body.Bottom);
    const gui::TRegion tail = gui::TRegion::CreatePolygonRgn(points, false);
    // The tail's base lies on the body's outermost row, so the union has no gap between them.
    return gui::TRegion::Combine(tail, b, gui::RGN_OR);
}

// A checkerboard for combining with AND: white squares keep the picture, black ones darken it.
// Pixels with an even x + y are black, and Paint's transparent branch repeats that rule.
const QImage& ShadePattern() {
    static const QImage pattern = [] {
        QImage img = gui::TCanvas::NewImage(8, 8);
        img.fill(0xFFFFFFFFu);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                if ((x + y) % 2 == 0) img.setPixel(x, y, 0xFF000000u);
        return img;
    }();
    return pattern;
}

namespace {

void drawBalloon(gui::TCanvas& c, TBalloonShape shape, const BalloonGeometry& g, int offset,
                 gui::TColor fill, gui::TColor frame) {
    // Filled before it is framed, since the fill would cover the frame.
    const gui::TRegion rgn = CreateBalloonRgn(shape, g.body, g.points, offset);
    c.Brush.Style = gui::bsSolid;
    c.Brush.Color = fill;
    c.FillRegion(rgn);
    c.Brush.Color = frame;
    c.FrameRegion(rgn, 1, 1);
}

}  // namespace

// ---- the window ----

TBalloonWindow::TBalloonWindow(QWidget* owner) : gui::THintWindow(owner) {
    // Popup and disabled: the balloon takes no input, clicks reach the windows beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setWindowFlag(Qt::WindowTransparentForInput);
    // Where the desktop cannot give a picture of the screen (Wayland), the compositor shows
    // what lies beneath through transparent pixels instead.
    translucent_ = QGuiApplication::platformName().startsWith("wayland");
    if (translucent_) setAttribute(Qt::WA_TranslucentBackground);
}

TBalloonWindow::~TBalloonWindow() {
    // Another balloon may have taken over the hook since; it must survive the end of this one.
    if (gBalloonWnd == this) {
        gBalloonWnd = nullptr;
        removeHook();
    }
}

const TBalloonSettings& TBalloonWindow::settings() const {
    return Settings ? *Settings : fallbackSettings();
}

void TBalloonWindow::TextChanged() {
    gui::THintWindow::TextChanged();
    UpdateBalloonSize();
}

void TBalloonWindow::UpdateBalloonSize() {
    const TBalloonSettings& s = settings();
    const int D = s.ShadowDepth;
    // The room around the text: the shadow depth, 15 columns beside the tail and a 9 pixel margin
    // on both sides, 15 + 18 = 33.
    const int M = D + 33;
    const QPoint cursor =
        TBalloonHintWindow::CursorSource() ? TBalloonHintWindow::CursorSource()() : QCursor::pos();
    const int sw = screenSize().width();
    // Takes the wider side of the cursor, then applies the limit. With the cursor at 1500 of 1920,
    // a limit of 480 and a shadow of 8, the text wraps at 480 - 41 = 439 pixels.
    int A = std::max(cursor.x(), sw - cursor.x());
    if (s.MaxWidthPixels < A) A = s.MaxWidthPixels;
    Canvas().Font = Font();
    gui::TRect r = gui::Rect(0, 0, A - M, 0);
    // DT_CALCRECT draws nothing and changes r to the size the wrapped text needs. The canvas must
    // have the balloon's font by then.
    Canvas().DrawText(Caption(), r, gui::DT_CALCRECT | gui::DT_WORDBREAK | gui::DT_NOPREFIX);
    resize(BalloonWidth(r.Right, D), BalloonHeight(r.Bottom, D));
}

void TBalloonWindow::Paint() {
    const TBalloonSettings& s = settings();
    const int W = width(), H = height(), D = s.ShadowDepth;
    const BalloonGeometry g = GetBalloonGeometry(CurrentPosition, W, H, D);
    // Everything is composed in this image, starting from the screen picture if there is one, and
    // copied to the window in one step at the end.
    QImage image = gui::TCanvas::NewImage(W, H);
    if (!screen_.isNull()) image = screen_.convertToFormat(QImage::Format_ARGB32).copy(0, 0, W, H);
    gui::TCanvas ic(&image);
    if (D > 0 && s.ShadowStyle == ssSolid) {
        drawBalloon(ic, s.Shape, g, D, gui::clBlack, gui::clBlack);
    } else if (D > 0) {
        // The shaded shadow starts as a copy of the background with every other pixel black. The
        // mask then confines it to the shadow's shape.
        QImage shade = image.copy();
        gui::TCanvas sc(&shade);
        sc.Brush.Style = gui::bsPattern;
        sc.Brush.Pattern = ShadePattern();
        sc.PatBlt(gui::Rect(0, 0, W, H), gui::cmPatAnd);
        sc.Brush = gui::TBrush{};
        // White outside the balloon and its shadow, black within them.
        QImage mask = gui::TCanvas::NewImage(W, H);
        gui::TCanvas mc(&mask);
        mc.Brush.Color = gui::clWhite;
        mc.FillRect(gui::Rect(0, 0, W, H));
        drawBalloon(mc, s.Shape, g, 0, gui::clBlack, gui::clBlack);
        drawBalloon(mc, s.Shape, g, D, gui::clBlack, gui::clBlack);
        mc.Flush();
        // OR with the mask turns the outside white and leaves the checkerboard within the shape.
        sc.CopyMode = gui::cmSrcPaint;
        sc.Draw(0, 0, mask);
        sc.Flush();
        // AND with white changes nothing, so the background outside survives and the shape gets
        // its dark pixels.
        ic.CopyMode = gui::cmSrcAnd;
        ic.Draw(0, 0, shade);
        ic.CopyMode = gui::cmSrcCopy;
    }
    // Drawn after the shadow, because it has to cover the part that lies under the balloon.
    drawBalloon(ic, s.Shape, g, 0, FillColor, FrameColor);
    ic.Font = Font();
    ic.Brush.Style = gui::bsClear;
    gui::TRect text = g.text;
    ic.DrawText(Caption(), text, gui::DT_WORDBREAK | gui::DT_NOPREFIX);
    ic.Flush();
    if (screen_.isNull() && translucent_) {
        // No picture of the screen: what is not balloon or shadow stays see-through.
        const gui::TRegion balloon = CreateBalloonRgn(s.Shape, g.body, g.points, 0);
        const gui::TRegion shadow =
            D > 0 ? CreateBalloonRgn(s.Shape, g.body, g.points, D) : gui::TRegion();
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                if (balloon.Contains(x, y)) continue;
                const bool dark =
                    shadow.Contains(x, y) && (s.ShadowStyle == ssSolid || (x + y) % 2 == 0);
                // Dark shadow pixels stay opaque. The rest, including the gaps of the
                // checkerboard, gets alpha 0.
                if (!dark) image.setPixel(x, y, 0u);
            }
    }
    Canvas().CopyMode = gui::cmSrcCopy;
    Canvas().Draw(0, 0, image);
}

void TBalloonWindow::ShowWindow(bool shown) {
    // Showing needs nothing here, as ActivateHint installs the hook itself after show().
    if (shown) return;
    if (gBalloonWnd == this) gBalloonWnd = nullptr;
    removeHook();
}

TBalloonWindow* BalloonWnd() { return gBalloonWnd; }
int BalloonHook() { return gBalloonHook; }
bool MouseMovedOnce() { return gMouseMovedOnce; }

TBalloonHintWindow::TBalloonHintWindow(QWidget* owner) : TBalloonWindow(owner) {
    // Takes the pointer, not a copy, so later changes to the component's settings apply at the
    // next activation.
    Settings = LiveSettings();
}

// Returns a reference so that a caller can install its own cursor position. While the function is
// empty, the real cursor is used. ButtonSource works the same way for the mouse buttons.
std::function<QPoint()>& TBalloonHintWindow::CursorSource() {
    static std::function<QPoint()> f;
    return f;
}

std::function<bool()>& TBalloonHintWindow::ButtonSource() {
    static std::function<bool()> f;
    return f;
}

// Ignores the rectangle passed in and places the balloon by the cursor. The order matters: the
// font decides the size, the size decides the position, and the position decides which part of the
// screen is copied.
void TBalloonHintWindow::ActivateHint(const gui::TRect&, const std::string& hint) {
    const TBalloonSettings& s = settings();
    const bool buttonDown =
        ButtonSource() ? ButtonSource()() : QGuiApplication::mouseButtons() != Qt::NoButton;
    if (s.Operation == boNoShowMouseDown && buttonDown) {
        cancelHint();
        return;
    }
    setCaption(hint);
    gui::TFont font = Font();
    switch (s.Style) {
        case hsDefault:
            font = DefaultHintFont();
            FillColor =
                gui::Application() ? gui::Application()->HintColor : gui::RGB(255, 255, 128);
            FrameColor = gui::clWindowFrame;
            break;
        case hsCustom:
            font = s.Font;
            FillColor = s.Color;
            FrameColor = s.BorderColor;
            break;
        case hsSystem: {
            gui::TColor bg = gui::clInfoBk, fg = gui::clInfoText;
            GetSystemHintFont(font.PixelsPerInch, font, bg, fg);
            font.Color = fg;
            FillColor = bg;
            FrameColor = gui::clWindowFrame;
            break;
        }
    }
    setFont(font);
    // Measured again here, because a size taken when the caption changed used the previous font.
    UpdateBalloonSize();
    const QPoint cursor = CursorSource() ? CursorSource()() : QCursor::pos();
    const QSize screen = screenSize();
    const int W = width(), H = height();
    CurrentPosition =
        FlipPosition(s.Position, W, H, cursor.x(), cursor.y(), screen.width(), screen.height());
    const gui::TRect R = OffsetToCursor(CurrentPosition, W, H, cursor.x(), cursor.y());
    // The picture of the screen beneath, taken before the window covers it.
    screen_ = QImage();
    if (!translucent_ && QGuiApplication::primaryScreen()) {
        // A balloon still on screen would otherwise end up in its own background picture.
        if (isVisible()) hide();
        const QPixmap grab = QGuiApplication::primaryScreen()->grabWindow(0, R.Left, R.Top, W, H);
        // A picture of another size, as a scaled display can give, is dropped, since Paint takes
        // it pixel for pixel.
        if (!grab.isNull() && grab.width() == W && grab.height() == H) screen_ = grab.toImage();
    }
    move(R.Left, R.Top);
    Invalidate();
    show();
    // With a region the window really has the balloon's shape and what lies around it stays live,
    // so this branch returns without a hook.
    if (s.Operation == boUseRegions && SetWindowRgnProc()) {
        const BalloonGeometry g = GetBalloonGeometry(CurrentPosition, W, H, s.ShadowDepth);
        gui::TRegion rgn = CreateBalloonRgn(s.Shape, g.body, g.points, 0);
        if (s.ShadowDepth > 0)
            rgn = gui::TRegion::Combine(CreateBalloonRgn(s.Shape, g.body, g.points, s.ShadowDepth),
                                        rgn, gui::RGN_OR);
        setMask(rgn.qt());
        return;
    }
    // A mask left from an earlier activation would clip the new balloon.
    if (SetWindowRgnProc()) clearMask();
    gMouseMovedOnce = false;
    // The old hook goes first; overwriting its number would leave it installed with no way to
    // remove it.
    removeHook();
    gBalloonWnd = this;
    if (gui::Application())
        gBalloonHook =
            gui::Application()->AddEventHook([](QObject* r, QEvent* e) { balloonHookProc(r, e); });
}

// ---- the components ----

const TBalloonSettings*& LiveSettings() {
    static const TBalloonSettings* live = nullptr;
    return live;
}

// Goes through the setters so that derived values and fallbacks are applied, such as
// MaxWidthPixels from the -4.
TBalloonBase::TBalloonBase() {
    InitHintsys();
    setPosition(bpAboveRight);
    setShadowDepth(8);
    setShadowStyle(ssShaded);
    setShape(bsRoundRect);
    setMaxWidth(-4);
    setColor(gui::Application() ? gui::Application()->HintColor : gui::RGB(255, 255, 128));
    setStyle(hsDefault);
}

TBalloonBase::~TBalloonBase() = default;

// A negative value is a fraction of the screen and other values are pixels, limited to the screen
// width. At 1920 wide, -4 gives 480, 300 stays 300 and 5000 becomes 1920. Zero is not divided by.
void TBalloonBase::setMaxWidth(int16_t value) {
    const int sw = screenSize().width();
    s_.MaxWidth = value < sw ? value : static_cast<int16_t>(sw);
    s_.MaxWidthPixels = s_.MaxWidth < 0 ? static_cast<int16_t>(sw / -s_.MaxWidth) : s_.MaxWidth;
}

void TBalloonBase::setOperation(TBalloonOperation o) {
    // Regions fall back to the default operation where the region function is not available.
    s_.Operation = (o == boUseRegions && !SetWindowRgnProc()) ? boDefault : o;
}

void TBalloonBase::setStyle(THintStyle st) {
    // The system style needs the registry function. While designing, the choice is kept even
    // without it.
    s_.Style = (st == hsSystem && !RegQueryValueExProc() && !Designing) ? hsDefault : st;
}

TBalloonHint::TBalloonHint() {
    // Set before activation, because a hint window reads this pointer in its constructor.
    LiveSettings() = &s_;
    setActive(true);
}

TBalloonHint::~TBalloonHint() {
    // s_ is about to disappear, so windows created from here on use the fallback settings.
    LiveSettings() = nullptr;
    setActive(false);
}

void TBalloonHint::setActive(bool value) {
    active_ = value;
    gui::TApplication* app = gui::Application();
    // The flag above is recorded in any case; the application is left alone while designing, when
    // absent or when closing down.
    if (Designing || app == nullptr || app->closingDown()) return;
    const bool showHint = app->ShowHint();
    // Hints are off while the window class changes, and the previous state is put back afterwards,
    // so hints that were off stay off.
    app->setShowHint(false);
    if (value)
        app->setHintWindowClass([] { return std::make_unique<TBalloonHintWindow>(); });
    else
        app->setHintWindowClass(nullptr);
    app->setShowHint(showHint);
}

}  // namespace vn::controls
