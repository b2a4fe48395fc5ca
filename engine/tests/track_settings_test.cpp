// Track settings: plain settings, shifts, the settings that send MIDI, controller numbers and
// per-pattern mutation settings.
#include "engine/api/track_settings.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/api/devices.h"
#include "engine/api/tracks.h"
#include "engine/tests/support/engine_fixture.h"
#include "platform/midi/loopback/loopback.h"

namespace vn::engine::test {
namespace {

using TrackSettings = EngineFixture;
using Getter = uint8_t (*)(uint16_t);
using Setter = void (*)(uint16_t, uint16_t);

// Tracks 0 and 1 exist, so index 2 is the first missing one. Each read of posted() also empties
// the list, which is why the later empty check sees only the call on track 2.
TEST_F(TrackSettings, PlainSettingsStoreTheLowByteAndPostTrackAndValue) {
    const struct {
        const char* message;
        Setter set;
        Getter get;
    } cases[] = {
        {"vnm_SETCHANNEL", vnSetChannel, vnGetChannel},
        {"vnm_SETDEVICE", vnSetDevice, vnGetDevice},
        {"vnm_SETLSBNUM", vnSetLSBNum, vnGetLSBNum},
        {"vnm_SETSENDBANK", vnSetSendBank, vnGetSendBank},
        {"vnm_SETSENDVOC", vnSetSendVoc, vnGetSendVoc},
    };
    addTracks(2);
    for (const auto& c : cases) {
        // 0x100 + 21 is 277; only its low byte, 21, reaches the field and the posted value.
        c.set(1, 0x100 + 21);
        EXPECT_EQ(c.get(1), 21) << c.message;
        EXPECT_EQ(posted(), postedSequence({{c.message, 1, 21}}));
        // With no record at index 2 the setter returns before it stores or posts, and the getter
        // answers 0.
        c.set(2, 5);
        EXPECT_EQ(c.get(2), 0);
        EXPECT_TRUE(posted().empty()) << c.message;
    }
}

TEST_F(TrackSettings, ShiftsStoreTheByteAndPostNothing) {
    const struct {
        Setter set;
        Getter get;
    } cases[] = {{vnSetKeyShift, vnGetKeyShift},
                 {vnSetDurShift, vnGetDurShift},
                 {vnSetVelShift, vnGetVelShift}};
    addTracks(1);
    for (const auto& c : cases) {
        // The shift fields are signed, so 244 is held as -12 and comes back as the same byte, 244.
        c.set(0, 244);
        EXPECT_EQ(c.get(0), 244);
        EXPECT_EQ(c.get(1), 0);
    }
    EXPECT_TRUE(posted().empty());
}

TEST_F(TrackSettings, VoiceOf128OrMoreDoesNothingAtAll) {
    addTracks(1);
    vnSetVoice(0, 5);
    EXPECT_EQ(vnGetVoice(0), 5);
    EXPECT_EQ(posted(), postedSequence({{"vnm_SETVOICE", 0, 5}}));
    // 130 is refused before anything is stored, sent or posted, so the earlier 5 stays.
    vnSetVoice(0, 130);
    EXPECT_EQ(vnGetVoice(0), 5);
    EXPECT_TRUE(posted().empty());
}

TEST_F(TrackSettings, SendingSettingsSendToTheTracksDeviceOnItsChannel) {
    addTracks(3);
    ASSERT_TRUE(vnOpenDev(kOutputKind, 1));
    vnSetDevice(2, 1);
    vnSetChannel(2, 3);
    platform::midi::loopback::clearSent();
    // The device and channel setters post messages of their own, which must not end up in the list
    // compared below.
    clearPosted();
    vnSetVoice(2, 5);
    vnSetBank(2, 2);
    vnSetPan(2, 40);
    vnSetVol(2, 100);
    // 200 is no valid program, so it adds nothing to the expected bytes or messages.
    vnSetVoice(2, 200);
    std::vector<std::vector<uint8_t>> bytes;
    for (const auto& m : platform::midi::loopback::sent()) {
        EXPECT_EQ(m.device, 1u);
        bytes.push_back(m.bytes);
    }
    // Channel 3 gives 0xC0 + 3 - 1 = 0xC2 and 0xB0 + 3 - 1 = 0xB2. The program change has one data
    // byte; bank, pan and volume go out as controllers 0, 10 and 7.
    EXPECT_EQ(bytes, (std::vector<std::vector<uint8_t>>{
                         {0xC2, 5}, {0xB2, 0, 2}, {0xB2, 10, 40}, {0xB2, 7, 100}}));
    // Pan and volume are stored and sent but post nothing, so only voice and bank appear.
    EXPECT_EQ(posted(), postedSequence({{"vnm_SETVOICE", 2, 5}, {"vnm_SETBANK", 2, 2}}));
    EXPECT_EQ(vnGetBank(2), 2);
    EXPECT_EQ(vnGetPan(2), 40);
    EXPECT_EQ(vnGetVol(2), 100);
}

// The status byte is the kind plus channel - 1 in 8 bits: a channel outside 1 to 16 is not
// checked and names another kind of message.
TEST_F(TrackSettings, StatusByteFollowsTheStoredChannelUnchecked) {
    // Channel 0 gives 0xB0 + 0 - 1 = 0xAF, which in MIDI is key pressure on channel 16.
    const struct { uint8_t channel, status; } cases[] = {{1, 0xB0}, {16, 0xBF}, {0, 0xAF}};
    addTracks(1);
    ASSERT_TRUE(vnOpenDev(kOutputKind, 0));
    for (auto c : cases) {
        vnSetChannel(0, c.channel);
        platform::midi::loopback::clearSent();
        vnSetVol(0, 100);
        const auto sent = platform::midi::loopback::sent();
        ASSERT_EQ(sent.size(), 1u) << int(c.channel);
        EXPECT_EQ(sent[0].bytes, (std::vector<uint8_t>{c.status, 7, 100})) << int(c.channel);
    }
}

TEST_F(TrackSettings, PanAndVolumeOfANewTrack) {
    addTracks(1);
    EXPECT_EQ(vnGetPan(0), 63);
    EXPECT_EQ(vnGetVol(0), 127);
}

TEST_F(TrackSettings, ControllerNumberSetsCtrlAndLsbNum) {
    // Controllers 0 to 31 pair with the number 32 higher, and 32 to 63 name the same pair from its
    // upper half: 7 and 39 both give 7 and 39. From 64 on, both fields hold the number itself.
    const struct {
        uint16_t c;
        uint8_t ctrl, lsb;
    } cases[] = {{7, 7, 39},  {0, 0, 32},   {31, 31, 63}, {39, 7, 39},
                 {32, 0, 32}, {63, 31, 63}, {74, 74, 74}, {127, 127, 127}};
    addTracks(1);
    for (auto c : cases) {
        vnSetCtrl(0, c.c);
        EXPECT_EQ(vnGetCtrl(0), c.ctrl) << c.c;
        EXPECT_EQ(vnGetLSBNum(0), c.lsb) << c.c;
    }
}

TEST_F(TrackSettings, ControllerOf64OrMoreTurnsUseMsbOffFirst) {
    addTracks(1);
    // A new track's LSBNum is 0, which allows UseMSB, so the flag is really on before the
    // controller changes.
    vnSetUseMSB(0, 1);
    ASSERT_EQ(vnGetUseMSB(0), 1);
    clearPosted();
    vnSetCtrl(0, 74);
    EXPECT_EQ(vnGetUseMSB(0), 0);
    // The controller change switches UseMSB off before it posts its own message, so the order of
    // the two is part of the check.
    EXPECT_EQ(posted(), postedSequence({{"vnm_SETUSEMSB", 0, 0}, {"vnm_SETCTRL", 0, 74}}));
    vnSetCtrl(0, 7);
    EXPECT_EQ(posted(), postedSequence({{"vnm_SETCTRL", 0, 7}}));
}

TEST_F(TrackSettings, UseMsbOnlyWithAnLsbNumThatAllowsIt) {
    // The cases sit on both sides of each border: 63 and 64, 97 and 98, 101 and 102.
    const struct {
        uint8_t lsb, stored;
    } cases[] = {{0, 1},  {63, 1}, {64, 0},  {80, 0},  {97, 0},
                 {98, 1}, {99, 1}, {101, 1}, {102, 0}, {255, 0}};
    addTracks(1);
    for (auto c : cases) {
        vnSetLSBNum(0, c.lsb);
        clearPosted();
        vnSetUseMSB(0, 1);
        EXPECT_EQ(vnGetUseMSB(0), c.stored) << int(c.lsb);
        // The message carries the flag as stored, not as asked: with LSBNum 80 a request for 1
        // posts 0.
        EXPECT_EQ(posted(), postedSequence({{"vnm_SETUSEMSB", 0, c.stored}}));
    }
}

TEST_F(TrackSettings, MutationSettingsArePerPattern) {
    using PGet = uint8_t (*)(uint16_t, uint16_t);
    using PSet = void (*)(uint16_t, uint16_t, uint16_t);
    const struct {
        PSet set;
        PGet get;
        uint8_t initial;
    } cases[] = {{vnSetDoMutate, vnGetDoMutate, 0},
                 {vnSetModMode, vnGetModMode, 0},
                 {vnSetModDir, vnGetModDir, 1},
                 {vnSetModVariant, vnGetModVariant, 0},
                 {vnSetModPredict, vnGetModPredict, 0}};
    addTracks(1);
    for (const auto& c : cases) {
        // 0x102 is 258, so the stored byte is 2.
        c.set(0, 3, 0x102);
        EXPECT_EQ(c.get(0, 3), 2);
        // Patterns 2 and 4 prove that only pattern 3 was written; ModDir is the one setting that
        // starts at 1.
        EXPECT_EQ(c.get(0, 2), c.initial);
        EXPECT_EQ(c.get(0, 4), c.initial);
        // Track 1 does not exist, so even ModDir reads 0 here and not its starting value of 1.
        EXPECT_EQ(c.get(1, 3), 0);
    }
    EXPECT_TRUE(posted().empty());
}

}  // namespace
}  // namespace vn::engine::test
