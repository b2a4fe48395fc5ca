// Song files on real files: layout, loading rules, version-1 tracks, round trips, and loads
// and saves that fail without changing the song or the old file.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>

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

// The layout, spelled out here independently of the engine's records.
constexpr std::size_t kTrackSize = 42553;
// The parts add up as 34 bytes of name and type, 256 patterns of 16 four-byte steps (16384), 4096
// flag bytes, five 256-byte pattern tables (1280), 15 track settings and a 255-byte tail, which
// gives 22064.
constexpr std::size_t kV1TrackSize = 22064;
constexpr std::size_t kGlobalSize = 452;
constexpr std::size_t kPatternTableSize = 1536;
// Sixteen one-byte elements followed by a two-byte length.
constexpr std::size_t kPhraseSize = 18;
// 2000 song positions of two bytes each.
constexpr std::size_t kColumnSize = 4000;
constexpr std::size_t kMuteSetSize = 291;

// Patterns count from 0 but steps from 1, hence the s - 1. A pattern takes 32 steps of 4 bytes, so
// pattern 7, step 5 starts at 34 + 896 + 16 = 946.
std::size_t stepAt(int p, int s) { return 34 + 128 * p + 4 * (s - 1); }
// The flags start where the steps of pattern 255 end: 34 + 128 * 256 = 32802. They take one byte
// per step.
std::size_t flagAt(int p, int s) { return 32802 + 32 * p + (s - 1); }
// Version 1 has 16 steps per pattern, so the pattern stride halves to 64 bytes while a step stays
// 4 bytes long. The flags then start at 34 + 64 * 256 = 16418.
std::size_t v1StepAt(int p, int s) { return 34 + 64 * p + 4 * (s - 1); }
std::size_t v1FlagAt(int p, int s) { return 16418 + 16 * p + (s - 1); }

// Offsets into a version-2 track's data. The first five are tables with one byte per pattern, so
// they lie 256 apart; from kKeyShift on come single settings. The reserved bytes run from 42289 to
// 42297 and the tail from 42298 to the end, which is 255 bytes.
enum : std::size_t {
    kDoMutate = 40994,
    kModMode = 41250,
    kModDir = 41506,
    kModVariant = 41762,
    kModPredict = 42018,
    kKeyShift = 42274,
    kPan = 42277,
    kChannel = 42278,
    kDevice = 42279,
    kVoice = 42280,
    kBank = 42281,
    kVolume = 42288,
    kReserved = 42289,
    kTemplateTail = 42298
};

// Builds the six-byte header (type, version, data size) and puts the data behind it. A headerSize
// of 0 or more replaces the size in the header without touching the data, so a test can make the
// two disagree. Sizes must fit 16 bits, which the largest chunk, a track of 42553 bytes, does.
Bytes chunk(uint16_t type, uint16_t version, const Bytes& data, int headerSize = -1) {
    Bytes out(6);
    putU16(out, 0, type);
    putU16(out, 2, version);
    putU16(out, 4,
           static_cast<uint16_t>(headerSize >= 0 ? headerSize : static_cast<int>(data.size())));
    append(out, data);
    return out;
}

// The track settings a test may want to vary; designated initializers name just those that matter
// and the rest keep these defaults.
struct TrackFields {
    std::string name = "T";
    uint8_t channel = 1, device = 0, volume = 127, pan = 63, bank = 0, voice = 0;
};

// Steps, flags and pattern tables stay zero, unlike a track made by the engine, whose untouched
// steps hold note 60. The two reserved bytes are set to 1 because that is what the engine itself
// saves for a new track.
Bytes trackData(const TrackFields& t) {
    Bytes r(kTrackSize, 0);
    putName(r, 0, t.name);
    r[kChannel] = t.channel;
    r[kDevice] = t.device;
    r[kVolume] = t.volume;
    r[kPan] = t.pan;
    r[kBank] = t.bank;
    r[kVoice] = t.voice;
    r[kReserved] = 1;
    r[kReserved + 1] = 1;
    return r;
}

// Takes at most 16 elements: a longer list would run into the length at offset 16 and then past
// the end of the block.
Bytes phraseData(std::initializer_list<uint8_t> elements, uint16_t length) {
    Bytes p(kPhraseSize, 0);
    std::size_t i = 0;
    for (uint8_t e : elements) p[i++] = e;
    putU16(p, 16, length);
    return p;
}

// Cells after the first stay zero. The cast keeps the bit pattern, so a negative cell is written
// in two's complement.
Bytes columnData(int16_t firstCell) {
    Bytes c(kColumnSize, 0);
    putU16(c, 0, static_cast<uint16_t>(firstCell));
    return c;
}

