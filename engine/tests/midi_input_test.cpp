// MIDI input: train mode, the command map path, and external-clock start, clock and stop, fed
// through the loopback inputs.
#include <gtest/gtest.h>

#include <vector>

#include "engine/api/commands.h"
#include "engine/api/devices.h"
#include "engine/api/input.h"
#include "engine/api/lifecycle.h"
#include "engine/api/mutes.h"
#include "engine/api/notifications.h"
#include "engine/api/pattern_table.h"
#include "engine/api/playback.h"
#include "engine/api/transport.h"
#include "engine/engine_context.h"
#include "engine/tests/midi_test_util.h"
#include "engine/tests/support/engine_fixture.h"
#include "platform/timer/periodic_timer.h"

namespace vn::engine::test {
namespace {

constexpr uint8_t kStart = 0xFA, kClock = 0xF8, kStop = 0xFC;

// Two outputs and two inputs are open, so that a test can feed or watch the device that must not
// matter beside the one that does. One track exists, and what the set-up sent is thrown away.
class MidiInput : public EngineFixture {
  protected:
    void SetUp() override {
        EngineFixture::SetUp();
        ASSERT_TRUE(vnOpenDev(kOutputKind, 0));
        ASSERT_TRUE(vnOpenDev(kOutputKind, 1));
        ASSERT_TRUE(vnOpenDev(kInputKind, 0));
        ASSERT_TRUE(vnOpenDev(kInputKind, 1));
        vnStartMidi();
        addTracks(1);
        takeSent();
    }
    void TearDown() override {
        vnStopPlay();
        EngineFixture::TearDown();
    }
    // External clock from input device 1.
    void useExternalClock() {
        // The mode must be set before a start, because vnSetCLockMode refuses the change while
        // playing. The messages of the setters are dropped, so tests see only what their input
        // causes.
        vnSetCLockMode(kExternalClock);
        vnSetInClock(1);
        clearPosted();
    }
    // posted() empties the list, so each call counts the steps since the last look and drops the
    // messages of other kinds with them.
    int playedSteps() {
        int n = 0;
        for (const Posted& p : posted()) n += p.name == "vnm_PLAYEDSTEP";
        return n;
    }
};

struct TrainCase {
    MidiBytes bytes;
    const char* message;
};

TEST_F(MidiInput, TrainModePostsChannelMessagesToTheMidiWindows) {
    const platform::WindowHandle midiWindow = platform::createWindow();
    vnSetMIDIWnd(midiWindow);
    vnSetTrainMode(1);
    vnSetUseMap(1);
    vnNewCmd(kToggleMute, 0, 0, 1, 0xB3, 7, 100);  // the map is not consulted in train mode
    clearPosted();
    // The status keeps its channel: 0xB3 arrives with the 3 in wParam. A note-on with velocity 0
    // (0x95, 60, 0) is posted as a note-on, not turned into a note-off.
    const std::vector<TrainCase> cases = {
        {{0x80, 60, 0}, "vnm_MIDINOTEOFF"},        {{0x90, 60, 100}, "vnm_MIDINOTEON"},
        {{0x95, 60, 0}, "vnm_MIDINOTEON"},         {{0xA0, 60, 5}, "vnm_MIDIKEYAFTERTOUCH"},
        {{0xB3, 7, 100}, "vnm_MIDICONTROLCHANGE"}, {{0xC2, 9}, "vnm_MIDIPROGRAMCHANGE"},
        {{0xD0, 33}, "vnm_MIDICHAFTERTOUCH"},      {{0xEF, 1, 64}, "vnm_MIDIPITCHBEND"},
    };
    for (const TrainCase& c : cases) {
        feed(1, c.bytes);
        const std::vector<platform::Message> got = takeMessages();
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].window, midiWindow);
        EXPECT_EQ(messageName(got[0].message), c.message);
        EXPECT_EQ(got[0].wParam, c.bytes[0]);
        const int32_t data2 = c.bytes.size() > 2 ? c.bytes[2] : 0;
        // For 0xB3, 7, 100 this is 179 + 1792 + 6553600 = 6555571; for the two-byte 0xC2, 9 it is
        // 194 + 2304 = 2498.
        EXPECT_EQ(got[0].lParam, c.bytes[0] + 256 * c.bytes[1] + 65536 * data2);
    }
    EXPECT_EQ(vnGetMute(0), 0);
    platform::destroyWindow(midiWindow);
}

