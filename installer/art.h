#pragma once
// The installer's pictures, drawn by code: the splash, the banner over the install and status
// pages, and the strip of the turning cube.
#include <QImage>

namespace vn::installer {

inline constexpr int kCubeFrames = 15;
inline constexpr int kCubeCell = 96;

// 500 x 375.
QImage SplashPicture();
// 458 x 157.
QImage BannerPicture();
// 1536 x 96: sixteen cells of 96 x 96, the first fifteen the frames of a cube turning a quarter
// turn (so the last frame leads back to the first); the sixteenth is the background.
QImage CubeStrip();

}  // namespace vn::installer
