/*
 * Draws on a QImage by two routes: lines, shapes and image copies write 32-bit pixels directly,
 * while text goes through a QPainter opened on demand. pixels() ends that painter before it hands
 * out the raw pointer, and painter() opens it again when needed, so the two routes can alternate
 * freely. Shapes become horizontal spans, which are clipped and merged with the screen by rop2;
 * image copies run through blit and rop3. The pen, brush, font and clip fields are read at each
 * call, so a change affects the next drawing only.
 */
#include "platform/gui/canvas.h"

#include <QFontMetrics>
#include <QPainter>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace vn::gui {
namespace {

// Combines screen pixel d with pen or brush pixel p on the 24 colour bits. Alpha is masked off
// first and set to 0xFF at the end, so the complements leave no stray high bits. For example,
// pmXor of 0x00FF00 with 0xFFFFFF returns 0xFFFF00FF.
uint32_t rop2(uint32_t d, uint32_t p, TPenMode mode) {
    d &= 0xFFFFFF;
    p &= 0xFFFFFF;
    uint32_t r = p;
    switch (mode) {
        case pmBlack:
            r = 0;
            break;
        case pmWhite:
            r = 0xFFFFFF;
            break;
        case pmNop:
            r = d;
            break;
        case pmNot:
            r = ~d;
            break;
        case pmCopy:
            r = p;
            break;
        case pmNotCopy:
            r = ~p;
            break;
        case pmXor:
            r = d ^ p;
            break;
        case pmNotXor:
            r = ~(d ^ p);
            break;
    }
    return 0xFF000000u | (r & 0xFFFFFF);
}

// Masks like rop2, but takes the source pixel and the brush pixel as separate operands. A mode
// that ignores one of them accepts any value there.
uint32_t rop3(uint32_t d, uint32_t s, uint32_t pat, TCopyMode mode) {
    d &= 0xFFFFFF;
    s &= 0xFFFFFF;
    pat &= 0xFFFFFF;
    uint32_t r = s;
    switch (mode) {
        case cmSrcCopy:
            r = s;
            break;
        case cmSrcAnd:
            r = d & s;
            break;
        case cmSrcPaint:
            r = d | s;
            break;
        case cmSrcInvert:
            r = d ^ s;
            break;
        case cmDstInvert:
            r = ~d;
            break;
        case cmBlackness:
            r = 0;
            break;
        case cmWhiteness:
            r = 0xFFFFFF;
            break;
        case cmPatCopy:
            r = pat;
            break;
        case cmPatAnd:
            r = d & pat;
            break;
        case cmNotSrcCopy:
            r = ~s;
            break;
    }
    return 0xFF000000u | (r & 0xFFFFFF);
}

// On/off run lengths of the dashed pen styles, starting with "on".
const std::vector<int>& dashPattern(TPenStyle style) {
    // An empty pattern stands for an unbroken line; dashOn tests for it before dividing by the
    // period.
    static const std::vector<int> kNone;
    static const std::vector<int> kDash{18, 6}, kDot{3, 3}, kDashDot{9, 6, 3, 6},
        kDashDotDot{9, 3, 3, 3, 3, 3};
    switch (style) {
        case psDash:
            return kDash;
        case psDot:
            return kDot;
        case psDashDot:
            return kDashDot;
        case psDashDotDot:
            return kDashDotDot;
        default:
            return kNone;
    }
}

// Reduces the step modulo the sum of the runs, then walks them; even entries are on, odd ones off.
// With psDashDot the period is 24, so step 40 becomes 16, then 7 after the run of 9, then 1 after
// the gap of 6, which lies in the run of 3: on.
bool dashOn(TPenStyle style, int step) {
    const std::vector<int>& pat = dashPattern(style);
    if (pat.empty()) return true;
    int period = 0;
    for (int v : pat) period += v;
    int pos = step % period;
    for (size_t i = 0; i < pat.size(); ++i) {
        if (pos < pat[i]) return i % 2 == 0;
        pos -= pat[i];
    }
    return true;
}

// Text is taken as the locale's 8-bit encoding. Passing the size keeps embedded zero bytes from
// ending the string early.
QString qs(const std::string& s) {
    return QString::fromLocal8Bit(s.data(), static_cast<qsizetype>(s.size()));
}

// Angle in radians from 0 up to 2 pi, counter-clockwise as seen on the screen. Since y grows
// downwards, dy is negated: a point straight above the centre (dx 0, dy -1) gives pi / 2.
double screenAngle(double dx, double dy) {
    double a = std::atan2(-dy, dx);
    if (a < 0) a += 2 * std::numbers::pi;
    return a;
}

}  // namespace