TEST_F(MidiInput, ChannelMessagesRunTheMapOnlyWhenItIsOn) {
    vnNewCmd(kToggleMute, 0, 0, 1, 0x90, 36, 127);
    clearPosted();
    // The same three bytes are fed three times: with the map off, from device 0 with the map on,
    // and from device 1 with the map on. Only the last toggles the mute, as the command names
    // device 1.
    feed(1, {0x90, 36, 127});
    EXPECT_EQ(vnGetMute(0), 0);
    vnSetUseMap(1);
    feed(0, {0x90, 36, 127});  // another device
    EXPECT_EQ(vnGetMute(0), 0);
    feed(1, {0x90, 36, 127});
    EXPECT_EQ(vnGetMute(0), 1);
    EXPECT_EQ(posted(), postedSequence({{"vnm_SETMUTE", 0, 1}}));
}

TEST_F(MidiInput, InternalClockModeIgnoresClockMessages) {
    vnSetInClock(1);
    for (uint8_t b : {kStart, kClock, kClock, kStop}) feed(1, {b});
    EXPECT_TRUE(posted().empty());
    EXPECT_FALSE(vnIsTheNukPlaying());
    EXPECT_TRUE(takeSent().empty());
}

TEST_F(MidiInput, OnlyTheInClockDeviceStartsPlayback) {
    withState([](State& s) { track(s, 0).Voice = 9; });
    useExternalClock();
    feed(0, {kStart});
    EXPECT_TRUE(posted().empty());
    feed(1, {kStart});
    EXPECT_EQ(posted(), postedSequence({{"vnm_STARTPLAY", 0, 0}}));
    // The voice goes out on the start itself, as a program change on output 0, before a clock has
    // come; the first clock then plays step 1, not step 2.
    EXPECT_EQ(takeSent(), (std::vector<Sent>{{0, {0xC0, 9}}}));
    feed(1, {kClock});
    EXPECT_EQ(posted(), postedSequence({{"vnm_PLAYEDSTEP", 1, 0}}));
}

TEST_F(MidiInput, EveryThirdClockPlaysAStep) {
    useExternalClock();
    feed(1, {kStart});
    clearPosted();
    std::vector<int> stepAt;
    for (int clock = 1; clock <= 10; ++clock) {
        feed(1, {kClock});
        // The first clock after the start plays at once and then each third one after it, so 1, 4,
        // 7 and 10. playedSteps empties the list, so a step counts for its own clock only.
        if (playedSteps()) stepAt.push_back(clock);
    }
    EXPECT_EQ(stepAt, (std::vector<int>{1, 4, 7, 10}));
}

TEST_F(MidiInput, SyncDevicesGetEveryClockButTheFirst) {
    vnSetUseSync(1);
    vnSetDevSync(1, 1);
    useExternalClock();
    for (uint8_t mode : {kRangePlay, kQueuedPatternPlay}) {
        SCOPED_TRACE(int(mode));
        vnSetPlayMode(mode);
        takeSent();
        feed(1, {kStart});
        for (int clock = 1; clock <= 7; ++clock) feed(1, {kClock});
        feed(1, {kStop});
        std::vector<Sent> toSync;
        for (const Sent& s : takeSent())
            if (s.device == 1) toSync.push_back(s);
        std::vector<Sent> expected = {{1, {0xFA}}};
        // Seven clocks go in. In play mode 1 all seven go out to the sync device, in the other
        // mode six, between one start and one stop.
        for (int i = 0; i < (mode == 1 ? 7 : 6); ++i) expected.push_back({1, {0xF8}});
        expected.push_back({1, {0xFC}});
        EXPECT_EQ(toSync, expected);
    }
}

TEST_F(MidiInput, ZeroClocksPerStepPlaysAStepOnEveryClock) {
    vnSetPrescale(0, 0);
    useExternalClock();
    feed(1, {kStart});
    clearPosted();
    for (int i = 0; i < 4; ++i) feed(1, {kClock});
    EXPECT_EQ(playedSteps(), 4);
}

