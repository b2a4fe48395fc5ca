// The notify and MIDI-window lists, registration of the engine's message names and custom
// messages.
#include "engine/api/notifications.h"

#include <gtest/gtest.h>

#include "engine/api/lifecycle.h"
#include "engine/api/transport.h"
#include "engine/engine.h"
#include "engine/messages.h"
#include "engine/tests/support/engine_fixture.h"

namespace vn::engine::test {
namespace {

using Notifications = EngineFixture;

TEST_F(Notifications, EngineNamesAreRegisteredInCatalogueOrder) {
    uint16_t ids[kMessageCount] = {};
    withStateForTests(
        [](State& s, void* c) {
            std::copy(s.messageIds, s.messageIds + kMessageCount, static_cast<uint16_t*>(c));
        },
        ids);
    for (int i = 0; i < kMsgCount; ++i) {
        EXPECT_EQ(ids[i], messageId(kMessageNames[i])) << kMessageNames[i];
        if (i > 0) {
            EXPECT_LT(ids[i - 1], ids[i]) << kMessageNames[i];
        }
    }
}

TEST_F(Notifications, NothingIsPostedWithoutWindows) {
    vnCloseMidi();
    ASSERT_EQ(vnInitMidi(), 50);
    clearPosted();
    vnSetCurrentStep(3);
    EXPECT_TRUE(takeMessages().empty());
}

TEST_F(Notifications, WindowRegisteredTwiceReceivesEveryMessageTwice) {
    vnSetNotifyWnd(window());
    vnSetCurrentStep(5);
    vnSetPlayMode(2);
    EXPECT_EQ(posted(), postedSequence({{"vnm_PLAYEDSTEP", 5, 0},
                                        {"vnm_PLAYEDSTEP", 5, 0},
                                        {"vnm_SETPLAYMODE", 0, 0},
                                        {"vnm_SETPLAYMODE", 0, 0}}));
}

TEST_F(Notifications, WindowsReceiveInRegistrationOrderAndDestroyedOnesAreSkipped) {
    const platform::WindowHandle second = platform::createWindow();
    const platform::WindowHandle gone = platform::createWindow();
    vnSetNotifyWnd(gone);
    vnSetNotifyWnd(second);
    platform::destroyWindow(gone);
    vnSetCurrentStep(9);
    std::vector<platform::WindowHandle> order;
    for (const platform::Message& m : takeMessages()) order.push_back(m.window);
    EXPECT_EQ(order, (std::vector<platform::WindowHandle>{window(), second}));
    platform::destroyWindow(second);
}

TEST_F(Notifications, CustomMessageReachesEveryNotifyWindowAsGiven) {
    const uint16_t any = 0x1234;
    vnSndCustomMsg(any, 0xBEEF, -5);
    const uint16_t help = messageId("vnm_HELPON");
    vnSndCustomMsg(help, 0, 0);
    EXPECT_EQ(posted(), postedSequence({{"#4660", 0xBEEF, -5}, {"vnm_HELPON", 0, 0}}));
}

TEST_F(Notifications, MidiWindowListIsSeparateFromNotifyList) {
    const platform::WindowHandle midiWindow = platform::createWindow();
    vnSetMIDIWnd(midiWindow);
    vnSetCurrentStep(2);
    std::vector<platform::WindowHandle> receivers;
    for (const platform::Message& m : takeMessages()) receivers.push_back(m.window);
    EXPECT_EQ(receivers, std::vector<platform::WindowHandle>{window()});
    uint16_t listed = 0;
    withStateForTests(
        [](State& s, void* c) { *static_cast<uint16_t*>(c) = s.midiWindowList.items[0]; }, &listed);
    EXPECT_EQ(listed, midiWindow);
    platform::destroyWindow(midiWindow);
}

TEST_F(Notifications, FullNotifyListRefusesTheNextWindow) {
    withStateForTests([](State& s, void*) { s.notifyList.count = kMaxWindows - 1; }, nullptr);
    vnSetNotifyWnd(window());
    vnSetNotifyWnd(window());
    int32_t count = 0;
    withStateForTests([](State& s, void* c) { *static_cast<int32_t*>(c) = s.notifyList.count; },
                      &count);
    EXPECT_EQ(count, kMaxWindows);
}

TEST_F(Notifications, WindowsCanRegisterAfterCloseAndReceiveCustomMessages) {
    vnCloseMidi();
    clearPosted();
    vnSetNotifyWnd(window());
    vnSndCustomMsg(0x2000, 1, 2);
    EXPECT_EQ(posted(), postedSequence({{"#8192", 1, 2}, {"#8192", 1, 2}}));
}

}  // namespace
}  // namespace vn::engine::test
