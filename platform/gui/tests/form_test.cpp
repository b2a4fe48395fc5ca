/*
 * Checks how a form's border, icons, style and position turn into Qt window flags and geometry,
 * and how the application object treats forms that stay on top. Modal forms are run for real, with
 * a timer that looks at them from inside their event loop and then ends them. The application
 * object is shared by the tests, so the main form set here is taken out again before it is
 * destroyed. The last test ends the application before its event loop has started.
 */
#include "platform/gui/form.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include "platform/gui/application.h"
#include "platform/gui/testing/qt_test_env.h"

using namespace vn::gui;

TEST(Form, BorderStylesAndIconsBecomeWindowHints) {
    struct Case {
        TFormBorderStyle border;
        TBorderIcons icons;
        bool close, minimise, maximise, title, fixed;
    };
    // The border style can overrule the icons: bsDialog drops the minimise and maximise boxes
    // although both are asked for, and bsNone has no close box in spite of biSystemMenu. Only
    // bsSizeable leaves the size free.
    const Case cases[] = {
        {bsSizeable, biSystemMenu | biMinimize | biMaximize, true, true, true, true, false},
        {bsSingle, biSystemMenu | biMinimize, true, true, false, true, true},
        {bsDialog, biSystemMenu | biMinimize | biMaximize, true, false, false, true, true},
        {bsSingle, 0, false, false, false, true, true},  // a title bar without boxes
        {bsNone, biSystemMenu, false, false, false, false, true},
    };
    for (const Case& c : cases) {
        TForm f;
        f.setBorderStyle(c.border);
        f.setBorderIcons(c.icons);
        f.setClientSize(399, 215);
        const Qt::WindowFlags w = f.windowFlags();
        EXPECT_EQ(bool(w & Qt::WindowCloseButtonHint), c.close) << c.border << " " << c.icons;
        EXPECT_EQ(bool(w & Qt::WindowMinimizeButtonHint), c.minimise) << c.border;
        EXPECT_EQ(bool(w & Qt::WindowMaximizeButtonHint), c.maximise) << c.border;
        EXPECT_EQ(bool(w & Qt::WindowTitleHint), c.title) << c.border;
        // A form is of fixed size when its smallest and largest sizes are the same.
        EXPECT_EQ(f.minimumSize() == f.maximumSize(), c.fixed) << c.border;
        EXPECT_EQ(f.size(), QSize(399, 215));
    }
}

TEST(Form, StayOnTopAndScreenCentre) {
    TForm f;
    f.setFormStyle(fsStayOnTop);
    EXPECT_TRUE(f.windowFlags() & Qt::WindowStaysOnTopHint);
    f.setPosition(poScreenCenter);
    f.setClientSize(300, 200);
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    // The available area leaves out room kept for panels and may not start at 0, so its left and
    // top are added. In an area of 1920 by 1080 at 0,0 the form would stand at (1920 - 300) / 2 =
    // 810 and (1080 - 200) / 2 = 440.
    const QRect area = f.screen()->availableGeometry();
    EXPECT_EQ(f.pos(), QPoint(area.left() + (area.width() - 300) / 2,
                              area.top() + (area.height() - 200) / 2));
    // Without poScreenCenter, the form must appear where setLeftTop put it.
    TForm designed;
    designed.setLeftTop(103, 181);
    designed.setClientSize(100, 50);
    designed.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&designed));
    EXPECT_EQ(designed.Left(), 103);
    EXPECT_EQ(designed.Top(), 181);
}

TEST(Form, NormalizedTopMostsPutModalFormsAboveTheMainFormAndLeaveIt) {
    TApplication* app = Application();
    TForm main;
    app->setMainForm(&main);
    main.setFormStyle(fsStayOnTop);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    // Kept for comparison at the end: changing a shown window's flags in Qt can create a new
    // native window, which would have another id.
    const WId mainWindow = main.winId();
    const Qt::WindowFlags mainFlags = main.windowFlags();

    TForm dialog;
    struct Seen {
        bool onTop = false;
        QWindow* parent = nullptr;
    };
    // ShowModal blocks until a modal result is set, so the zero timer looks at the dialog once its
    // loop runs and then closes it. Without setModalResult the call would not return.
    auto run = [&] {
        Seen seen;
        QTimer::singleShot(0, &dialog, [&] {
            seen.onTop = dialog.windowFlags() & Qt::WindowStaysOnTopHint;
            seen.parent =
                dialog.windowHandle() ? dialog.windowHandle()->transientParent() : nullptr;
            dialog.setModalResult(mrOk);
        });
        EXPECT_EQ(dialog.ShowModal(), mrOk);
        return seen;
    };
    // The calls are counted: two up and one down leave 1, so the dialog is still put on top with
    // the main form as its parent. The next restore brings the count to 0.
    app->NormalizeTopMosts();
    app->NormalizeTopMosts();
    app->RestoreTopMosts();  // still one level deep
    Seen seen = run();
    EXPECT_TRUE(seen.onTop);
    EXPECT_EQ(seen.parent, main.windowHandle());
    app->RestoreTopMosts();
    EXPECT_FALSE(app->TopMostsNormalized());
    seen = run();
    EXPECT_FALSE(seen.onTop);
    EXPECT_EQ(seen.parent, nullptr);
    EXPECT_EQ(main.winId(), mainWindow);  // never made anew
    EXPECT_EQ(main.windowFlags(), mainFlags);
    // One restore too many must leave the count at 0; a count of -1 would swallow the next
    // NormalizeTopMosts.
    app->RestoreTopMosts();  // never below 0
    EXPECT_FALSE(app->TopMostsNormalized());
    // The form is a local variable, so the application must let go of it before it is destroyed.
    app->setMainForm(nullptr);
}

TEST(Application, TerminateBeforeTheLoopEndsItAtOnceWithItsStatus) {
    TApplication* app = Application();
    // No loop is running yet, so the request and its status must be remembered until exec, which
    // then returns 3 instead of waiting for events.
    app->Terminate(3);
    EXPECT_TRUE(app->Terminated());
    EXPECT_EQ(app->exec(), 3);
}
