#pragma once
// The step painter program: the application's title, the main form, then the two dialogs that
// live for the whole run, the message loop, and the forms' end after the loop. The form shows
// only when it found an initialised engine; otherwise the loop ends at once with status 1.
#include <string>

#include "platform/gui/application.h"

namespace vn::step_painter {

// Runs the painter with the engine and help of `folder` (the program's own, ending with '/');
// returns the exit status.
int RunQuibbo(gui::TApplication& app, const std::string& folder);

}  // namespace vn::step_painter
