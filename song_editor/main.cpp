// melwix, the song editor: the engine's song grid, beside a running vexlor.
#include "client/engine_binding.h"
#include "platform/gui/application.h"
#include "platform/gui/close_on_signal.h"
#include "platform/gui/command_line.h"
#include "platform/gui/palette.h"
#include "song_editor/song_editor.h"

namespace {

constexpr vn::gui::ProgramUsage kUsage{
    "melwix",
    "The vexlorNUK song editor: which pattern each track plays at each of the song's\n"
    "2000 positions, with the start and the end of song play.",
    true};

}  // namespace

int main(int argc, char** argv) {
    // Help is answered from the raw arguments, before an application object exists.
    if (const auto status = vn::gui::AnswerHelpFirst(kUsage, argc, argv)) return *status;
    vn::gui::TApplication app(argc, argv);
    // The second check needs app in place; a status here ends the run before the editor is built.
    if (const auto status = vn::gui::AnswerCommandLine(kUsage)) return *status;
    vn::gui::CloseMainFormOnSignal();
    app.setTitle("Song Editor");
    vn::gui::TApplication::setPalette(vn::gui::ClassicPalette());
    // Declared after app and so destroyed before it, while the application its windows depend on
    // still exists.
    vn::song_editor::TSongEditor editor(vn::client::programFolder());
    editor.Start();
    return app.exec();
}
