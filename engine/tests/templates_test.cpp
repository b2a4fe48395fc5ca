// Track templates on real files, and the reset to a new song.
#include <cerrno>

#include "engine/api/devices.h"
#include "engine/api/files.h"
#include "engine/api/mutes.h"
#include "engine/api/pattern_table.h"
#include "engine/api/phrases.h"
#include "engine/api/song_grid.h"
#include "engine/api/steps.h"
#include "engine/api/track_settings.h"
#include "engine/api/tracks.h"
#include "engine/api/transport.h"
#include "engine/tests/file_test_util.h"
#include "engine/tests/support/engine_fixture.h"
#include "platform/core/io_error.h"
#include "platform/midi/loopback/loopback.h"

namespace vn::engine::test {
namespace {

using platform::IoError;

// 33 bytes of name (a length byte and 32 characters), 10 settings, 255 tail bytes and one last
// byte make 299.
constexpr std::size_t kRecordSize = 299;

struct TemplateFields {
    std::string name;
    uint8_t type = 0, channel = 1, device = 0, voice = 0, bank = 0, useMsb = 0, ctrl = 0, lsb = 0,
            sendBank = 0, sendVoc = 0, tailByte = 0;
};

Bytes record(const TemplateFields& r) {
    Bytes b(kRecordSize, 0);
    putName(b, 0, r.name);
    // The order here is the order in the file from byte 33 on: lsb has index 7 and lands at offset
    // 40. Byte 298 stays 0.
    const uint8_t fields[] = {r.type,   r.channel, r.device, r.voice,    r.bank,
                              r.useMsb, r.ctrl,    r.lsb,    r.sendBank, r.sendVoc};
    for (std::size_t i = 0; i < std::size(fields); ++i) b[33 + i] = fields[i];
    for (std::size_t i = 43; i < 298; ++i) b[i] = r.tailByte;
    return b;
}

// The magic is followed directly by the records, with no count, so the number of tracks follows
// from the file's length. Two records make 4 + 2 * 299 = 602 bytes, and the magic alone is a valid
// template without tracks.
Bytes templateFile(const std::vector<Bytes>& records) {
    Bytes f{'T', 'E', 'M', 'P'};
    for (const Bytes& r : records) append(f, r);
    return f;
}

class TemplateTest : public EngineFixture {
  protected:
    void saveTemplate(const std::string& path) {
        const platform::ShortString s = ss(path);
        vnSaveTemplate(&s);
    }
    void loadTemplate(const std::string& path, uint8_t append) {
        const platform::ShortString s = ss(path);
        vnLoadTemplate(&s, append);
    }
    void loadTemplateBytes(const Bytes& file, uint8_t append) {
        writeBytes(dir.file("in.tpl"), file);
        loadTemplate(dir.file("in.tpl"), append);
    }
    // Returns the bytes of the whole song as saved, so comparing two results shows whether
    // anything the song file holds has changed. It leaves song.vnk in the scratch folder.
    Bytes savedSong() {
        const platform::ShortString s = ss(dir.file("song.vnk"));
        EXPECT_TRUE(vnSaveFile(&s));
        return readBytes(dir.file("song.vnk"));
    }
    std::string trackName(int t) {
        platform::ShortString s;
        vnGetTrkName(static_cast<uint16_t>(t), &s);
        return s.str();
    }
    // Names tracks by index, as in "old0" and "old1", so that a test can tell which tracks
    // survived a load and where they ended up.
    void nameTracks(const std::string& prefix) {
        for (int t = 0; t < vnTrkCount(); ++t) {
            const platform::ShortString s = ss(prefix + std::to_string(t));
            vnSetTrkName(static_cast<uint16_t>(t), &s);
        }
        clearPosted();
    }

