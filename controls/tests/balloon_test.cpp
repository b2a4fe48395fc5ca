/*
 * Checks balloon hints on three levels: the geometry and region functions, the window that sizes
 * and paints itself, and the component that makes the application show such windows. The painting
 * tests go through render, which lays a window over a known background so that pixels outside the
 * balloon can be compared exactly. The hook tests share HookScene, which shows a form, fakes the
 * cursor and sends mouse events to the form's window. The cursor and button sources, the font
 * reader and the platform flags are program-wide, so a test that changes one has to put it back.
 */
#include "controls/balloon.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <memory>

#include "platform/gui/application.h"
#include "platform/gui/testing/qt_test_env.h"

using namespace vn;
using namespace vn::controls;
using gui::Rect;
using gui::TPoint;

namespace {

// Red changes with x and green with y, so a picture taken from the wrong place shows up as wrong
// pixels. Blue stays at 0xC0, so no background pixel can be mistaken for the pure black of a
// shadow.
QImage background(int w, int h) {
    QImage img = gui::TCanvas::NewImage(w, h);
    // The red term is not masked: from x = 64 on, x * 4 reaches 256 and the extra bits fall into
    // the alpha byte, which is already 0xFF, so red just starts again at 0. At x = 10, y = 100 red
    // is 40 and green is 300 & 0xFF = 44.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, 0xFF000000u | ((x * 4) << 16) | ((y * 3) & 0xFF) << 8 | 0xC0);
    return img;
}

TBalloonSettings settingsFor(TBalloonShape shape, TBalloonShadowStyle style, int depth) {
    TBalloonSettings s;
    s.Shape = shape;
    s.ShadowStyle = style;
    s.ShadowDepth = depth;
    // Both widths are filled in by hand because these settings go straight to a window, without
    // the component's setMaxWidth that derives the pixel width.
    s.MaxWidth = 200;
    s.MaxWidthPixels = 200;
    s.Position = bpAboveRight;
    return s;
}

// A balloon drawn over a known picture of the screen.
QImage render(const TBalloonSettings& s, TBalloonPosition pos, const std::string& text,
              QImage* screen = nullptr) {
    TBalloonWindow w;
    // The window holds a pointer, so the settings must outlive it. They are set before the caption
    // because the size that follows from the caption depends on them.
    w.Settings = &s;
    w.FillColor = gui::clSilver;
    w.FrameColor = gui::clGray;
    w.setCaption(text);
    w.CurrentPosition = pos;
    // The caption decides the window size, so the background can only be made after setCaption.
    const QImage bg = background(w.width(), w.height());
    if (screen) *screen = bg;
    w.setScreenPicture(bg);
    return w.Snapshot();
}

}  // namespace

TEST(BalloonGeometry, BodyTailAndTextByPosition) {
    const int W = 100, H = 80, D = 8;
    struct Case {
        TBalloonPosition pos;
        gui::TRect body;
        std::array<TPoint, 3> points;
    };
    // The body gives up 8 pixels to the shadow and 15 across and 19 down to the tail: 100 - 8 - 15
    // = 77 and 80 - 8 - 19 = 53. The first point is the tip; the other two sit on the body's edge,
    // 6 and 26 pixels in from the side nearest the tip. The above positions use the body's last
    // row, 53 - 1 = 52, the below positions its first, 19.
    const Case cases[] = {
        {bpAboveLeft, Rect(0, 0, 77, 53), {{{92, 72}, {71, 52}, {51, 52}}}},
        {bpAboveRight, Rect(15, 0, 92, 53), {{{0, 72}, {21, 52}, {41, 52}}}},
        {bpBelowLeft, Rect(0, 19, 77, 72), {{{92, 0}, {71, 19}, {51, 19}}}},
        {bpBelowRight, Rect(15, 19, 92, 72), {{{0, 0}, {21, 19}, {41, 19}}}},
    };
    for (const Case& c : cases) {
        const BalloonGeometry g = GetBalloonGeometry(c.pos, W, H, D);
        EXPECT_EQ(g.body, c.body) << c.pos;
        EXPECT_EQ(g.points, c.points) << c.pos;
        // The text keeps a margin of 9 pixels on all sides, so bpAboveRight gives (24, 9) to (83,
        // 44).
        EXPECT_EQ(g.text, c.body.Inflate(-9, -9)) << c.pos;
    }
}

