#pragma once
// The platform's window placement record over a Qt top-level window. The normal rectangle is
// the window's geometry (left, top, right, bottom; right and bottom exclusive) in screen
// coordinates while it is neither minimised nor maximised; the minimised and maximised
// positions are not kept by Qt and read back as (-1, -1).
#include <cstdint>

#include "platform/gui/types.h"

class QWidget;

namespace vn::gui {

enum : uint16_t {
    SW_HIDE = 0,
    SW_SHOWNORMAL = 1,
    SW_SHOWMINIMIZED = 2,
    SW_SHOWMAXIMIZED = 3,
    SW_MINIMIZE = 6,
    SW_SHOWMINNOACTIVE = 7,
    SW_FORCEMINIMIZE = 11
};
// A minimised window that comes back maximised.
enum : uint16_t { WPF_RESTORETOMAXIMIZED = 2 };

struct TWindowPlacement {
    uint16_t length = 22;
    uint16_t flags = 0;
    uint16_t showCmd = SW_SHOWNORMAL;
    int16_t minX = -1, minY = -1;
    int16_t maxX = -1, maxY = -1;
    int16_t left = 0, top = 0, right = 0, bottom = 0;
};

// False when there is no window.
bool GetWindowPlacement(const QWidget* window, TWindowPlacement& out);
// Sets the normal geometry, then the state of the show command (any of the minimising ones,
// maximised, normal; SW_HIDE hides). A window not yet shown takes them for its first showing.
bool SetWindowPlacement(QWidget* window, const TWindowPlacement& placement);

}  // namespace vn::gui