TCanvas::TCanvas(QImage* target) : image_(target) {}

// The image is not owned, and it must still exist here if a painter is open on it.
TCanvas::~TCanvas() { Flush(); }

void TCanvas::SetTarget(QImage* target) {
    // An open painter is bound to the old image, so it has to end before the pointer changes.
    Flush();
    image_ = target;
}

void TCanvas::Flush() {
    if (painter_) {
        painter_->end();
        painter_.reset();
    }
}

// Negative sizes count as 0 and give a null image, on which the drawing methods do nothing. The
// fill is needed because a new QImage has uninitialised pixels.
QImage TCanvas::NewImage(int width, int height) {
    QImage img(std::max(0, width), std::max(0, height), QImage::Format_ARGB32);
    img.fill(0u);
    return img;
}

// Needs a non-null image, which the text methods check first. The clip is set on every call, not
// just on opening, because ClipRect may have changed while the painter stayed open.
QPainter& TCanvas::painter() {
    if (!painter_) {
        painter_ = std::make_unique<QPainter>(image_);
        painter_->setRenderHint(QPainter::Antialiasing, false);
        painter_->setRenderHint(QPainter::TextAntialiasing, true);
    }
    const TRect c = clip();
    painter_->setClipRect(QRect(c.Left, c.Top, c.Width(), c.Height()));
    return *painter_;
}

// Gives the start of the pixel rows, or null when there is nothing to draw on. An image in another
// format is replaced in place, since callers index rows as bytesPerLine() / 4 words. bits() also
// detaches shared data, so copies of the image taken earlier keep their content.
uint32_t* TCanvas::pixels() {
    Flush();
    if (!image_ || image_->isNull()) return nullptr;
    if (image_->format() != QImage::Format_ARGB32)
        *image_ = image_->convertToFormat(QImage::Format_ARGB32);
    return reinterpret_cast<uint32_t*>(image_->bits());
}

// Limits the result to the image, which is what keeps the pixel loops inside the buffer. An empty
// ClipRect means no clipping, so code that narrows ClipRect itself must test for an empty result
// before drawing.
TRect TCanvas::clip() const {
    if (!image_) return {};
    TRect whole{0, 0, image_->width(), image_->height()};
    return ClipRect.IsEmpty() ? whole : whole.Intersect(ClipRect);
}

uint32_t TCanvas::brushPixel(int x, int y) const {
    if (Brush.Style == bsPattern && !Brush.Pattern.isNull()) {
        const int w = Brush.Pattern.width(), h = Brush.Pattern.height();
        // The remainder is made non-negative because % keeps the sign: x = -3 with a width of 8
        // gives -3, then 5.
        return Brush.Pattern.pixel(((x % w) + w) % w, ((y % h) + h) % h) | 0xFF000000u;
    }
    return ToPixel(Brush.Color);
}

TColor TCanvas::GetPixel(int x, int y) const {
    if (!image_ || !image_->valid(x, y)) return -1;
    // Pending text must reach the image before it is read, even though this method is const.
    const_cast<TCanvas*>(this)->Flush();
    return FromPixel(image_->pixel(x, y));
}

// Stores the colour as it is, without Pen.Mode; points outside the clip are dropped.
void TCanvas::SetPixel(int x, int y, TColor color) {
    uint32_t* px = pixels();
    if (!px || !clip().Contains(x, y)) return;
    px[y * (image_->bytesPerLine() / 4) + x] = ToPixel(color);
}

