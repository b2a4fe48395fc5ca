/*
 * Exercises conversion errors, message dialogs, posted messages, hints, help and modal forms
 * without a user at the screen. Dialogs are answered by a responder, help requests go to a
 * recording function, and modal forms are ended by a timer or a responder. These hooks are shared
 * by the whole process, so a test that installs one takes it out again before it ends.
 */
#include "platform/gui/application.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <stdexcept>
#include <vector>

#include "platform/core/message_box.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/exceptions.h"
#include "platform/gui/form.h"
#include "platform/gui/help.h"
#include "platform/gui/testing/qt_test_env.h"

using namespace vn;
using namespace vn::gui;

namespace {

// Records every dialog instead of showing it, answering with `answer`.
struct Dialogs {
    std::vector<DialogRequest> seen;
    explicit Dialogs(int answer = mrOk) {
        // The responder captures this, so the object has to outlive its registration; the
        // destructor ends it. Only one responder is set at a time, so two of these objects should
        // not overlap.
        SetDialogResponder([this, answer](const DialogRequest& r) {
            seen.push_back(r);
            return answer;
        });
    }
    ~Dialogs() { SetDialogResponder(nullptr); }
};

// Throws from inside a Qt event handler, with a text that the test can recognise in the dialog.
class ThrowingButton : public QPushButton {
  public:
    void mousePressEvent(QMouseEvent*) override {
        throw EConvertError("'' is not a valid integer value");
    }
};

}  // namespace

TEST(Conversion, StrToIntAcceptsIntegersAndRefusesTheRest) {
    struct Case {
        const char* text;
        bool ok;
        int value;
    };
    // Leading blanks, a minus sign and a $ prefix for hexadecimal are accepted: $1F is 16 + 15 =
    // 31. Empty text, a sign alone, trailing letters and 99999999999, which is too large for a
    // 32-bit int, have to throw.
    const Case cases[] = {{"42", true, 42},  {"-7", true, -7}, {" 12", true, 12},
                          {"$1F", true, 31}, {"", false, 0},   {"-", false, 0},
                          {"1a", false, 0},  {"+", false, 0},  {"99999999999", false, 0}};
    for (const Case& c : cases) {
        if (c.ok) {
            EXPECT_EQ(StrToInt(c.text), c.value) << c.text;
        } else {
            try {
                StrToInt(c.text);
                // Reached only when nothing was thrown. It records the failure and lets the loop
                // go on to the next text.
                ADD_FAILURE() << c.text;
            } catch (const EConvertError& e) {
                EXPECT_EQ(std::string(e.what()),
                          "'" + std::string(c.text) + "' is not a valid integer value");
            }
        }
    }
}

TEST(Application, ExceptionEscapingAnEventHandlerIsShownAndTheProgramGoesOn) {
    Dialogs dialogs;
    Application()->setTitle("Melwix");
    ThrowingButton b;
    b.show();
    QTest::mouseClick(&b, Qt::LeftButton);
    // An ASSERT, because the lines below read the first element.
    ASSERT_EQ(dialogs.seen.size(), 1u);
    EXPECT_EQ(dialogs.seen[0].text, "'' is not a valid integer value");
    EXPECT_EQ(dialogs.seen[0].caption, "Melwix");
    EXPECT_EQ(dialogs.seen[0].type, mtError);
    EXPECT_EQ(dialogs.seen[0].buttons, mbOK);
    QTest::mouseClick(&b, Qt::LeftButton);  // still running, still handling
    EXPECT_EQ(dialogs.seen.size(), 2u);
}

