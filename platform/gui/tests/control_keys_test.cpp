// Keys on drawn controls: a control takes only the keys that one of its key events handles;
// the others go on to its parent, also those that come up from an edit on the control.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QTest>
#include <vector>

#include "platform/gui/control.h"
#include "platform/gui/edit.h"
#include "platform/gui/testing/qt_test_env.h"

using namespace vn::gui;

namespace {

// A window that records the keys that reach it.
class KeyWindow : public QWidget {
  public:
    std::vector<int> pressed, released;

  protected:
    // The base class is not called, so the window only notes the key and does nothing else with
    // it.
    void keyPressEvent(QKeyEvent* e) override { pressed.push_back(e->key()); }
    void keyReleaseEvent(QKeyEvent* e) override { released.push_back(e->key()); }
};

// The one key event that gets a handler on the panel in a case.
enum class Listens { Nothing, KeyDown, KeyPress, KeyUp };

struct KeyCase {
    const char* name;
    Listens listens;
    // Expected for the press and the release separately, as a control can take one and let the
    // other go on.
    bool pressReachesWindow;
    bool releaseReachesWindow;
};
// gtest finds this by argument type and prints the case's name instead of its raw bytes.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class ControlKeys : public ::testing::TestWithParam<KeyCase> {
  protected:
    void SetUp() override {
        window.resize(200, 100);
        panel = new TControl(&window, ControlKind::Windowed);
        panel->setBounds(0, 0, 200, 100);
        switch (GetParam().listens) {
            case Listens::Nothing:
                break;
            case Listens::KeyDown:
                // The handlers only record the key and leave it unchanged, so having a handler is
                // enough to take the key; it need not be set to 0.
                panel->OnKeyDown = [this](TControl*, int& key, TShiftState) {
                    keys.push_back(key);
                };
                break;
            case Listens::KeyPress:
                panel->OnKeyPress = [this](TControl*, char& key) { keys.push_back(key); };
                break;
            case Listens::KeyUp:
                panel->OnKeyUp = [this](TControl*, int& key, TShiftState) { keys.push_back(key); };
                break;
        }
        window.show();
        window.activateWindow();
        // Keyboard focus takes effect only in an active window, so the tests must not call
        // setFocus before this.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    KeyWindow window;
    TControl* panel = nullptr;
    std::vector<int> keys;
};

}  // namespace

TEST_P(ControlKeys, KeysNoEventTakesGoOnToTheParent) {
    const KeyCase& c = GetParam();
    panel->setFocus();
    // One click sends a press and a release, so the window can get at most one of each. With a
    // KeyDown handler it gets 0 presses and 1 release; with a KeyUp handler, 1 and 0.
    QTest::keyClick(panel, Qt::Key_Return);
    EXPECT_EQ(window.pressed.size(), c.pressReachesWindow ? 1u : 0u);
    EXPECT_EQ(window.released.size(), c.releaseReachesWindow ? 1u : 0u);
    EXPECT_EQ(keys.empty(), c.listens == Listens::Nothing);
}

TEST_P(ControlKeys, EnterAndEscFromAnEditOnTheControlReachTheWindowUnlessTaken) {
    const KeyCase& c = GetParam();
    // The edit is a child of the panel, so a key it does not use passes the panel first and then
    // the window.
    auto* edit = new TEdit(panel);
    edit->setBounds(10, 10, 80, 21);
    edit->show();
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClick(edit, Qt::Key_Escape);
    // Whole lists are compared, so a key that arrived twice or out of order would fail as well.
    const std::vector<int> both{Qt::Key_Return, Qt::Key_Escape};
    EXPECT_EQ(window.pressed, c.pressReachesWindow ? both : std::vector<int>{});
}

// KeyDown and KeyPress both take the press and let the release through; KeyUp does the reverse.
INSTANTIATE_TEST_SUITE_P(Listeners, ControlKeys,
                         ::testing::Values(KeyCase{"Nothing", Listens::Nothing, true, true},
                                           KeyCase{"KeyDown", Listens::KeyDown, false, true},
                                           KeyCase{"KeyPress", Listens::KeyPress, false, true},
                                           KeyCase{"KeyUp", Listens::KeyUp, true, false}),
                         [](const ::testing::TestParamInfo<KeyCase>& i) { return i.param.name; });
