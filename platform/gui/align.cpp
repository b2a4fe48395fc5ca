// Docking of aligned controls in their parent's client rectangle.
#include <QEvent>
#include <algorithm>
#include <iterator>
#include <vector>

#include "platform/gui/control.h"

namespace vn::gui {

namespace {

// Parents being laid out now: the children's own resize and move events during a layout
// must not start another one.
thread_local std::vector<const QWidget*> aligning;

// Visible as the class library means it: not hidden on purpose. A child of a parent that
// is not shown yet counts as visible.
bool shownToParent(const QWidget* w) {
    return !(w->testAttribute(Qt::WA_WState_ExplicitShowHide) && w->isHidden());
}

// The order in which the children of one alignment take their place: nearest to their own
// edge first. On the same line the control whose change started the layout comes first, so
// that moving a docked control onto another's place puts it before that one; the others
// keep their creation order.
int orderKey(const TControl* c) {
    switch (c->Align()) {
        case alTop:
            return c->y();
        case alBottom:
            return -(c->y() + c->height());
        case alLeft:
            return c->x();
        case alRight:
            return -(c->x() + c->width());
        default:
            return 0;
    }
}

}  // namespace

void AlignControls(QWidget* parent, const TControl* changed) {
    if (!parent) return;
    std::vector<TControl*> aligned;
    for (QObject* o : parent->children()) {
        auto* c = qobject_cast<TControl*>(o);
        if (c && !c->isWindow() && c->Align() != alNone && shownToParent(c)) aligned.push_back(c);
    }
    if (aligned.empty() || std::find(aligning.begin(), aligning.end(), parent) != aligning.end())
        return;
    aligning.push_back(parent);

    const QRect client = parent->contentsRect();
    int left = client.left(), top = client.top();
    int right = left + client.width(), bottom = top + client.height();
    for (TAlign a : {alTop, alBottom, alLeft, alRight, alClient}) {
        std::vector<TControl*> group;
        std::copy_if(aligned.begin(), aligned.end(), std::back_inserter(group),
                     [a](const TControl* c) { return c->Align() == a; });
        std::stable_sort(group.begin(), group.end(),
                         [changed](const TControl* x, const TControl* y) {
                             const int kx = orderKey(x), ky = orderKey(y);
                             return kx < ky || (kx == ky && x == changed && y != changed);
                         });
        for (TControl* c : group) {
            const int w = c->width(), h = c->height();
            switch (a) {
                case alTop:
                    c->setBounds(left, top, right - left, h);
                    top += h;
                    break;
                case alBottom:
                    c->setBounds(left, bottom - h, right - left, h);
                    bottom -= h;
                    break;
                case alLeft:
                    c->setBounds(left, top, w, bottom - top);
                    left += w;
                    break;
                case alRight:
                    c->setBounds(right - w, top, w, bottom - top);
                    right -= w;
                    break;
                default:
                    c->setBounds(left, top, right - left, bottom - top);
                    break;
            }
        }
    }
    aligning.erase(std::find(aligning.begin(), aligning.end(), parent));
}

void TControl::setAlign(TAlign a) {
    align_ = a;
    watchParent();
    AlignControls(parentWidget(), this);
}

// An aligned control watches its parent's resizing itself; installing twice keeps one filter.
void TControl::watchParent() {
    if (align_ != alNone && parentWidget()) parentWidget()->installEventFilter(this);
}

bool TControl::eventFilter(QObject* watched, QEvent* event) {
    if (align_ != alNone && watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        if (event->type() == QEvent::Resize && w == parentWidget()) AlignControls(w);
        // Moved to another parent: the old one closes the gap.
        if (event->type() == QEvent::ChildRemoved &&
            static_cast<QChildEvent*>(event)->child() == this) {
            w->removeEventFilter(this);
            AlignControls(w);
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace vn::gui
