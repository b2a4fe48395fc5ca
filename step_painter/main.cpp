// quibbo, the step painter: start it after vexlor, in the same VEXLOR_SESSION.
#include "client/engine_binding.h"
#include "platform/gui/application.h"
#include "platform/gui/close_on_signal.h"
#include "step_painter/program.h"

int main(int argc, char** argv) {
    vn::gui::TApplication app(argc, argv);
    vn::gui::CloseMainFormOnSignal();
    return vn::step_painter::RunQuibbo(app, vn::client::programFolder());
}