// With an empty list this is just the four magic bytes, which is already a loadable song.
Bytes songFile(std::initializer_list<Bytes> chunks) {
    Bytes f{'V', 'N', 'U', 'K'};
    for (const Bytes& c : chunks) append(f, c);
    return f;
}

// Gives the tests plain strings and byte vectors in place of the engine's short strings and paths.
// The load and save helpers return the engine's answer and let an IoError pass through, so tests
// can tell a refusal from a failure.
class SongFileTest : public EngineFixture {
  protected:
    bool load(const std::string& path) {
        const platform::ShortString s = ss(path);
        return vnLoadFile(&s) != 0;
    }
    bool save(const std::string& path) {
        const platform::ShortString s = ss(path);
        return vnSaveFile(&s) != 0;
    }
    // Each call overwrites the same snapshot.vnk. Tests rely on that name afterwards, to load the
    // song again or to use the file as part of a bad path. The check is an EXPECT because an
    // ASSERT cannot be used in a function that returns a value.
    Bytes savedSong() {
        const std::string path = dir.file("snapshot.vnk");
        EXPECT_TRUE(save(path));
        return readBytes(path);
    }
    // The name in.vnk matters: the truncation test compares it with the path carried by the
    // IoError.
    bool loadBytes(const Bytes& file) {
        const std::string path = dir.file("in.vnk");
        writeBytes(path, file);
        return load(path);
    }
    std::string trackName(int t) {
        platform::ShortString s;
        vnGetTrkName(static_cast<uint16_t>(t), &s);
        return s.str();
    }

    // GoogleTest builds a new fixture object for each test, so files left by one test are not seen
    // through another test's folder.
    ScratchFolder dir;
};

// Track chunks have type 0 yet come third, after the global block and the pattern table. Two
// tracks make a file of 95158 bytes, with one phrase and one song column per track, although the
// test creates neither itself.
TEST_F(SongFileTest, SavedSongHasItsChunksInOrderWithTheirSizes) {
    addTracks(2);
    const Bytes f = savedSong();
    ASSERT_EQ(f.size(), 4 + (6 + 452) + (6 + 1536) + 2 * (6 + 42553) + (6 + 18) + 2 * (6 + 4000));
    EXPECT_EQ(std::string(f.begin(), f.begin() + 4), "VNUK");

    struct Header {
        uint16_t type, version, size;
    };
    const Header expected[] = {{1, 1, 452}, {2, 1, 1536}, {0, 2, 42553}, {0, 2, 42553},
                               {3, 1, 18},  {4, 1, 4000}, {4, 1, 4000}};
    // Starts behind the magic and moves by six header bytes plus the expected size, so one wrong
    // size shows up in the headers after it too.
    std::size_t at = 4;
    for (const Header& h : expected) {
        EXPECT_EQ(u16At(f, at), h.type) << "chunk at " << at;
        EXPECT_EQ(u16At(f, at + 2), h.version) << "chunk at " << at;
        EXPECT_EQ(u16At(f, at + 4), h.size) << "chunk at " << at;
        at += 6 + h.size;
    }
    // Start-up values of the global block and pattern-table entry 0.
    const std::size_t global = 4 + 6;
    EXPECT_EQ(u16At(f, global + 448), 0xFFFF);
    EXPECT_EQ(f[global + 450], 24);
    EXPECT_EQ(f[global + 451], 0);
    // Skips the rest of the global block and the header of the pattern table.
    const std::size_t table = global + 452 + 6;
    EXPECT_EQ(u16At(f, table), 120);
    EXPECT_EQ(f[table + 2], 32);
    EXPECT_EQ(f[table + 3], 32);
    EXPECT_EQ(u16At(f, table + 4), 1);
}

