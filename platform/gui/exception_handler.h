#pragma once
// The application's default exception handler: an exception that escapes an event handler
// shows its message in a message box and the program goes on.
#include <exception>
#include <functional>
#include <string>

namespace vn::gui {

using ExceptionHandler = std::function<void(std::exception_ptr)>;

// Replaces the handler (the application object's OnException); nullptr restores the default,
// which shows the message with an error icon and an OK button.
void SetExceptionHandler(ExceptionHandler handler);
// The message an exception carries ("Unknown exception" for one that is no std::exception).
std::string ExceptionMessage(std::exception_ptr error);

// Hands an exception to the handler.
void HandleException(std::exception_ptr error);

// Runs an event handler; whatever it throws goes to HandleException.
template <class F>
void Guarded(F&& f) {
    try {
        f();
    } catch (...) {
        HandleException(std::current_exception());
    }
}

}  // namespace vn::gui
