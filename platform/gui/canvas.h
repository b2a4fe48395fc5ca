#pragma once
// Drawing surface of the drawn controls: the platform's graphics rules over a QImage. The
// base widget that shows such an image, TControl, is in control.h.
//
// Rules (all coordinates in pixels, rectangles (Left, Top, Right, Bottom), Right and Bottom
// exclusive):
// - FillRect / Rectangle / FrameRect cover columns Left..Right-1 and rows Top..Bottom-1.
//   Rectangle draws its outline with the pen (width w: the outermost w rings) and fills the
//   inside with the brush.
// - LineTo draws from the pen position to (x, y) without the end point (Bresenham, the
//   major axis stepping one pixel at a time, the minor coordinate rounded to
//   the nearest, halves towards the start). Polyline draws
//   each segment that way, so its last point is not drawn. A pen of width w > 1 paints a
//   w x w square whose top-left corner is at (x - w/2, y - w/2) for each point.
// - Ellipse, RoundRect, Polygon, Pie and regions: a pixel (x, y) belongs to a shape when its
//   centre (x + 0.5, y + 0.5) lies inside the mathematical shape (on the border counts as
//   inside). Ellipse (L, T, R, B) is the ellipse inscribed in that rectangle; RoundRect has
//   quarter ellipses of cw x ch at its corners; Polygon is filled by the alternate (even-odd)
//   or winding rule. The pen outline of an ellipse or round rectangle of width w is the part
//   of the shape that is not inside the same shape shrunk by w on every side; the brush fills
//   the rest. A polygon's outline is the closed polyline of its points, every point drawn.
// - Arc (L, T, R, B, x3, y3, x4, y4): the outline pixels of Ellipse (L, T, R, B) whose
//   centre's angle around the ellipse centre lies counter-clockwise (on the screen) from the
//   radial through (x3, y3) to the radial through (x4, y4).
// - Pen.Mode applies to pen drawing and to shape fills (Rectangle, Ellipse, RoundRect, Polygon):
//   pmCopy, pmXor (screen XOR pen), pmNot (inverts the screen), pmNotXor, pmBlack, pmWhite,
//   pmNop. FillRect, FillRegion and FrameRegion always copy the brush.
// - CopyMode applies to Draw, StretchDraw and CopyRect: cmSrcCopy, cmSrcAnd, cmSrcPaint (OR),
//   cmSrcInvert (XOR), cmDstInvert, cmBlackness, cmWhiteness, cmPatCopy, cmPatAnd (DPa).
// - A pattern brush (Brush.Pattern, e.g. 8 x 8) repeats from the image's top-left corner.
// - Text goes through QPainter: TextOut's (x, y) is the top-left corner of the text cell;
//   with Brush.Style bsSolid the cell is filled with Brush.Color first, with bsClear not.
// - Colours are TColor values (types.h): system colours are resolved from the application's
//   current QPalette at the moment of drawing.
// - Other parts of the layer: control.h (TControl, the drawn controls' base),
//   application.h (application object, hints, message hook, help), dialogs.h (MessageDlg,
//   MessageBox), exceptions.h (Exception, EConvertError, StrToInt), ini_file.h, placement.h,
//   string_grid.h, hint_window.h, palette.h.
#include <QImage>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui/font.h"
#include "platform/gui/raster.h"
#include "platform/gui/region.h"
#include "platform/gui/types.h"

class QPainter;

namespace vn::gui {

enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
enum TPenMode { pmBlack, pmWhite, pmNop, pmNot, pmCopy, pmNotCopy, pmXor, pmNotXor };
enum TBrushStyle { bsSolid, bsClear, bsPattern };
enum TCopyMode {
    cmSrcCopy,
    cmSrcAnd,
    cmSrcPaint,
    cmSrcInvert,
    cmDstInvert,
    cmBlackness,
    cmWhiteness,
    cmPatCopy,
    cmPatAnd,
    cmNotSrcCopy
};
enum TFillMode { fmAlternate, fmWinding };

struct TPen {
    TColor Color = clBlack;
    int Width = 1;
    TPenStyle Style = psSolid;
    TPenMode Mode = pmCopy;
};

struct TBrush {
    TColor Color = clWhite;
    TBrushStyle Style = bsSolid;
    QImage Pattern;  // used when Style is bsPattern; repeats from the image origin
};

// DrawText flags, with the platform's values.
enum : unsigned {
    DT_LEFT = 0x0000,
    DT_CENTER = 0x0001,
    DT_RIGHT = 0x0002,
    DT_VCENTER = 0x0004,
    DT_BOTTOM = 0x0008,
    DT_WORDBREAK = 0x0010,
    DT_SINGLELINE = 0x0020,
    DT_EXPANDTABS = 0x0040,
    DT_NOCLIP = 0x0100,
    DT_CALCRECT = 0x0400,
    DT_NOPREFIX = 0x0800
};

class TCanvas {
  public:
    explicit TCanvas(QImage* target = nullptr);
    ~TCanvas();
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    // The image drawn on; it must be Format_ARGB32 (see NewImage). Rebinding flushes.
    void SetTarget(QImage* target);
    QImage* Target() const { return image_; }
    // Ends any pending QPainter work (text) so that the image may be read or shown.
    void Flush();
    // A new image of the canvas's format, transparent.
    static QImage NewImage(int width, int height);

