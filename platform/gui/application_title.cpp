/*
 * Keeps one process-wide string, created on first use; the getter's reference follows later sets.
 */
#include "platform/gui/application_title.h"

namespace vn::gui {
namespace {
std::string& title() {
    static std::string t;
    return t;
}
}  // namespace

const std::string& ApplicationTitle() { return title(); }
void SetApplicationTitle(const std::string& t) { title() = t; }

}  // namespace vn::gui