void TCanvas::plotPen(uint32_t* px, int x, int y, int& dashStep) {
    // The step advances for gaps and clipped points too, so the dash pattern does not shift with
    // the clip rectangle.
    const bool on = dashOn(Pen.Style, dashStep++);
    if (!on) return;
    const TRect c = clip();
    const int stride = image_->bytesPerLine() / 4;
    const uint32_t pen = ToPixel(Pen.Color);
    const int w = std::max(1, Pen.Width);
    // A width of 3 at x = 10 covers columns 9 to 11; a width of 2 covers 9 and 10.
    const int x0 = x - w / 2, y0 = y - w / 2;
    for (int yy = std::max(y0, c.Top); yy < std::min(y0 + w, c.Bottom); ++yy)
        for (int xx = std::max(x0, c.Left); xx < std::min(x0 + w, c.Right); ++xx) {
            uint32_t& d = px[yy * stride + xx];
            d = rop2(d, pen, Pen.Mode);
        }
}

// Steps one pixel at a time along the longer axis. The caller owns dashStep, so a dash pattern can
// run on across joined segments.
void TCanvas::line(int x0, int y0, int x1, int y1, bool lastPoint, int& dashStep) {
    if (Pen.Style == psClear) return;
    uint32_t* px = pixels();
    if (!px) return;
    const int dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
    const int sx = x1 >= x0 ? 1 : -1, sy = y1 >= y0 ? 1 : -1;
    const int major = std::max(dx, dy), minor = std::min(dx, dy);
    const int n = major + (lastPoint ? 1 : 0);
    for (int i = 0; i < n; ++i) {
        // Rounds i * minor / major to the nearest whole number, halves down. From (0,0) to (4,2),
        // the steps i = 0 to 3 give m = 0, 0, 1, 1, as 0.5 becomes 0 and 1.5 becomes 1. A major of
        // 0 is a single point and must not reach the division.
        const int m = major == 0 ? 0 : (2 * i * minor + major - 1) / (2 * major);
        if (dx >= dy)
            plotPen(px, x0 + i * sx, y0 + m * sy, dashStep);
        else
            plotPen(px, x0 + m * sx, y0 + i * sy, dashStep);
    }
}

void TCanvas::MoveTo(int x, int y) { PenPos = {x, y}; }

// Each call restarts the dash pattern. The end point is left out here, and a following LineTo
// draws it as its own start.
void TCanvas::LineTo(int x, int y) {
    int step = 0;
    line(PenPos.x, PenPos.y, x, y, false, step);
    PenPos = {x, y};
}

void TCanvas::Polyline(const std::vector<TPoint>& points) {
    int step = 0;
    // Writing the test as i + 1 < size keeps an empty list from wrapping the unsigned count. Each
    // joint is drawn once, as the start of the next segment, which matters under pmXor.
    for (size_t i = 0; i + 1 < points.size(); ++i)
        line(points[i].x, points[i].y, points[i + 1].x, points[i + 1].y, false, step);
}

// Shapes pass useMode true, so their filling obeys Pen.Mode; plain fills pass false and overwrite.
// Spans run from x0 up to but not including x1.
void TCanvas::brushSpans(const std::vector<Span>& spans, bool useMode) {
    if (Brush.Style == bsClear) return;
    uint32_t* px = pixels();
    if (!px) return;
    const TRect c = clip();
    const int stride = image_->bytesPerLine() / 4;
    // A pattern style without an image falls back to Brush.Color, as brushPixel does.
    const bool solid = Brush.Style != bsPattern || Brush.Pattern.isNull();
    const uint32_t color = ToPixel(Brush.Color);
    for (const Span& s : spans) {
        if (s.y < c.Top || s.y >= c.Bottom) continue;
        uint32_t* row = px + s.y * stride;
        for (int x = std::max(s.x0, c.Left); x < std::min(s.x1, c.Right); ++x) {
            const uint32_t b = solid ? color : brushPixel(x, s.y);
            row[x] = useMode ? rop2(row[x], b, Pen.Mode) : b;
        }
    }
}

