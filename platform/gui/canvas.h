#pragma once
// Drawing surface of the drawn controls: the graphics rules of the original platform over a
// QImage, and the base widget that shows such an image.
//
// Usage:
//   class TMyControl : public vn::gui::TControl {
//   public:
//       explicit TMyControl(QWidget* parent) : TControl(parent) { setBounds(0, 0, 65, 65); }
//       void setFaceColor(TColor c) { faceColor_ = c; Refresh(); }   // store, then redraw
//   protected:
//       void Paint() override {
//           TCanvas& c = Canvas();
//           c.Brush.Color = faceColor_;
//           c.FillRect(ClientRect());              // columns 0..Width-1, rows 0..Height-1
//           TRect r = ClientRect();
//           BevelFrame(c, r, clWhite, clBlack, 2); // r comes back 2 smaller on each side
//           c.TextOut(r.Left, r.Top, "Caption");
//       }
//       void MouseDown(TMouseButton, TShiftState, int x, int y) override { ... }
//   private:
//       TColor faceColor_ = clBtnFace;
//   };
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
// - TControl's mouse and key handlers get the platform's virtual-key codes (VK_RETURN 13,
//   VK_SPACE 32, VK_ESCAPE 27, ...); an exception thrown by a handler or by Paint goes to the
//   application's default handler (exception_handler.h) and the program goes on.
// - Align: setAlign(alClient) makes a control fill its parent's client rectangle, alTop /
//   alBottom / alLeft / alRight dock it to an edge; the parent re-lays them out when it is
//   resized (AlignControls below).
// - Other parts of the layer: application.h (application object, hints, message hook, help),
//   dialogs.h (MessageDlg, MessageBox), exceptions.h (Exception, EConvertError, StrToInt),
//   ini_file.h, placement.h, string_grid.h, hint_window.h, palette.h.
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

enum TMouseButton { mbLeft, mbRight, mbMiddle };
enum TShiftFlag : unsigned {
    ssShift = 1,
    ssAlt = 2,
    ssCtrl = 4,
    ssLeft = 8,
    ssRight = 16,
    ssMiddle = 32,
    ssDouble = 64
};
using TShiftState = unsigned;

// Base of the drawn controls. It owns an image of its size and a canvas on it; Paint() draws
// onto the canvas and the widget shows the image. Unpainted pixels stay transparent, so a
// control that draws only lines leaves its parent visible (as a windowless control would).
//   Invalidate(): schedule an erase-and-paint; Refresh(): erase and paint now;
//   PaintNow(): call Paint() on the current image without erasing, and show it.
// A Graphic control erases to transparent and takes no focus (a windowless control); a
// Windowed control erases to its Color and can take the keyboard focus.
enum class ControlKind { Graphic, Windowed };

// Where a control sits in its parent's client rectangle (the parent's contentsRect()).
enum TAlign : uint8_t { alNone, alTop, alBottom, alLeft, alRight, alClient };

class TControl : public QWidget {
    Q_OBJECT
  public:
    explicit TControl(QWidget* parent = nullptr, ControlKind kind = ControlKind::Graphic);
    ~TControl() override;

    TCanvas& Canvas() { return canvas_; }
    const QImage& Image() const { return image_; }
    // Renders the control as a fresh paint would and returns the picture (for tests).
    QImage Snapshot();

    int Width() const { return width(); }
    int Height() const { return height(); }
    void setBounds(int left, int top, int width, int height);
    TRect ClientRect() const { return TRect{0, 0, width(), height()}; }

    TColor Color() const { return color_; }
    void setColor(TColor c) {
        color_ = c;
        Invalidate();
    }
    const TFont& Font() const { return font_; }
    void setFont(const TFont& f) {
        font_ = f;
        Invalidate();
    }
    const std::string& Hint() const { return hint_; }
    void setHint(const std::string& h);
    bool Enabled() const { return isEnabled(); }
    void setEnabled(bool e) {
        QWidget::setEnabled(e);
        Invalidate();
    }
    int Tag = 0;
    TAlign Align() const { return align_; }
    // Stores the value and lays out the parent's aligned children again.
    void setAlign(TAlign a);

    void Invalidate();
    void Refresh();
    void PaintNow();

    std::function<void(TControl*)> OnClick;
    std::function<void(TControl*)> OnDblClick;
    std::function<void(TControl*, TMouseButton, TShiftState, int, int)> OnMouseDown;
    std::function<void(TControl*, TMouseButton, TShiftState, int, int)> OnMouseUp;
    std::function<void(TControl*, TShiftState, int, int)> OnMouseMove;
    std::function<void(TControl*, int& key, TShiftState)> OnKeyDown;
    std::function<void(TControl*, int& key, TShiftState)> OnKeyUp;
    std::function<void(TControl*, char& key)> OnKeyPress;

  protected:
    virtual void Paint() {}
    // Default handlers fire the matching On... event.
    virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
    virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
    virtual void MouseMove(TShiftState shift, int x, int y);
    virtual void Click();
    virtual void DblClick();
    virtual void KeyDown(int& key, TShiftState shift);
    virtual void KeyUp(int& key, TShiftState shift);
    virtual void KeyPress(char& key);

    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

  private:
    void ensureImage();
    void eraseAndPaint();
    void watchParent();

    ControlKind kind_;
    QImage image_;
    TCanvas canvas_;
    TColor color_ = clBtnFace;
    TFont font_;
    std::string hint_;
    TAlign align_ = alNone;
    bool fresh_ = false;    // the image already holds what PaintNow drew
    bool clicked_ = false;  // a left press (not a double click) is waiting for its release
};

// Hands the parent's client rectangle out to its visible aligned TControl children: the
// alTop ones in the order of their Top, stacked downwards at full width; the alBottom ones
// upwards from the bottom; then alLeft from the left and alRight from the right over the
// remaining height; alClient takes what is left. alNone children and other widgets stay
// where they are. It runs by itself when the parent is resized or loses a child, and when an
// aligned child changes its Align, bounds or visibility; `changed` is that child.
void AlignControls(QWidget* parent, const TControl* changed = nullptr);

// Shift state of a Qt event's modifiers and buttons.
TShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons);

// Key codes of OnKeyDown / OnKeyUp are the platform's virtual-key codes.
enum : int {
    VK_BACK = 8,
    VK_TAB = 9,
    VK_RETURN = 13,
    VK_SHIFT = 16,
    VK_CONTROL = 17,
    VK_MENU = 18,
    VK_ESCAPE = 27,
    VK_SPACE = 32,
    VK_PRIOR = 33,
    VK_NEXT = 34,
    VK_END = 35,
    VK_HOME = 36,
    VK_LEFT = 37,
    VK_UP = 38,
    VK_RIGHT = 39,
    VK_DOWN = 40,
    VK_INSERT = 45,
    VK_DELETE = 46,
    VK_F1 = 112,
    VK_F2 = 113
};
// The virtual-key code of a Qt key (letters and digits as their upper-case ASCII code,
// F1..F12 as 112..123); 0 for keys without one.
int VirtualKeyOf(int qtKey);

}  // namespace vn::gui