// The song starts with one phrase, so vnNewPhrase makes the second, with index 1. The two mute
// sets have names of different lengths, which is what tells their order apart in the file.
TEST_F(SongFileTest, PhrasesColumnsAndMuteSetsFollowTheTracksInListOrder) {
    addTracks(1);
    vnNewPhrase();
    vnSetElement(1, 1, 77);
    vnSetSongCell(0, 0, 5);
    for (const char* name : {"first", "second"}) {
        const platform::ShortString s = ss(name);
        vnSaveMutes(&s, 3);
    }
    const Bytes f = savedSong();
    struct Header {
        uint16_t type, version, size;
    };
    const Header expected[] = {{1, 1, 452}, {2, 1, 1536}, {0, 2, 42553}, {3, 1, 18},
                               {3, 1, 18},  {4, 1, 4000}, {5, 1, 291},   {5, 1, 291}};
    std::size_t at = 4;
    std::vector<std::size_t> data;
    for (const Header& h : expected) {
        // Has to be an ASSERT: the reads below would run past the end of a file that is too short.
        ASSERT_LE(at + 6 + h.size, f.size());
        EXPECT_EQ(u16At(f, at), h.type) << "chunk at " << at;
        EXPECT_EQ(u16At(f, at + 2), h.version) << "chunk at " << at;
        EXPECT_EQ(u16At(f, at + 4), h.size) << "chunk at " << at;
        // Remembers where the data starts, in chunk order: 0 global, 1 pattern table, 2 track, 3
        // and 4 phrases, 5 column, 6 and 7 mute sets.
        data.push_back(at + 6);
        at += 6 + h.size;
    }
    EXPECT_EQ(at, f.size());
    EXPECT_EQ(f[data[4]], 77);             // the second phrase's first element
    EXPECT_EQ(u16At(f, data[5]), 5);       // the column's first cell
    EXPECT_EQ(f[data[6]], 5);              // "first"
    EXPECT_EQ(f[data[7]], 6);              // "second"
    EXPECT_EQ(u16At(f, data[7] + 33), 3);  // the value as saved
}

// Changes track 1 and not track 0, so a wrong track size would also shift the offsets checked
// here. Neighbouring cells that were not set are checked as well, to catch a value written one
// place off.
TEST_F(SongFileTest, SavedTrackFieldsSitAtTheirOffsets) {
    addTracks(2);
    const platform::ShortString name = ss("Bass");
    vnSetTrkName(1, &name);
    // vnSetNote and vnSetAttack take no pattern and write to the current one, so this must come
    // first. vnSetStep and vnSetModDir name their pattern themselves.
    vnSetCurrentPattern(7);
    vnSetNote(1, 5, 40);
    vnSetAttack(1, 5, 99);
    vnSetStep(1, 7, 32, 1);
    vnSetModDir(1, 9, 2);
    vnSetVol(1, 100);
    vnSetPan(1, 20);
    vnSetChannel(1, 9);
    vnSetBank(1, 3);
    vnSetVoice(1, 17);
    vnSetKeyShift(1, 244);
    const Bytes f = savedSong();
    // Passes over the magic, the global block, the pattern table and the whole of track 0, then
    // the header of track 1.
    const std::size_t t1 = 4 + (6 + 452) + (6 + 1536) + (6 + kTrackSize) + 6;

    struct Case {
        std::size_t offset;
        uint8_t value;
    };
    // Offset 0 holds the name's length and the characters follow from offset 1. Values not set
    // above are start-up values: note 60 in pattern 0, 64 and 1 in the last two bytes of a step,
    // and 1 in the ModDir table.
    const Case cases[] = {{0, 4},
                          {1, 'B'},
                          {4, 's'},
                          {33, 0},
                          {stepAt(7, 5), 40},
                          {stepAt(7, 5) + 1, 99},
                          {stepAt(7, 5) + 2, 64},
                          {stepAt(7, 5) + 3, 1},
                          {stepAt(0, 1), 60},
                          {flagAt(7, 32), 1},
                          {flagAt(7, 31), 0},
                          {kModDir + 9, 2},
                          {kModDir + 8, 1},
                          {kDoMutate + 9, 0},
                          {kKeyShift, 244},
                          {kPan, 20},
                          {kChannel, 9},
                          {kDevice, 0},
                          {kVoice, 17},
                          {kBank, 3},
                          {kVolume, 100},
                          {kReserved, 1},
                          {kReserved + 1, 1},
                          {kReserved + 2, 0},
                          {kTemplateTail, 0}};
    for (const Case& c : cases) EXPECT_EQ(f[t1 + c.offset], c.value) << "offset " << c.offset;
}

