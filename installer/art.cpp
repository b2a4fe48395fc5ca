/*
 * Paints the installer's pictures into fixed-size RGB32 images, with no image files needed. The
 * splash and the banner are built in layers, each drawn over the one before: a gradient that
 * covers every pixel, then LED rows and shadowed text. The cube strip projects a small 3D model
 * once for each frame, cell by cell, from left to right. The helpers leave their pen, brush and
 * font settings on the painter, so each drawing step sets what it needs.
 */
#include "installer/art.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace vn::installer {
namespace {

const QColor kNavy(0, 0, 128);
const QColor kAqua(0, 255, 255);
const QColor kTeal(0, 128, 128);
const QColor kRed(255, 0, 0);
const QColor kMaroon(128, 0, 0);

// The size is in pixels, not points, so the text keeps its proportion to the fixed-size pictures
// at any screen resolution.
QFont arial(int pixels, bool bold = true, bool italic = false) {
    QFont f("Arial");
    f.setPixelSize(pixels);
    f.setBold(bold);
    f.setItalic(italic);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

// Text with a hard shadow one step down and right.
void shadowedText(QPainter& p, const QRect& r, int flags, const QString& text, const QColor& face,
                  int offset = 3) {
    // The shadow goes first, so that the face covers it where the two overlap.
    p.setPen(Qt::black);
    p.drawText(r.translated(offset, offset), flags, text);
    p.setPen(face);
    p.drawText(r, flags, text);
}

// A row of pattern steps as lit and dark LEDs: the product's own picture of a pattern.
void stepRow(QPainter& p, int left, int top, int count, int size, int gap, unsigned lit) {
    // Bit 0 is the leftmost LED, so a pattern literal reads from right to left: one ending in 0011
    // lights the first two steps.
    for (int i = 0; i < count; ++i) {
        const QRect led(left + i * (size + gap), top, size, size);
        const bool on = (lit >> i) & 1u;
        p.fillRect(led, on ? kAqua : kTeal);
        p.setPen(on ? Qt::white : kAqua);
        p.drawLine(led.topLeft(), led.topRight());
        p.drawLine(led.topLeft(), led.bottomLeft());
        p.setPen(on ? kTeal : Qt::black);
        p.drawLine(led.bottomLeft(), led.bottomRight());
        p.drawLine(led.topRight(), led.bottomRight());
    }
}

void gradientBackground(QPainter& p, const QRect& r, const QColor& from, const QColor& to) {
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, from);
    g.setColorAt(1, to);
    p.fillRect(r, g);
}

struct Point3 {
    double x, y, z;
};

// The yaw comes first and the tilt then works on the turned z. A yaw of a quarter turn takes (1,
// 0, 0) to (0, 0, -1) before the tilt.
Point3 turned(const Point3& v, double yaw, double tilt) {
    const double x = v.x * std::cos(yaw) + v.z * std::sin(yaw);
    const double z = -v.x * std::sin(yaw) + v.z * std::cos(yaw);
    const double y = v.y * std::cos(tilt) - z * std::sin(tilt);
    return {x, y, v.y * std::sin(tilt) + z * std::cos(tilt)};
}

// One cube frame, turned by yaw about the upright axis and tipped towards the viewer.
void cubeFrame(QPainter& p, const QRect& cell, double yaw) {
    // Coordinates follow the screen: y grows downwards, so -1 is the top, and a smaller z is
    // nearer to the viewer.
    static const std::array<Point3, 8> corners = {{{-1, -1, -1},
                                                   {1, -1, -1},
                                                   {1, 1, -1},
                                                   {-1, 1, -1},
                                                   {-1, -1, 1},
                                                   {1, -1, 1},
                                                   {1, 1, 1},
                                                   {-1, 1, 1}}};
    // The four sides look alike, so a quarter turn brings the cube back to its first frame.
    struct Face {
        // Indexes into corners, in order around the edge; any other order would draw a crossed
        // shape.
        std::array<int, 4> at;
        Point3 normal;
        QColor colour;
    };
    static const std::array<Face, 6> faces = {{{{0, 1, 2, 3}, {0, 0, -1}, kAqua},
                                               {{5, 4, 7, 6}, {0, 0, 1}, kAqua},
                                               {{4, 0, 3, 7}, {-1, 0, 0}, kAqua},
                                               {{1, 5, 6, 2}, {1, 0, 0}, kAqua},
                                               {{4, 5, 1, 0}, {0, -1, 0}, kRed},
                                               {{3, 2, 6, 7}, {0, 1, 0}, kRed}}};
    const double tilt = 0.5;
    // A corner lies at most 25 * sqrt(3), about 43 pixels, from the centre. That is less than half
    // a 96-pixel cell, so no frame spills into its neighbour.
    const double scale = 25.0;
    const QPointF centre = QRectF(cell).center();
    std::array<QPointF, 8> shown;
    for (std::size_t i = 0; i < corners.size(); ++i) {
        const Point3 v = turned(corners[i], yaw, tilt);
        shown[i] = centre + QPointF(v.x * scale, v.y * scale);
    }
    const Point3 light = {-0.4, -0.6, -0.7};
    p.setRenderHint(QPainter::Antialiasing, true);
    for (const Face& f : faces) {
        const Point3 n = turned(f.normal, yaw, tilt);
        // Faces need no sorting by depth: the cube is convex, so the ones turned to the viewer
        // never cover each other. With this tilt the top is always drawn and the bottom never.
        if (n.z >= 0) continue;  // facing away
        // The light vector is slightly longer than 1, so the clamp also keeps the brightness below
        // from passing 255. At yaw 0 the front face gets about 0.33, a value of 157, and the top
        // about 0.86, a value of 235.
        const double lit = std::clamp(n.x * light.x + n.y * light.y + n.z * light.z, 0.0, 1.0);
        QColor c = f.colour;
        c.setHsv(c.hue(), c.saturation(), static_cast<int>(110 + 145 * lit));
        QPolygonF quad;
        for (int i : f.at) quad << shown[static_cast<std::size_t>(i)];
        p.setBrush(c);
        p.setPen(QPen(Qt::white, 1.2));
        p.drawPolygon(quad);
    }
    p.setRenderHint(QPainter::Antialiasing, false);
}

}  // namespace

