// The step player: the bytes of one step by track type, the note-offs that fall due, the queued
// mute set, the data-byte limits; and the mutation routine.
#include <gtest/gtest.h>

#include <vector>

#include "engine/api/devices.h"
#include "engine/api/mutes.h"
#include "engine/api/playback.h"
#include "engine/api/track_types.h"
#include "engine/api/transport.h"
#include "engine/tests/midi_test_util.h"
#include "engine/tests/support/engine_fixture.h"
#include "platform/core/clock.h"

namespace vn::engine::test {
namespace {

// One track on device 0, channel 1, playback started (the clock never fires by itself).
class Player : public EngineFixture {
  protected:
    // The start is needed because vnDoMidi plays nothing while stopped. The bytes and messages it
    // causes are dropped, so each test begins with empty lists.
    void SetUp() override {
        EngineFixture::SetUp();
        ASSERT_TRUE(vnOpenDev(kOutputKind, 0));
        addTracks(1);
        vnStartPlay();
        takeSent();
        clearPosted();
    }
    // Changes track 0 with the engine lock held.
    void arrange(const std::function<void(TrackRecord&)>& f) {
        withState([&](State& s) { f(track(s, 0)); });
    }
    // The four values are note, velocity, release and duration. Pitch bend, modulation and
    // controller tracks read the first two as the low and high byte of one word.
    void stepValues(int pattern, int step, StepRecord v) {
        withState([&](State& s) { setStepValues(s, 0, pattern, step, v); });
    }
};

// Note 60 + 12 = 72 and velocity 64 - 4 = 60. The note is played at tick 1 with duration 1, so it
// is due at tick 2, and the note-off goes out once the tick has passed that, at tick 3. A velocity
// 0 note-on comes first to end a copy of the note that may still sound.
TEST_F(Player, ShiftedNoteIsRetriggeredAndEndedAtTheSecondFollowingStep) {
    stepValues(0, 1, {60, 64, 64, 1});
    arrange([](TrackRecord& t) {
        t.KeyShift = 12;
        t.VelShift = -4;
    });
    vnDoMidi(0, 1);
    EXPECT_EQ(takeSent(), (std::vector<Sent>{{0, {0x90, 72, 0}}, {0, {0x90, 72, 60}}}));
    vnDoMidi(0, 2);  // step flag 0: nothing plays, the note is not due yet
    EXPECT_TRUE(takeSent().empty());
    vnDoMidi(0, 3);
    EXPECT_EQ(takeSent(), (std::vector<Sent>{{0, {0x90, 72, 0}}}));
}

TEST_F(Player, DurationZeroSchedulesNothing) {
    stepValues(0, 1, {60, 100, 0, 0});
    vnDoMidi(0, 1);
    EXPECT_EQ(takeSent().size(), 2u);
    withState([](State& s) { EXPECT_EQ(s.playback.pendingCount, 0u); });
}

// 1 - 2 = -1 is kept as a byte, 255. Played at tick 1, the note is due at tick 256.
TEST_F(Player, NegativeDurShiftWrapsTo255Steps) {
    stepValues(0, 1, {60, 100, 0, 1});
    arrange([](TrackRecord& t) { t.DurShift = -2; });
    vnDoMidi(0, 1);
    withState([](State& s) {
        ASSERT_EQ(s.playback.pendingCount, 1u);
        EXPECT_EQ(s.playback.pending[0].dueTick, 1u + 255u);
    });
}

// The first note is due at tick 1 + 2 = 3 and so ends at tick 4. Playing the same note again at
// step 2 does not remove that entry, and the second note's duration 0 adds none.
TEST_F(Player, PendingNoteOffOfARetriggeredNoteStillFallsDue) {
    stepValues(0, 1, {60, 100, 0, 2});
    stepValues(0, 2, {60, 90, 0, 0});
    vnDoMidi(0, 1);
    vnDoMidi(0, 2);
    takeSent();
    vnDoMidi(0, 3);  // tick 2 was not due
    EXPECT_TRUE(takeSent().empty());
    vnDoMidi(0, 4);
    EXPECT_EQ(takeSent(), (std::vector<Sent>{{0, {0x90, 60, 0}}}));
}

TEST_F(Player, MutedTrackSendsNothingButItsPendingNotesEnd) {
    stepValues(0, 1, {60, 100, 0, 1});
    stepValues(0, 2, {62, 100, 0, 1});
    vnDoMidi(0, 1);
    takeSent();
    arrange([](TrackRecord& t) { t.Mute = 1; });
    vnDoMidi(0, 2);
    EXPECT_TRUE(takeSent().empty());
    // Note 60 was due at tick 2. Muting stops new notes, but this one must still end or it would
    // hang.
    vnDoMidi(0, 3);
    EXPECT_EQ(takeSent(), (std::vector<Sent>{{0, {0x90, 60, 0}}}));
}

TEST_F(Player, QueuedMuteSetIsRecalledAtStepOneOnly) {
    // Mute set 0 mutes track 0.
    arrange([](TrackRecord& t) { t.Mute = 1; });
    ShortString name("muted");
    // Saving stores the current mutes, so the track is muted just for this call and then opened
    // again.
    vnSaveMutes(&name, 0);
    arrange([](TrackRecord& t) { t.Mute = 0; });
    stepValues(0, 1, {60, 100, 0, 0});
    stepValues(0, 5, {60, 100, 0, 0});
    withState([](State& s) {
        s.muteQ = 1;
        s.muteQSet = 0;
    });
    clearPosted();
    // Step 5 sounds and leaves the set queued. Step 1 recalls it before playing, so the track is
    // already silent on that step, and the queue goes back to -1.
    vnDoMidi(0, 5);
    EXPECT_EQ(takeSent().size(), 2u);
    vnDoMidi(0, 1);
    EXPECT_TRUE(takeSent().empty());
    withState([](State& s) {
        EXPECT_EQ(s.muteQSet, -1);
        EXPECT_EQ(track(s, 0).Mute, 1);
    });
    EXPECT_EQ(posted(), postedSequence({{"vnm_LOADMUTES", 1, 0}}));
}

struct WordCase {
    const char* name;
    uint8_t type;
    uint8_t useMsb;
    int16_t word;
    std::vector<MidiBytes> bytes;
};

// Pitch bend adds 8192 to the word and sends the low seven bits, then the high seven: 0 becomes
// 8192, sent as 0 and 64, and 8191 becomes 16383, sent as 127 and 127. Where a value takes two
// controllers, the one for the low bits goes first.
TEST_F(Player, WordTracksSendTheirMessages) {
    const std::vector<WordCase> cases = {
        {"pitch bend centre", kPitchBendTrack, 0, 0, {{0xE0, 0, 64}}},
        {"pitch bend bottom", kPitchBendTrack, 0, -8192, {{0xE0, 0, 0}}},
        {"pitch bend top", kPitchBendTrack, 0, 8191, {{0xE0, 127, 127}}},
        {"pitch bend above the range is clamped", kPitchBendTrack, 0, 8192, {{0xE0, 127, 127}}},
        {"modulation: 33 before 1", kModulationTrack, 0, 0, {{0xB0, 33, 0}, {0xB0, 1, 64}}},
        {"two controllers", kControllerTrack, 1, 0, {{0xB0, 39, 0}, {0xB0, 7, 64}}},
        {"one controller plays the low seven bits", kControllerTrack, 0, 0, {{0xB0, 7, 0}}},
        {"one controller, note byte 200", kControllerTrack, 0, 200, {{0xB0, 7, 200 % 128}}},
    };
    for (const WordCase& c : cases) {
        SCOPED_TRACE(c.name);
        arrange([&](TrackRecord& t) {
            t.Type = c.type;
            t.UseMSB = c.useMsb;
            t.Ctrl = 7;
            t.LSBNum = 39;
        });
        const auto w = static_cast<uint16_t>(c.word);
        // The word is split low byte first: -8192 is 0xE000, stored as 0x00 and 0xE0.
        stepValues(0, 1, {static_cast<uint8_t>(w), static_cast<uint8_t>(w >> 8), 0, 0});
        vnDoMidi(0, 1);
        std::vector<Sent> expected;
        for (const MidiBytes& b : c.bytes) expected.push_back({0, b});
        EXPECT_EQ(takeSent(), expected);
    }
}

// Channel 2 gives 0xC1, and the key shift of 7 leaves program 5 alone. Duration 3 plays no part
// here.
TEST_F(Player, ProgramTrackSendsTheNoteByteUnshifted) {
    arrange([](TrackRecord& t) {
        t.Type = kProgramTrack;
        t.KeyShift = 7;
        t.Channel = 2;
    });
    stepValues(0, 1, {5, 0, 0, 3});
    vnDoMidi(0, 1);
    EXPECT_EQ(takeSent(), (std::vector<Sent>{{0, {0xC1, 5}}}));
    stepValues(0, 2, {200, 0, 0, 0});  // no such program
    vnDoMidi(0, 2);
    EXPECT_TRUE(takeSent().empty());
}

struct LimitCase {
    const char* name;
    StepRecord step;
    int8_t keyShift;
    int8_t velShift;
    std::vector<MidiBytes> bytes;
    uint32_t pending;
};

// Velocities are clamped, notes are not: 100 + 100 is sent as 127 and 3 - 10 as 0, but note 120 +
// 12 = 132 is dropped whole, with nothing scheduled, because a clamped note would be a different
// pitch.
TEST_F(Player, ComposedDataBytesStayBelow128) {
    const std::vector<LimitCase> cases = {
        {"loud velocity is clamped",
         {60, 100, 120, 1},
         0,
         100,
         {{0x90, 60, 0}, {0x90, 60, 127}},
         1},
        {"negative velocity is clamped", {60, 3, 3, 1}, 0, -10, {{0x90, 60, 0}, {0x90, 60, 0}}, 1},
        {"note above 127 is not sent", {120, 100, 0, 1}, 12, 0, {}, 0},
        {"note below 0 is not sent", {5, 100, 0, 1}, -12, 0, {}, 0},
        {"stored note 200 is not sent", {200, 100, 0, 1}, 0, 0, {}, 0},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the note-offs of the case before, which would otherwise fall due here and spoil
        // both the bytes and the count.
        withState([](State& s) { s.playback.pendingCount = 0; });
        arrange([&](TrackRecord& t) {
            t.KeyShift = c.keyShift;
            t.VelShift = c.velShift;
        });
        stepValues(0, 1, c.step);
        vnDoMidi(0, 1);
        std::vector<Sent> expected;
        for (const MidiBytes& b : c.bytes) expected.push_back({0, b});
        EXPECT_EQ(takeSent(), expected);
        withState([&](State& s) {
            EXPECT_EQ(s.playback.pendingCount, c.pending);
            if (c.pending) {
                EXPECT_LE(s.playback.pending[0].release, 127);
            }
        });
    }
}

TEST_F(Player, FullPendingListRefusesFurtherNotes) {
    stepValues(0, 1, {60, 100, 0, 200});
    withState([](State& s) {
        s.playback.pendingCount = kMaxPendingNoteOffs;
        // The entries are due at tick 1000000, so none falls due during the test and makes room.
        for (auto& n : s.playback.pending) n = PendingNoteOff{0, 1, 1, 0, 0, 1000000};
    });
    vnDoMidi(0, 1);
    EXPECT_EQ(takeSent().size(), 2u);  // the note sounds, but no note-off can be kept for it
    withState([](State& s) { EXPECT_EQ(s.playback.pendingCount, uint32_t(kMaxPendingNoteOffs)); });
}

TEST_F(Player, SongPlayPlaysEachTracksCell) {
    addTracks(1);
    vnSetPlayMode(kSongPlay);
    takeSent();
    withState([](State& s) {
        setStepValues(s, 0, 17, 1, {60, 100, 0, 0});
        setStepValues(s, 1, 255, 1, {61, 100, 0, 0});
        columnAt(s, 0)->cells[300] = 17;
        // A cell of -1 plays pattern 255, the same value as a byte, which is why track 1's note is
        // put there.
        columnAt(s, 1)->cells[300] = -1;
    });
    // In song play the first argument is a song position, not a pattern.
    vnDoMidi(300, 1);
    EXPECT_EQ(
        takeSent(),
        (std::vector<Sent>{
            {0, {0x90, 60, 0}}, {0, {0x90, 60, 100}}, {0, {0x91, 61, 0}}, {0, {0x91, 61, 100}}}));
    vnDoMidi(2000, 1);  // no such position
    vnDoMidi(65535, 1);
    EXPECT_TRUE(takeSent().empty());
    // The two calls with no such position still advanced the tick, as do the out-of-range steps in
    // the next test.
    withState([](State& s) { EXPECT_EQ(s.tick, 3u); });
}

TEST_F(Player, StepOutsideOneTo32PlaysNothingButCounts) {
    stepValues(0, 1, {60, 100, 0, 1});
    vnDoMidi(0, 1);
    takeSent();
    vnDoMidi(0, 0);
    // The calls with steps 0 and 33 are ticks 2 and 3. The note was due at tick 2, so it ends on
    // the second of them.
    vnDoMidi(0, 33);  // the note-off still falls due
    EXPECT_EQ(takeSent(), (std::vector<Sent>{{0, {0x90, 60, 0}}}));
    withState([](State& s) { EXPECT_EQ(s.tick, 3u); });
}

TEST_F(Player, NothingPlaysWithoutAPlayback) {
    vnStopPlay();
    takeSent();
    stepValues(0, 1, {60, 100, 0, 1});
    vnDoMidi(0, 1);
    EXPECT_TRUE(takeSent().empty());
}

TEST_F(Player, DueTickDoesNotWrapAt16Bits) {
    stepValues(0, 1, {60, 100, 0, 4});
    // The note is played at tick 70001 and due at 70005, so it ends at 70006, on the fifth call
    // after it. Cut to 16 bits the due tick would be 4469, and the note would end on the very next
    // call.
    withState([](State& s) { s.tick = 70000; });
    vnDoMidi(0, 1);
    takeSent();
    for (int i = 0; i < 4; ++i) vnDoMidi(0, 2);
    EXPECT_TRUE(takeSent().empty());
    vnDoMidi(0, 2);
    EXPECT_EQ(takeSent(), (std::vector<Sent>{{0, {0x90, 60, 0}}}));
}

TEST_F(Player, MutationChangesTheChosenValue) {
    stepValues(0, 1, {60, 100, 0, 0});
    arrange([](TrackRecord& t) {
        t.DoMutate[0] = 1;
        t.ModMode[0] = 0;
        t.ModDir[0] = 0;
        // With mode 0 the note is changed and with direction 0 it goes up. A variant of 5 adds 0
        // to 4, so 60 becomes 60 to 64 while velocity stays 100.
        t.ModVariant[0] = 5;
    });
    for (int i = 0; i < 20; ++i) {
        vnDoMidi(0, 1);
        const std::vector<Sent> sent = takeSent();
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_GE(sent[1].bytes[1], 60);
        EXPECT_LE(sent[1].bytes[1], 64);
        EXPECT_EQ(sent[1].bytes[2], 100);
    }
}

uint32_t seed() {
    uint32_t out = 0;
    withState([&](State& s) { out = s.playback.randomSeed; });
    return out;
}

void setSeed(uint32_t v) {
    withState([&](State& s) { s.playback.randomSeed = v; });
}

// One step of the engine's generator; the unsigned product wraps modulo 2^32, as it has to.
uint32_t advance(uint32_t s) { return s * 134775813u + 1u; }

TEST_F(Player, DeformStaysInItsRangeAndAdvancesTheGenerator) {
    for (uint32_t start : {0u, 1u, 0xDEADBEEFu, 0xFFFFFFFFu}) {
        setSeed(start);
        const int16_t up = DEFORM(60, 0, 5, 0);
        // Multiplying the new seed by 5 and keeping the top 32 bits of the 64-bit product scales
        // the draw to 0 to 4.
        EXPECT_EQ(up, 60 + int((uint64_t{advance(start)} * 5) >> 32));
        const int16_t down = DEFORM(60, 1, 5, 0);
        EXPECT_GE(down, 56);
        EXPECT_LE(down, 60);
        setSeed(start);
        // Direction 3 returns the value without a draw, so the seed stays even though prediction
        // is on. A variant of 1 can change nothing, yet it still uses up a draw.
        EXPECT_EQ(DEFORM(60, 3, 5, 1), 60);
        EXPECT_EQ(seed(), start);
        EXPECT_EQ(DEFORM(60, 0, 1, 0), 60);
        EXPECT_EQ(seed(), advance(start));
        setSeed(start);
        DEFORM(60, 2, 5, 0);
        // Direction 2 takes two draws, where the fixed directions take one.
        EXPECT_EQ(seed(), advance(advance(start)));
    }
}

// The seed before the draw that left the generator at `after`.
uint32_t seedBeforeDraw(uint32_t after) {
    uint32_t inverse = 134775813u;  // Newton's iteration for the inverse modulo 2^32
    // An odd number is its own inverse modulo 8, so the start is right in 3 bits. Each round
    // doubles that to 6, 12, 24 and 48, so five rounds are more than the 32 bits need.
    for (int i = 0; i < 5; ++i) inverse *= 2u - 134775813u * inverse;
    return (after - 1u) * inverse;
}

struct PredictCase {
    const char* name;
    uint8_t modMode;
    StepRecord step;
    int8_t keyShift;
    int8_t velShift;
    uint32_t seededFrom;  // the value a predicted mutation seeds from: the byte as played
};

// A predicted mutation seeds from the system time in milliseconds plus the shifted value as a
// byte: 5 - 12 = -7 counts as 249, and 200 + 100 = 300 as 44.
TEST_F(Player, PredictedMutationSeedsFromTheShiftedByte) {
    const std::vector<PredictCase> cases = {
        {"note", 0, {60, 100, 0, 0}, 12, 0, 72},
        {"note shifted below 0", 0, {5, 100, 0, 0}, -12, 0, 249},
        {"attack shifted below 0", 1, {60, 3, 0, 0}, 0, -10, 249},
        {"note above 255 before the shift", 0, {200, 100, 0, 0}, 100, 0, 44},
    };
    for (const PredictCase& c : cases) {
        SCOPED_TRACE(c.name);
        arrange([&](TrackRecord& t) {
            t.KeyShift = c.keyShift;
            t.VelShift = c.velShift;
            t.DoMutate[0] = 1;
            t.ModMode[0] = c.modMode;
            t.ModDir[0] = 0;
            t.ModVariant[0] = 3;
            t.ModPredict[0] = 1;
        });
        stepValues(0, 1, c.step);
        const uint32_t before = platform::systemTimeMs();
        vnDoMidi(0, 1);
        const uint32_t after = platform::systemTimeMs();
        takeSent();
        // Undoing the one draw and taking off the byte leaves the time used for seeding. The
        // unsigned differences keep the check valid even if the clock wraps between the two
        // readings.
        const uint32_t ms = seedBeforeDraw(seed()) - c.seededFrom;
        EXPECT_LE(ms - before, after - before);
    }
}

TEST_F(Player, MutationOfAShiftedNoteKeepsItsLowByte) {
    // Note 5 shifted by -12 is out of range; a change of 7 or more brings it back (to 0 to 2).
    stepValues(0, 1, {5, 100, 0, 0});
    arrange([](TrackRecord& t) {
        t.KeyShift = -12;
        t.DoMutate[0] = 1;
        t.ModMode[0] = 0;
        t.ModDir[0] = 0;
        t.ModVariant[0] = 10;
    });
    for (uint32_t start = 0; start < 40; ++start) {
        setSeed(start * 0x9E3779B9u);
        // Repeats the engine's draw from the same seed, giving 0 to 9. The shifted note is 249 as
        // a byte, so a change of 7 makes 256, which is note 0, and 9 makes note 2.
        const int change = int((uint64_t{advance(start * 0x9E3779B9u)} * 10) >> 32);
        vnDoMidi(0, 1);
        const std::vector<Sent> sent = takeSent();
        if (change < 7) {
            EXPECT_TRUE(sent.empty()) << change;
        } else {
            const auto note = static_cast<uint8_t>(change - 7);
            EXPECT_EQ(sent, (std::vector<Sent>{{0, {0x90, note, 0}}, {0, {0x90, note, 100}}}))
                << change;
        }
    }
}

TEST_F(Player, DeformWrapsAt16Bits) {
    setSeed(0);
    const int16_t r = DEFORM(-32768, 1, 2, 0);
    const int draw = int((uint64_t{advance(0)} * 2) >> 32);
    // The casts reduce the difference modulo 2^16, so -32769 would come out as 32767.
    EXPECT_EQ(r, static_cast<int16_t>(static_cast<uint16_t>(-32768 - draw)));
}

}  // namespace
}  // namespace vn::engine::test