TEST(BalloonGeometry, OffsetToCursorPutsTheTipAtTheCursor) {
    struct Case {
        TBalloonPosition pos;
        gui::TRect want;
    };
    // Right and bottom edges are exclusive, so a balloon above the cursor runs from 300 - 80 = 220
    // to 300 and stops just short of the cursor row. Only bpBelowRight is moved one pixel away in
    // both directions, to 301.
    const Case cases[] = {
        {bpAboveLeft, Rect(200, 220, 300, 300)},
        {bpAboveRight, Rect(300, 220, 400, 300)},
        {bpBelowLeft, Rect(200, 300, 300, 380)},
        {bpBelowRight, Rect(301, 301, 401, 381)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OffsetToCursor(c.pos, 100, 80, 300, 300), c.want) << c.pos;
}

TEST(BalloonGeometry, FlipsAtTheScreenEdgesOncePerAxis) {
    struct Case {
        TBalloonPosition pos;
        int cx, cy;
        int screenW, screenH;
        TBalloonPosition want;
    };
    // An axis flips when the 100 by 80 balloon would cross the screen edge on its side: 600 + 100
    // = 700 passes 640, and 30 - 80 = -50 is above the top. In the last two cases neither side
    // fits, as 50 - 80 = -30 and 50 + 80 = 130 on a screen 100 high, so each start ends on the
    // opposite side.
    const Case cases[] = {
        {bpAboveRight, 400, 300, 640, 480, bpAboveRight},  // fits
        {bpAboveRight, 600, 300, 640, 480, bpAboveLeft},   // right edge
        {bpAboveRight, 300, 30, 640, 480, bpBelowRight},   // top edge
        {bpAboveLeft, 20, 20, 640, 480, bpBelowRight},     // top-left corner
        {bpBelowLeft, 300, 450, 640, 480, bpAboveLeft},    // bottom edge
        {bpAboveRight, 300, 50, 640, 100, bpBelowRight},  // fits neither way: below, untested again
        {bpBelowRight, 300, 50, 640, 100, bpAboveRight},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FlipPosition(c.pos, 100, 80, c.cx, c.cy, c.screenW, c.screenH), c.want)
            << c.pos << " at " << c.cx << "," << c.cy;
}

TEST(BalloonGeometry, RegionsHaveRoundOrSquareCornersAndTheTail) {
    const BalloonGeometry g = GetBalloonGeometry(bpAboveRight, 100, 80, 8);
    const gui::TRegion round = CreateBalloonRgn(bsRoundRect, g.body, g.points, 0);
    const gui::TRegion square = CreateBalloonRgn(bsRectangle, g.body, g.points, 0);
    // (15, 0) is the body's top-left corner, which only the rounding cuts away; at (24, 0) the top
    // edge is already solid.
    EXPECT_FALSE(round.Contains(15, 0));
    EXPECT_TRUE(square.Contains(15, 0));
    EXPECT_TRUE(round.Contains(24, 0));
    EXPECT_FALSE(round.Contains(92, 30));  // right edge excluded
    EXPECT_TRUE(round.Contains(91, 30));
    EXPECT_TRUE(round.Contains(2, 70));   // the tail near its tip
    EXPECT_FALSE(round.Contains(0, 72));  // the tip row itself lies below the last pixel row
    EXPECT_TRUE(round.Contains(30, 55));  // tail below the body
    // The last argument moves the whole shape right and down, so the points below are (91, 32) and
    // (2, 70) of the unshifted balloon.
    const gui::TRegion shifted = CreateBalloonRgn(bsRoundRect, g.body, g.points, 8);
    EXPECT_TRUE(shifted.Contains(99, 40));
    EXPECT_TRUE(shifted.Contains(10, 78));
}

TEST(BalloonWindowSize, FollowsTheMeasuredTextAndTheShadow) {
    TBalloonSettings s = settingsFor(bsRoundRect, ssShaded, 8);
    TBalloonWindow w;
    w.Settings = &s;
    w.setCaption("Hi");
    gui::TCanvas& c = w.Canvas();
    c.Font = w.Font();
    // Measuring on the window's own canvas with its own font gives the same metrics the window
    // uses. Of the 200 pixels, 41 are not text: 8 of shadow, 15 of tail and twice the margin of 9.
    // DT_CALCRECT draws nothing and fits r to the text.
    gui::TRect r = Rect(0, 0, 200 - 41, 0);
    c.DrawText("Hi", r, gui::DT_CALCRECT | gui::DT_WORDBREAK | gui::DT_NOPREFIX);
    // Makes sure that the short text needs less than the minimum, so that the width of 59 below
    // really comes from the lower limit.
    ASSERT_LT(r.Right + 41, 59);
    EXPECT_EQ(w.width(), 59);
    // Shadow 8, tail 19 and two margins of 9 make 45; the window is one pixel taller than that.
    EXPECT_EQ(w.height(), r.Bottom + 46);
    const std::string longText =
        "a rather long hint that has to be broken into several lines to fit";
    w.setCaption(longText);
    gui::TRect lr = Rect(0, 0, 200 - 41, 0);
    const int th =
        c.DrawText(longText, lr, gui::DT_CALCRECT | gui::DT_WORDBREAK | gui::DT_NOPREFIX);
    EXPECT_GT(th, r.Bottom);
    EXPECT_EQ(w.width(), lr.Right + 41);
    EXPECT_LE(w.width(), 200);
    EXPECT_EQ(w.height(), th + 46);
}

TEST(BalloonPaint, ShadedShadowDarkensEveryOtherPixel) {
    const TBalloonSettings s = settingsFor(bsRoundRect, ssShaded, 8);
    QImage screen;
    const QImage img = render(s, bpAboveRight, "Shaded", &screen);
    const int W = img.width(), H = img.height();
    const BalloonGeometry g = GetBalloonGeometry(bpAboveRight, W, H, 8);
    const gui::TRegion balloon = CreateBalloonRgn(bsRoundRect, g.body, g.points, 0);
    const gui::TRegion shadow = CreateBalloonRgn(bsRoundRect, g.body, g.points, 8);
    int checked = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // Fill, frame and text mix inside the balloon, so the exact comparison is limited to
            // the pixels outside it.
            if (balloon.Contains(x, y)) continue;
            // The shadow is a checkerboard counted from the window's origin: inside the shadow
            // region (20, 30) is black because 50 is even, while (21, 30) still shows the screen.
            const uint32_t want =
                shadow.Contains(x, y) && (x + y) % 2 == 0 ? 0xFF000000u : screen.pixel(x, y);
            ASSERT_EQ(img.pixel(x, y), want) << x << "," << y;
            ++checked;
        }
    // Without this the loop could skip nearly everything and still pass.
    EXPECT_GT(checked, 100);
    const int mid = g.body.Top + g.body.Height() / 2;
    // Four pixels in is past the frame but within the 9-pixel text margin, so no letter can cover
    // the sample.
    EXPECT_EQ(gui::FromPixel(img.pixel(g.body.Left + 4, mid)), gui::clSilver);
    EXPECT_EQ(gui::FromPixel(img.pixel(g.body.Left, mid)), gui::clGray);  // frame
}