TEST(Application, MessageDialogsCarryTheirCaptionsIconsAndButtons) {
    Dialogs dialogs(mrYes);
    Application()->setTitle("Korbel");
    EXPECT_EQ(MessageDlg("Sure?", mtConfirmation, mbYes | mbNo), mrYes);
    // The responder gives the same answer whatever buttons are offered, so mrYes comes back even
    // from a dialog that has only OK.
    EXPECT_EQ(MessageDlg("Careful", mtWarning, mbOK), mrYes);
    // mtCustom brings no caption of its own, so the dialog falls back on the application's title,
    // Korbel.
    MessageDlg("Own", mtCustom, mbOKCancel);
    // The MB_ flags are translated on the way in (MB_ICONSTOP to mtError, MB_OK to mbOK) and the
    // answer on the way out, from mrYes to IDYES.
    EXPECT_EQ(MessageBox("The vexlorNUK engine is not loaded!", "Melwix", MB_OK | MB_ICONSTOP),
              IDYES);
    ASSERT_EQ(dialogs.seen.size(), 4u);
    EXPECT_EQ(dialogs.seen[0].caption, "Confirm");
    EXPECT_EQ(dialogs.seen[0].buttons, mbYes | mbNo);
    EXPECT_EQ(dialogs.seen[1].caption, "Warning");
    EXPECT_EQ(dialogs.seen[2].caption, "Korbel");
    EXPECT_EQ(dialogs.seen[3].type, mtError);
    EXPECT_EQ(dialogs.seen[3].buttons, mbOK);
}

TEST(Application, PlatformMessageBoxesBecomeModalDialogs) {
    Dialogs dialogs(mrCancel);
    // This call belongs to the platform layer, yet it reaches the same responder as MessageDlg,
    // and mrCancel comes back as kBoxCancel.
    const int r = platform::showMessageBox("Device busy", "MIDI", platform::BoxIcon::Error,
                                           platform::BoxButtons::OkCancel);
    EXPECT_EQ(r, platform::kBoxCancel);
    ASSERT_EQ(dialogs.seen.size(), 1u);
    EXPECT_EQ(dialogs.seen[0].text, "Device busy");
    EXPECT_EQ(dialogs.seen[0].buttons, mbOKCancel);
}

TEST(Application, PostedMessagesReachTheHookBeforeDispatch) {
    TApplication* app = Application();
    ASSERT_NE(app->Handle(), 0);
    std::vector<platform::Message> seen;
    platform::setMessageHook([&](const platform::Message& m) {
        seen.push_back(m);
        // Returning false lets the message travel on, which is why OnMessage also counts both of
        // them.
        return false;
    });
    int onMessage = 0;
    app->OnMessage = [&](const platform::Message&) {
        ++onMessage;
        return false;
    };
    const uint16_t id = platform::registerMessage("vnm_TESTGUI");
    ASSERT_TRUE(platform::postMessage(app->Handle(), id, 3, 77));
    ASSERT_TRUE(platform::postMessage(app->Handle(), id, 4, 78));
    QElapsedTimer t;
    t.start();
    // Posted messages arrive only while events are processed. The loop ends when both are there or
    // after 20 seconds, so a lost message fails the test instead of hanging it.
    while (seen.size() < 2 && t.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // Both callbacks refer to locals of this test. They are removed before the ASSERT, because a
    // failed ASSERT returns at once and would leave them pointing at dead variables.
    platform::setMessageHook(nullptr);
    app->OnMessage = nullptr;
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].message, id);
    EXPECT_EQ(seen[0].wParam, 3);
    EXPECT_EQ(seen[1].lParam, 78);
    EXPECT_EQ(onMessage, 2);
}

TEST(Application, PlainHintWindowShowsAControlsHint) {
    TApplication* app = Application();
    app->setHintWindowClass(nullptr);
    app->setShowHint(true);
    QWidget w;
    w.setGeometry(50, 50, 200, 100);
    w.setToolTip("Plain hint");
    w.show();
    // Shows the hint at once, with no mouse movement needed. For the point (100, 80) the window's
    // corner is expected at (100, 100), 20 pixels lower.
    app->ActivateHintFor(&w, QPoint(100, 80));
    ASSERT_NE(app->HintWindow(), nullptr);
    EXPECT_TRUE(app->HintWindow()->isVisible());
    EXPECT_EQ(app->HintWindow()->Caption(), "Plain hint");
    EXPECT_EQ(app->HintWindow()->pos(), QPoint(100, 100));
    vn::gui::testing::SaveImage("hint_window_plain", app->HintWindow()->Snapshot());
    app->CancelHint();
    EXPECT_FALSE(app->HintWindow()->isVisible());
    // With hints switched off there is no hint window, so HintWindow has to be asked again instead
    // of keeping its pointer. The last line leaves hints on for the tests that follow.
    app->setShowHint(false);
    EXPECT_EQ(app->HintWindow(), nullptr);
    app->setShowHint(true);
}

