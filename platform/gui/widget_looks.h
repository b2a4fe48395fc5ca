#pragma once
// Colour and font of the thin wrappers over Qt widgets (edit, label, lists, memo): a TColor
// goes into the widget's palette roles, a TFont into its Qt font and text colour.
#include <QPalette>
#include <QWidget>
#include <initializer_list>

#include "platform/gui/font.h"
#include "platform/gui/types.h"

namespace vn::gui {

// Sets the roles in every colour group (system colours resolved now).
void SetWidgetColor(QWidget* widget, TColor color,
                    std::initializer_list<QPalette::ColorRole> roles);
// The Qt font of f, and f.Color for the text roles. The disabled group keeps the style's grey
// unless keepWhenDisabled.
void SetWidgetFont(QWidget* widget, const TFont& f,
                   std::initializer_list<QPalette::ColorRole> textRoles,
                   bool keepWhenDisabled = false);

}  // namespace vn::gui
