/*
 * Converts between a Qt window's geometry and state and a placement record with exclusive right
 * and bottom edges. Reading fills a local record and copies it out at the end, so a null window
 * leaves the caller's untouched.
 */
#include "platform/gui/placement.h"

#include <QWidget>

namespace vn::gui {

bool GetWindowPlacement(const QWidget* window, TWindowPlacement& out) {
    if (!window) return false;
    TWindowPlacement p;
    const QRect g =
        (window->isMinimized() || window->isMaximized()) && window->normalGeometry().isValid()
            ? window->normalGeometry()
            : window->geometry();
    p.left = static_cast<int16_t>(g.left());
    p.top = static_cast<int16_t>(g.top());
    // QRect::right() is one less than this sum: left 100 and width 300 give 400 here, not 399.
    p.right = static_cast<int16_t>(g.left() + g.width());
    p.bottom = static_cast<int16_t>(g.top() + g.height());
    // Minimised is tested first, since a window minimised from maximised carries both state bits.
    if (window->isMinimized()) {
        p.showCmd = SW_SHOWMINIMIZED;
        if (window->windowState() & Qt::WindowMaximized) p.flags = WPF_RESTORETOMAXIMIZED;
    } else if (window->isMaximized()) {
        p.showCmd = SW_SHOWMAXIMIZED;
    } else {
        p.showCmd = SW_SHOWNORMAL;
    }
    out = p;
    return true;
}

bool SetWindowPlacement(QWidget* window, const TWindowPlacement& p) {
    if (!window) return false;
    // The state is cleared first so that the rectangle is applied as the normal geometry, not to a
    // maximised window.
    window->setWindowState(Qt::WindowNoState);
    window->setGeometry(p.left, p.top, p.right - p.left, p.bottom - p.top);
    switch (p.showCmd) {
        case SW_HIDE:
            window->hide();
            break;
        case SW_SHOWMINIMIZED:
        case SW_MINIMIZE:
        case SW_SHOWMINNOACTIVE:
        case SW_FORCEMINIMIZE:
            window->setWindowState(p.flags & WPF_RESTORETOMAXIMIZED
                                       ? Qt::WindowMinimized | Qt::WindowMaximized
                                       : Qt::WindowMinimized);
            break;
        case SW_SHOWMAXIMIZED:
            window->setWindowState(Qt::WindowMaximized);
            break;
        default:
            break;
    }
    return true;
}

}  // namespace vn::gui