// Gives each track different notes, flags and cells so that swapped tracks would change the bytes.
// Track 1, for example, gets note 31 at step 2, a flag at step 3 of pattern 3, and 6 at song
// position 10.
TEST_F(SongFileTest, RoundTripThroughResetGivesIdenticalBytes) {
    addTracks(3);
    vnSetCurrentPattern(3);
    for (int t = 0; t < 3; ++t) {
        vnSetNote(static_cast<uint16_t>(t), static_cast<uint16_t>(t + 1),
                  static_cast<uint16_t>(30 + t));
        vnSetStep(static_cast<uint16_t>(t), 3, static_cast<uint16_t>(t + 2), 1);
        vnSetSongCell(static_cast<int16_t>(t), static_cast<int16_t>(10 * t),
                      static_cast<int16_t>(t + 5));
    }
    vnSetTempo(4, 300);
    vnSetPPQ(48);
    vnNewPhrase();
    vnSetElement(1, 3, 9);
    vnSetMute(1, 1);
    const platform::ShortString muteName = ss("verse");
    vnSaveMutes(&muteName, 12);
    const Bytes first = savedSong();

    // Wipes the song first, so that the second snapshot can match only through what the load
    // brought back. The count of 1 proves the three tracks are gone.
    vnResetSong();
    ASSERT_EQ(vnTrkCount(), 1);
    ASSERT_TRUE(load(dir.file("snapshot.vnk")));
    // Overwrites the file just loaded, which is why the first bytes were kept in memory.
    const Bytes second = savedSong();
    EXPECT_EQ(first.size(), second.size());
    EXPECT_TRUE(first == second);
    EXPECT_EQ(vnMuteCount(), 1);
    EXPECT_EQ(vnGetElement(1, 3), 9);
}

// The unknown chunk starts at 4 and ends at 4 + 6 + 10 = 20, where the phrase's header must be
// found. A reader that stopped short would take the 0xEE filler for a header.
TEST_F(SongFileTest, UnknownChunkIsSkippedBySizeAndLaterChunksLoad) {
    ASSERT_TRUE(
        loadBytes(songFile({chunk(9, 1, Bytes(10, 0xEE)), chunk(3, 1, phraseData({4, 5}, 2))})));
    EXPECT_EQ(vnPhraseCount(), 1);
    EXPECT_EQ(vnGetElement(0, 1), 4);
    EXPECT_EQ(vnGetElement(0, 2), 5);
    EXPECT_EQ(vnGetPhraseLen(0), 2);
}

// The header claims 100 bytes for a 452-byte block. A reader that believed it would look for the
// next chunk at 110 instead of 462 and would miss PPQ and UseSync, which lie at the block's very
// end.
TEST_F(SongFileTest, KnownChunkReadsItsFixedSizeWhateverItsHeaderSays) {
    Bytes global(kGlobalSize, 0);
    global[450] = 96;  // PPQ
    global[451] = 1;   // UseSync
    ASSERT_TRUE(loadBytes(songFile({chunk(1, 1, global, 100), chunk(3, 1, phraseData({8}, 1))})));
    EXPECT_EQ(vnGetPPQ(), 96);
    EXPECT_EQ(vnGetUseSync(), 1);
    EXPECT_EQ(vnGetElement(0, 1), 8);
}

// A load replaces the tracks even when the file brings none, and the current track falls back to
// 0. The current pattern is kept: the 6 in the posted message is the one set before the load.
TEST_F(SongFileTest, MagicOnlyFileGivesEmptySongWithOnePhrase) {
    addTracks(3);
    vnSetCurrentTrack(2);
    vnSetCurrentPattern(6);
    clearPosted();
    ASSERT_TRUE(loadBytes(songFile({})));
    EXPECT_EQ(vnTrkCount(), 0);
    EXPECT_EQ(vnPhraseCount(), 1);
    EXPECT_EQ(vnGetPhraseLen(0), 1);
    EXPECT_EQ(vnGetElement(0, 1), 0);
    EXPECT_EQ(vnGetSongCell(0, 0), -1);  // no song column
    EXPECT_EQ(vnGetCurrentTrack(), 0);
    EXPECT_EQ(posted(), postedSequence({{"vnm_LOADSONG", 0, 6}}));
}

// Position 1999 is the last of a column, so the new columns are checked at both ends. The -1 for
// track 2 shows that no extra column is made.
TEST_F(SongFileTest, TracksWithoutPhrasesOrColumnsGetOneOfEach) {
    ASSERT_TRUE(loadBytes(songFile({chunk(0, 2, trackData({})), chunk(0, 2, trackData({}))})));
    EXPECT_EQ(vnTrkCount(), 2);
    EXPECT_EQ(vnPhraseCount(), 1);
    EXPECT_EQ(vnGetPhraseLen(0), 1);
    for (int16_t t = 0; t < 2; ++t) {
        EXPECT_EQ(vnGetSongCell(t, 0), 0);
        EXPECT_EQ(vnGetSongCell(t, 1999), 0);
    }
    EXPECT_EQ(vnGetSongCell(2, 0), -1);
}