QImage SplashPicture() {
    QImage image(500, 375, QImage::Format_RGB32);
    QPainter p(&image);
    gradientBackground(p, image.rect(), kNavy, Qt::black);
    // A faint grid of song positions behind everything.
    p.setPen(QColor(0, 0, 170));
    for (int x = 0; x < 500; x += 25) p.drawLine(x, 0, x, 374);
    for (int y = 0; y < 375; y += 25) p.drawLine(0, y, 499, y);
    p.setFont(arial(84, true, true));
    shadowedText(p, QRect(0, 60, 500, 100), Qt::AlignCenter, "vexlorNUK", kAqua, 4);
    p.setFont(arial(40));
    shadowedText(p, QRect(0, 150, 500, 50), Qt::AlignCenter, "2.5", kRed);
    // Sixteen LEDs at a pitch of 24 take 384 pixels, which leaves 58 on either side when the gap
    // after the last one is counted in.
    stepRow(p, 58, 222, 16, 20, 4, 0b1001001010010011u);
    stepRow(p, 58, 248, 16, 20, 4, 0b0100010001000100u);
    p.setFont(arial(18));
    shadowedText(p, QRect(0, 290, 500, 30), Qt::AlignCenter, "the pattern-based MIDI sequencer",
                 Qt::white, 2);
    p.setFont(arial(14, false, true));
    shadowedText(p, QRect(0, 330, 500, 30), Qt::AlignCenter, "Installer", kAqua, 1);
    return image;
}

QImage BannerPicture() {
    QImage image(458, 157, QImage::Format_RGB32);
    QPainter p(&image);
    gradientBackground(p, image.rect(), kMaroon, kNavy);
    // The pitch is again 24, so 384 pixels with 37 on either side fill the width of 458.
    stepRow(p, 37, 118, 16, 18, 6, 0b1010001010100011u);
    p.setFont(arial(56, true, true));
    shadowedText(p, QRect(0, 8, 458, 80), Qt::AlignCenter, "vexlorNUK", kAqua);
    p.setFont(arial(22));
    shadowedText(p, QRect(0, 76, 458, 34), Qt::AlignCenter, "2.5 Installer", Qt::white, 2);
    return image;
}

QImage CubeStrip() {
    // The extra cell at the right end is never drawn on and keeps the plain fill.
    QImage image(kCubeCell * (kCubeFrames + 1), kCubeCell, QImage::Format_RGB32);
    image.fill(kNavy);
    QPainter p(&image);
    for (int k = 0; k < kCubeFrames; ++k) {
        // Each frame turns 90 / 15 = 6 degrees further. The last one stands at 84, so going back
        // to frame 0 is one more equal step.
        const double yaw = (std::numbers::pi / 2) * k / kCubeFrames;
        cubeFrame(p, QRect(k * kCubeCell, 0, kCubeCell, kCubeCell), yaw);
    }
    return image;
}

}  // namespace vn::installer