// Paints the outline spans without gaps: apart from psClear the pen style is not consulted, so
// dashes show on lines and polygon edges only.
void TCanvas::penSpans(const std::vector<Span>& spans) {
    if (Pen.Style == psClear) return;
    uint32_t* px = pixels();
    if (!px) return;
    const TRect c = clip();
    const int stride = image_->bytesPerLine() / 4;
    const uint32_t pen = ToPixel(Pen.Color);
    for (const Span& s : spans) {
        if (s.y < c.Top || s.y >= c.Bottom) continue;
        uint32_t* row = px + s.y * stride;
        for (int x = std::max(s.x0, c.Left); x < std::min(s.x1, c.Right); ++x)
            row[x] = rop2(row[x], pen, Pen.Mode);
    }
}

// Without a pen the brush takes the whole outer shape. Otherwise the pen gets only what inner
// leaves over, so no pixel is combined with both brush and pen; under pmXor such a double pass
// would spoil the colour.
void TCanvas::shape(const std::vector<Span>& outer, const std::vector<Span>& inner) {
    if (Pen.Style == psClear) {
        brushSpans(outer, true);
        return;
    }
    brushSpans(inner, true);
    penSpans(raster::subtract(outer, inner));
}

void TCanvas::FillRect(const TRect& r) {
    if (Brush.Style == bsClear || r.IsEmpty()) return;
    // With a painter already open, the fill goes through it, so mixing fills and text does not
    // close and reopen the painter each time. Source mode copies the colour instead of blending
    // it, and SourceOver is put back because text needs blending.
    if (painter_ && Brush.Style == bsSolid) {
        QPainter& p = painter();
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(QRect(r.Left, r.Top, r.Width(), r.Height()), ToQColor(Brush.Color));
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        return;
    }
    brushSpans(raster::rect(r.Left, r.Top, r.Right, r.Bottom), false);
}

void TCanvas::FrameRect(const TRect& r) {
    if (r.IsEmpty()) return;
    const auto outer = raster::rect(r.Left, r.Top, r.Right, r.Bottom);
    const auto inner = raster::rect(r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1);
    brushSpans(raster::subtract(outer, inner), false);
}

void TCanvas::Rectangle(int left, int top, int right, int bottom) {
    // With width 2, Rectangle(0, 0, 10, 8) has the inside (2, 2, 8, 6), and the two rings around
    // it go to the pen.
    const int w = Pen.Style == psClear ? 0 : std::max(1, Pen.Width);
    shape(raster::rect(left, top, right, bottom),
          raster::rect(left + w, top + w, right - w, bottom - w));
}

void TCanvas::Ellipse(int left, int top, int right, int bottom) {
    const int w = std::max(1, Pen.Width);
    shape(raster::ellipse(left, top, right, bottom),
          raster::ellipse(left + w, top + w, right - w, bottom - w));
}

void TCanvas::RoundRect(int left, int top, int right, int bottom, int cw, int ch) {
    const int w = std::max(1, Pen.Width);
    // The inset takes w from both sides of each corner ellipse, so its sizes drop by 2 * w: a cw
    // of 10 with width 2 becomes 6.
    shape(raster::roundRect(left, top, right, bottom, cw, ch),
          raster::roundRect(left + w, top + w, right - w, bottom - w, cw - 2 * w, ch - 2 * w));
}

void TCanvas::Polygon(const std::vector<TPoint>& points, TFillMode mode) {
    if (points.empty()) return;
    brushSpans(raster::polygon(points, mode == fmWinding), true);
    int step = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        const TPoint& a = points[i];
        // The modulo joins the last point back to the first. Each edge omits its end, which the
        // next edge draws; a single point has no next edge, so it asks for its last point
        // explicitly.
        const TPoint& b = points[(i + 1) % points.size()];
        line(a.x, a.y, b.x, b.y, points.size() == 1, step);
    }
}

