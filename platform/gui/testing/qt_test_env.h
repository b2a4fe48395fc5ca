#pragma once
// Test support for GUI tests: one TApplication per test process (offscreen, classic palette,
// 1280 x 1024 virtual screen when the platform allows) and PNG output for people to look at.
#include <QImage>
#include <string>

namespace vn::gui::testing {

// Writes the image as <build>/images/<name>.png (VN_IMAGE_DIR); false when it could not.
bool SaveImage(const std::string& name, const QImage& image);

}  // namespace vn::gui::testing
