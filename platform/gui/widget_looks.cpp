/*
 * Recolours a widget by changing a copy of its palette and setting that copy back, so roles and
 * groups not named keep their colours.
 */
#include "platform/gui/widget_looks.h"

namespace vn::gui {

void SetWidgetColor(QWidget* w, TColor color, std::initializer_list<QPalette::ColorRole> roles) {
    QPalette p = w->palette();
    for (QPalette::ColorRole role : roles) p.setColor(role, ToQColor(color));
    w->setPalette(p);
}

void SetWidgetFont(QWidget* w, const TFont& f, std::initializer_list<QPalette::ColorRole> roles,
                   bool keepWhenDisabled) {
    w->setFont(ToQFont(f));
    QPalette p = w->palette();
    for (QPalette::ColorRole role : roles) {
        p.setColor(QPalette::Active, role, ToQColor(f.Color));
        p.setColor(QPalette::Inactive, role, ToQColor(f.Color));
        // When skipped, the copied Disabled colour stands, even one that an earlier call with
        // keepWhenDisabled had set.
        if (keepWhenDisabled) p.setColor(QPalette::Disabled, role, ToQColor(f.Color));
    }
    w->setPalette(p);
}

}  // namespace vn::gui