    ScratchFolder dir;
};

TEST_F(TemplateTest, SavedTemplateHoldsOneRecordPerTrack) {
    addTracks(3);
    const platform::ShortString name = ss("Lead");
    vnSetTrkName(2, &name);
    vnSetTrkType(2, kControllerTrack);
    vnSetChannel(2, 10);
    vnSetDevice(2, 1);
    vnSetVoice(2, 33);
    vnSetBank(2, 4);
    vnSetCtrl(2, 7);
    vnSetUseMSB(2, 1);
    vnSetSendBank(2, 1);
    vnSetSendVoc(2, 1);
    saveTemplate(dir.file("t.tpl"));
    const Bytes f = readBytes(dir.file("t.tpl"));
    ASSERT_EQ(f.size(), 4 + 3 * kRecordSize);
    EXPECT_EQ(std::string(f.begin(), f.begin() + 4), "TEMP");
    // Track 2 is the third record and starts at 4 + 598 = 602.
    const std::size_t r = 4 + 2 * kRecordSize;
    struct Case {
        std::size_t offset;
        uint8_t value;
    };
    // Offset 0 is the length of "Lead". Offset 40 holds 39, which the test never sets: it is the
    // controller 7 plus 32, the matching low-byte controller in MIDI.
    const Case cases[] = {{0, 4},  {1, 'L'}, {33, 4},  {34, 10}, {35, 1}, {36, 33}, {37, 4},
                          {38, 1}, {39, 7},  {40, 39}, {41, 1},  {42, 1}, {43, 0},  {298, 0}};
    for (const Case& c : cases) EXPECT_EQ(f[r + c.offset], c.value) << "offset " << c.offset;
    EXPECT_EQ(f[4 + 34], 1);                // channel of track 0
    EXPECT_EQ(f[4 + kRecordSize + 34], 2);  // channel of track 1
}

TEST_F(TemplateTest, ReplacingLeavesExactlyTheTemplateTracks) {
    addTracks(3);
    saveTemplate(dir.file("t.tpl"));
    // The song now has five tracks against three in the template, so replacing must also get rid
    // of the surplus.
    addTracks(2);
    vnSetSongCell(0, 0, 9);
    nameTracks("old");
    loadTemplate(dir.file("t.tpl"), 0);
    ASSERT_EQ(vnTrkCount(), 3);
    for (int t = 0; t < 3; ++t) {
        EXPECT_EQ(trackName(t), "MIDI Track " + std::to_string(t));
        EXPECT_EQ(vnGetSongCell(static_cast<int16_t>(t), 0), 0);
    }
    // -1 is the answer for a track that does not exist; an empty cell of an existing track reads
    // 0.
    EXPECT_EQ(vnGetSongCell(3, 0), -1);
    // Tracks go from the last to the first, and the second number fits the count left after each
    // deletion. For track 0 it is 3 and not 0, because the former track 0 goes last, when the
    // three new tracks are already there.
    EXPECT_EQ(posted(), postedSequence({{"vnm_DELETETRACK", 4, 4},
                                        {"vnm_DELETETRACK", 3, 3},
                                        {"vnm_DELETETRACK", 2, 2},
                                        {"vnm_DELETETRACK", 1, 1},
                                        {"vnm_DELETETRACK", 0, 3}}));
}

TEST_F(TemplateTest, AppendingKeepsTheTracksAndTheirMusic) {
    addTracks(3);
    saveTemplate(dir.file("t.tpl"));
    addTracks(2);
    nameTracks("old");
    vnSetCurrentPattern(2);
    vnSetNote(4, 3, 11);
    vnSetSongCell(4, 100, 8);
    clearPosted();
    // The three records follow the five existing tracks, so record 2 becomes track 7.
    loadTemplate(dir.file("t.tpl"), 1);
    ASSERT_EQ(vnTrkCount(), 8);
    EXPECT_EQ(trackName(4), "old4");
    EXPECT_EQ(vnGetNote(4, 3), 11);
    EXPECT_EQ(vnGetSongCell(4, 100), 8);
    EXPECT_EQ(trackName(7), "MIDI Track 2");
    EXPECT_EQ(vnGetSongCell(7, 0), 0);
    // Appending posts nothing, not even a message for each new track.
    EXPECT_TRUE(posted().empty());
}

TEST_F(TemplateTest, TemplateTrackHasItsSettingsAndNoMusic) {
    addTracks(1);
    // With an output open and its record cleared, the check on sent() below shows that loading a
    // template sends no MIDI.
    ASSERT_EQ(vnOpenDev(kOutputKind, 0), 1);
    platform::midi::loopback::clearSent();
    const TemplateFields pad{.name = "Pad",
                             .type = 2,
                             .channel = 5,
                             .device = 1,
                             .voice = 50,
                             .bank = 6,
                             .useMsb = 1,
                             .ctrl = 3,
                             .lsb = 35,
                             .sendBank = 1,
                             .sendVoc = 1,
                             .tailByte = 0x5A};
    loadTemplateBytes(templateFile({record(pad)}), 1);
    ASSERT_EQ(vnTrkCount(), 2);
    EXPECT_EQ(trackName(1), "Pad");
    EXPECT_EQ(vnGetTrkType(1), 2);
    EXPECT_EQ(vnGetChannel(1), 5);
    EXPECT_EQ(vnGetDevice(1), 1);
    EXPECT_EQ(vnGetVoice(1), 50);
    EXPECT_EQ(vnGetBank(1), 6);
    EXPECT_EQ(vnGetUseMSB(1), 1);
    EXPECT_EQ(vnGetCtrl(1), 3);
    EXPECT_EQ(vnGetLSBNum(1), 35);
    EXPECT_EQ(vnGetSendBank(1), 1);
    EXPECT_EQ(vnGetSendVoc(1), 1);
    // From here on come values the template does not set. They read 0, and so does the note,
    // unlike a track from vnNewTrk, whose steps start with note 60.
    EXPECT_EQ(vnGetVol(1), 0);
    EXPECT_EQ(vnGetPan(1), 0);
    EXPECT_EQ(vnGetMute(1), 0);
    EXPECT_EQ(vnGetKeyShift(1), 0);
    EXPECT_EQ(vnGetModDir(1, 0), 0);
    vnSetCurrentPattern(0);
    EXPECT_EQ(vnGetNote(1, 1), 0);
    EXPECT_EQ(vnGetStep(1, 0, 1), 0);
    EXPECT_TRUE(platform::midi::loopback::sent().empty());

    // The tail comes from record bytes 43 to 297; the reserved bytes of the track stay 0.
    const Bytes song = savedSong();
    // The sum passes the 4-byte magic, blocks of 452 and 1536 bytes with 6 bytes before each, 6
    // bytes before each of the two tracks and the 42553 bytes of track 0. Track 1 therefore starts
    // at 44569.
    const std::size_t t1 = 4 + (6 + 452) + (6 + 1536) + 2 * 6 + 42553;
    // The tail fills the end of the track, as 42298 + 255 = 42553. The nine bytes checked next lie
    // directly before it.
    for (std::size_t i = 0; i < 255; ++i) ASSERT_EQ(song[t1 + 42298 + i], 0x5A) << i;
    for (std::size_t i = 0; i < 9; ++i) EXPECT_EQ(song[t1 + 42289 + i], 0) << i;
}

TEST_F(TemplateTest, ReplacingWithAnEmptyTemplateKeepsTheFormerTrack0) {
    addTracks(3);
    nameTracks("old");
    // With no record to take its place, the former track 0 stays, so the song still has one track
    // and no deletion of track 0 is posted.
    loadTemplateBytes(templateFile({}), 0);
    ASSERT_EQ(vnTrkCount(), 1);
    EXPECT_EQ(trackName(0), "old0");
    EXPECT_EQ(posted(), postedSequence({{"vnm_DELETETRACK", 2, 2}, {"vnm_DELETETRACK", 1, 1}}));
}

TEST_F(TemplateTest, ReplacingTheTracksOfASongWithoutTracksKeepsEveryTemplateTrack) {
    const platform::ShortString song = ss(dir.file("empty.vnk"));
    // A song file of just the magic loads as a song with no tracks. There is then no former track
    // 0 to remove, and removing one regardless would lose "a".
    writeBytes(dir.file("empty.vnk"), Bytes{'V', 'N', 'U', 'K'});
    ASSERT_TRUE(vnLoadFile(&song));
    ASSERT_EQ(vnTrkCount(), 0);
    clearPosted();
    loadTemplateBytes(templateFile({record({.name = "a"}), record({.name = "b"})}), 0);
    ASSERT_EQ(vnTrkCount(), 2);
    EXPECT_EQ(trackName(0), "a");
    EXPECT_EQ(trackName(1), "b");
    EXPECT_TRUE(posted().empty());
}

TEST_F(TemplateTest, AppendingStopsAtTheTrackCapacity) {
    addTracks(250);
    std::vector<Bytes> records;
    for (int i = 0; i < 10; ++i) records.push_back(record({.name = "r" + std::to_string(i)}));
    // Only five places are free up to 255, so r0 to r4 become tracks 250 to 254. The other five
    // records are left out without an error.
    loadTemplateBytes(templateFile(records), 1);
    ASSERT_EQ(vnTrkCount(), 255);
    EXPECT_EQ(trackName(254), "r4");
    EXPECT_EQ(vnGetSongCell(254, 0), 0);
}

TEST_F(TemplateTest, AFullTemplateReplacesAFullSongWhole) {
    addTracks(255);
    nameTracks("tpl");
    saveTemplate(dir.file("full.tpl"));
    nameTracks("old");
    // Old and new tracks each fill the capacity of 255. The name of the last track shows that the
    // former tracks did not cost the template a record.
    loadTemplate(dir.file("full.tpl"), 0);
    ASSERT_EQ(vnTrkCount(), 255);
    EXPECT_EQ(trackName(0), "tpl0");
    EXPECT_EQ(trackName(254), "tpl254");
}

TEST_F(TemplateTest, NameLengthAbove32IsReadAs32) {
    addTracks(1);
    Bytes r = record({.name = std::string(32, 'n')});
    // The name field has room for 32 characters, so a length of 250 would reach into the settings
    // and the tail.
    r[0] = 250;
    loadTemplateBytes(templateFile({r}), 1);
    EXPECT_EQ(trackName(1), std::string(32, 'n'));
}

TEST_F(TemplateTest, ForeignMagicChangesNothingAndPostsNothing) {
    addTracks(2);
    const Bytes before = savedSong();
    clearPosted();
    Bytes f = templateFile({record({.name = "x"})});
    f[0] = 'V';
    // A wrong magic is ignored without an exception, unlike the damaged files of the next test.
    // Append is 0, so the magic must be checked before any track is deleted.
    loadTemplateBytes(f, 0);
    EXPECT_EQ(vnTrkCount(), 2);
    EXPECT_TRUE(posted().empty());
    EXPECT_TRUE(savedSong() == before);
}

TEST_F(TemplateTest, BadFilesRaiseAndChangeNothing) {
    addTracks(3);
    vnSetCurrentTrack(2);
    const Bytes before = savedSong();
    clearPosted();
    const Bytes full = templateFile({record({.name = "a"}), record({.name = "b"})});
    // Three paths that yield no template: a missing file, a folder, and a device that opens but
    // gives no bytes.
    std::vector<std::string> paths = {dir.file("missing.tpl"), dir.path(), "/dev/null"};
    // The whole file has 602 bytes and its first record ends at 303. Cuts at 0, 1 and 3 fall in
    // the magic, 5, 154 and 302 in the first record, and 304 and 601 in the second. In the last
    // two the first record is complete, yet no track may be replaced.
    for (std::size_t cut : {0, 1, 3, 5, 4 + 150, 4 + 298, 4 + 300, 4 + 597}) {
        const std::string path = dir.file("cut" + std::to_string(cut) + ".tpl");
        writeBytes(path, Bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut)));
        paths.push_back(path);
    }
    for (const std::string& path : paths) {
        try {
            loadTemplate(path, 0);
            ADD_FAILURE() << "no error for " << path;
        } catch (const IoError& e) {
            EXPECT_EQ(e.path(), path);
        }
        ASSERT_EQ(vnTrkCount(), 3) << path;
        ASSERT_EQ(vnGetCurrentTrack(), 2) << path;
    }
    try {
        // The loop above replaced tracks; this call appends, and the error must carry the system's
        // error number.
        loadTemplate(dir.file("missing.tpl"), 1);
    } catch (const IoError& e) {
        EXPECT_EQ(e.errorNumber(), ENOENT);
    }
    EXPECT_TRUE(posted().empty());
    EXPECT_TRUE(savedSong() == before);
}