void TCanvas::Arc(int left, int top, int right, int bottom, int x3, int y3, int x4, int y4) {
    if (Pen.Style == psClear) return;
    const int w = std::max(1, Pen.Width);
    const auto ring = raster::subtract(raster::ellipse(left, top, right, bottom),
                                       raster::ellipse(left + w, top + w, right - w, bottom - w));
    const double cx = (left + right) / 2.0, cy = (top + bottom) / 2.0;
    const double a0 = screenAngle(x3 - cx, y3 - cy);
    const double a1 = screenAngle(x4 - cx, y4 - cy);
    double sweep = a1 - a0;
    // Brings the sweep into the range above 0 up to 2 pi. A start at 350 degrees and an end at 10
    // give -340, then 20; equal radials give the full ellipse.
    if (sweep <= 0) sweep += 2 * std::numbers::pi;
    std::vector<Span> picked;
    for (const Span& s : ring)
        for (int x = s.x0; x < s.x1; ++x) {
            // Measures the pixel centre counter-clockwise from the start radial. With the start at
            // 350 degrees, a pixel at 5 gives -345, then 15, which lies inside a sweep of 20. The
            // tiny tolerance keeps pixels on the end radial despite rounding.
            double d = screenAngle(x + 0.5 - cx, s.y + 0.5 - cy) - a0;
            if (d < 0) d += 2 * std::numbers::pi;
            if (d <= sweep + 1e-12) picked.push_back({s.y, x, x + 1});
        }
    penSpans(picked);
}

// pmNot ignores its pen operand, hence the 0. A second call with the same rectangle and clip
// brings the colours back.
void TCanvas::InvertRect(const TRect& r) {
    uint32_t* px = pixels();
    if (!px) return;
    const TRect c = clip().Intersect(r);
    const int stride = image_->bytesPerLine() / 4;
    for (int y = c.Top; y < c.Bottom; ++y)
        for (int x = c.Left; x < c.Right; ++x)
            px[y * stride + x] = rop2(px[y * stride + x], 0, pmNot);
}

void TCanvas::DrawFocusRect(const TRect& r) {
    uint32_t* px = pixels();
    if (!px || r.IsEmpty()) return;
    const TRect c = clip();
    const int stride = image_->bytesPerLine() / 4;
    const auto ring =
        raster::subtract(raster::rect(r.Left, r.Top, r.Right, r.Bottom),
                         raster::rect(r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1));
    // The dots depend on x + y in image coordinates, so drawing the same rectangle again hits the
    // same pixels and erases it. The clip test comes before the pixel access and guards the index.
    for (const Span& s : ring)
        for (int x = s.x0; x < s.x1; ++x)
            if (c.Contains(x, s.y) && (x + s.y) % 2 == 0)
                px[s.y * stride + x] = rop2(px[s.y * stride + x], 0, pmNot);
}

void TCanvas::FillRegion(const TRegion& region) {
    std::vector<Span> spans;
    // QRect's right() and bottom() are the last column and row inside, hence the <= and the + 1
    // for the exclusive span end.
    for (const QRect& q : region.qt())
        for (int y = q.top(); y <= q.bottom(); ++y) spans.push_back({y, q.left(), q.right() + 1});
    brushSpans(spans, false);
}

void TCanvas::FrameRegion(const TRegion& region, int width, int height) {
    // Shrinks the region by keeping only points whose neighbours up to width and height away, in
    // both directions, also belong to it. Columns 0 to 9 with width 2 leave 2 to 7, so 0, 1, 8 and
    // 9 form the frame. Every distance is tried, because the largest alone could jump over a
    // narrow gap.
    QRegion inner = region.qt();
    for (int i = 1; i <= std::max(0, width); ++i)
        inner = inner.intersected(region.qt().translated(i, 0))
                    .intersected(region.qt().translated(-i, 0));
    for (int i = 1; i <= std::max(0, height); ++i)
        inner = inner.intersected(region.qt().translated(0, i))
                    .intersected(region.qt().translated(0, -i));
    FillRegion(TRegion(region.qt().subtracted(inner)));
}

