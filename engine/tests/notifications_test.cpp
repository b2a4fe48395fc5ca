// The notify and MIDI-window lists, registration of the engine's message names and custom
// messages.
#include "engine/api/notifications.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <vector>

#include "engine/api/files.h"
#include "engine/api/lifecycle.h"
#include "engine/api/song_grid.h"
#include "engine/api/transport.h"
#include "engine/engine.h"
#include "engine/messages.h"
#include "engine/tests/file_test_util.h"
#include "engine/tests/support/engine_fixture.h"

namespace vn::engine::test {
namespace {

using Notifications = EngineFixture;

// Follows messages from an engine call to the windows that receive them: the ids behind the names,
// the list of notify windows, and when the posting happens. The fixture has already registered
// window() once, so it holds the first place in the notify list and counts towards its limit. A
// test typically changes the current step to cause one message, then takes the messages and looks
// at who received them and in what order. Taking them removes them, so each check starts from an
// empty queue.
TEST_F(Notifications, EngineNamesAreRegisteredInCatalogueOrder) {
    uint16_t ids[kMsgCount] = {};
    withStateForTests(
        [](State& s, void* c) {
            std::copy(s.messageIds, s.messageIds + kMsgCount, static_cast<uint16_t*>(c));
        },
        ids);
    for (int i = 0; i < kMsgCount; ++i) {
        EXPECT_EQ(ids[i], messageId(kMessageNames[i])) << kMessageNames[i];
        if (i > 0) {
            // Strictly rising ids prove the registration order and also that no two names share an
            // id.
            EXPECT_LT(ids[i - 1], ids[i]) << kMessageNames[i];
        }
    }
}

TEST_F(Notifications, NothingIsPostedWithoutWindows) {
    vnCloseMidi();
    // Starting again leaves the notify list empty. Closing alone does not do that, since a window
    // registered before vnCloseMidi still receives custom messages after it.
    ASSERT_EQ(vnInitMidi(), 50);
    clearPosted();
    vnSetCurrentStep(3);
    EXPECT_TRUE(takeMessages().empty());
}

TEST_F(Notifications, WindowRegisteredTwiceReceivesEveryMessageTwice) {
    // This is the second registration of the fixture's window. Duplicates are not merged, and both
    // copies of one message arrive before the next message.
    vnSetNotifyWnd(window());
    vnSetCurrentStep(5);
    vnSetPlayMode(kSongPlay);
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
    // The window is destroyed after it was registered between window() and second, so delivery has
    // to pass over it and still reach second.
    platform::destroyWindow(gone);
    vnSetCurrentStep(9);
    std::vector<platform::WindowHandle> order;
    for (const platform::Message& m : takeMessages()) order.push_back(m.window);
    EXPECT_EQ(order, (std::vector<platform::WindowHandle>{window(), second}));
    platform::destroyWindow(second);
}

TEST_F(Notifications, CustomMessageReachesEveryNotifyWindowAsGiven) {
    const uint16_t any = 0x1234;
    // The id needs no registered name: 0x1234 is 4660, which posted() shows as "#4660". The two
    // values pass through unchanged, including one above 32767 and a negative one.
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
    // The step change reached only window(), so the state is read directly to show that the MIDI
    // window was in fact listed.
    withStateForTests(
        [](State& s, void* c) { *static_cast<uint16_t*>(c) = s.midiWindowList.items[0]; }, &listed);
    EXPECT_EQ(listed, midiWindow);
    platform::destroyWindow(midiWindow);
}

// Counts entries, not live windows, and includes the one the fixture registered.
int32_t notifyCount() {
    int32_t count = 0;
    withStateForTests([](State& s, void* c) { *static_cast<int32_t*>(c) = s.notifyList.count; },
                      &count);
    return count;
}

TEST_F(Notifications, FullListOfLiveWindowsRefusesTheNextWindow) {
    std::vector<platform::WindowHandle> live;
    // Starts at 1 because the fixture's window already takes one place, so kMaxWindows - 1 more
    // fill the list exactly.
    for (int i = 1; i < kMaxWindows; ++i) {
        live.push_back(platform::createWindow());
        vnSetNotifyWnd(live.back());
    }
    ASSERT_EQ(notifyCount(), kMaxWindows);
    const platform::WindowHandle refused = platform::createWindow();
    vnSetNotifyWnd(refused);
    EXPECT_EQ(notifyCount(), kMaxWindows);
    // The count alone would not show an entry being overwritten, so a real message checks that the
    // refused window hears nothing.
    vnSetCurrentStep(4);
    std::size_t toRefused = 0;
    for (const platform::Message& m : takeMessages()) toRefused += m.window == refused ? 1 : 0;
    EXPECT_EQ(toRefused, 0u);
    for (platform::WindowHandle w : live) platform::destroyWindow(w);
    platform::destroyWindow(refused);
}

TEST_F(Notifications, FullListLetsGoOfItsDeadWindowsAndKeepsTheOrderOfTheOthers) {
    std::vector<platform::WindowHandle> windows;
    for (int i = 1; i < kMaxWindows; ++i) {
        windows.push_back(platform::createWindow());
        vnSetNotifyWnd(windows.back());
    }
    // An entry from the middle of the list has dead neighbours on both sides, so closing the gaps
    // must move it without losing its place in the order.
    const platform::WindowHandle survivor = windows[500];
    for (platform::WindowHandle w : windows)
        if (w != survivor) platform::destroyWindow(w);
    const platform::WindowHandle next = platform::createWindow();
    vnSetNotifyWnd(next);
    // The full list shrinks to window(), the survivor and the new one. Dead entries make way when
    // a registration finds no room.
    EXPECT_EQ(notifyCount(), 3);
    vnSetCurrentStep(6);
    std::vector<platform::WindowHandle> order;
    for (const platform::Message& m : takeMessages()) order.push_back(m.window);
    EXPECT_EQ(order, (std::vector<platform::WindowHandle>{window(), survivor, next}));
    platform::destroyWindow(survivor);
    platform::destroyWindow(next);
}

// Editors opened and closed all session long, some of them killed: the next one still hears.
TEST_F(Notifications, RegistrationsOfProcessesThatCameAndWentNeverDeafenTheNextWindow) {
    // A hundred registrations more than the list can hold, so they fit only if places of vanished
    // windows are used again.
    for (int i = 0; i < kMaxWindows + 100; ++i) {
        // The children end in three ways: i % 3 == 0 destroys its window, 1 is killed, and 2 exits
        // with the window still open. runInChild cannot report success for a killed child, so that
        // case is accepted separately.
        ASSERT_TRUE(runInChild([i] {
                        const platform::WindowHandle mine = platform::createWindow();
                        ASSERT_NE(mine, 0);
                        vnSetNotifyWnd(mine);
                        if (i % 3 == 0) platform::destroyWindow(mine);  // closed cleanly
                        if (i % 3 == 1) raise(SIGKILL);                 // killed
                    }) ||
                    i % 3 == 1)
            << "registration " << i;
    }
    // Only an upper bound is checked, because dead entries may stay listed until their places are
    // needed.
    EXPECT_LE(notifyCount(), kMaxWindows);
    const platform::WindowHandle late = platform::createWindow();
    vnSetNotifyWnd(late);
    vnSetCurrentStep(7);
    std::size_t toLate = 0;
    for (const platform::Message& m : takeMessages()) toLate += m.window == late ? 1 : 0;
    EXPECT_EQ(toLate, 1u);
    platform::destroyWindow(late);
}

// An export that calls another (a template load deletes tracks through vnDeleteTrk) posts
// nothing while it holds the lock, and everything, in order, once it has let it go.
std::size_t gPostedInsideTheLock = 0;
// Kept in globals because the hook is a plain function without arguments.
platform::WindowHandle gWatched = 0;
// Taking the messages also removes them, so one posted too early is both counted here and absent
// from the sequence checked after the load.
void countWhatIsPosted() {
    for (const platform::Message& m : takeMessages()) gPostedInsideTheLock += m.window == gWatched;
}

TEST_F(Notifications, NestedExportsPostOnlyOnceTheOutermostLockIsReleased) {
    addTracks(3);
    const ScratchFolder dir;
    const platform::ShortString file(dir.file("t.tpl"));
    // The template is saved only to have something to load; the load then deletes the three
    // present tracks, from the last to the first.
    vnSaveTemplate(&file);
    gPostedInsideTheLock = 0;
    gWatched = window();
    setKeepHookForTests(&countWhatIsPosted);
    vnLoadTemplate(&file, 0);
    // The hook must go before posted() is checked and before other tests run, since it takes
    // messages away whenever it is called.
    setKeepHookForTests(nullptr);
    EXPECT_EQ(gPostedInsideTheLock, 0u);
    EXPECT_EQ(posted(), postedSequence({{"vnm_DELETETRACK", 2, 2},
                                        {"vnm_DELETETRACK", 1, 1},
                                        {"vnm_DELETETRACK", 0, 3}}));
}

// A reader that cannot take a whole burst keeps what fitted, in order, and then one
// vnm_LOADSONG once it has taken all of that, so it re-reads the song it missed changes of.
TEST_F(Notifications, BurstBeyondTheQueueEndsInOneLoadSongOnceTheReaderHasCaughtUp) {
    addTracks(kMaxTracks);
    // Writes 7 to every cell of the grid in one call, with one message per cell, which is more
    // than the queue can hold.
    vnSetSongGrid(0, 0, kMaxTracks - 1, kSongPositions - 1, 7);
    const std::vector<Posted> got = posted();
    ASSERT_GT(got.size(), 1000u);
    // Fewer messages than cells proves that some were dropped; otherwise the test would not reach
    // the overflow at all.
    ASSERT_LT(got.size(), std::size_t{kMaxTracks} * kSongPositions);
    // Leaves out the last message, which is the vnm_LOADSONG. The cells before it run track by
    // track: message k belongs to track k / kSongPositions, so k = kSongPositions is track 1,
    // position 0.
    for (std::size_t k = 0; k + 1 < got.size(); ++k) {
        const Posted cell{"vnm_SETSONGCELL", static_cast<uint16_t>(k / kSongPositions),
                          static_cast<int32_t>(k % kSongPositions)};
        ASSERT_EQ(got[k], cell) << "message " << k;
    }
    EXPECT_EQ(got.back(), (Posted{"vnm_LOADSONG", 0, 0}));
    // The message for this last cell was among those dropped, yet the cell itself was written:
    // overflow loses notifications, not data.
    EXPECT_EQ(vnGetSongCell(kMaxTracks - 1, kSongPositions - 1), 7);
    // Ordinary traffic goes on as before.
    vnSetCurrentStep(3);
    EXPECT_EQ(posted(), postedSequence({{"vnm_PLAYEDSTEP", 3, 0}}));
}

TEST_F(Notifications, WindowsCanRegisterAfterCloseAndReceiveCustomMessages) {
    vnCloseMidi();
    clearPosted();
    // The fixture's registration survives vnCloseMidi, so this one makes two and the custom
    // message arrives twice. 0x2000 is shown as "#8192".
    vnSetNotifyWnd(window());
    vnSndCustomMsg(0x2000, 1, 2);
    EXPECT_EQ(posted(), postedSequence({{"#8192", 1, 2}, {"#8192", 1, 2}}));
}

}  // namespace
}  // namespace vn::engine::test
