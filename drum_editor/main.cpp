// korbel, the drum map editor: names the 128 notes of a drum machine in drum description files.
#include "drum_editor/sdi_app_form.h"
#include "platform/gui/application.h"
#include "platform/gui/close_on_signal.h"
#include "platform/gui/command_line.h"

namespace {

constexpr vn::gui::ProgramUsage kUsage{
    "korbel",
    "The vexlorNUK drum map editor: names the 128 notes of a drum machine and keeps them\n"
    "in drum description files (.DRM).",
    false};

}  // namespace

int main(int argc, char** argv) {
    if (const auto status = vn::gui::AnswerHelpFirst(kUsage, argc, argv)) return *status;
    vn::gui::TApplication app(argc, argv);
    if (const auto status = vn::gui::AnswerCommandLine(kUsage)) return *status;
    vn::gui::CloseMainFormOnSignal();
    app.setTitle("Drum Machine Editor");
    vn::drum_editor::TSDIAppForm form;  // the first form made is the main form
    form.show();
    return app.exec();
}
