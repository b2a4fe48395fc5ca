/*
 * Builds a palette from a table of colour roles, applied to all colour groups, and then greys the
 * text of disabled controls. Active and inactive windows thus look alike, and a selection keeps
 * its colour when the window loses focus. Roles missing from the table, such as Link, keep the
 * value of a default QPalette.
 */
#include "platform/gui/palette.h"

#include "platform/gui/types.h"

namespace vn::gui {

QPalette ClassicPalette() {
    QPalette p;
    struct Role {
        QPalette::ColorRole role;
        QColor color;
    };
    const Role roles[] = {
        {QPalette::Window, QColor(192, 192, 192)},
        {QPalette::WindowText, QColor(0, 0, 0)},
        {QPalette::Base, QColor(255, 255, 255)},
        {QPalette::AlternateBase, QColor(255, 255, 255)},
        {QPalette::Text, QColor(0, 0, 0)},
        {QPalette::Button, QColor(192, 192, 192)},
        {QPalette::ButtonText, QColor(0, 0, 0)},
        {QPalette::Light, QColor(255, 255, 255)},
        {QPalette::Midlight, QColor(223, 223, 223)},
        {QPalette::Mid, QColor(128, 128, 128)},
        {QPalette::Dark, QColor(128, 128, 128)},
        {QPalette::Shadow, QColor(0, 0, 0)},
        {QPalette::Highlight, QColor(0, 0, 128)},
        {QPalette::HighlightedText, QColor(255, 255, 255)},
        {QPalette::ToolTipBase, QColor(255, 255, 225)},
        {QPalette::ToolTipText, QColor(0, 0, 0)},
        {QPalette::BrightText, QColor(255, 255, 255)},
        {QPalette::PlaceholderText, QColor(128, 128, 128)},
    };
    for (const Role& r : roles) p.setColor(QPalette::All, r.role, r.color);
    // This must follow the loop, which writes the disabled group too and would turn these three
    // back to black.
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(128, 128, 128));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(128, 128, 128));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(128, 128, 128));
    return p;
}

}  // namespace vn::gui
