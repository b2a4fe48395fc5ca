#include "platform/gui/exception_handler.h"

#include <string>

#include "platform/core/message_box.h"
#include "platform/gui/application_title.h"

namespace vn::gui {
namespace {

ExceptionHandler& handler() {
    static ExceptionHandler h;
    return h;
}

void showDefault(std::exception_ptr error) {
    const std::string text = ExceptionMessage(error);
    // The message box of the application: its title as caption, error icon, one OK button.
    platform::showMessageBox(text, ApplicationTitle(), platform::BoxIcon::Error,
                             platform::BoxButtons::Ok);
}

}  // namespace

void SetExceptionHandler(ExceptionHandler h) { handler() = std::move(h); }

void HandleException(std::exception_ptr error) {
    if (!error) return;
    if (handler()) {
        try {
            handler()(error);
            return;
        } catch (...) {
            // A failing handler must not take the program down; fall back to the box.
        }
    }
    showDefault(error);
}

std::string ExceptionMessage(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
    }
    return "Unknown exception";
}

}  // namespace vn::gui