TEST_F(MidiInput, StopEndsPlaybackWithTheNoteOffSweep) {
    useExternalClock();
    feed(1, {kStop});
    EXPECT_TRUE(posted().empty());
    EXPECT_TRUE(takeSent().empty());
    feed(1, {kStart});
    feed(1, {kClock});
    clearPosted();
    takeSent();
    feed(1, {kStop});
    EXPECT_EQ(posted(), postedSequence({{"vnm_STOPPLAY", 0, 0}}));
    EXPECT_EQ(takeSent().size(), 128u);
    EXPECT_FALSE(vnIsTheNukPlaying());
    feed(1, {kClock});  // clocks while stopped are ignored
    EXPECT_TRUE(posted().empty());
}

TEST_F(MidiInput, StartWhilePlayingEndsThePendingNotes) {
    withState([](State& s) { setStepValues(s, 0, 0, 1, {60, 100, 0, 8}); });
    useExternalClock();
    feed(1, {kStart});
    feed(1, {kClock});
    takeSent();
    clearPosted();
    // The note of step 1 is still pending when the second start comes. It is ended by a note-on
    // with velocity 0, before the voice goes out again, and playback begins anew at tick 0 without
    // a stop message.
    feed(1, {kStart});
    EXPECT_EQ(posted(), postedSequence({{"vnm_STARTPLAY", 0, 0}}));
    EXPECT_EQ(takeSent(), (std::vector<Sent>{{0, {0x90, 60, 0}}, {0, {0xC0, 0}}}));
    withState([](State& s) {
        EXPECT_EQ(s.playback.pendingCount, 0u);
        EXPECT_EQ(s.tick, 0u);
        EXPECT_EQ(s.currentStep, 1);
    });
}

// The clock mode turned external while the internal clock plays (vnSetCLockMode refuses
// that while playing; a state from elsewhere may still hold it).
TEST_F(MidiInput, ExternalStartAndStopTakeOverFromTheInternalTimer) {
    const auto externalWhilePlaying = [this] {
        vnSetInClock(1);
        withState([](State& s) { s.clockMode = 2; });
        clearPosted();
    };
    vnStartPlay();
    platform::fireManualTimers(1);
    externalWhilePlaying();
    feed(1, {kStart});
    EXPECT_EQ(posted(), postedSequence({{"vnm_STARTPLAY", 0, 0}}));
    // Firing the manual timers stands for passing time: three rounds without a step show that the
    // internal clock has let go, and timerId 0 that no timer is left.
    platform::fireManualTimers(3);  // the internal timer plays no more
    EXPECT_EQ(playedSteps(), 0);
    withState([](State& s) { EXPECT_EQ(s.timerId, 0); });
    feed(1, {kClock});
    EXPECT_EQ(playedSteps(), 1);

    // The stop has to come first, or the return to the internal clock would be refused and the
    // second half would not run on the timer.
    vnStopPlay();
    vnSetCLockMode(kInternalClock);
    vnStartPlay();
    externalWhilePlaying();
    feed(1, {kStop});
    EXPECT_EQ(posted(), postedSequence({{"vnm_STOPPLAY", 0, 0}}));
    EXPECT_FALSE(vnIsTheNukPlaying());
    platform::fireManualTimers(3);
    EXPECT_EQ(playedSteps(), 0);
    withState([](State& s) { EXPECT_EQ(s.timerId, 0); });
}

TEST_F(MidiInput, OtherStatusBytesAreIgnored) {
    useExternalClock();
    vnSetUseMap(1);
    vnNewCmd(kToggleMute, 0, 0, 1, 0xF0, 0, 0);
    clearPosted();
    feed(1, {0xFB});
    feed(1, {0xFE});
    feed(1, {0xF0, 0x7E, 0x01, 0xF7});
    EXPECT_TRUE(posted().empty());
    EXPECT_EQ(vnGetMute(0), 0);
    // The start byte is handed in directly, under a message number that is not short data, so it
    // must not be read as a start.
    EXPECT_EQ(vnHandleMidi(0, 0x3C1, 1, kStart, 0), 0);  // not short data
    EXPECT_FALSE(vnIsTheNukPlaying());
}

TEST_F(MidiInput, TempoChangeOnTheExternalClockKeepsPlaying) {
    useExternalClock();
    feed(1, {kStart});
    clearPosted();
    vnSetTempo(0, 200);
    EXPECT_EQ(posted(), postedSequence({{"vnm_SETTEMPO", 0, 200}}));
    EXPECT_TRUE(vnIsTheNukPlaying());
    feed(1, {kClock});
    EXPECT_EQ(playedSteps(), 1);
}