TEST(Help, OpensTheDocumentAtTheContextOrSaysItIsMissing) {
    std::vector<QUrl> opened;
    SetHelpOpener([&](const QUrl& u) {
        opened.push_back(u);
        return true;
    });
    // Needs VN_BIN_DIR in the environment. HelpFile is given with the ending HLP, but the document
    // that opens is the html file of the same name.
    const std::string doc = std::string(std::getenv("VN_BIN_DIR")) + "/VEXLOR.html";
    Application()->HelpFile = std::string(std::getenv("VN_BIN_DIR")) + "/VEXLOR.HLP";
    EXPECT_TRUE(Application()->HelpContext(79));
    EXPECT_TRUE(Application()->HelpCommand(HELP_CONTENTS, 0));
    EXPECT_TRUE(Application()->HelpCommand(HELP_PARTIALKEY, 0));
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[0], HelpUrl(doc, HELP_CONTEXT, 79));
    EXPECT_EQ(opened[0].fragment(), "context-79");
    EXPECT_EQ(opened[1].fragment(), "");
    EXPECT_EQ(opened[2].fragment(), "index");
    Dialogs dialogs;
    Application()->HelpFile = "/nowhere/VEXLOR.HLP";
    EXPECT_FALSE(Application()->HelpContext(52));
    ASSERT_EQ(dialogs.seen.size(), 1u);
    EXPECT_EQ(dialogs.seen[0].text, "Cannot find the help file /nowhere/VEXLOR.html.");
    // Still three: a missing document leads to the dialog and is not passed to the opener.
    EXPECT_EQ(opened.size(), 3u);
    SetHelpOpener(nullptr);
}

TEST(Form, ShowModalEndsWithTheModalResultOrCancelWhenClosed) {
    TForm dialog;
    dialog.setCaption("Copy Mode");
    // ShowModal blocks, so the result is set by a timer of zero milliseconds, which fires once the
    // modal loop is processing events.
    QTimer::singleShot(0, &dialog, [&] { dialog.setModalResult(mrOk); });
    EXPECT_EQ(dialog.ShowModal(), mrOk);
    EXPECT_FALSE(dialog.isVisible());
    // The same form is shown a second time, so this also checks that the earlier mrOk does not
    // carry over when the form is merely closed.
    QTimer::singleShot(0, &dialog, [&] { dialog.Close(); });
    EXPECT_EQ(dialog.ShowModal(), mrCancel);
    // No timer is queued this time: the responder's return value becomes the result of ShowModal.
    TForm::SetModalResponder([](TForm* f) { return f->Caption() == "Copy Mode" ? 2 : 1; });
    EXPECT_EQ(dialog.ShowModal(), 2);
    TForm::SetModalResponder(nullptr);
}

TEST(Form, CreateAndDestroyEventsRunOnce) {
    int created = 0, destroyed = 0;
    {
        TForm form;
        form.OnCreate = [&](TForm*) { ++created; };
        form.OnDestroy = [&](TForm*) { ++destroyed; };
        form.Create();
        // The second call must not fire OnCreate again; the count is checked at the end.
        form.Create();
        // Starts with a value other than the expected caHide, so the check below also proves that
        // OnClose ran.
        TCloseAction seen = caFree;
        form.OnClose = [&](TForm*, TCloseAction& a) {
            seen = a;
            a = caNone;
        };
        form.show();
        form.Close();
        EXPECT_EQ(seen, caHide);
        EXPECT_TRUE(form.isVisible());  // caNone keeps it open
    }
    // Checked outside the inner block, because OnDestroy has fired only once the form is gone.
    EXPECT_EQ(created, 1);
    EXPECT_EQ(destroyed, 1);
}