TEST(BalloonPaint, SolidShadowIsBlackAndDepthZeroHasNone) {
    const TBalloonSettings solid = settingsFor(bsRectangle, ssSolid, 6);
    const QImage img = render(solid, bpBelowLeft, "Solid");
    const BalloonGeometry g = GetBalloonGeometry(bpBelowLeft, img.width(), img.height(), 6);
    // At depth 6 the shadow of the body reaches 6 pixels past its right and bottom edges, so both
    // samples are in the shadow and clear of the body.
    EXPECT_EQ(img.pixel(g.body.Right + 2, g.body.Bottom + 2), 0xFF000000u);
    EXPECT_EQ(img.pixel(g.body.Right + 3, g.body.Bottom + 3), 0xFF000000u);
    EXPECT_EQ(gui::FromPixel(img.pixel(g.body.Left, g.body.Top)), gui::clGray);  // square corner
    QImage screen;
    const TBalloonSettings none = settingsFor(bsRoundRect, ssShaded, 0);
    const QImage flat = render(none, bpAboveRight, "None", &screen);
    // The sample is at the lower right, below the body and away from the tail, which points to the
    // lower left, so the screen has to show through.
    EXPECT_EQ(flat.pixel(flat.width() - 1, flat.height() - 2),
              screen.pixel(flat.width() - 1, flat.height() - 2));
}

