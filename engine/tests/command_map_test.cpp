// Command map: the list exports, HANDLECMD with every action, and the map file byte by byte.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <ostream>
#include <vector>

#include "engine/api/commands.h"
#include "engine/api/mutes.h"
#include "engine/api/playback.h"
#include "engine/api/steps.h"
#include "engine/api/tracks.h"
#include "engine/api/transport.h"
#include "engine/tests/file_test_util.h"
#include "engine/tests/midi_test_util.h"
#include "engine/tests/support/engine_fixture.h"
#include "platform/core/io_error.h"

namespace vn::engine {
// All eight bytes count, spare included, because the map file stores records whole. It sits in
// vn::engine beside CommandRecord so that argument-dependent lookup finds it when gtest compares
// single records or vectors of them.
inline bool operator==(const CommandRecord& a, const CommandRecord& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}
// gtest calls this when a comparison fails. The int conversions matter: a uint8_t streamed
// directly would come out as a character. The order is that of the braces in the tests: device,
// status, data1, trigger, action, param, extra, spare.
inline void PrintTo(const CommandRecord& c, std::ostream* os) {
    *os << "{" << int(c.device) << " " << int(c.status) << " " << int(c.data1) << " "
        << int(c.trigger) << " " << int(c.action) << " " << int(c.param) << " " << int(c.extra)
        << " " << int(c.spare) << "}";
}
}  // namespace vn::engine