TEST_F(TemplateTest, FailedTemplateSaveRaisesAndLeavesNoFile) {
    addTracks(1);
    // The folder "missing" does not exist, so the file cannot be created. The empty listing below
    // shows that no partial or temporary file stays behind either.
    EXPECT_THROW(saveTemplate(dir.file("missing/t.tpl")), IoError);
    EXPECT_TRUE(dir.entries().empty());
}

TEST_F(TemplateTest, ResetSongLeavesOneFreshTrack) {
    addTracks(4);
    vnSetCurrentTrack(3);
    vnSetCurrentPattern(5);
    vnSetSongCell(0, 0, 4);
    const platform::ShortString muteName = ss("m");
    vnSaveMutes(&muteName, 1);
    vnNewPhrase();
    vnSetTempo(9, 500);
    vnSetSongEnd(30);
    vnSetSongPos(7);
    ASSERT_EQ(vnOpenDev(kOutputKind, 0), 1);
    // Clearing the record here means that what is found in it later was sent by the reset.
    platform::midi::loopback::clearSent();
    clearPosted();

    // The reset covers tracks, song cells, mutes, phrases and the current track. The current
    // pattern, tempos, song end and song position keep the values set above.
    vnResetSong();
    EXPECT_EQ(vnTrkCount(), 1);
    EXPECT_EQ(trackName(0), "MIDI Track 0");
    EXPECT_EQ(vnGetChannel(0), 1);
    EXPECT_EQ(vnMuteCount(), 0);
    EXPECT_EQ(vnPhraseCount(), 1);
    EXPECT_EQ(vnGetSongCell(0, 0), 0);
    EXPECT_EQ(vnGetSongCell(1, 0), -1);
    EXPECT_EQ(vnGetCurrentTrack(), 0);
    EXPECT_EQ(vnGetCurrentPattern(), 5);
    EXPECT_EQ(vnGetTempo(9), 500);
    EXPECT_EQ(vnGetSongEnd(), 30);
    EXPECT_EQ(vnGetSongPos(), 7);
    EXPECT_EQ(posted(),
              postedSequence(
                  {{"vnm_RESETPHRASES", 0, 5}, {"vnm_NEWTRACK", 0, 0}, {"vnm_LOADSONG", 0, 0}}));
    const auto sent = platform::midi::loopback::sent();
    ASSERT_EQ(sent.size(), 1u);
    // 0xB0 is a control change on MIDI channel 1, controller 7 is volume and 127 its maximum. It
    // is the one message sent, for the new track on channel 1.
    EXPECT_EQ(sent[0].bytes, (std::vector<uint8_t>{0xB0, 7, 127}));
}

}  // namespace
}  // namespace vn::engine::test