// Copies src onto dest with nearest-pixel scaling, merging each pixel with the screen and the
// brush by rop3.
void TCanvas::blit(const TRect& dest, const QImage& source, const TRect& src, TCopyMode mode) {
    uint32_t* px = pixels();
    if (!px || dest.IsEmpty()) return;
    const QImage s = source.format() == QImage::Format_ARGB32
                         ? source
                         : source.convertToFormat(QImage::Format_ARGB32);
    // Only the visible part is visited, but source positions are still counted from dest's own
    // corner, so clipping does not move the picture.
    const TRect c = clip().Intersect(dest);
    const int stride = image_->bytesPerLine() / 4;
    const int sw = src.Width(), sh = src.Height();
    for (int y = c.Top; y < c.Bottom; ++y) {
        // Scales with the fraction dropped: 3 source rows over 6 target rows are read as 0, 0, 1,
        // 1, 2, 2. The 64-bit product avoids overflow with large sizes.
        const int sy = src.Top + static_cast<int>((int64_t(y - dest.Top) * sh) / dest.Height());
        for (int x = c.Left; x < c.Right; ++x) {
            const int sx =
                src.Left + static_cast<int>((int64_t(x - dest.Left) * sw) / dest.Width());
            // Positions outside the source image read as black.
            const uint32_t sp = s.valid(sx, sy) ? s.pixel(sx, sy) : 0xFF000000u;
            uint32_t& d = px[y * stride + x];
            d = rop3(d, sp, brushPixel(x, y), mode);
        }
    }
}

void TCanvas::Draw(int x, int y, const QImage& image) {
    blit(Bounds(x, y, image.width(), image.height()), image,
         Rect(0, 0, image.width(), image.height()), CopyMode);
}

void TCanvas::StretchDraw(const TRect& dest, const QImage& image) {
    blit(dest, image, Rect(0, 0, image.width(), image.height()), CopyMode);
}

void TCanvas::CopyRect(const TRect& dest, const QImage& source, const TRect& src) {
    blit(dest, source, src, CopyMode);
}

void TCanvas::CopyRect(const TRect& dest, TCanvas& source, const TRect& src) {
    // Text still pending on the source canvas has to be in its image before the copy.
    source.Flush();
    if (!source.image_) return;
    if (source.image_ == image_) {
        // When both canvases share one image, a deep copy is read, as an overlapping move would
        // otherwise pick up pixels it had just written.
        const QImage copy = image_->copy();
        blit(dest, copy, src, CopyMode);
    } else {
        blit(dest, *source.image_, src, CopyMode);
    }
}

void TCanvas::BrushCopy(const TRect& dest, const QImage& source, const TRect& src,
                        TColor transparentColor) {
    // Works on a private copy: scanLine detaches it, so the caller's image stays unchanged.
    // Colours are swapped before scaling, compared without alpha, and the result is copied with
    // cmSrcCopy whatever CopyMode says.
    QImage s = source.convertToFormat(QImage::Format_ARGB32);
    const uint32_t t = ToPixel(transparentColor) & 0xFFFFFF;
    const uint32_t b = ToPixel(Brush.Color);
    for (int y = 0; y < s.height(); ++y) {
        auto* row = reinterpret_cast<uint32_t*>(s.scanLine(y));
        for (int x = 0; x < s.width(); ++x)
            if ((row[x] & 0xFFFFFF) == t) row[x] = b;
    }
    blit(dest, s, src, cmSrcCopy);
}

void TCanvas::PatBlt(const TRect& r, TCopyMode rop) {
    uint32_t* px = pixels();
    if (!px) return;
    const TRect c = clip().Intersect(r);
    const int stride = image_->bytesPerLine() / 4;
    for (int y = c.Top; y < c.Bottom; ++y)
        for (int x = c.Left; x < c.Right; ++x) {
            uint32_t& d = px[y * stride + x];
            // There is no source image, so a mode that reads the source sees 0, black.
            d = rop3(d, 0, brushPixel(x, y), rop);
        }
}