// Columns belong to tracks by their order in the file: the only one goes to track 0, and tracks 1
// and 2 get new ones.
TEST_F(SongFileTest, FewerColumnsThanTracksAreFilledUpWithZeroColumns) {
    ASSERT_TRUE(loadBytes(songFile({chunk(0, 2, trackData({})), chunk(0, 2, trackData({})),
                                    chunk(0, 2, trackData({})), chunk(4, 1, columnData(7))})));
    EXPECT_EQ(vnGetSongCell(0, 0), 7);
    EXPECT_EQ(vnGetSongCell(1, 0), 0);
    EXPECT_EQ(vnGetSongCell(2, 0), 0);
    EXPECT_EQ(vnGetSongCell(3, 0), -1);
}

// The file's 16 steps become steps 1 to 16 of the same pattern, and steps 17 to 32 get start-up
// values. Since the pattern stride doubles, step 16 of pattern 255 moves from offset 16414 to
// 32734. The result is checked through a save, because that shows the bytes of all fields at once.
TEST_F(SongFileTest, Version1TrackIsConvertedTo32Steps) {
    Bytes v1(kV1TrackSize, 0);
    putName(v1, 0, "Old");
    v1[33] = 4;  // type
    for (int s = 1; s <= 16; ++s) {
        v1[v1StepAt(0, s)] = static_cast<uint8_t>(s);
        v1[v1StepAt(0, s) + 1] = 100;
        v1[v1StepAt(0, s) + 2] = 101;
        v1[v1StepAt(0, s) + 3] = 2;
        v1[v1FlagAt(0, s)] = 1;
    }
    v1[v1StepAt(255, 16)] = 77;
    v1[20514 + 3] = 5;    // DoMutate of pattern 3
    v1[21538 + 255] = 1;  // ModPredict of pattern 255
    // Fifteen different values, so that a setting landing one place off would be noticed.
    for (int i = 0; i < 15; ++i) v1[21794 + i] = static_cast<uint8_t>(i + 1);  // KeyShift..Volume
    v1[21809] = 0xAB;                                                          // the unread tail
    ASSERT_TRUE(loadBytes(songFile({chunk(0, 1, v1)})));
    ASSERT_EQ(vnTrkCount(), 1);
    EXPECT_EQ(trackName(0), "Old");
    EXPECT_EQ(vnGetTrkType(0), 4);

    const Bytes f = savedSong();
    const std::size_t t0 = 4 + (6 + 452) + (6 + 1536) + 6;
    // The chunk header starts six bytes before the data and the version is its second field, hence
    // t0 - 4.
    EXPECT_EQ(u16At(f, t0 - 4), 2);  // saved as a version-2 track
    for (int s = 1; s <= 32; ++s) {
        const bool fromFile = s <= 16;
        const std::size_t at = t0 + stepAt(0, s);
        EXPECT_EQ(f[at], fromFile ? s : 60) << "step " << s;
        EXPECT_EQ(f[at + 1], fromFile ? 100 : 64) << "step " << s;
        EXPECT_EQ(f[at + 2], fromFile ? 101 : 64) << "step " << s;
        EXPECT_EQ(f[at + 3], fromFile ? 2 : 1) << "step " << s;
        EXPECT_EQ(f[t0 + flagAt(0, s)], fromFile ? 1 : 0) << "step " << s;
    }
    EXPECT_EQ(f[t0 + stepAt(255, 16)], 77);
    EXPECT_EQ(f[t0 + stepAt(255, 17)], 60);
    EXPECT_EQ(f[t0 + kDoMutate + 3], 5);
    EXPECT_EQ(f[t0 + kModPredict + 255], 1);
    for (int i = 0; i < 15; ++i) EXPECT_EQ(f[t0 + kKeyShift + i], i + 1) << "setting " << i;
    // A converted track has 0 in the first reserved byte, where a new track has 1.
    const uint8_t reserved[9] = {0, 1, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(&f[t0 + kReserved], reserved, 9), 0);
    // The 0xAB placed in the old tail must not turn up here: the tail is zero after conversion.
    for (int i = 0; i < 255; ++i) ASSERT_EQ(f[t0 + kTemplateTail + i], 0) << "tail " << i;
}

