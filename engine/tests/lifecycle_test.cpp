// Engine lifecycle: what exists before vnInitMidi, the start-up values, vnCloseMidi and a
// new start.
#include "engine/api/lifecycle.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/api/mutes.h"
#include "engine/api/notifications.h"
#include "engine/api/pattern_table.h"
#include "engine/api/phrases.h"
#include "engine/api/playback.h"
#include "engine/api/song_grid.h"
#include "engine/api/steps.h"
#include "engine/api/tracks.h"
#include "engine/api/transport.h"
#include "engine/engine.h"
#include "engine/tests/midi_test_util.h"
#include "engine/tests/support/engine_fixture.h"
#include "platform/core/problem_report.h"
#include "platform/core/process_identity.h"
#include "platform/shared_state/session.h"
#include "tests/support/test_session.h"

namespace vn::engine::test {
namespace {

using EngineLifecycle = EngineFixture;

TEST_F(EngineLifecycle, StartupValuesAreSet) {
    EXPECT_TRUE(vnMidiInited());
    EXPECT_EQ(vnTrkCount(), 0);
    EXPECT_EQ(vnPhraseCount(), 1);
    EXPECT_EQ(vnGetPhraseLen(0), 1);
    for (uint8_t e = 1; e <= 16; ++e) EXPECT_EQ(vnGetElement(0, e), 0);
    EXPECT_EQ(vnMuteCount(), 0);
    // The counter is 16 bits wide because an 8-bit one would wrap from 255 to 0 and the loop would
    // never end.
    for (uint16_t p = 0; p < 256; ++p) {
        EXPECT_EQ(vnGetTempo(p), 120);
        EXPECT_EQ(vnGetPrescale(p), 32);
        EXPECT_EQ(vnGetPatLen(p), 32);
        EXPECT_EQ(vnGetLoop(p), 1);
    }
    EXPECT_EQ(vnGetPPQ(), 24);
    EXPECT_EQ(vnGetUseSync(), 0);
    EXPECT_EQ(vnGetPlayMode(), 1);
    EXPECT_EQ(vnGetCLockMode(), 1);
    EXPECT_EQ(vnGetPatStart(), 3);
    EXPECT_EQ(vnGetPatEnd(), 8);
    EXPECT_EQ(vnGetCurrentStep(), 1);
    EXPECT_EQ(vnGetQeuePat(), 0);
    EXPECT_EQ(vnGetMuteQ(), 0);
    EXPECT_EQ(vnIsTheNukPlaying(), 0);
    EXPECT_EQ(vnRecording(), 0);
    EXPECT_EQ(vnGetSongPos(), 0);
    EXPECT_EQ(vnGetSongStart(), 0);
    EXPECT_EQ(vnGetSongEnd(), 0);
    int16_t muteQSet = 0;
    int16_t reservedWord = 0;
    struct Read {
        int16_t* muteQSet;
        int16_t* reservedWord;
    } read{&muteQSet, &reservedWord};
    withStateForTests(
        [](State& s, void* c) {
            auto* r = static_cast<Read*>(c);
            *r->muteQSet = s.muteQSet;
            *r->reservedWord = s.globalBlock.reservedWord;
        },
        &read);
    EXPECT_EQ(muteQSet, -1);
    EXPECT_EQ(reservedWord, -1);
    EXPECT_TRUE(posted().empty());
}

// Each value set here differs from its start-up value (2 tracks against 0, tempo 300 against 120,
// 2 phrases against 1), so a second init that set up the engine again would show as a reset.
TEST_F(EngineLifecycle, SecondInitWhileReadyChangesNothing) {
    addTracks(2);
    vnSetTempo(0, 300);
    vnNewPhrase();
    clearPosted();
    EXPECT_EQ(vnInitMidi(), 50);
    EXPECT_EQ(vnTrkCount(), 2);
    EXPECT_EQ(vnGetSongCell(1, 0), 0);
    EXPECT_EQ(vnGetTempo(0), 300);
    EXPECT_EQ(vnPhraseCount(), 2);
    // The window stays registered.
    vnSndCustomMsg(0xC000 + 999, 1, 2);
    EXPECT_EQ(posted().size(), 1u);
}

TEST_F(EngineLifecycle, CloseMidiPostsOneShutdownWithCurrentTrackAndPatternThenFreesAll) {
    addTracks(3);
    vnSetCurrentTrack(2);
    vnSetCurrentPattern(7);
    clearPosted();
    vnCloseMidi();
    EXPECT_EQ(posted(), postedSequence({{"vnm_SHUTDOWN", 2, 7}}));
    EXPECT_FALSE(vnMidiInited());
    EXPECT_EQ(vnTrkCount(), 0);
    EXPECT_EQ(vnPhraseCount(), 0);
    EXPECT_EQ(vnMuteCount(), 0);
    EXPECT_EQ(vnGetSongCell(0, 0), -1);
    // Scalars and the pattern table stay in place.
    EXPECT_EQ(vnGetCurrentTrack(), 2);
    EXPECT_EQ(vnGetCurrentPattern(), 7);
    EXPECT_EQ(vnGetTempo(0), 120);
    // posted() hands over the messages and empties the list, so the first shutdown is gone from it
    // and an empty list here means that the second close posted nothing.
    vnCloseMidi();
    EXPECT_TRUE(posted().empty());
}

// The setters get values that the reads can tell from what was there: pattern 3, step 4 and tempo
// 100 are refused, and 0, 1 and 120 stay. The reads at the end therefore show that a closed engine
// keeps these scalars readable but takes no changes to them.
TEST_F(EngineLifecycle, ExportsAfterCloseBehaveAsOnEmptyLists) {
    addTracks(2);
    vnCloseMidi();
    clearPosted();
    EXPECT_FALSE(vnNewTrk());
    EXPECT_EQ(vnTrkCount(), 0);
    vnSetSongCell(0, 0, 5);
    vnNewPhrase();
    vnSetCurrentPattern(3);
    vnSetCurrentStep(4);
    vnSetTempo(0, 100);
    ShortString name("x");
    vnSaveMutes(&name, 1);
    vnSetElement(0, 1, 5);
    vnSetNote(0, 1, 10);
    EXPECT_EQ(vnPhraseCount(), 0);
    EXPECT_EQ(vnGetElement(0, 1), 255);
    EXPECT_EQ(vnGetPhraseLen(0), 1);
    EXPECT_EQ(vnMuteCount(), 0);
    EXPECT_EQ(vnGetCurrentPattern(), 0);
    EXPECT_EQ(vnGetCurrentStep(), 1);
    EXPECT_EQ(vnGetTempo(0), 120);
    EXPECT_EQ(vnGetNote(0, 1), 0);
    EXPECT_TRUE(posted().empty());
}

TEST_F(EngineLifecycle, InitAfterCloseStartsAgainWithEmptyWindowLists) {
    addTracks(1);
    vnCloseMidi();
    clearPosted();
    EXPECT_EQ(vnInitMidi(), 50);
    EXPECT_TRUE(vnMidiInited());
    EXPECT_EQ(vnTrkCount(), 0);
    EXPECT_EQ(vnPhraseCount(), 1);
    // Step 5 is set while no window is registered and must reach nobody; step 6 is set after the
    // registration, so its number shows that nothing was kept and delivered late.
    vnSetCurrentStep(5);
    EXPECT_TRUE(posted().empty());
    vnSetNotifyWnd(window());
    vnSetCurrentStep(6);
    EXPECT_EQ(posted(), postedSequence({{"vnm_PLAYEDSTEP", 6, 0}}));
}

// The host as a process that has ended: its number, and the start time it had.
void makeHostAnEndedProcess() {
    // The child reports its own identity through the pipe, because its start time has to be taken
    // while it runs. A failed ASSERT_ in this helper leaves only the helper, not the test that
    // called it.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const platform::ProcessIdentity self = platform::thisProcessIdentity();
        _exit(write(fds[1], &self, sizeof self) == sizeof self ? 0 : 1);
    }
    platform::ProcessIdentity ended;
    ASSERT_EQ(read(fds[0], &ended, sizeof ended), static_cast<ssize_t>(sizeof ended));
    // The child must be reaped first: until then the ended process still holds its number, and the
    // check below could find it.
    waitpid(child, nullptr, 0);
    close(fds[0]);
    close(fds[1]);
    ASSERT_FALSE(platform::processLives(ended));
    withState([&](State& s) {
        s.playback.hostPid.store(ended.pid);
        s.playback.hostStartTime = ended.startTime;
    });
}

TEST_F(EngineLifecycle, EngineOfADeadHostRunsNoMoreAndTheNextStartTakesItOver) {
    addTracks(2);
    vnSetPlayMode(kQueuedPatternPlay);
    vnStartPlay();
    ASSERT_TRUE(vnIsTheNukPlaying());
    makeHostAnEndedProcess();
    clearPosted();
    // Nothing but the host entry has changed, and the state still holds a running playback; both
    // answers are false because the host is gone. The child shows that a client sees this too.
    EXPECT_TRUE(runInChild([] {
        EXPECT_FALSE(vnMidiInited());
        EXPECT_FALSE(vnIsTheNukPlaying());
    }));
    EXPECT_FALSE(vnMidiInited());
    // The next start closes the dead host's engine first: its clients are told.
    ASSERT_EQ(vnInitMidi(), kEngineReady);
    // The window of the old engine gets both messages, the stop before the shutdown, as when a
    // playing engine is closed. The two tracks are not taken over: the count is 0 afterwards.
    EXPECT_EQ(posted(), postedSequence({{"vnm_STOPPLAY", 0, 0}, {"vnm_SHUTDOWN", 0, 0}}));
    EXPECT_TRUE(vnMidiInited());
    EXPECT_EQ(vnTrkCount(), 0);
    EXPECT_TRUE(runInChild([] { EXPECT_TRUE(vnMidiInited()); }));
}

// A client that stops while no host lives is not held up waiting for one.
TEST_F(EngineLifecycle, StopWithoutALivingHostReturns) {
    vnStartPlay();
    makeHostAnEndedProcess();
    clearPosted();
    // The stop comes from a process that is not the host, and no host is there to stop the clock.
    // It still posts its message; a wait without an end would hang the test here.
    EXPECT_TRUE(runInChild([] { vnStopPlay(); }));
    EXPECT_EQ(posted(), postedSequence({{"vnm_STOPPLAY", 0, 0}}));
    ASSERT_EQ(vnInitMidi(), kEngineReady);  // this process takes over, for the fixture's end
}

TEST_F(EngineLifecycle, SecondInitWhileTheHostLivesLeavesItTheHost) {
    addTracks(1);
    EXPECT_TRUE(runInChild([] { EXPECT_EQ(vnInitMidi(), kEngineReady); }));
    EXPECT_EQ(vnTrkCount(), 1);
    // The child got the same result code that a host gets, so only the stored number shows who the
    // host is: still this process.
    withState(
        [](State& s) { EXPECT_EQ(s.playback.hostPid.load(), static_cast<uint32_t>(getpid())); });
}

// There is no fixture here, so no init has run in the new session. The state is let go first,
// because this process may still hold the one of an earlier test.
TEST(EngineBeforeInit, EveryExportAnswersAsOnEmptyLists) {
    useLoopbackDevices(2, 2);
    detachState();
    vn::test::newSession();
    EXPECT_FALSE(vnMidiInited());
    EXPECT_EQ(vnTrkCount(), 0);
    EXPECT_FALSE(vnNewTrk());
    EXPECT_EQ(vnPhraseCount(), 0);
    EXPECT_EQ(vnMuteCount(), 0);
    EXPECT_EQ(vnGetSongCell(0, 0), -1);
    EXPECT_EQ(vnGetElement(0, 1), 255);
    EXPECT_EQ(vnGetPhraseLen(0), 1);
    EXPECT_EQ(vnGetFirstStep(0, 0), 1);
    EXPECT_EQ(vnGetLastStep(0, 0), 32);
    // A pattern table that was never set up reads 0, unlike after a close, where the tempo stays
    // 120.
    EXPECT_EQ(vnGetTempo(0), 0);
    EXPECT_EQ(vnGetBPM(0), 0);
    EXPECT_EQ(vnGetPPQ(), 0);
    EXPECT_EQ(vnGetCurrentStep(), 0);
    ShortString name("kept");
    vnGetTrkName(0, &name);
    EXPECT_EQ(name.str(), "");
    vnSetSongCell(0, 0, 1);
    vnSetNotifyWnd(1);
    vnSndCustomMsg(0xC000, 0, 0);
    vnCloseMidi();
    vnGetTrkName(0, nullptr);
    EXPECT_FALSE(vnMidiInited());
}

TEST(EngineWithoutOutputDevice, InitReturnsMinusOneAndSetsOnlyTheInputs) {
    // The first number is that of the inputs, the second that of the outputs: 3 and 0 come back
    // below as inputDeviceCount 3 and outputDeviceCount 0.
    useLoopbackDevices(3, 0);
    detachState();
    vn::test::newSession();
    EXPECT_EQ(vnInitMidi(), -1);
    EXPECT_FALSE(vnMidiInited());
    EXPECT_EQ(vnTrkCount(), 0);
    EXPECT_EQ(vnPhraseCount(), 0);
    uint16_t counts[2] = {};
    withStateForTests(
        [](State& s, void* c) {
            auto* out = static_cast<uint16_t*>(c);
            out[0] = s.outputDeviceCount;
            out[1] = s.inputDeviceCount;
            // No message number was stored.
            for (uint16_t id : s.messageIds) EXPECT_EQ(id, 0);
        },
        counts);
    EXPECT_EQ(counts[0], 0);
    EXPECT_EQ(counts[1], 3);
    useLoopbackDevices(2, 2);
}

TEST(EngineWithManyDevices, CountsNoMoreDevicesThanTheTablesHold) {
    useLoopbackDevices(40, 2);
    detachState();
    vn::test::newSession();
    ASSERT_EQ(vnInitMidi(), 50);
    uint16_t inputs = 0;
    withStateForTests([](State& s, void* c) { *static_cast<uint16_t*>(c) = s.inputDeviceCount; },
                      &inputs);
    // Forty devices do not make the init fail; the count stops at the number of slots, so a loop
    // up to it stays inside the input table.
    EXPECT_EQ(inputs, kInputDeviceSlots);
    vnCloseMidi();
    useLoopbackDevices(2, 2);
}

// A segment that another build has set up in the same size but in a layout of its own is
// refused with the reason, and left as it is.
TEST(EngineOfAnotherBuild, SegmentOfTheSameSizeInAnotherLayoutIsRefusedWithTheReason) {
    useLoopbackDevices(2, 2);
    detachState();
    vn::test::newSession();
    ASSERT_EQ(vnInitMidi(), kEngineReady);
    vnCloseMidi();
    detachState();
    // Its header says set up, in another build's magic and layout.
    const int fd = open(platform::sharedObjectName("engine").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    struct stat st {};
    ASSERT_EQ(fstat(fd, &st), 0);
    const auto size = static_cast<std::size_t>(st.st_size);
    void* mapped = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    ASSERT_NE(mapped, MAP_FAILED);
    auto* bytes = static_cast<uint8_t*>(mapped);
    // Bytes 4 to 15 are overwritten and the first four stay, so the segment still counts as set up
    // but no longer has the header this build expects.
    std::memset(bytes + sizeof(uint32_t), 0x5A, 12);
    const std::vector<uint8_t> header(bytes, bytes + 4096);

    // The code is the one for a missing output although two outputs exist, so lastProblem is what
    // tells the caller the real reason.
    EXPECT_EQ(vnInitMidi(), kNoOutputDevice);
    EXPECT_EQ(platform::lastProblem(),
              "session " + platform::sessionName() + " is in use by another build");
    EXPECT_FALSE(vnMidiInited());
    EXPECT_EQ(vnTrkCount(), 0);
    // The mapping is shared, so a write by the refused init would show in these bytes.
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 4096), header);
    struct stat now {};
    EXPECT_EQ(stat(platform::sharedObjectName("engine").c_str(), &now), 0);
    EXPECT_EQ(now.st_size, st.st_size);
    munmap(mapped, size);
    detachState();
    vn::test::newSession();
}

}  // namespace
}  // namespace vn::engine::test
