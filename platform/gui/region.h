#pragma once
// Regions: sets of pixels built by the shape rules of canvas.h, used to paint and frame
// shapes and to shape windows (QWidget::setMask).
#include <QRegion>
#include <vector>

#include "platform/gui/types.h"

namespace vn::gui {

enum TRegionOp { RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF, RGN_COPY };

class TRegion {
  public:
    TRegion() = default;
    explicit TRegion(const QRegion& r) : region_(r) {}

    static TRegion CreateRectRgn(int left, int top, int right, int bottom);
    static TRegion CreateEllipticRgn(int left, int top, int right, int bottom);
    static TRegion CreateRoundRectRgn(int left, int top, int right, int bottom, int cw, int ch);
    // Alternate (even-odd) when winding is false.
    static TRegion CreatePolygonRgn(const std::vector<TPoint>& points, bool winding = false);

    // Combines two regions into a new one.
    static TRegion Combine(const TRegion& a, const TRegion& b, TRegionOp op);
    void Offset(int dx, int dy) { region_.translate(dx, dy); }
    bool Contains(int x, int y) const { return region_.contains(QPoint(x, y)); }
    bool IsEmpty() const { return region_.isEmpty(); }
    TRect Bounds() const;
    const QRegion& qt() const { return region_; }

  private:
    QRegion region_;
};

}  // namespace vn::gui