// Channels count from 1 in a track and from 0 in the status byte, so channel 3 sends 0xB2 and
// 0xC2. Per track the order is volume (controller 7), pan (10), bank (0), then program. Voice 200
// does not fit a 7-bit MIDI data byte, so track 1 gets neither a program change nor a
// vnm_SETVOICE.
TEST_F(SongFileTest, LoadSendsEachTracksSettingsAndPostsBankAndProgram) {
    ASSERT_EQ(vnOpenDev(kOutputKind, 0), 1);
    // Drops whatever opening the device sent, so that the list below holds the load's messages
    // alone.
    platform::midi::loopback::clearSent();
    clearPosted();
    TrackFields a{
        .name = "A", .channel = 3, .device = 0, .volume = 100, .pan = 20, .bank = 5, .voice = 7};
    TrackFields b{
        .name = "B", .channel = 1, .device = 0, .volume = 90, .pan = 64, .bank = 2, .voice = 200};
    ASSERT_TRUE(loadBytes(songFile({chunk(0, 2, trackData(a)), chunk(0, 2, trackData(b))})));

    std::vector<std::vector<uint8_t>> sent;
    for (const auto& m : platform::midi::loopback::sent()) sent.push_back(m.bytes);
    const std::vector<std::vector<uint8_t>> expected = {
        {0xB2, 7, 100}, {0xB2, 10, 20}, {0xB2, 0, 5}, {0xC2, 7},
        {0xB0, 7, 90},  {0xB0, 10, 64}, {0xB0, 0, 2}};
    EXPECT_EQ(sent, expected);
    EXPECT_EQ(posted(), postedSequence({{"vnm_SETBANK", 0, 5},
                                        {"vnm_SETVOICE", 0, 7},
                                        {"vnm_SETBANK", 1, 2},
                                        {"vnm_LOADSONG", 0, 0}}));
    EXPECT_EQ(vnGetVoice(1), 200);  // kept as in the file, though not sent
}

// Track 5 does not exist in a song of two, so the current track becomes the last one, 1. The same
// number goes out as the first value of vnm_LOADSONG, which is the last message posted.
TEST_F(SongFileTest, CurrentTrackComesBelowTheNewCount) {
    addTracks(6);
    vnSetCurrentTrack(5);
    clearPosted();
    ASSERT_TRUE(loadBytes(songFile({chunk(0, 2, trackData({})), chunk(0, 2, trackData({}))})));
    EXPECT_EQ(vnGetCurrentTrack(), 1);
    const auto p = posted();
    ASSERT_FALSE(p.empty());
    EXPECT_EQ(p.back(), (Posted{"vnm_LOADSONG", 1, 0}));
}

// The end is set before the start because a start beyond the end would move the end as well. The
// loaded song holds nothing but a track.
TEST_F(SongFileTest, SongStartEndAndPositionSurviveALoad) {
    addTracks(1);
    vnSetSongEnd(40);
    vnSetSongStart(12);
    vnSetSongPos(20);
    ASSERT_TRUE(loadBytes(songFile({chunk(0, 2, trackData({}))})));
    EXPECT_EQ(vnGetSongStart(), 12);
    EXPECT_EQ(vnGetSongEnd(), 40);
    EXPECT_EQ(vnGetSongPos(), 20);
}

// Tracks 0 to 254 are kept, and N255 and N256 are dropped. Their bytes must still be consumed, or
// the phrase behind them would not be found.
TEST_F(SongFileTest, TrackChunksBeyond255AreReadPast) {
    Bytes f = songFile({});
    for (int i = 0; i < 257; ++i)
        append(f, chunk(0, 2, trackData({.name = "N" + std::to_string(i)})));
    append(f, chunk(3, 1, phraseData({42}, 1)));
    ASSERT_TRUE(loadBytes(f));
    EXPECT_EQ(vnTrkCount(), 255);
    EXPECT_EQ(trackName(254), "N254");
    EXPECT_EQ(vnGetElement(0, 1), 42);
    EXPECT_EQ(vnGetSongCell(254, 0), 0);
}

// A name field is one length byte and 32 characters. Taking the length 200 at its word would read
// on into the fields that follow, so the engine cuts it to 32 and also saves it as 32.
TEST_F(SongFileTest, NameLengthsAbove32AreReadAs32) {
    const std::string longName(32, 'x');
    Bytes track = trackData({.name = longName});
    track[0] = 200;
    Bytes mutes(kMuteSetSize, 0);
    putName(mutes, 0, longName, 99);
    ASSERT_TRUE(loadBytes(songFile({chunk(0, 2, track), chunk(5, 1, mutes)})));
    EXPECT_EQ(trackName(0), longName);
    platform::ShortString setName;
    vnMuteSetName(0, &setName);
    EXPECT_EQ(setName.str(), longName);
    const Bytes f = savedSong();
    EXPECT_EQ(f[4 + (6 + 452) + (6 + 1536) + 6], 32);
}