TEST(BalloonPaint, ImagesOfTheMainStates) {
    struct Look {
        const char* name;
        TBalloonShape shape;
        TBalloonShadowStyle style;
        int depth;
        TBalloonPosition pos;
    };
    const Look looks[] = {
        {"balloon_round_shaded_above_right", bsRoundRect, ssShaded, 8, bpAboveRight},
        {"balloon_round_solid_above_left", bsRoundRect, ssSolid, 8, bpAboveLeft},
        {"balloon_rect_shaded_below_left", bsRectangle, ssShaded, 4, bpBelowLeft},
        {"balloon_rect_none_below_right", bsRectangle, ssShaded, 0, bpBelowRight},
    };
    for (const Look& l : looks) {
        // The temporary settings live until the end of this statement, which is long enough
        // because the window pointing to them is gone when render returns.
        const QImage img = render(settingsFor(l.shape, l.style, l.depth), l.pos,
                                  "Allows you to edit the song data.  Each cell holds a pattern.");
        EXPECT_TRUE(gui::testing::SaveImage(l.name, img));
    }
}

TEST(BalloonComponent, MaxWidthInPixelsOrAsAFractionOfTheScreen) {
    const int sw = QGuiApplication::primaryScreen()->geometry().width();
    TBalloonBase b;
    // A negative value divides the screen width and a positive one is a pixel count capped at the
    // screen width. On a screen 800 wide, -4 gives 200 and 5000 becomes 800; a negative value
    // itself is kept as given.
    EXPECT_EQ(b.MaxWidth(), -4);
    EXPECT_EQ(b.MaxWidthPixels(), sw / 4);
    b.setMaxWidth(5000);
    EXPECT_EQ(b.MaxWidth(), sw);
    EXPECT_EQ(b.MaxWidthPixels(), sw);
    b.setMaxWidth(300);
    EXPECT_EQ(b.MaxWidthPixels(), 300);
    b.setMaxWidth(-2);
    EXPECT_EQ(b.MaxWidthPixels(), sw / 2);
}

TEST(BalloonComponent, DefaultsAndSettersFollowWhatTheDesktopOffers) {
    TBalloonBase b;
    EXPECT_EQ(b.Position(), bpAboveRight);
    EXPECT_EQ(b.ShadowDepth(), 8);
    EXPECT_EQ(b.Shape(), bsRoundRect);
    EXPECT_EQ(b.Style(), hsDefault);
    EXPECT_EQ(b.Operation(), boDefault);
    EXPECT_EQ(b.BorderColor(), gui::clBlack);
    EXPECT_EQ(b.Color(), gui::Application()->HintColor);
    b.setOperation(boUseRegions);
    EXPECT_EQ(b.Operation(), boUseRegions);
    b.setStyle(hsSystem);
    EXPECT_EQ(b.Style(), hsSystem);
    // These calls return references to program-wide flags that tell the setters what the platform
    // offers.
    SetWindowRgnProc() = false;
    RegQueryValueExProc() = false;
    // The value is already boUseRegions, yet setting it again falls back to the default, so the
    // setter must look at the flag even when nothing changes.
    b.setOperation(boUseRegions);
    EXPECT_EQ(b.Operation(), boDefault);
    b.setStyle(hsSystem);
    EXPECT_EQ(b.Style(), hsDefault);
    // While designing, the choice is kept although the flag says it is not available here.
    b.Designing = true;
    b.setStyle(hsSystem);
    EXPECT_EQ(b.Style(), hsSystem);
    // Later tests use regions and the system style, so the flags have to be on again.
    SetWindowRgnProc() = true;
    RegQueryValueExProc() = true;
}

