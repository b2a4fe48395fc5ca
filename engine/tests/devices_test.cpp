// MIDI devices and output: the device table, opening and closing, and the bytes each send
// helper puts on the wire.
#include "engine/api/devices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/api/input.h"
#include "engine/api/lifecycle.h"
#include "engine/api/notifications.h"
#include "engine/api/playback.h"
#include "engine/api/track_settings.h"
#include "engine/tests/midi_test_util.h"
#include "engine/tests/support/engine_fixture.h"
#include "platform/core/message_box.h"

namespace vn::engine::test {
namespace {

// Opens output 0 and leaves output 1 closed, so the tests have an open, a counted but closed, and
// an uncounted index (2) at hand. takeSent empties the record of anything sent while opening.
class Devices : public EngineFixture {
  protected:
    void SetUp() override {
        EngineFixture::SetUp();
        ASSERT_TRUE(vnOpenDev(kOutputKind, 0));
        takeSent();
    }
};

// One call and the exact bytes it must produce. Helpers that return nothing are wrapped in a
// lambda that answers 0.
struct SendCase {
    const char* name;
    std::function<int16_t()> send;
    int16_t result;
    MidiBytes bytes;
};

// Channels count from 1 and are added to the status less one: channel 10 turns 0xC0 into 0xC9.
// Nothing guards the low end, so a Note On for channel 0 becomes 0x90 - 1 = 0x8F. Program change
// is two bytes long and clock only one, and vnSendShort passes data bytes above 127 through
// unchanged.
TEST_F(Devices, SendHelpersPackTheirBytes) {
    const std::vector<SendCase> cases = {
        {"note on", [] { return vnPlayNote(0, 1, 60, 100); }, 0, {0x90, 60, 100}},
        {"note off channel 16", [] { return vnStopNote(0, 16, 60, 0); }, 0, {0x8F, 60, 0}},
        {"channel 0 gives 0x8F", [] { return vnPlayNote(0, 0, 60, 1); }, 0, {0x8F, 60, 1}},
        {"program change",
         [] {
             vnChangeVoice(0, 10, 5);
             return int16_t{0};
         },
         0,
         {0xC9, 5}},
        {"controller",
         [] {
             vnSendCtrlLSB(0, 1, 7, 100);
             return int16_t{0};
         },
         0,
         {0xB0, 7, 100}},
        {"raw bytes as given", [] { return vnSendShort(0, 0x90, 200, 255); }, 0, {0x90, 200, 255}},
        {"clock", [] { return vnSendShort(0, 0xF8, 0, 0); }, 0, {0xF8}},
    };
    for (const SendCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.send(), c.result);
        // takeSent also empties the record, so each case sees only its own message.
        EXPECT_EQ(takeSent(), (std::vector<Sent>{{0, c.bytes}}));
    }
}

TEST_F(Devices, SendsToClosedOrUncountedDevicesSendNothing) {
    EXPECT_EQ(vnSendShort(1, 0x90, 60, 1), -1);  // counted, not open
    EXPECT_EQ(vnSendShort(2, 0x90, 60, 1), -1);  // index equal to the count
    EXPECT_EQ(vnPlayNote(1, 1, 60, 1), -1);
    EXPECT_EQ(vnStopNote(2, 1, 60, 1), -1);
    // These helpers have no result to check; the empty record at the end covers them.
    vnChangeVoice(1, 1, 5);
    vnSendCtrlLSB(2, 1, 7, 1);
    const uint8_t data[3] = {0xF0, 1, 0xF7};
    vnSendLong(1, data, 3);
    EXPECT_TRUE(takeSent().empty());
}

// The results are not symmetrical: for kind 2 opening fails while closing reports true, but
// closing a known device that is not open gives false. Index 2 equals the count for both kinds and
// is refused.
TEST_F(Devices, OpenAndCloseReportTheirResults) {
    EXPECT_FALSE(vnOpenDev(kOutputKind, 0));  // already open: stays open
    EXPECT_TRUE(vnIsDevOpened(kOutputKind, 0));
    EXPECT_FALSE(vnOpenDev(2, 0));
    EXPECT_TRUE(vnCloseDev(2, 0));
    EXPECT_FALSE(vnCloseDev(kOutputKind, 1));  // not open
    EXPECT_FALSE(vnOpenDev(kOutputKind, 2));   // beyond the count
    EXPECT_FALSE(vnOpenDev(kInputKind, 2));
    EXPECT_FALSE(vnIsDevOpened(3, 0));
    EXPECT_TRUE(vnOpenDev(kInputKind, 1));
    EXPECT_TRUE(vnIsDevOpened(kInputKind, 1));
    EXPECT_TRUE(vnCloseDev(kInputKind, 1));
    EXPECT_FALSE(vnIsDevOpened(kInputKind, 1));
    EXPECT_TRUE(vnCloseDev(kOutputKind, 0));
    EXPECT_FALSE(vnIsDevOpened(kOutputKind, 0));
    EXPECT_EQ(vnSendShort(0, 0x90, 60, 1), -1);
}

TEST_F(Devices, CountsAndNames) {
    EXPECT_EQ(vnGetNumOutDevs(), 2);
    EXPECT_EQ(vnGetNumInDevs(), 2);
    ShortString name;
    vnGetDevOutName(0, &name);
    EXPECT_FALSE(name.view().empty());
    // The name still holds that of device 0 here, so an empty result shows that the call clears
    // the caller's string for a bad index.
    vnGetDevOutName(200, &name);  // beyond the count: never filled
    EXPECT_TRUE(name.view().empty());
    vnGetDevInName(1, &name);
    EXPECT_FALSE(name.view().empty());
    vnGetDevInName(40, &name);  // beyond the table
    EXPECT_TRUE(name.view().empty());
}

TEST_F(Devices, LongMessageIsSentFromTheEnginesCopy) {
    // A length of 0 sends nothing, whether the pointer is null or, as below, leads to real data.
    vnSendLong(0, nullptr, 0);
    std::vector<uint8_t> data(1000, 0x11);
    data.front() = 0xF0;
    data.back() = 0xF7;
    vnSendLong(0, data.data(), 0);
    EXPECT_TRUE(takeSent().empty());
    vnSendLong(0, data.data(), static_cast<uint16_t>(data.size()));
    // The expected bytes are copied before the caller's buffer is zeroed. A send that still read
    // from that buffer would deliver zeros.
    const std::vector<uint8_t> expected = data;
    std::fill(data.begin(), data.end(), 0);  // the caller may reuse its buffer at once
    EXPECT_EQ(takeSent(), (std::vector<Sent>{{0, expected}}));
}

TEST_F(Devices, SyncAndMsbHelpersDoNothing) {
    vnSendSync(0xFFFF);
    vnSendCtrlMSB(0, 1, 7, 100);
    EXPECT_TRUE(takeSent().empty());
}

TEST_F(Devices, StartMidiStartsOnlyOpenedInputs) {
    ASSERT_TRUE(vnOpenDev(kInputKind, 0));
    std::vector<std::string> boxes;
    // The handler collects the text of each message box. An empty list means that the start did
    // not complain about input 1, which was never opened.
    platform::setMessageBoxHandler(
        [&](const std::string& text, const std::string&, platform::BoxIcon, platform::BoxButtons) {
            boxes.push_back(text);
            return platform::kBoxOk;
        });
    vnStartMidi();
    // The handler refers to a local vector, so it is removed before the test returns.
    platform::setMessageBoxHandler(nullptr);
    EXPECT_TRUE(boxes.empty());
}

// The host owns the devices: what another process sends leaves through the host's handles,
// and the caller gets the host's answer.
TEST_F(Devices, AnotherProcessSendsThroughTheHostsDevice) {
    const uint8_t sysex[] = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    // A message of 3000 bytes shows that long data crosses to the host in one piece and arrives as
    // one message.
    std::vector<uint8_t> longest(3000, 0x11);
    longest.front() = 0xF0;
    longest.back() = 0xF7;
    EXPECT_TRUE(runInChild([&] {
        EXPECT_TRUE(vnIsDevOpened(kOutputKind, 0));
        EXPECT_EQ(vnPlayNote(0, 1, 60, 100), 0);
        EXPECT_EQ(vnSendShort(1, 0x90, 60, 1), -1);
        vnSendLong(0, sysex, sizeof sysex);
        vnSendLong(0, longest.data(), static_cast<uint16_t>(longest.size()));
        // vnSendLong gives no answer, so the child closes with a call that does. Once its 0 is
        // back, the long messages sent before it are out as well.
        EXPECT_EQ(vnStopNote(0, 1, 60, 0), 0);  // answered after the long ones have gone
        EXPECT_TRUE(takeSent().empty()) << "sent through a handle of the child's own";
    }));
    // The parent finds all four messages in the order the child sent them; the refused one for
    // output 1 left no trace.
    EXPECT_EQ(takeSent(), (std::vector<Sent>{{0, {0x90, 60, 100}},
                                             {0, MidiBytes(sysex, sysex + sizeof sysex)},
                                             {0, longest},
                                             {0, {0x80, 60, 0}}}));
}

TEST_F(Devices, AnotherProcessOpensAndClosesTheHostsDevices) {
    EXPECT_TRUE(runInChild([] {
        EXPECT_TRUE(vnOpenDev(kOutputKind, 1));
        EXPECT_FALSE(vnOpenDev(kOutputKind, 1));  // open already
        EXPECT_TRUE(vnOpenDev(kInputKind, 0));
        vnStartMidi();
    }));
    EXPECT_TRUE(vnIsDevOpened(kOutputKind, 1));
    EXPECT_TRUE(vnIsDevOpened(kInputKind, 0));
    EXPECT_EQ(vnPlayNote(1, 1, 60, 100), 0);
    EXPECT_EQ(takeSent(), (std::vector<Sent>{{1, {0x90, 60, 100}}}));
    // The input is the host's: what arrives reaches the engine from here.
    vnSetTrainMode(1);
    const platform::WindowHandle midiWindow = platform::createWindow();
    vnSetMIDIWnd(midiWindow);
    clearPosted();
    feed(0, {0x90, 61, 1});
    const std::vector<platform::Message> got = takeMessages();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(messageName(got[0].message), "vnm_MIDINOTEON");
    EXPECT_TRUE(runInChild([] {
        EXPECT_TRUE(vnCloseDev(kOutputKind, 1));
        EXPECT_TRUE(vnCloseDev(kInputKind, 0));
        // The first close already took effect in the host, so the second finds nothing open and
        // returns false.
        EXPECT_FALSE(vnCloseDev(kInputKind, 0));
    }));
    EXPECT_FALSE(vnIsDevOpened(kOutputKind, 1));
    EXPECT_FALSE(vnIsDevOpened(kInputKind, 0));
    platform::destroyWindow(midiWindow);
}

TEST_F(Devices, SettersNeverSendADataByteOf128OrMore) {
    addTracks(1);
    // Drops whatever adding the track sent, so that only the setters are measured.
    takeSent();
    vnSetBank(0, 200);
    vnSetPan(0, 130);
    vnSetVol(0, 255);
    vnSetVoice(0, 5);
    // Values above 127 are cut to 127: bank 200 on controller 0, pan 130 on controller 10 and
    // volume 255 on controller 7. Voice 5 is in range and goes out as it is.
    EXPECT_EQ(takeSent(),
              (std::vector<Sent>{
                  {0, {0xB0, 0, 127}}, {0, {0xB0, 10, 127}}, {0, {0xB0, 7, 127}}, {0, {0xC0, 5}}}));
    // Written past the setter to get a program number that does not fit a data byte. The start
    // leaves the program change out instead of cutting the value to 127.
    withState([](State& s) { track(s, 0).Voice = 200; });
    vnStartPlay();  // no such program: the start sends none
    EXPECT_TRUE(takeSent().empty());
    vnStopPlay();
}

TEST_F(Devices, CloseMidiClosesEveryOpenDevice) {
    ASSERT_TRUE(vnOpenDev(kInputKind, 0));
    ASSERT_TRUE(vnOpenDev(kOutputKind, 1));
    vnCloseMidi();
    // Goes through both kinds and both indices, including input 1, which was closed all along.
    for (uint8_t kind : {kInputKind, kOutputKind})
        for (uint8_t i = 0; i < 2; ++i) EXPECT_FALSE(vnIsDevOpened(kind, i));
    // Closing the devices does not forget them: the count stays 2, and the engine can be
    // initialised again.
    EXPECT_EQ(vnGetNumOutDevs(), 2);
    ASSERT_EQ(vnInitMidi(), 50);
}

}  // namespace
}  // namespace vn::engine::test