// These cases answer false instead of raising: no such file, a path that goes through a regular
// file, and four bytes that are not the magic. The second path needs snapshot.vnk, which the
// savedSong call above it has created.
TEST_F(SongFileTest, MissingFileOrForeignMagicAnswersFalseAndChangesNothing) {
    addTracks(2);
    const Bytes before = savedSong();
    clearPosted();
    EXPECT_FALSE(load(dir.file("nothing-here.vnk")));
    EXPECT_FALSE(load(dir.file("snapshot.vnk/below-a-file")));
    Bytes foreign = songFile({chunk(0, 2, trackData({}))});
    foreign[0] = 'X';
    EXPECT_FALSE(loadBytes(foreign));
    EXPECT_TRUE(posted().empty());
    EXPECT_TRUE(savedSong() == before);
}

// Every cut inside the magic, a chunk header or a chunk's data.
std::vector<std::size_t> cutsInside(const Bytes& f) {
    // 4 is left out on purpose, since a file cut there is a complete song without chunks. For the
    // same reason no cut below falls exactly between two chunks.
    std::set<std::size_t> cuts = {0, 1, 2, 3};
    std::size_t at = 4;
    while (at < f.size()) {
        const uint16_t type = u16At(f, at);
        std::size_t size = u16At(f, at + 4);
        // Indexed by chunk type, 0 to 5, so the order must not change. Types above 5 keep the size
        // from their header, just as the loader skips them.
        const std::size_t fixed[] = {kTrackSize,  kGlobalSize, kPatternTableSize,
                                     kPhraseSize, kColumnSize, kMuteSetSize};
        if (type == 0 && u16At(f, at + 2) == 1)
            size = kV1TrackSize;
        else if (type <= 5)
            size = fixed[type];
        // Two cuts inside the header, one right behind it, one in the middle of the data and one a
        // byte before its end. For a phrase at offset at, these are at + 1, 5, 6, 15 and 23.
        for (std::size_t c : {at + 1, at + 5, at + 6, at + 6 + size / 2, at + 6 + size - 1})
            cuts.insert(c);
        at += 6 + size;
    }
    return {cuts.begin(), cuts.end()};
}

// A cut can come after many complete chunks, so the song may be replaced only once the whole file
// has been read. Unlike a foreign magic, a short file raises, even when it ends inside the magic
// or is empty.
TEST_F(SongFileTest, TruncatedFileRaisesAndLeavesTheSongAsItWas) {
    addTracks(3);
    const platform::ShortString name = ss("Keep");
    vnSetTrkName(2, &name);
    vnSetCurrentTrack(2);
    const Bytes before = savedSong();
    clearPosted();

    const Bytes full =
        songFile({chunk(1, 1, Bytes(kGlobalSize, 1)), chunk(2, 1, Bytes(kPatternTableSize, 2)),
                  chunk(0, 2, trackData({})), chunk(0, 1, Bytes(kV1TrackSize, 0)),
                  chunk(9, 1, Bytes(10, 0)), chunk(3, 1, phraseData({1}, 1)),
                  chunk(4, 1, columnData(3)), chunk(5, 1, Bytes(kMuteSetSize, 0))});
    const std::vector<std::size_t> cuts = cutsInside(full);
    // Guards against a loop that tests next to nothing: eight chunks with five cuts each, plus
    // four in the magic, make 44.
    ASSERT_GT(cuts.size(), 30u);
    for (std::size_t cut : cuts) {
        const Bytes part(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut));
        try {
            loadBytes(part);
            ADD_FAILURE() << "no error for a file cut at " << cut;
        } catch (const IoError& e) {
            EXPECT_EQ(e.path(), dir.file("in.vnk"));
        }
        ASSERT_EQ(vnTrkCount(), 3) << "cut at " << cut;
        ASSERT_EQ(vnGetCurrentTrack(), 2) << "cut at " << cut;
    }
    // Messages were cleared once before the loop, so this covers all the failed loads together.
    EXPECT_TRUE(posted().empty());
    EXPECT_TRUE(savedSong() == before);
    // Without this, the errors above could come from a bad chunk rather than from the cuts.
    ASSERT_TRUE(loadBytes(full));  // the whole file is sound
}

// A folder, a FIFO and a device all exist, so they raise instead of answering false like a missing
// file. Nobody writes to the FIFO, so an ordinary blocking open for reading would hang the test
// here.
TEST_F(SongFileTest, NotARegularFileRaisesAndChangesNothing) {
    addTracks(2);
    const Bytes before = savedSong();
    clearPosted();
    const std::string fifo = dir.file("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {dir.path(), fifo, std::string("/dev/null")}) {
        try {
            load(path);
            ADD_FAILURE() << "no error for " << path;
        } catch (const IoError& e) {
            EXPECT_NE(e.errorNumber(), 0) << path;
            EXPECT_EQ(e.path(), path);
        }
    }
    EXPECT_TRUE(posted().empty());
    EXPECT_TRUE(savedSong() == before);
}

