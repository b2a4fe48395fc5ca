/*
 * Checks the open and save dialogs, from the filter text and default suffix to the path left in
 * FileName. Most of it needs no window: the helper functions are called directly, and a responder
 * answers Execute in place of a dialog and records each request. The last test lets the real Qt
 * dialog open and works it from a timer, because Execute does not return until the dialog is
 * closed.
 */
#include "platform/gui/file_dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QTimer>
#include <optional>

#include "platform/gui/testing/qt_test_env.h"

using namespace vn::gui;

namespace {

// Answers file dialogs for as long as it lives. The installed function holds this object's
// address, so the object must stay where it is, and the destructor takes the function out again.
// Only one should live at a time, as the end of either clears the responder.
struct Responder {
    std::vector<FileDialogRequest> seen;
    explicit Responder(std::optional<std::string> answer) {
        SetFileDialogResponder([this, answer](const FileDialogRequest& r) {
            seen.push_back(r);
            return answer;
        });
    }
    ~Responder() { SetFileDialogResponder(nullptr); }
};

}  // namespace

TEST(FileDialogs, FiltersAreShownWithBothCases) {
    struct Case {
        const char* filter;
        std::vector<std::string> shown;
    };
    // "*.DRM" gains its lower case form, "*.nuk;*.NUK" has both already and gets no duplicates,
    // and "*" has no letters to change.
    const Case cases[] = {
        {"MIDI Drum Descriptions|*.DRM", {"MIDI Drum Descriptions (*.DRM *.drm)"}},
        {"Songs|*.nuk;*.NUK|All files|*", {"Songs (*.nuk *.NUK)", "All files (*)"}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(NameFiltersOf(c.filter), c.shown) << c.filter;
}

TEST(FileDialogs, TheDefaultSuffixGoesOnANameWithoutOne) {
    struct Case {
        const char* path;
        const char* ext;
        const char* result;
    };
    // Only the last part of the path counts: the dot in "a.b" is no suffix, so .DRM is added
    // there. A present .drm stays as it is, and an empty extension adds nothing.
    const Case cases[] = {{"/tmp/zorva", "DRM", "/tmp/zorva.DRM"},
                          {"/tmp/zorva.drm", "DRM", "/tmp/zorva.drm"},
                          {"/tmp/a.b/zorva", "DRM", "/tmp/a.b/zorva.DRM"},
                          {"/tmp/zorva", "", "/tmp/zorva"}};
    for (const Case& c : cases) EXPECT_EQ(WithDefaultExt(c.path, c.ext), c.result) << c.path;
}

TEST(FileDialogs, TheResponderAnswersWithAPathOrCancel) {
    TSaveDialog save;
    save.Title = "Save Drum Machine File";
    save.Filter = "MIDI Drum Descriptions|*.DRM";
    save.DefaultExt = "DRM";
    save.InitialDir = "/tmp";
    {
        // The answer has no suffix, so FileName must come out with .DRM added, its own upper and
        // lower case kept.
        Responder r("/tmp/Mixed Case");
        ASSERT_TRUE(save.Execute());
        ASSERT_EQ(r.seen.size(), 1u);
        EXPECT_TRUE(r.seen[0].save);
        EXPECT_EQ(r.seen[0].title, "Save Drum Machine File");
        EXPECT_EQ(r.seen[0].nameFilters,
                  std::vector<std::string>{"MIDI Drum Descriptions (*.DRM *.drm)"});
        EXPECT_EQ(r.seen[0].initialDir, "/tmp");
        EXPECT_EQ(save.FileName, "/tmp/Mixed Case.DRM");
    }
    {
        Responder r(std::nullopt);
        EXPECT_FALSE(save.Execute());
        // The name from the first Execute is offered again in the next request, since the same
        // dialog object is used.
        EXPECT_EQ(r.seen[0].fileName, "/tmp/Mixed Case.DRM");
        EXPECT_EQ(save.FileName, "/tmp/Mixed Case.DRM");  // unchanged by Cancel
    }
}

TEST(FileDialogs, TheRealOpenDialogTakesANameThatDoesNotExist) {
    TOpenDialog open;
    open.Title = "Open Drum Machine File";
    open.Filter = "MIDI Drum Descriptions|*.DRM";
    open.DefaultExt = "DRM";
    open.InitialDir = ::testing::TempDir();
    struct Seen {
        bool found = false, qtOwn = false, noQuestion = false, anyFile = false, anyCase = false;
        QString title;
        QStringList filters;
    } seen;
    // Execute runs its own event loop, in which this timer still fires; code after the call would
    // come too late to reach the dialog.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        // The dialog may not be up yet; the next tick, 10 ms later, tries again.
        if (!d) return;
        // Stopped before the dialog is accepted, so no later tick can act on it a second time.
        poll.stop();
        seen.found = true;
        seen.qtOwn = d->testOption(QFileDialog::DontUseNativeDialog);
        seen.noQuestion = d->testOption(QFileDialog::DontConfirmOverwrite);
        seen.anyFile = d->fileMode() == QFileDialog::AnyFile;
        seen.anyCase = !(d->filter() & QDir::CaseSensitive);
        seen.title = d->windowTitle();
        seen.filters = d->nameFilters();
        d->selectFile(QString::fromStdString(::testing::TempDir()) + "/no such map");
        // Called by name, as accept is not public in QFileDialog.
        QMetaObject::invokeMethod(d, "accept");
    });
    poll.start(10);
    ASSERT_TRUE(open.Execute());
    EXPECT_TRUE(seen.found);
    EXPECT_TRUE(seen.qtOwn);
    EXPECT_TRUE(seen.noQuestion);
    EXPECT_TRUE(seen.anyFile);
    EXPECT_TRUE(seen.anyCase);
    EXPECT_EQ(seen.title, "Open Drum Machine File");
    EXPECT_EQ(seen.filters, QStringList{"MIDI Drum Descriptions (*.DRM *.drm)"});
    // The chosen name had no suffix, so the default one must be added after the real dialog too.
    EXPECT_NE(open.FileName.find("no such map.DRM"), std::string::npos) << open.FileName;
}