TEST_F(MidiInput, NothingArrivesAfterCloseMidi) {
    useExternalClock();
    feed(1, {kStart});
    clearPosted();
    vnCloseMidi();
    EXPECT_EQ(posted(), postedSequence({{"vnm_STOPPLAY", 0, 0}, {"vnm_SHUTDOWN", 0, 0}}));
    takeSent();
    // The bytes go straight into the loopback, and both queues are drained before the check, so
    // that a late message could not be missed.
    platform::midi::loopback::feedInput(1, {kStart});
    platform::midi::loopback::feedInput(1, {kClock});
    platform::midi::loopback::drainInput();
    drainMidiInput();
    EXPECT_TRUE(posted().empty());
    EXPECT_TRUE(takeSent().empty());
    ASSERT_EQ(vnInitMidi(), kEngineReady);
}

TEST_F(MidiInput, ClosedInputDeliversNothing) {
    vnSetUseMap(1);
    vnNewCmd(kToggleMute, 0, 0, 1, 0x90, 36, 127);
    ASSERT_TRUE(vnCloseDev(kInputKind, 1));
    feed(1, {0x90, 36, 127});
    EXPECT_EQ(vnGetMute(0), 0);
    ASSERT_TRUE(vnOpenDev(kInputKind, 1));
    vnStartMidi();
    feed(1, {0x90, 36, 127});
    EXPECT_EQ(vnGetMute(0), 1);
}

TEST_F(MidiInput, SettersStoreWithoutTests) {
    // There are two inputs, and 500 is stored all the same; 7 comes back as 7, not as 1.
    vnSetInClock(500);
    EXPECT_EQ(vnGetInClock(), 500);
    vnSetTrainMode(7);
    EXPECT_EQ(vnGetTrainMode(), 7);
}

// A flood of incoming MIDI is bounded: a lane takes kInputLaneCapacity messages and the rest is
// counted and dropped; a start that arrives behind the flood, while the engine is busy, is
// handled before the channel messages that wait, not after them.
TEST_F(MidiInput, FloodIsBoundedAndAStartBehindItGoesFirst) {
    const platform::WindowHandle midiWindow = platform::createWindow();
    vnSetMIDIWnd(midiWindow);
    vnSetTrainMode(1);
    useExternalClock();
    constexpr int kFlood = 3 * static_cast<int>(kInputLaneCapacity);
    const InputCounts before = inputCounts();
    // The state is held for the whole feed, so the engine cannot handle what arrives and the lane
    // fills. drainInput inside it makes sure that the flood and the start have been delivered
    // before the state is let go.
    withState([&](State&) {
        for (int i = 0; i < kFlood; ++i) platform::midi::loopback::feedInput(1, {0x90, 60, 1});
        platform::midi::loopback::feedInput(1, {kStart});
        platform::midi::loopback::drainInput();
    });
    drainMidiInput();
    const InputCounts after = inputCounts();
    const uint64_t handled = after.handled - before.handled;
    const uint64_t dropped = after.dropped - before.dropped;
    // A message is either handled or dropped. With a lane of c, 3c + 1 go in and at most c + 2 are
    // handled (the start is the second of the extra two), so at least 2c - 1 are dropped.
    EXPECT_EQ(handled + dropped, static_cast<uint64_t>(kFlood + 1));
    // The lane, and at most the one message the context had taken before the engine was busy.
    EXPECT_LE(handled, kInputLaneCapacity + 2);
    EXPECT_EQ(after.realtimeDropped, before.realtimeDropped);

    int channelBeforeStart = 0;
    bool started = false;
    for (const platform::Message& m : takeMessages()) {
        const std::string name = messageName(m.message);
        if (name == "vnm_STARTPLAY") started = true;
        if (name == "vnm_MIDINOTEON" && !started) ++channelBeforeStart;
    }
    EXPECT_TRUE(started);
    EXPECT_LE(channelBeforeStart, 1);
    EXPECT_TRUE(vnIsTheNukPlaying());
    platform::destroyWindow(midiWindow);
}

}  // namespace
}  // namespace vn::engine::test