// A short string can hold a NUL, but a C path ends there: without the refusal, the save would
// create a file called song. The empty folder proves it did not.
TEST_F(SongFileTest, PathWithANulByteIsRefused) {
    addTracks(1);
    platform::ShortString path = ss(dir.file("song") + std::string(1, '\0') + "x");
    EXPECT_THROW(vnSaveFile(&path), IoError);
    EXPECT_THROW(vnLoadFile(&path), IoError);
    EXPECT_TRUE(dir.entries().empty());
}

// The errors come from the shape of the paths and not from permissions, which root would bypass.
// The folder must end up with its one old file, so a failed save leaves no partial file behind.
TEST_F(SongFileTest, FailedSaveRaisesEvenForRoot) {
    addTracks(1);
    writeBytes(dir.file("plain"), Bytes{1, 2, 3});
    struct Case {
        std::string path;
        int error;
    };
    const Case cases[] = {{dir.file("missing/song.vnk"), ENOENT},
                          {dir.file("plain/song.vnk"), ENOTDIR},
                          {dir.path(), EISDIR}};
    for (const Case& c : cases) {
        try {
            save(c.path);
            ADD_FAILURE() << "no error for " << c.path;
        } catch (const IoError& e) {
            EXPECT_EQ(e.errorNumber(), c.error) << c.path;
            EXPECT_EQ(e.path(), c.path);
        }
    }
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"plain"});
    EXPECT_EQ(readBytes(dir.file("plain")), (Bytes{1, 2, 3}));
}

// Unmounts on any way out of the loop body, including a failed ASSERT. It must be declared after
// the ScratchFolder so that it is destroyed first and the folder is no longer a mount point when
// its own destructor runs. MNT_DETACH works even if something still has the mount in use.
struct Unmount {
    std::string where;
    ~Unmount() { ::umount2(where.c_str(), MNT_DETACH); }
};

// A small tmpfs holding an old song file, full or read-only: both stop root too.
TEST_F(SongFileTest, SaveOnAFullOrReadOnlyFileSystemKeepsTheOldFile) {
    struct Case {
        const char* what;
        bool readOnly;
        int error;
    };
    const Case cases[] = {{"full", false, ENOSPC}, {"read-only", true, EROFS}};
    addTracks(2);  // about 95 KB: more than the file system holds
    for (const Case& c : cases) {
        ScratchFolder mountPoint;
        const char* where = mountPoint.path().c_str();
        // Without root the mount is not even tried. A skip leaves the whole test, not just this
        // case.
        if (::geteuid() != 0 || ::mount("tmpfs", where, "tmpfs", 0, "size=64k") != 0) {
            GTEST_SKIP() << "a small tmpfs cannot be mounted here (needs root): "
                         << std::strerror(errno);
        }
        const Unmount unmount{where};
        const std::string song = mountPoint.file("song.vnk");
        writeBytes(song, Bytes(100, 7));
        // Only now, since the old file had to be written while the file system still allowed it.
        if (c.readOnly) {
            ASSERT_EQ(::mount("tmpfs", where, "tmpfs", MS_REMOUNT | MS_RDONLY, "size=64k"), 0);
        }
        try {
            save(song);
            ADD_FAILURE() << c.what << ": the save did not fail";
        } catch (const IoError& e) {
            EXPECT_EQ(e.errorNumber(), c.error) << c.what;
            EXPECT_EQ(e.path(), song) << c.what;
        }
        // The old content must survive in full and stand alone in the folder, with no half-written
        // file next to it.
        EXPECT_EQ(readBytes(song), Bytes(100, 7)) << c.what;
        EXPECT_EQ(mountPoint.entries(), std::vector<std::string>{"song.vnk"}) << c.what;
    }
}

// Saving through a symbolic link must update the file it points to, leaving the link a link and
// the mode at 0640. The old content is one byte, so the full size of 48593 bytes shows that the
// new song reached the target.
TEST_F(SongFileTest, SaveReplacesTheFileAndKeepsItsModeAndLink) {
    addTracks(1);
    const std::string target = dir.file("real.vnk");
    const std::string link = dir.file("link.vnk");
    writeBytes(target, Bytes{9});
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    ASSERT_TRUE(save(link));
    struct stat st;
    // lstat looks at the link itself, while the stat below follows it to the target.
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(readBytes(target).size(),
              4 + (6 + 452) + (6 + 1536) + (6 + 42553) + (6 + 18) + (6 + 4000));
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"link.vnk", "real.vnk"}));
}

}  // namespace
}  // namespace vn::engine::test