namespace vn::engine::test {
namespace {

class CommandMap : public EngineFixture {
  protected:
    // Three tracks give indices 0 to 2, so the track cases below can rely on 2 being the last one.
    void SetUp() override {
        EngineFixture::SetUp();
        addTracks(3);
    }
    // Some tests end with the engine still playing, so playback is stopped before the base fixture
    // takes the engine down.
    void TearDown() override {
        vnStopPlay();
        EngineFixture::TearDown();
    }
    // One command on device 0, Note On channel 1, note 36, trigger 127.
    void command(uint8_t action, uint8_t param) {
        // vnNewCmd takes action, param and extra first, then device, status, data1 and trigger, so
        // the two zeros are extra and device. The vnm_NEWCMD it posts is dropped, which leaves
        // only what the key press itself posts.
        vnNewCmd(action, param, 0, 0, 0x90, 36, 127);
        clearPosted();
    }
    // Sends the same four bytes that command() stores, so it triggers that command as long as no
    // earlier record matches them.
    static void press() { HANDLECMD(0, 0x90, 36, 127); }
    static std::vector<CommandRecord> commands() {
        // The vector gets its full size first because vnGetCmd writes into an existing record and
        // appends nothing.
        std::vector<CommandRecord> out(static_cast<std::size_t>(vnCmdCount()));
        for (int16_t i = 0; i < vnCmdCount(); ++i) vnGetCmd(i, &out[static_cast<std::size_t>(i)]);
        return out;
    }
};

TEST_F(CommandMap, ListExportsStoreDeleteAndChange) {
    vnNewCmd(1, 2, 3, 4, 5, 6, 7);
    EXPECT_EQ(posted(), postedSequence({{"vnm_NEWCMD", 0, 0}}));
    vnNewCmd(10, 20, 30, 40, 50, 60, 70);
    clearPosted();
    EXPECT_EQ(vnCmdCount(), 2);
    EXPECT_EQ(commands()[0], (CommandRecord{4, 5, 6, 7, 1, 2, 3, 0}));
    // vnNewCmd leaves spare at 0 and has no argument for it, so the test writes 99 straight into
    // the state. The change that follows must keep it.
    withState([](State& s) { s.commands.items[1].spare = 99; });
    vnChangeCmd(1, 11, 21, 31, 41, 51, 61, 71);
    EXPECT_EQ(posted(), postedSequence({{"vnm_CHANGECMD", 0, 0}}));
    EXPECT_EQ(commands()[1], (CommandRecord{41, 51, 61, 71, 11, 21, 31, 99}));
    // The record behind the deleted one moves down: what was command 1 is now command 0, still
    // with its spare of 99.
    vnDeleteCmd(0);
    EXPECT_EQ(posted(), postedSequence({{"vnm_DELETECMD", 0, 0}}));
    EXPECT_EQ(commands(), (std::vector<CommandRecord>{{41, 51, 61, 71, 11, 21, 31, 99}}));

    CommandRecord untouched{9, 9, 9, 9, 9, 9, 9, 9};
    // One command is left, so index 1 equals the count and is the first bad one; -1 lies below the
    // range and 32767 is the largest int16_t.
    for (int16_t bad : {int16_t{-1}, int16_t{1}, int16_t{32767}}) {
        vnGetCmd(bad, &untouched);
        vnDeleteCmd(bad);
        vnChangeCmd(bad, 0, 0, 0, 0, 0, 0, 0);
    }
    // A bad index must leave the caller's record as it was, change no command and post nothing.
    EXPECT_EQ(untouched, (CommandRecord{9, 9, 9, 9, 9, 9, 9, 9}));
    EXPECT_EQ(vnCmdCount(), 1);
    EXPECT_TRUE(posted().empty());
}

TEST_F(CommandMap, TheFirstMatchAloneDecides) {
    // Both records share device, status and note and differ only in trigger, 127 against 100. A
    // press with 100 finds the first record, whose trigger does not fit, and the search ends
    // there. The mute toggle is therefore not reached although its own trigger would fit.
    vnNewCmd(kStartStop, 0, 0, 0, 0x90, 36, 127);
    vnNewCmd(kToggleMute, 0, 0, 0, 0x90, 36, 100);
    clearPosted();
    HANDLECMD(0, 0x90, 36, 100);
    EXPECT_FALSE(vnIsTheNukPlaying());
    EXPECT_EQ(vnGetMute(0), 0);
    HANDLECMD(0, 0x91, 36, 127);  // channel 2
    HANDLECMD(0, 0x80, 36, 127);  // its note off
    HANDLECMD(1, 0x90, 36, 127);  // another device
    EXPECT_FALSE(vnIsTheNukPlaying());
    // The full match starts playback, and the same press again stops it.
    HANDLECMD(0, 0x90, 36, 127);
    EXPECT_TRUE(vnIsTheNukPlaying());
    HANDLECMD(0, 0x90, 36, 127);
    EXPECT_FALSE(vnIsTheNukPlaying());
}

TEST_F(CommandMap, ToggleStepTwiceRestoresTheFlag) {
    // The toggle takes its track and pattern from the current ones and only the step from param:
    // track 1, pattern 7, step 5.
    vnSetCurrentTrack(1);
    vnSetCurrentPattern(7);
    command(kToggleStep, 5);
    press();
    EXPECT_EQ(vnGetStep(1, 7, 5), 1);
    press();
    EXPECT_EQ(vnGetStep(1, 7, 5), 0);
    // The message carries track and step but not the flag, so switching on and switching off post
    // the same thing.
    EXPECT_EQ(posted(), postedSequence({{"vnm_SETSTEP", 1, 5}, {"vnm_SETSTEP", 1, 5}}));
}

TEST_F(CommandMap, ToggleMuteAndMuteSets) {
    command(kToggleMute, 2);
    press();
    EXPECT_EQ(vnGetMute(2), 1);
    EXPECT_EQ(posted(), postedSequence({{"vnm_SETMUTE", 2, 1}}));
    // The set is saved while track 2 is muted. The next press unmutes the track, so loading the
    // set later makes a visible change.
    ShortString name("two muted");
    vnSaveMutes(&name, 0);
    press();
    EXPECT_EQ(vnGetMute(2), 0);
    // The next command listens to the same bytes, and the first match decides, so the old one has
    // to go.
    vnDeleteCmd(0);

    command(kMuteSet, 0);
    vnSetMuteQ(1);
    press();  // stopped: at once, even with MuteQ
    EXPECT_EQ(vnGetMute(2), 1);
    EXPECT_EQ(posted(), postedSequence({{"vnm_LOADMUTES", 1, 0}}));
    // Unmuted by hand, since otherwise a set loaded at once would look the same as one still
    // waiting.
    vnSetMute(2, 0);
    vnStartPlay();
    clearPosted();
    press();  // playing with MuteQ: queued for the next step 1
    EXPECT_EQ(vnGetMute(2), 0);
    // muteQSet holds the index of the waiting mute set, here 0. Queuing alone changes no mute and
    // posts nothing.
    withState([](State& s) { EXPECT_EQ(s.muteQSet, 0); });
    EXPECT_TRUE(posted().empty());
}

// One press of a pattern action. Where expectedCurrent equals current the press must not move the
// pattern; an expectedQueued of 0 means that the queue keeps the value the loop gave it.
struct PatternCase {
    const char* name;
    uint8_t action;
    uint8_t param;
    bool playing;
    uint8_t playMode;
    uint8_t current;
    uint8_t expectedCurrent;
    uint8_t expectedQueued;
};

// While stopped, or in range play, the action moves the current pattern; in queued pattern play it
// fills the queue and leaves the current one alone; in song play it does neither. Next and
// previous wrap within 0 to 255. From pattern 5, next gives current 6 in range play, but current 5
// and queued 6 in queued pattern play.
TEST_F(CommandMap, PatternActionsGoWhereThePlayModeSays) {
    const std::vector<PatternCase> cases = {
        {"next, stopped, wraps", kNextPattern, 0, false, kQueuedPatternPlay, 255, 0, 0},
        {"previous, stopped, wraps", kPreviousPattern, 0, false, kQueuedPatternPlay, 0, 255, 0},
        {"param, stopped", kPatternParam, 42, false, kSongPlay, 3, 42, 0},
        {"next, range play", kNextPattern, 0, true, kRangePlay, 5, 6, 0},
        {"next, queued pattern play", kNextPattern, 0, true, kQueuedPatternPlay, 5, 5, 6},
        {"param, queued pattern play", kPatternParam, 42, true, kQueuedPatternPlay, 5, 5, 42},
        {"next, song play: nowhere", kNextPattern, 0, true, kSongPlay, 5, 5, 0},
    };
    for (const PatternCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The case before may have left the engine playing, and the settings below are meant to be
        // made while stopped.
        vnStopPlay();
        // Removes the command of the case before, which would otherwise match first. In the first
        // round the list is empty, and a delete beyond the end does nothing.
        vnDeleteCmd(0);
        command(c.action, c.param);
        vnSetPlayMode(c.playMode);
        vnSetCurrentPattern(c.current);
        vnSetQeuePat(0);
        if (c.playing) vnStartPlay();
        clearPosted();
        press();
        EXPECT_EQ(vnGetCurrentPattern(), c.expectedCurrent);
        EXPECT_EQ(vnGetQeuePat(), c.expectedQueued);
        // Only a move of the current pattern is announced; filling the queue posts nothing.
        if (c.expectedCurrent != c.current)
            EXPECT_EQ(posted(), postedSequence({{"vnm_PATTERNCHANGE", 0, c.expectedCurrent}}));
        else
            EXPECT_TRUE(posted().empty());
    }
}

TEST_F(CommandMap, QueuedPhraseIsLimitedToTheLastPhrase) {
    // Index 9 lies past the only phrase, so the queue must end up with the last valid index, 0.
    command(kPatternParam, 9);
    vnSetPlayMode(kQueuedPhrasePlay);
    vnStartPlay();
    press();
    EXPECT_EQ(vnGetQeuePat(), 0);  // one phrase only
}

struct TrackCase {
    const char* name;
    uint8_t action;
    uint8_t param;
    uint8_t current;
    uint8_t expected;
};

// The two ends differ: next from the last track stays at 2, while previous from the first wraps
// round to 2. A param of 9 is cut to the last track, also 2.
TEST_F(CommandMap, TrackActionsStayWithinTheTracks) {
    const std::vector<TrackCase> cases = {
        {"param", kTrackParam, 1, 0, 1},       {"param above the last", kTrackParam, 9, 0, 2},
        {"next", kNextTrack, 0, 0, 1},         {"next from the last", kNextTrack, 0, 2, 2},
        {"previous", kPreviousTrack, 0, 2, 1}, {"previous from the first", kPreviousTrack, 0, 0, 2},
    };
    for (const TrackCase& c : cases) {
        SCOPED_TRACE(c.name);
        vnDeleteCmd(0);
        command(c.action, c.param);
        vnSetCurrentTrack(c.current);
        clearPosted();
        press();
        EXPECT_EQ(vnGetCurrentTrack(), c.expected);
        // The message comes even when the track stays the same, as with next from the last one.
        EXPECT_EQ(posted(), postedSequence({{"vnm_TRACKCHANGE", c.expected, 0}}));
    }
}

// The press does match the stored command; the action numbers themselves post nothing.
TEST_F(CommandMap, ActionsWithoutEffect) {
    for (uint8_t action : {uint8_t{1}, uint8_t{11}, uint8_t{200}}) {
        vnDeleteCmd(0);
        command(action, 1);
        press();
        EXPECT_TRUE(posted().empty());
    }
}

// Adds a folder of its own to each test, so that map files of different tests cannot meet.
class MapFile : public CommandMap {
  protected:
    ScratchFolder folder;
};

// The file is four magic bytes, a little-endian 16-bit count and then eight bytes for each record
// in field order. Three commands give 6 + 3 * 8 = 30 bytes. The first call, with arguments 1 to 7,
// is stored as 4 5 6 7 1 2 3 0, because device, status, data1 and trigger lead the record.
TEST_F(MapFile, SavedBytesAreMagicCountAndRecords) {
    const ShortString path = ss(folder.file("a.map"));
    EXPECT_FALSE(vnSaveMap(&path));  // no commands: no file
    EXPECT_TRUE(folder.entries().empty());
    vnNewCmd(1, 2, 3, 4, 5, 6, 7);
    vnNewCmd(8, 9, 10, 11, 12, 13, 14);
    vnNewCmd(15, 16, 17, 18, 19, 20, 21);
    withState([](State& s) { s.commands.items[2].spare = 0xAB; });
    EXPECT_TRUE(vnSaveMap(&path));
    const Bytes expected = {'V', 'M', 'A', 'P', 3, 0,  4, 5,  6,  7,  1,  2,  3,  0,  11,
                            12,  13,  14,  8,   9, 10, 0, 18, 19, 20, 21, 15, 16, 17, 0xAB};
    EXPECT_EQ(readBytes(folder.file("a.map")), expected);
    ShortString name;
    vnGetMapName(&name);
    EXPECT_TRUE(name.view().empty());  // saving names nothing
}

TEST_F(MapFile, LoadReplacesTheCommandsAndNamesTheMap) {
    const ShortString path = ss(folder.file("b.map"));
    vnNewCmd(1, 2, 3, 4, 5, 6, 7);
    vnNewCmd(8, 9, 10, 11, 12, 13, 14);
    withState([](State& s) { s.commands.items[0].spare = 0x5A; });
    const std::vector<CommandRecord> saved = commands();
    ASSERT_TRUE(vnSaveMap(&path));
    // One command is deleted and another added, so the count is 2 again but the contents differ
    // from the file. Only a real replacement brings the saved list back, along with the spare of
    // 0x5A.
    vnDeleteCmd(0);
    vnNewCmd(0, 0, 0, 0, 0, 0, 0);
    clearPosted();
    EXPECT_TRUE(vnLoadMap(&path));
    EXPECT_EQ(commands(), saved);
    EXPECT_EQ(posted(), postedSequence({{"vnm_CHANGECMD", 0, 0}}));
    ShortString name;
    vnGetMapName(&name);
    EXPECT_EQ(name.view(), folder.file("b.map"));
}

// raises tells the two kinds of refusal apart: true expects an IoError, false expects a plain
// false result.
struct BadFileCase {
    const char* name;
    Bytes bytes;
    bool raises;
};

// A file with another magic is merely refused, while one too short for its magic, its count or its
// records throws. In the last case the count says 2 but only eight bytes follow, enough for one
// record. Either way the list, the map name and the message queue must stay untouched.
TEST_F(MapFile, BadFilesKeepTheOldCommandsAndName) {
    const ShortString good = ss(folder.file("good.map"));
    vnNewCmd(1, 2, 3, 4, 5, 6, 7);
    ASSERT_TRUE(vnSaveMap(&good));
    ASSERT_TRUE(vnLoadMap(&good));
    // Added after the load, so the live list no longer equals good.map. A failed load that fell
    // back to that file would be noticed.
    vnNewCmd(8, 9, 10, 11, 12, 13, 14);
    const std::vector<CommandRecord> before = commands();
    const std::vector<BadFileCase> cases = {
        {"song file", {'V', 'N', 'U', 'K', 1, 0, 1, 2, 3, 4, 5, 6, 7, 8}, false},
        {"empty", {}, true},
        {"magic only", {'V', 'M', 'A', 'P'}, true},
        {"fewer records than its count", {'V', 'M', 'A', 'P', 2, 0, 1, 2, 3, 4, 5, 6, 7, 8}, true},
    };
    for (const BadFileCase& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(folder.file("bad.map"), c.bytes);
        const ShortString bad = ss(folder.file("bad.map"));
        clearPosted();
        if (c.raises)
            EXPECT_THROW(vnLoadMap(&bad), platform::IoError);
        else
            EXPECT_FALSE(vnLoadMap(&bad));
        EXPECT_EQ(commands(), before);
        EXPECT_TRUE(posted().empty());
        ShortString name;
        vnGetMapName(&name);
        EXPECT_EQ(name.view(), folder.file("good.map"));
    }
    // A file that does not exist gives false and no exception, unlike one that is cut short.
    const ShortString missing = ss(folder.file("missing.map"));
    EXPECT_FALSE(vnLoadMap(&missing));
    EXPECT_EQ(commands(), before);
}

TEST_F(MapFile, ExtraBytesAreNotReadAndHugeCountsAreCut) {
    // The count says one record, so the two 0xEE bytes behind it are ignored and are no error.
    Bytes bytes = {'V', 'M', 'A', 'P', 1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 0xEE, 0xEE};
    writeBytes(folder.file("extra.map"), bytes);
    const ShortString extra = ss(folder.file("extra.map"));
    EXPECT_TRUE(vnLoadMap(&extra));
    EXPECT_EQ(commands(), (std::vector<CommandRecord>{{1, 2, 3, 4, 5, 6, 7, 8}}));

    // 40000 fits the unsigned 16-bit count in the file but not the int16_t command indices, whose
    // maximum is 32767. The load succeeds and keeps that many. The buffer really holds all 40000
    // records, so it is not refused as too short.
    Bytes huge(6 + 40000 * 8, 0);
    huge[0] = 'V', huge[1] = 'M', huge[2] = 'A', huge[3] = 'P';
    putU16(huge, 4, 40000);
    huge[6 + 32767 * 8] = 0x77;  // the first record beyond what is kept
    writeBytes(folder.file("huge.map"), huge);
    const ShortString path = ss(folder.file("huge.map"));
    EXPECT_TRUE(vnLoadMap(&path));
    EXPECT_EQ(vnCmdCount(), 32767);
}

}  // namespace
}  // namespace vn::engine::test
