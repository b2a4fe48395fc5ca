#pragma once
// Scan conversion of the shapes by the pixel-centre rule of canvas.h (internal to the layer).
#include <vector>

#include "platform/gui/types.h"

namespace vn::gui::raster {

struct Span {
    int y;
    int x0;
    int x1;  // exclusive
};

std::vector<Span> rect(int left, int top, int right, int bottom);
std::vector<Span> ellipse(int left, int top, int right, int bottom);
std::vector<Span> roundRect(int left, int top, int right, int bottom, int cw, int ch);
std::vector<Span> polygon(const std::vector<TPoint>& points, bool winding);
// The spans of `outer` not covered by `inner` (both sorted by row, one span per row at most
// for inner).
std::vector<Span> subtract(const std::vector<Span>& outer, const std::vector<Span>& inner);

}  // namespace vn::gui::raster