// Rebuilds the QFont only when something other than the colour differs, so switching text colours
// stays cheap. The reference points at the cache, and its content changes once a call meets a
// different font.
const QFont& TCanvas::qfont() {
    TFont key = Font;
    key.Color = 0;
    if (!haveCachedFont_ || !(key == cachedFont_)) {
        cachedFont_ = key;
        cachedQFont_ = ToQFont(Font);
        haveCachedFont_ = true;
    }
    return cachedQFont_;
}

int TCanvas::TextWidth(const std::string& text) {
    return QFontMetrics(qfont()).horizontalAdvance(qs(text));
}

// The height of one line in the current font; the text plays no part, even when it is empty or has
// line breaks.
int TCanvas::TextHeight(const std::string&) { return QFontMetrics(qfont()).height(); }

void TCanvas::TextOut(int x, int y, const std::string& text) {
    if (!image_ || image_->isNull()) return;
    const QFont& f = qfont();
    const QFontMetrics fm(f);
    const QString t = qs(text);
    QPainter& p = painter();
    if (Brush.Style != bsClear)
        p.fillRect(QRect(x, y, fm.horizontalAdvance(t), fm.height()), ToQColor(Brush.Color));
    p.setFont(f);
    p.setPen(ToQColor(Font.Color));
    // drawText expects the baseline, so the ascent is added to the top of the cell.
    p.drawText(x, y + fm.ascent(), t);
    // Leaves the pen position at the right end of the text, level with its top, so that further
    // output can continue there.
    PenPos = {x + fm.horizontalAdvance(t), y};
}

void TCanvas::TextRect(const TRect& r, int x, int y, const std::string& text) {
    if (!image_ || image_->isNull() || r.IsEmpty()) return;
    const TRect saved = ClipRect;
    ClipRect = clip().Intersect(r);
    // An empty intersection must skip the drawing, because an empty ClipRect would open up the
    // whole image. The background fill covers all of r, not just the text cell.
    if (!ClipRect.IsEmpty()) {
        const QFont& f = qfont();
        const QFontMetrics fm(f);
        QPainter& p = painter();
        if (Brush.Style != bsClear)
            p.fillRect(QRect(r.Left, r.Top, r.Width(), r.Height()), ToQColor(Brush.Color));
        p.setFont(f);
        p.setPen(ToQColor(Font.Color));
        p.drawText(x, y + fm.ascent(), qs(text));
    }
    ClipRect = saved;
    if (painter_) painter();  // restore the clip
}