TEST(BalloonComponent, SystemFontHeightFromTheDesktopRecord) {
    SetStatusFontReader([](LogFontRecord& r) {
        r.height = -8;
        r.faceName = "Arial";
        return true;
    });
    gui::TFont f;
    gui::TColor bg = 0, fg = 0;
    EXPECT_TRUE(GetSystemHintFont(96, f, bg, fg));
    // The 8 is taken as points whatever its sign: 8 * 96 / 72 = 10.67, cut down to 10.
    EXPECT_EQ(f.Height, 10);
    EXPECT_EQ(bg, gui::GetSysColor(gui::COLOR_INFOBK));
    EXPECT_EQ(fg, gui::GetSysColor(gui::COLOR_INFOTEXT));
    SetStatusFontReader([](LogFontRecord&) { return false; });
    gui::TFont kept;
    // An unusual height makes any change visible: when the reader fails, the caller's font must
    // come back as it was.
    kept.Height = -13;
    EXPECT_FALSE(GetSystemHintFont(96, kept, bg, fg));
    EXPECT_EQ(kept.Height, -13);
    SetStatusFontReader(nullptr);
}

TEST(BalloonComponent, ActiveSwitchesTheApplicationsHintWindowClass) {
    gui::TApplication* app = gui::Application();
    ASSERT_NE(app, nullptr);
    app->setShowHint(true);
    {
        // A new component is active from the start, so constructing it is enough to swap the
        // application's hint window.
        TBalloonHint hint;
        EXPECT_EQ(LiveSettings() != nullptr, true);
        EXPECT_NE(dynamic_cast<TBalloonHintWindow*>(app->HintWindow()), nullptr);
        hint.setActive(false);
        EXPECT_EQ(dynamic_cast<TBalloonHintWindow*>(app->HintWindow()), nullptr);
        // Casting a null pointer also gives null, so this rules out that the application was left
        // without a hint window.
        EXPECT_NE(app->HintWindow(), nullptr);
        // With hints switched off, activating creates no window; the choice takes effect when
        // hints are switched on again.
        app->setShowHint(false);
        hint.setActive(true);
        EXPECT_EQ(app->HintWindow(), nullptr);
        app->setShowHint(true);
        EXPECT_NE(dynamic_cast<TBalloonHintWindow*>(app->HintWindow()), nullptr);
    }
    EXPECT_EQ(LiveSettings(), nullptr);
    EXPECT_EQ(dynamic_cast<TBalloonHintWindow*>(app->HintWindow()), nullptr);
}

