// The painter's start without an engine to attach to. This test program never starts the
// engine in its session.
#include <gtest/gtest.h>

#include <QEvent>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "platform/gui/application.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/testing/qt_test_env.h"
#include "step_painter/main_form.h"
#include "step_painter/program.h"
#include "tests/support/test_session.h"

namespace vn::step_painter {
namespace {

using namespace vn::gui;

// Compared with the box's text and searched for on standard error, so it must match to the letter,
// double space included.
constexpr const char* kText =
    "The vexlorNUK engine is not loaded!  You must first start vexlor, the Track Editor!";

struct Folder {
    const char* name;
    bool withEngine;  // the folder holds the engine library, which nobody has started
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name where it would
// otherwise print the struct's bytes.
void PrintTo(const Folder& f, std::ostream* os) { *os << f.name; }

// Runs each test for both ways the attach can be refused: no engine library in the folder, or a
// library there that was not started.
class WithoutEngine : public ::testing::TestWithParam<Folder> {
  protected:
    void SetUp() override {
        // File names are appended directly, as the help file check shows, so the folder must end
        // in a slash.
        folder =
            GetParam().withEngine ? vn::test::binDir() + "/" : empty.path().toStdString() + "/";
        // Answers each box with OK at once and records it, so no test waits for a user.
        SetDialogResponder([this](const DialogRequest& r) {
            boxes.push_back(r);
            return mrOk;
        });
    }
    // The responder captures this fixture and has to go before the fixture does.
    void TearDown() override { SetDialogResponder(nullptr); }

    QTemporaryDir empty;
    std::string folder;
    std::vector<DialogRequest> boxes;
};

TEST_P(WithoutEngine, TheFormShowsTheErrorCallsNothingElseAndSetsTheHelpFile) {
    TSDIAppForm form;
    form.setProgramFolder(folder);
    ::testing::internal::CaptureStderr();
    form.Create();
    const std::string err = ::testing::internal::GetCapturedStderr();

    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, kText);
    EXPECT_EQ(boxes[0].type, mtError);
    EXPECT_EQ(boxes[0].buttons, static_cast<TMsgDlgButtons>(mbOK));
    EXPECT_NE(err.find(kText), std::string::npos) << err;
    // A call of an entry after the refusal would report itself on standard error.
    EXPECT_EQ(err.find("is not in the engine library"), std::string::npos) << err;
    EXPECT_FALSE(form.EngineLoaded());
    EXPECT_FALSE(Application()->OnMessage);
    EXPECT_EQ(form.PatEdit->Text(), "255");  // never refreshed
    EXPECT_EQ(form.TrackEdit->Text(), "255");
    EXPECT_TRUE(Application()->Terminated());
    EXPECT_EQ(Application()->HelpFile, folder + "VEXLOR.HLP");
    // Create ran outside a message loop, so its quit still waits in the queue; the loop started
    // here takes it and returns 1.
    EXPECT_EQ(QApplication::exec(), 1);  // the queued quit
}

TEST_P(WithoutEngine, TheProgramNeverShowsItsFormAndEndsWithOne) {
    bool shown = false;
    // The hook watches the events of the whole application because the test has no pointer to the
    // form that RunQuibbo works with. Even a short appearance would set the flag.
    const int hook = Application()->AddEventHook([&](QObject* receiver, QEvent* e) {
        if (e->type() == QEvent::Show && qobject_cast<TSDIAppForm*>(receiver)) shown = true;
    });
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(RunQuibbo(*Application(), folder), 1);
    ::testing::internal::GetCapturedStderr();
    // The hook refers to the local variable shown, so it is removed before that goes out of scope.
    Application()->RemoveEventHook(hook);
    EXPECT_FALSE(shown);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(Application()->Title(), "Quibbo Scrimbo");
}

INSTANTIATE_TEST_SUITE_P(Folders, WithoutEngine,
                         ::testing::Values(Folder{"NoLibrary", false},
                                           Folder{"NotInitialised", true}),
                         [](const ::testing::TestParamInfo<Folder>& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so the case names hold no spaces.
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace vn::step_painter
