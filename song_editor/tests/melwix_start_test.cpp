// Starting the song editor where there is no engine to work on: the exact box, the text on
// standard error, the loop asked to end with status 1, no form shown and the INI untouched.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "client/engine_client_start.h"
#include "controls/color_string_grid.h"
#include "platform/gui/application.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/testing/qt_test_env.h"
#include "song_editor/song_editor.h"
#include "tests/support/file_bytes.h"
#include "tests/support/test_session.h"

using namespace vn;
using namespace vn::song_editor;

namespace {

// Starts the editor twice without an initialised engine, once from an empty folder and once from
// the folder of the built programs, and checks how it gives up. A responder records the message
// box and answers it at once; the form's state is read while the editor lives, the box and the INI
// after it is gone.
constexpr const char* kText =
    "The vexlorNUK engine is not loaded!  You must first start vexlor, the Track Editor!";
// Compared byte for byte at the end, so even rewriting the same values in another layout would
// fail.
constexpr const char* kIni = "[MELWIXIT.EXE]\nMELWIXWINDOW=0,1,-1,-1,-1,-1,10,20,310,220\n";

struct StartCase {
    const char* name;
    bool withEngine;  // the engine lies in the folder, but no host initialised it
};
// googletest finds this by argument lookup; without it a failing case would be printed as raw
// bytes.
void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class NoEngine : public testing::TestWithParam<StartCase> {};

TEST_P(NoEngine, ShowsTheExactTextAndEndsWithoutAForm) {
    QTemporaryDir config, empty;
    ASSERT_TRUE(config.isValid() && empty.isValid());
    // The folder and the INI must be in place before the editor is constructed.
    setenv("XDG_CONFIG_HOME", config.path().toLocal8Bit().constData(), 1);
    const std::string ini = config.filePath("vexlor2.ini").toStdString();
    std::ofstream(ini) << kIni;
    std::vector<gui::DialogRequest> boxes;
    gui::SetDialogResponder([&](const gui::DialogRequest& r) {
        boxes.push_back(r);
        return int{gui::mrOk};
    });
    const std::string folder =
        GetParam().withEngine ? vn::test::binDir() + "/" : empty.path().toStdString() + "/";
    {
        // The inner scope destroys the editor before the INI is compared, so a write made during
        // destruction would show too.
        TSongEditor editor(folder);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(editor.Start());
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(kText), std::string::npos) << err;
        EXPECT_FALSE(editor.Melwixit->isVisible());
        // isVisibleTo leaves the hidden form out of account: false means the grid itself is
        // hidden.
        EXPECT_FALSE(editor.Melwixit->SongGrid->isVisibleTo(editor.Melwixit.get()));
        EXPECT_FALSE(editor.Melwixit->EngineReady());
    }
    // The responder refers to the local boxes and must not outlive it.
    gui::SetDialogResponder(nullptr);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, kText);
    EXPECT_EQ(boxes[0].caption, "Song Editor");
    EXPECT_EQ(boxes[0].type, gui::mtError);
    EXPECT_EQ(boxes[0].buttons, unsigned{gui::mbOK});
    EXPECT_TRUE(gui::Application()->Terminated());
    EXPECT_EQ(vn::test::readFileBytes(ini), kIni);  // the user's placement stays
    EXPECT_EQ(client::kNoEngineExitCode, 1);
}

INSTANTIATE_TEST_SUITE_P(Start, NoEngine,
                         testing::Values(StartCase{"EmptyFolder", false},
                                         StartCase{"EngineNotInitialised", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