namespace {

// A window of the program under the cursor, a balloon component and its hint window.
struct HookScene {
    QWidget form;
    TBalloonHint hint;
    HookScene() {
        form.setGeometry(100, 100, 400, 300);
        form.setToolTip("Hint of the form");
        form.show();
        // Lets the form really appear; windowEvent later needs its native window.
        QApplication::processEvents();
        // The form covers (100, 100) to (500, 400), so the faked cursor is over it and the real
        // mouse has no influence.
        TBalloonHintWindow::CursorSource() = [] { return QPoint(300, 300); };
        hint.setOperation(boDefault);
    }
    // The hint is cancelled first, while the component and the form still exist; members are
    // destroyed after this body, hint before form.
    ~HookScene() {
        gui::Application()->CancelHint();
        TBalloonHintWindow::CursorSource() = nullptr;
        TBalloonHintWindow::ButtonSource() = nullptr;
    }
    // Returns null if the application's hint window is not a balloon. A window that is returned
    // may still be hidden, so callers check both.
    TBalloonHintWindow* show() {
        gui::Application()->ActivateHintFor(&form, QPoint(300, 300));
        return dynamic_cast<TBalloonHintWindow*>(gui::Application()->HintWindow());
    }
    void windowEvent(QEvent::Type type) {
        QMouseEvent e(type, QPointF(10, 10), QPointF(310, 310), Qt::LeftButton,
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        // The event goes to the native window, not to the widget, and so works only once the form
        // has been shown.
        QApplication::sendEvent(form.windowHandle(), &e);
    }
};

}  // namespace

TEST(BalloonHook, SecondMouseMoveHidesTheBalloon) {
    HookScene scene;
    TBalloonHintWindow* w = scene.show();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(BalloonWnd(), w);
    EXPECT_NE(BalloonHook(), 0);
    EXPECT_EQ(w->CurrentPosition, bpAboveRight);
    // QRect counts its bottom row as inside, so the exclusive bottom edge of 300 reads as 299
    // here.
    EXPECT_EQ(w->geometry().bottomLeft(), QPoint(300, 299));  // bottom-left corner at the cursor
    // One move is tolerated and only noted; the next one hides the balloon, removes the hook and
    // clears BalloonWnd.
    scene.windowEvent(QEvent::MouseMove);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(MouseMovedOnce());
    scene.windowEvent(QEvent::MouseMove);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(BalloonHook(), 0);
    EXPECT_EQ(BalloonWnd(), nullptr);
}

TEST(BalloonHook, ClickHidesAndNextShowingHooksAfresh) {
    HookScene scene;
    TBalloonHintWindow* w = scene.show();
    ASSERT_NE(w, nullptr);
    const int first = BalloonHook();
    scene.windowEvent(QEvent::MouseButtonPress);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(BalloonHook(), 0);
    scene.show();
    EXPECT_NE(BalloonHook(), 0);
    // A different id and a cleared move flag show that nothing is left of the first hook. With the
    // old flag, the first move would already hide the new balloon.
    EXPECT_NE(BalloonHook(), first);
    EXPECT_FALSE(MouseMovedOnce());
}

TEST(BalloonHook, RepaintUnderTheBalloonHidesItButItsOwnDoesNot) {
    HookScene scene;
    // Declared after the scene, so it is destroyed first and leaves the form's children; otherwise
    // the form would delete an object on the stack.
    QWidget other(&scene.form);
    other.setGeometry(0, 0, 400, 300);
    other.show();
    TBalloonHintWindow* w = scene.show();
    ASSERT_NE(w, nullptr);
    QPaintEvent own(QRect(0, 0, w->width(), w->height()));
    QApplication::sendEvent(w, &own);
    EXPECT_TRUE(w->isVisible());
    QPaintEvent away(QRect(0, 0, 20, 20));  // far from the balloon
    QApplication::sendEvent(&other, &away);
    EXPECT_TRUE(w->isVisible());
    QPaintEvent under(QRect(190, 150, 40, 40));  // global 290..330, 250..290
    QApplication::sendEvent(&other, &under);
    EXPECT_FALSE(w->isVisible());
}

TEST(BalloonHook, RegionsShapeTheWindowAndNeedNoHook) {
    HookScene scene;
    scene.hint.setOperation(boUseRegions);
    TBalloonHintWindow* w = scene.show();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(BalloonHook(), 0);
    const BalloonGeometry g = GetBalloonGeometry(w->CurrentPosition, w->width(), w->height(), 8);
    // The visible shape is the balloon joined with its copy moved by the default shadow depth of
    // 8.
    const gui::TRegion want =
        gui::TRegion::Combine(CreateBalloonRgn(bsRoundRect, g.body, g.points, 8),
                              CreateBalloonRgn(bsRoundRect, g.body, g.points, 0), gui::RGN_OR);
    EXPECT_EQ(w->mask(), want.qt());
    gui::testing::SaveImage("balloon_regions_window", w->Snapshot());
}

TEST(BalloonHook, NoBalloonWhileAButtonIsHeld) {
    HookScene scene;
    scene.hint.setOperation(boNoShowMouseDown);
    TBalloonHintWindow::ButtonSource() = [] { return true; };
    TBalloonHintWindow* w = scene.show();
    // The window object exists, it just stays hidden and unhooked.
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(BalloonHook(), 0);
}

TEST(BalloonHook, FlipsBelowNearTheTopOfTheScreen) {
    HookScene scene;
    // show still passes (300, 300), so this also proves that the place comes from CursorSource.
    // Only 10 pixels are free above the cursor, hence the flip.
    TBalloonHintWindow::CursorSource() = [] { return QPoint(300, 10); };
    TBalloonHintWindow* w = scene.show();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->CurrentPosition, bpBelowRight);
    EXPECT_EQ(w->pos(), QPoint(301, 11));
}

