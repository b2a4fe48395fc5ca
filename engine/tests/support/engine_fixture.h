#pragma once
// What every engine test uses: a fixture that starts the engine in a fresh session with
// loopback MIDI and the manual test clock, a window of the test process that receives the
// notifications, and a way to run code in a second process of the same session.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/messages/messages.h"

namespace vn::engine::test {

// One posted message, named by its registered name ("#<number>" for a number without one).
struct Posted {
    std::string name;
    uint16_t wParam = 0;
    int32_t lParam = 0;
    bool operator==(const Posted&) const = default;
};
void PrintTo(const Posted& p, std::ostream* os);
std::vector<Posted> postedSequence(std::initializer_list<Posted> items);

// The name of a registered message number in the current session, and back.
std::string messageName(uint16_t message);
uint16_t messageId(std::string_view name);

// Takes every message waiting in this process's queue, whatever its window.
std::vector<platform::Message> takeMessages();

// Runs body in a child process of the same session and waits for it; the child maps the
// engine's segment anew, by the session's name. The child counts as passed (true) when body
// returns without throwing and without a failed EXPECT/ASSERT; the child prints its failures.
bool runInChild(const std::function<void()>& body);

// The blocks that exports of this process changed without keeping them first (see
// setKeepCheckForTests), named by the field they start in; empty when none did. Takes them.
std::string unkeptWrites();

// Sets VEXLOR_MIDI=loopback:<inputs>,<outputs> and VEXLOR_TIMER=manual, and rescans devices.
void useLoopbackDevices(unsigned inputs, unsigned outputs);

// A fresh session per test: vnInitMidi on 2 loopback inputs and 2 outputs, the manual test
// clock, and window() registered with vnSetNotifyWnd. TearDown closes the engine.
class EngineFixture : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    platform::WindowHandle window() const { return window_; }
    // Messages posted to window() since the last call, in arrival order.
    std::vector<Posted> posted();
    // Drops every waiting message.
    void clearPosted();
    // Appends n tracks with vnNewTrk and drops their notifications.
    void addTracks(int n);

  private:
    platform::WindowHandle window_ = 0;
};

}  // namespace vn::engine::test
