/*
 * Builds regions from shapes and combines them, with QRegion doing the set operations. Curves and
 * polygons are scanned by the raster functions and become one rectangle per run, so a region
 * covers the same pixels as those runs.
 */
#include "platform/gui/region.h"

#include "platform/gui/raster.h"

namespace vn::gui {
namespace {

QRegion fromSpans(const std::vector<raster::Span>& spans) {
    QList<QRect> rects;
    rects.reserve(static_cast<qsizetype>(spans.size()));
    for (const raster::Span& s : spans) rects.push_back(QRect(s.x0, s.y, s.x1 - s.x0, 1));
    QRegion r;
    // setRects() takes the list as it is and needs it sorted by top, then left, without overlap
    // and with one height per row. The raster functions deliver that order, and polygon() merges
    // its runs for it.
    r.setRects(rects.constData(), static_cast<int>(rects.size()));
    return r;
}

}  // namespace

TRegion TRegion::CreateRectRgn(int left, int top, int right, int bottom) {
    if (right <= left || bottom <= top) return TRegion();
    return TRegion(QRegion(left, top, right - left, bottom - top));
}

TRegion TRegion::CreateEllipticRgn(int left, int top, int right, int bottom) {
    return TRegion(fromSpans(raster::ellipse(left, top, right, bottom)));
}

TRegion TRegion::CreateRoundRectRgn(int left, int top, int right, int bottom, int cw, int ch) {
    return TRegion(fromSpans(raster::roundRect(left, top, right, bottom, cw, ch)));
}

TRegion TRegion::CreatePolygonRgn(const std::vector<TPoint>& points, bool winding) {
    return TRegion(fromSpans(raster::polygon(points, winding)));
}

TRegion TRegion::Combine(const TRegion& a, const TRegion& b, TRegionOp op) {
    switch (op) {
        case RGN_AND:
            return TRegion(a.region_.intersected(b.region_));
        case RGN_OR:
            return TRegion(a.region_.united(b.region_));
        case RGN_XOR:
            return TRegion(a.region_.xored(b.region_));
        case RGN_DIFF:
            // Here the order of the operands matters: this is a without b.
            return TRegion(a.region_.subtracted(b.region_));
        case RGN_COPY:
            return a;
    }
    return a;
}

TRect TRegion::Bounds() const {
    const QRect r = region_.boundingRect();
    if (r.isEmpty()) return {};
    // Right and bottom are exclusive, matching the edges that CreateRectRgn() takes; an empty
    // region gives a default TRect.
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

}  // namespace vn::gui