TEST(BalloonHook, StyleChoosesFontAndColoursAndChangesShowAtTheNextShowing) {
    HookScene scene;
    gui::TApplication* app = gui::Application();
    scene.hint.setColor(gui::clLime);
    scene.hint.setBorderColor(gui::clRed);
    gui::TFont own;
    own.Name = "Arial";
    own.Height = -15;
    own.Color = gui::clBlue;
    scene.hint.setFont(own);
    SetStatusFontReader([](LogFontRecord& r) {
        r.height = -9;
        r.faceName = "Arial";
        return true;
    });
    struct Case {
        THintStyle style;
        TBalloonPosition position;
        gui::TColor fill, frame;
        gui::TFont font;
    };
    gui::TFont system;
    system.Name = "Arial";
    system.Height = 12;  // 9 points at 96 pixels per inch
    system.Color = gui::GetSysColor(gui::COLOR_INFOTEXT);
    // Only hsCustom takes colours and font from the component. The other two keep the window frame
    // colour and get the rest from the application or from the desktop.
    const Case cases[] = {
        {hsDefault, bpAboveRight, app->HintColor, gui::clWindowFrame, DefaultHintFont()},
        {hsCustom, bpBelowRight, gui::clLime, gui::clRed, own},
        {hsSystem, bpAboveRight, gui::GetSysColor(gui::COLOR_INFOBK), gui::clWindowFrame, system},
    };
    for (const Case& c : cases) {
        scene.hint.setStyle(c.style);
        scene.hint.setPosition(c.position);
        TBalloonHintWindow* w = scene.show();
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->CurrentPosition, c.position) << c.style;
        EXPECT_EQ(w->FillColor, c.fill) << c.style;
        EXPECT_EQ(w->FrameColor, c.frame) << c.style;
        EXPECT_EQ(w->Font().Name, c.font.Name) << c.style;
        EXPECT_EQ(w->Font().Height, c.font.Height) << c.style;
        EXPECT_EQ(w->Font().Color, c.font.Color) << c.style;
        // Hides the balloon so that the next round is a new showing, which picks up the changed
        // settings.
        app->CancelHint();
    }
    SetStatusFontReader(nullptr);
}

TEST(BalloonHook, RegionWithoutShadowIsTheBalloonAlone) {
    HookScene scene;
    scene.hint.setOperation(boUseRegions);
    scene.hint.setShadowDepth(0);
    TBalloonHintWindow* w = scene.show();
    ASSERT_NE(w, nullptr);
    // With depth 0 the body and tail also take up the room otherwise kept for the shadow, so the
    // geometry must be asked for with 0 as well.
    const BalloonGeometry g = GetBalloonGeometry(w->CurrentPosition, w->width(), w->height(), 0);
    EXPECT_EQ(w->mask(), CreateBalloonRgn(bsRoundRect, g.body, g.points, 0).qt());
    EXPECT_EQ(BalloonHook(), 0);
}

TEST(BalloonHook, ShowingAgainWhileShownKeepsOneHook) {
    HookScene scene;
    TBalloonHintWindow* w = scene.show();
    ASSERT_NE(w, nullptr);
    const int first = BalloonHook();
    scene.show();
    EXPECT_NE(BalloonHook(), first);
    // The earlier hook is gone: two moves after the second showing hide it, one does not.
    scene.windowEvent(QEvent::MouseMove);
    // If both hooks were in place, this single move would count twice and the balloon would be
    // gone.
    EXPECT_TRUE(w->isVisible());
    scene.windowEvent(QEvent::MouseMove);
    EXPECT_FALSE(w->isVisible());
}
