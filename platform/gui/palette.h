#pragma once
// The classic grey colour scheme as a Qt palette: what the drawn controls were designed
// against. Tests pin it so that system colours resolve to known values.
#include <QPalette>

namespace vn::gui {

QPalette ClassicPalette();

}  // namespace vn::gui
