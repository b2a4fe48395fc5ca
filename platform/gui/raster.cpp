/*
 * Turns shapes into horizontal runs of pixels, row by row from the top, with x1 exclusive. The
 * curved shapes and polygons compute real-valued edges at the row's centre, y + 0.5, and addSpan()
 * rounds them to the pixels whose centres lie between. Polygon rows can hold several runs; the
 * other shapes give at most one.
 */
#include "platform/gui/raster.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace vn::gui::raster {
namespace {

// Lets a centre that rounding has pushed just past an edge still count as on it.
constexpr double kEps = 1e-9;

// Pixels whose centres lie in [a, b].
void addSpan(std::vector<Span>& out, int y, double a, double b) {
    // Both ends are inclusive: 1.5 to 2.5 gives x0 = 1 and x1 = 3, pixels 1 and 2. From 1.6 to 2.4
    // no centre is covered, both come out as 2 and nothing is added.
    const int x0 = static_cast<int>(std::ceil(a - 0.5 - kEps));
    const int x1 = static_cast<int>(std::floor(b - 0.5 + kEps)) + 1;
    if (x1 > x0) out.push_back({y, x0, x1});
}

}  // namespace

std::vector<Span> rect(int left, int top, int right, int bottom) {
    std::vector<Span> out;
    if (right <= left) return out;
    for (int y = top; y < bottom; ++y) out.push_back({y, left, right});
    return out;
}

std::vector<Span> ellipse(int left, int top, int right, int bottom) {
    std::vector<Span> out;
    if (right <= left || bottom <= top) return out;
    const double cx = (left + right) / 2.0, cy = (top + bottom) / 2.0;
    const double a = (right - left) / 2.0, b = (bottom - top) / 2.0;
    for (int y = top; y < bottom; ++y) {
        const double dy = (y + 0.5 - cy) / b;
        if (std::abs(dy) > 1.0 + kEps) continue;
        // For a 4 by 4 box at the origin, row 0 has dy = -0.75 and half about 1.32, which covers
        // pixels 1 and 2. The max() keeps the root from a negative argument when dy is a hair
        // beyond 1.
        const double half = a * std::sqrt(std::max(0.0, 1.0 - dy * dy));
        addSpan(out, y, cx - half, cx + half);
    }
    return out;
}

std::vector<Span> roundRect(int left, int top, int right, int bottom, int cw, int ch) {
    if (right <= left || bottom <= top) return {};
    // cw and ch are the full width and height of the corner ellipse, so at the limit opposite
    // corners just meet and the shape is an ellipse.
    cw = std::min(std::abs(cw), right - left);
    ch = std::min(std::abs(ch), bottom - top);
    if (cw == 0 || ch == 0) return rect(left, top, right, bottom);
    std::vector<Span> out;
    const double rx = cw / 2.0, ry = ch / 2.0;
    const double topC = top + ry, bottomC = bottom - ry;
    for (int y = top; y < bottom; ++y) {
        const double py = y + 0.5;
        double inset = 0.0;
        double dy = 0.0;
        if (py < topC)
            dy = (topC - py) / ry;
        else if (py > bottomC)
            dy = (py - bottomC) / ry;
        if (dy > 1.0 + kEps) continue;
        // dy is 0 between the corner bands, which gives no inset. With cw = ch = 4, the top row
        // has dy = 0.75 and an inset of about 0.68.
        inset = rx - rx * std::sqrt(std::max(0.0, 1.0 - dy * dy));
        addSpan(out, y, left + inset, right - inset);
    }
    return out;
}

std::vector<Span> polygon(const std::vector<TPoint>& pts, bool winding) {
    std::vector<Span> out;
    if (pts.size() < 3) return out;
    int minY = pts[0].y, maxY = pts[0].y;
    for (const TPoint& p : pts) {
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    struct Cross {
        double x;
        int dir;
    };
    std::vector<Cross> xs;
    for (int y = minY; y < maxY; ++y) {
        const double py = y + 0.5;
        xs.clear();
        for (size_t i = 0; i < pts.size(); ++i) {
            const TPoint& a = pts[i];
            // The modulo joins the last point to the first, so the outline need not repeat its
            // start.
            const TPoint& b = pts[(i + 1) % pts.size()];
            if (a.y == b.y) continue;
            const double ylo = std::min(a.y, b.y), yhi = std::max(a.y, b.y);
            if (py < ylo || py >= yhi) continue;
            // An edge from (0,0) to (4,8) at row 2 has py = 2.5, t = 0.3125 and crosses at x =
            // 1.25.
            const double t = (py - a.y) / static_cast<double>(b.y - a.y);
            xs.push_back({a.x + t * (b.x - a.x), b.y > a.y ? 1 : -1});
        }
        std::sort(xs.begin(), xs.end(), [](const Cross& l, const Cross& r) { return l.x < r.x; });
        if (!winding) {
            for (size_t i = 0; i + 1 < xs.size(); i += 2) addSpan(out, y, xs[i].x, xs[i + 1].x);
        } else {
            // Crossings at 1, 3, 5, 7 with directions +1, +1, -1, -1 count 1, 2, 1, 0 and give one
            // run from 1 to 7. The alternate rule above would give 1 to 3 and 5 to 7.
            int count = 0;
            double start = 0.0;
            for (const Cross& c : xs) {
                const int before = count;
                count += c.dir;
                if (before == 0 && count != 0) start = c.x;
                if (before != 0 && count == 0) addSpan(out, y, start, c.x);
            }
        }
    }
    // Merge overlapping spans of one row.
    std::sort(out.begin(), out.end(),
              [](const Span& l, const Span& r) { return l.y != r.y ? l.y < r.y : l.x0 < r.x0; });
    // Runs that meet on a pixel centre both include that pixel, as addSpan() is inclusive at both
    // ends; merging leaves it covered once.
    std::vector<Span> merged;
    for (const Span& s : out) {
        if (!merged.empty() && merged.back().y == s.y && s.x0 <= merged.back().x1)
            merged.back().x1 = std::max(merged.back().x1, s.x1);
        else
            merged.push_back(s);
    }
    return merged;
}

std::vector<Span> subtract(const std::vector<Span>& outer, const std::vector<Span>& inner) {
    std::map<int, Span> byRow;
    for (const Span& s : inner) byRow[s.y] = s;
    std::vector<Span> out;
    for (const Span& s : outer) {
        auto it = byRow.find(s.y);
        if (it == byRow.end() || it->second.x1 <= s.x0 || it->second.x0 >= s.x1) {
            out.push_back(s);
            continue;
        }
        const Span& c = it->second;
        // Taking 2 to 8 from 0 to 10 leaves 0 to 2 and 8 to 10; an inner run that covers the outer
        // one leaves nothing.
        if (c.x0 > s.x0) out.push_back({s.y, s.x0, c.x0});
        if (c.x1 < s.x1) out.push_back({s.y, c.x1, s.x1});
    }
    return out;
}

}  // namespace vn::gui::raster
