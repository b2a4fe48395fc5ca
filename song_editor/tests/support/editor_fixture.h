#pragma once
// The song editor's forms on the real engine in the test process, offscreen: three tracks
// whose cell at position p of track t holds t * 100 + p, the INI file in a folder of the test's
// own, and every error box, exception message and modal dialog recorded instead of shown.
// The engine keeps every window registered with it for good and each form's start registers
// the application's window: tests that count delivered messages need a process of their own,
// which ctest gives every test.
#include <gtest/gtest.h>

#include <QPoint>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui/dialogs.h"
#include "platform/messages/messages.h"
#include "song_editor/song_editor.h"

namespace vn::song_editor::test {

constexpr int kTracks = 3;
int16_t StartValue(int track, int position);

class EditorFixture : public testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Makes the four forms on the engine's folder (or another) and starts them.
    bool startEditor(const std::string& folder = {});
    TMelwixit& form() { return *editor->Melwixit; }

    // Handles every waiting engine message as the program's loop would, then Qt's events.
    void pump();
    // Takes the waiting messages without letting the form see them.
    std::vector<platform::Message> drain();
    // Posts a registered message to every window as another program would, and pumps.
    void post(uint16_t message);

    // Where a grid cell lies on the grid's viewport (a point inside it).
    QPoint cellPoint(int col, int row);
    void click(Qt::MouseButton button, int col, int row);
    // A left drag in "Select Range" mode from one cell to another.
    void dragBlock(int col1, int row1, int col2, int row2);
    // The modal dialogs: each ShowModal asks `answer` and is recorded.
    std::function<int(gui::TForm*)> answer = [](gui::TForm*) { return 2; };
    std::vector<gui::TForm*> modals;

    std::string iniPath() const;
    std::string readIni() const;

    std::unique_ptr<TSongEditor> editor;
    std::vector<gui::DialogRequest> boxes;
    std::vector<std::string> errors;
    QTemporaryDir config;
};

}  // namespace vn::song_editor::test