// Splits the text into lines, then either measures them or draws them one below the other.
// Measuring needs no target image.
int TCanvas::DrawText(const std::string& text, TRect& r, unsigned flags) {
    const QFont& f = qfont();
    const QFontMetrics fm(f);
    QString all = qs(text);
    if (flags & DT_EXPANDTABS) all.replace('\t', "        ");
    const bool prefix = (flags & DT_NOPREFIX) == 0;
    // Removes the mnemonic marks so that widths match what is drawn: "Save && E&xit" becomes "Save
    // & Exit". A lone & at the very end is dropped.
    auto shown = [&](const QString& s) {
        if (!prefix) return s;
        QString out;
        for (qsizetype i = 0; i < s.size(); ++i) {
            if (s[i] == '&' && i + 1 < s.size())
                ++i;
            else if (s[i] == '&')
                continue;
            out += s[i];
        }
        return out;
    };
    auto width = [&](const QString& s) { return fm.horizontalAdvance(shown(s)); };

    QStringList lines;
    if (flags & DT_SINGLELINE) {
        QString one = all;
        // The pair goes first, so that a Windows line break becomes one blank and not two.
        one.replace("\r\n", " ").replace('\n', ' ').replace('\r', ' ');
        lines << one;
    } else {
        const QStringList paragraphs = all.split(QRegularExpression("\r\n|\n|\r"));
        // Wrapping uses the width r has on entry, also with DT_CALCRECT, so the caller must set
        // r.Right before measuring wrapped text.
        const int limit = r.Width();
        for (const QString& para : paragraphs) {
            if (!(flags & DT_WORDBREAK)) {
                lines << para;
                continue;
            }
            // Break at blanks so that each line fits; a word wider than the limit stands alone.
            const QStringList words = para.split(' ');
            QString line;
            for (const QString& w : words) {
                // An empty line takes the next word without a separator, so blanks at the start of
                // a paragraph disappear when wrapping.
                const QString candidate = line.isEmpty() ? w : line + ' ' + w;
                if (!line.isEmpty() && width(candidate) > limit) {
                    lines << line;
                    line = w;
                } else {
                    line = candidate;
                }
            }
            // Adds the unfinished last line; for an empty paragraph this is a blank line, which
            // still counts towards the height.
            lines << line;
        }
    }
    const int lh = fm.height();
    const int total = lh * static_cast<int>(lines.size());
    if (flags & DT_CALCRECT) {
        int maxw = 0;
        for (const QString& l : lines) maxw = std::max(maxw, width(l));
        r.Right = r.Left + maxw;
        r.Bottom = r.Top + total;
        return total;
    }
    if (!image_ || image_->isNull()) return total;
    int y = r.Top;
    // Vertical placement applies to single-line text only, and DT_VCENTER wins over DT_BOTTOM. A
    // line height of 14 in a rectangle 20 high starts 3 pixels down.
    if (flags & DT_SINGLELINE) {
        if (flags & DT_VCENTER)
            y = r.Top + (r.Height() - lh) / 2;
        else if (flags & DT_BOTTOM)
            y = r.Bottom - lh;
    }
    const TRect saved = ClipRect;
    if (!(flags & DT_NOCLIP)) ClipRect = clip().Intersect(r);
    if (!ClipRect.IsEmpty() || (flags & DT_NOCLIP)) {
        QPainter& p = painter();
        p.setFont(f);
        for (const QString& l : lines) {
            const int w = width(l);
            int x = r.Left;
            if (flags & DT_CENTER)
                x = r.Left + (r.Width() - w) / 2;
            else if (flags & DT_RIGHT)
                x = r.Right - w;
            if (Brush.Style != bsClear) p.fillRect(QRect(x, y, w, lh), ToQColor(Brush.Color));
            p.setPen(ToQColor(Font.Color));
            // The line is passed with its & marks, since TextShowMnemonic removes them and
            // underlines the letter; with DT_NOPREFIX they are drawn as ordinary characters.
            p.drawText(QRect(x, y, w + 1, lh),
                       Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine |
                           (prefix ? Qt::TextShowMnemonic : 0),
                       l);
            y += lh;
        }
    }
    ClipRect = saved;
    if (painter_) painter();
    return total;
}

void BevelFrame(TCanvas& canvas, TRect& r, TColor top, TColor bottom, int width) {
    for (int k = 0; k < width; ++k) {
        // The four loops meet without overlap: a 3 x 3 ring takes 2 pixels on top, 1 on the left,
        // 3 on the right and 2 at the bottom, 8 in all.
        const int l = r.Left, t = r.Top, rr = r.Right - 1, b = r.Bottom - 1;
        if (rr < l || b < t) {
            // Nothing is left to draw, but r still shrinks, so the caller gets the same inset
            // whatever the size.
            r = r.Inflate(-1, -1);
            continue;
        }
        for (int x = l; x < rr; ++x) canvas.SetPixel(x, t, top);      // top side, top-left corner
        for (int y = t + 1; y < b; ++y) canvas.SetPixel(l, y, top);   // left side
        for (int y = t; y <= b; ++y) canvas.SetPixel(rr, y, bottom);  // right side, two corners
        for (int x = l; x < rr; ++x) canvas.SetPixel(x, b, bottom);   // bottom side, bottom-left
        r = r.Inflate(-1, -1);
    }
}

}  // namespace vn::gui
