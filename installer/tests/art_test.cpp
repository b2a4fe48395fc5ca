/*
 * Renders the installer's three pictures and checks their sizes, the lack of an alpha channel and
 * the turning cube's frames. The cube checks cut square cells out of one wide strip and compare
 * them with each other and with the navy background.
 */
#include "installer/art.h"

#include <gtest/gtest.h>

#include "platform/gui/testing/qt_test_env.h"

namespace vn::installer {
namespace {

// Cell k starts at k * kCubeCell from the left, so k may also be kCubeFrames, the cell after the
// last frame.
QImage cell(const QImage& strip, int k) {
    return strip.copy(k * kCubeCell, 0, kCubeCell, kCubeCell);
}

TEST(InstallerArt, PicturesHaveTheirSizes) {
    struct Case {
        const char* name;
        QImage image;
        int width, height;
    } cases[] = {{"installer_splash", SplashPicture(), 500, 375},
                 {"installer_banner", BannerPicture(), 458, 157},
                 {"installer_cube_strip", CubeStrip(), 1536, 96}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.image.width(), c.width) << c.name;
        EXPECT_EQ(c.image.height(), c.height) << c.name;
        EXPECT_TRUE(c.image.hasAlphaChannel() == false) << c.name;
        vn::gui::testing::SaveImage(c.name, c.image);
    }
}

TEST(InstallerArt, TheCubeTurnsFromFrameToFrameOnNavy) {
    const QImage strip = CubeStrip();
    const QRgb navy = qRgb(0, 0, 128);
    for (int k = 0; k < kCubeFrames; ++k) {
        const QImage frame = cell(strip, k);
        // The modulo compares the last frame with frame 0, since the turn runs on in a loop.
        EXPECT_NE(frame, cell(strip, (k + 1) % kCubeFrames)) << k;
        EXPECT_EQ(frame.pixel(0, 0), navy) << k;
        EXPECT_EQ(frame.pixel(95, 95), navy) << k;
        EXPECT_NE(frame.pixel(48, 48), navy) << k;  // the cube sits in the middle
    }
    // The cell after the frames is the background alone.
    const QImage rest = cell(strip, kCubeFrames);
    // Every seventh pixel each way is enough to find a stray drawing.
    for (int y = 0; y < kCubeCell; y += 7)
        for (int x = 0; x < kCubeCell; x += 7) EXPECT_EQ(rest.pixel(x, y), navy);
}

}  // namespace
}  // namespace vn::installer
