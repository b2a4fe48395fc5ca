#pragma once
// Message boxes for code that has no window of its own (the engine's device errors).
// A GUI program installs a modal box; elsewhere the text goes to standard error and
// nothing waits.
#include <functional>
#include <string>

namespace vn::platform {

enum class BoxIcon { None, Information, Warning, Error, Question };
enum class BoxButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum BoxResult { kBoxOk = 1, kBoxCancel = 2, kBoxYes = 6, kBoxNo = 7 };

using MessageBoxHandler =
    std::function<int(const std::string& text, const std::string& caption, BoxIcon, BoxButtons)>;

// Installs the handler for this process (nullptr restores the standard-error handler).
void setMessageBoxHandler(MessageBoxHandler handler);

// Shows the box through the installed handler and returns its BoxResult.
int showMessageBox(const std::string& text, const std::string& caption, BoxIcon icon,
                   BoxButtons buttons = BoxButtons::Ok);

}  // namespace vn::platform
