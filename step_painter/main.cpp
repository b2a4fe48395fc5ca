// quibbo, the step painter: start it after vexlor, in the same VEXLOR_SESSION.
#include "client/engine_binding.h"
#include "platform/gui/application.h"
#include "platform/gui/close_on_signal.h"
#include "platform/gui/command_line.h"
#include "step_painter/program.h"

namespace {

constexpr vn::gui::ProgramUsage kUsage{
    "quibbo",
    "The vexlorNUK step painter, Quibbo Scrimbo: the 32 steps of the current pattern of\n"
    "the current track as bars to draw, with commands on all of them.",
    true};

}  // namespace

int main(int argc, char** argv) {
    // Help is answered from the raw arguments before the application object is built; a status
    // that comes back ends the program here.
    if (const auto status = vn::gui::AnswerHelpFirst(kUsage, argc, argv)) return *status;
    vn::gui::TApplication app(argc, argv);
    if (const auto status = vn::gui::AnswerCommandLine(kUsage)) return *status;
    vn::gui::CloseMainFormOnSignal();
    // The program folder goes in as the place of both engine and help file, and the loop's status
    // becomes the exit status.
    return vn::step_painter::RunQuibbo(app, vn::client::programFolder());
}