    TPen Pen;
    TBrush Brush;
    TFont Font;
    TCopyMode CopyMode = cmSrcCopy;
    TPoint PenPos{0, 0};
    // Clip rectangle in image coordinates; drawing outside is dropped. Empty: the whole image.
    TRect ClipRect{0, 0, 0, 0};

    // Pixels
    TColor GetPixel(int x, int y) const;  // -1 outside the image
    void SetPixel(int x, int y, TColor color);

    // Lines
    void MoveTo(int x, int y);
    void LineTo(int x, int y);
    void Polyline(const std::vector<TPoint>& points);

    // Shapes
    void FillRect(const TRect& r);
    void FrameRect(const TRect& r);  // one-pixel frame in the brush colour
    void Rectangle(int left, int top, int right, int bottom);
    void Rectangle(const TRect& r) { Rectangle(r.Left, r.Top, r.Right, r.Bottom); }
    void Ellipse(int left, int top, int right, int bottom);
    void RoundRect(int left, int top, int right, int bottom, int cw, int ch);
    void Polygon(const std::vector<TPoint>& points, TFillMode mode = fmAlternate);
    void Arc(int left, int top, int right, int bottom, int x3, int y3, int x4, int y4);
    void InvertRect(const TRect& r);
    // The platform's dotted focus rectangle: every other pixel of the frame XOR-inverted.
    void DrawFocusRect(const TRect& r);

    // Regions
    void FillRegion(const TRegion& region);                          // brush
    void FrameRegion(const TRegion& region, int width, int height);  // brush, inside edge

    // Images
    void Draw(int x, int y, const QImage& image);
    void StretchDraw(const TRect& dest, const QImage& image);
    void CopyRect(const TRect& dest, const QImage& source, const TRect& src);
    void CopyRect(const TRect& dest, TCanvas& source, const TRect& src);
    // Copies src of the image to dest, replacing transparentColor by the brush colour.
    void BrushCopy(const TRect& dest, const QImage& source, const TRect& src,
                   TColor transparentColor);
    // Applies a raster operation of the brush (pattern) over r: cmPatCopy or cmPatAnd.
    void PatBlt(const TRect& r, TCopyMode rop);

    // Text
    void TextOut(int x, int y, const std::string& text);
    void TextRect(const TRect& r, int x, int y, const std::string& text);  // clipped to r
    int TextWidth(const std::string& text);
    int TextHeight(const std::string& text);
    // The platform's DrawText: returns the text height; with DT_CALCRECT it only measures and
    // sets r.Right and r.Bottom.
    int DrawText(const std::string& text, TRect& r, unsigned flags);

  private:
    using Span = raster::Span;
    uint32_t* pixels();  // ends text work first
    void plotPen(uint32_t* px, int x, int y, int& dashStep);
    void brushSpans(const std::vector<Span>& spans, bool useMode);
    void penSpans(const std::vector<Span>& spans);
    void shape(const std::vector<Span>& outer, const std::vector<Span>& inner);
    void line(int x0, int y0, int x1, int y1, bool lastPoint, int& dashStep);
    TRect clip() const;
    QPainter& painter();
    uint32_t brushPixel(int x, int y) const;
    void blit(const TRect& dest, const QImage& source, const TRect& src, TCopyMode mode);

    const QFont& qfont();

    QImage* image_ = nullptr;
    std::unique_ptr<QPainter> painter_;
    TFont cachedFont_;  // the TFont that cachedQFont_ was made from (colour ignored)
    QFont cachedQFont_;
    bool haveCachedFont_ = false;
};

// Draws `width` one-pixel rings, the outermost on r's own edge (r.Right - 1 and r.Bottom - 1
// being the last column and row inside it), each next one a pixel further in. Left and top
// sides and the top-left corner in `top`, right and bottom sides with the other three corners
// in `bottom`. r comes back shrunk by width on every side; width 0 draws nothing.
void BevelFrame(TCanvas& canvas, TRect& r, TColor top, TColor bottom, int width);

}  // namespace vn::gui
