#pragma once
// The application's title, shared by the message boxes (set by the application object).
#include <string>

namespace vn::gui {

const std::string& ApplicationTitle();
void SetApplicationTitle(const std::string& title);

}  // namespace vn::gui
