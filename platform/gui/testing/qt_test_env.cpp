/*
 * Keeps one TApplication alive around the whole gtest run and saves images as PNG files. Nothing
 * has to call the setup: initialising kEnv registers the environment before the tests start.
 */
#include "platform/gui/testing/qt_test_env.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <cstdlib>
#include <memory>

#include "platform/gui/application.h"
#include "platform/gui/palette.h"

namespace vn::gui::testing {
namespace {

class QtEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        // Has to come before the TApplication is made, because Qt picks its platform plugin at
        // that point. A platform already set in the environment is kept.
        if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
        app_ = std::make_unique<TApplication>(argc_, argv_);
        QApplication::setPalette(ClassicPalette());
    }
    void TearDown() override { app_.reset(); }

  private:
    // Qt needs argc and argv to stay valid as long as the application object, so they are members
    // and not locals of SetUp.
    int argc_ = 1;
    char name_[16] = "gui_test";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<TApplication> app_;
};

[[maybe_unused]] ::testing::Environment* const kEnv =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);  // gtest owns it

}  // namespace

bool SaveImage(const std::string& name, const QImage& image) {
    // Images go beside the build's bin folder, where a person finds them all in one place.
    const char* dir = std::getenv("VN_IMAGE_DIR");
    const char* bin = std::getenv("VN_BIN_DIR");
    // VN_IMAGE_DIR wins, then an images folder beside VN_BIN_DIR, then one under the current
    // directory.
    const QString folder = dir   ? QString(dir)
                           : bin ? QDir(QString(bin)).filePath("../images")
                                 : QDir::current().filePath("images");
    QDir().mkpath(folder);
    return image.save(QDir(folder).filePath(QString::fromStdString(name) + ".png"), "PNG");
}

}  // namespace vn::gui::testing
