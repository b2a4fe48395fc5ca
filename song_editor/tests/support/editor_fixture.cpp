/*
 * Runs the song editor against the live engine, one test at a time. SetUp points the configuration
 * folder at a temporary directory, rebuilds the song and installs handlers that record dialogs,
 * exceptions and modal forms; TearDown undoes this. In between, a test calls startEditor before
 * the mouse helpers, which work on the form it makes. Clicks, drags and posted messages end in
 * pump(), so queued work is handled before the test looks at the result.
 */
#include "song_editor/tests/support/editor_fixture.h"

#include <QApplication>
#include <QTest>
#include <cstdlib>

#include "client/engine_binding.h"
#include "controls/color_string_grid.h"
#include "platform/gui/application.h"
#include "platform/gui/exception_handler.h"
#include "song_editor/tests/support/live_engine.h"
#include "tests/support/file_bytes.h"

namespace vn::song_editor::test {

// Track 2, position 5 gives 205. Values repeat across tracks (track 0, position 100 equals track
// 1, position 0), and 255, the value of a cleared cell, comes up at track 1, position 155.
int16_t StartValue(int track, int position) { return static_cast<int16_t>(track * 100 + position); }

void EditorFixture::SetUp() {
    ASSERT_TRUE(config.isValid());
    setenv("XDG_CONFIG_HOME", config.path().toLocal8Bit().constData(), 1);
    ASSERT_TRUE(StartLiveEngine());
    ResetSong(kTracks);
    FillSong(kTracks, StartValue);
    gui::SetDialogResponder([this](const gui::DialogRequest& r) {
        boxes.push_back(r);
        return int{gui::mrOk};
    });
    gui::SetExceptionHandler(
        [this](std::exception_ptr e) { errors.push_back(gui::ExceptionMessage(e)); });
    gui::TForm::SetModalResponder([this](gui::TForm* f) {
        modals.push_back(f);
        return answer(f);
    });
    // Discards messages left from preparing the song, so that a test starts with an empty queue.
    drain();
}

void EditorFixture::TearDown() {
    // The form ends while the handlers can still record what it reports; they capture this
    // fixture, so they must be gone before it is.
    editor.reset();
    gui::TForm::SetModalResponder(nullptr);
    gui::SetExceptionHandler(nullptr);
    gui::SetDialogResponder(nullptr);
    StartLiveEngine();  // the form's end unbound the entries; later tests bind them again
    drain();
}

bool EditorFixture::startEditor(const std::string& folder) {
    editor = std::make_unique<TSongEditor>(folder.empty() ? EngineFolder() : folder);
    const bool started = editor->Start();
    if (started) {
        form().activateWindow();
        form().SongGrid->setFocus();
    }
    pump();
    return started;
}

void EditorFixture::pump() {
    for (int i = 0; i < 3; ++i) {
        gui::Application()->ProcessPostedMessages();
        QApplication::processEvents();
    }
}

std::vector<platform::Message> EditorFixture::drain() {
    gui::TApplication* app = gui::Application();
    auto hook = std::move(app->OnMessage);
    std::vector<platform::Message> taken;
    app->OnMessage = [&](const platform::Message& m) {
        taken.push_back(m);
        return false;
    };
    app->ProcessPostedMessages();
    // The collecting lambda refers to locals of this function, so the old hook must be back before
    // it returns.
    app->OnMessage = std::move(hook);
    return taken;
}

void EditorFixture::post(uint16_t message) {
    client::vnSndCustomMsg(message, 0, 0);
    pump();
}

QPoint EditorFixture::cellPoint(int col, int row) {
    const gui::TRect r = form().SongGrid->CellRect(col, row);
    EXPECT_FALSE(r.IsEmpty()) << "cell " << col << "," << row << " not in view";
    return QPoint(r.Left + r.Width() / 2, r.Top + r.Height() / 2);
}

void EditorFixture::click(Qt::MouseButton button, int col, int row) {
    QTest::mouseClick(form().SongGrid->viewport(), button, Qt::NoModifier, cellPoint(col, row));
    pump();
}

void EditorFixture::dragBlock(int col1, int row1, int col2, int row2) {
    QWidget* v = form().SongGrid->viewport();
    QTest::mousePress(v, Qt::LeftButton, Qt::NoModifier, cellPoint(col1, row1));
    // Built by hand so that the move carries the left button as held, as in a real drag.
    QMouseEvent move(QEvent::MouseMove, cellPoint(col2, row2),
                     v->mapToGlobal(cellPoint(col2, row2)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(v, &move);
    QTest::mouseRelease(v, Qt::LeftButton, Qt::NoModifier, cellPoint(col2, row2));
    pump();
}

std::string EditorFixture::iniPath() const { return config.filePath("vexlor2.ini").toStdString(); }

std::string EditorFixture::readIni() const { return vn::test::readFileBytes(iniPath()); }

}  // namespace vn::song_editor::test
