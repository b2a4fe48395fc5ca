// Pattern table and tempo: clamped tempos, the BPM conversions in extended precision,
// lengths, loop values and PPQ.
#include "engine/api/pattern_table.h"

#include <gtest/gtest.h>

#include "engine/api/playback.h"
#include "engine/api/tracks.h"
#include "engine/api/transport.h"
#include "engine/engine.h"
#include "engine/tests/support/engine_fixture.h"

namespace vn::engine::test {
namespace {

using PatternTable = EngineFixture;

// Checks the per-pattern settings: what each setter stores, what it posts and what the getter
// answers. Setters may adjust a value first, and the message must then carry the stored value, not
// the one passed. setEntry writes tempo and prescale straight into the state under the lock, which
// the conversion test needs because vnSetTempo would raise a tempo of 0 or 1 to 24. Tempo and BPM
// are converted into each other through the prescale, so a change to one conversion has to be
// checked against both tables.
void setEntry(uint16_t pattern, uint16_t tempo, uint8_t prescale) {
    struct Args {
        uint16_t p, t;
        uint8_t s;
    } a{pattern, tempo, prescale};
    withStateForTests(
        [](State& s, void* c) {
            auto* x = static_cast<Args*>(c);
            s.patternTable[x->p].tempo = x->t;
            s.patternTable[x->p].prescale = x->s;
        },
        &a);
}

TEST_F(PatternTable, TempoIsClampedTo24Through6000AndPostedAsStored) {
    const struct {
        // The input is unsigned: 65535 must end at 6000, whereas read as -1 it would end at 24.
        uint16_t in, stored;
    } cases[] = {{10, 24},   {0, 24},      {23, 24},     {24, 24},
                 {500, 500}, {6000, 6000}, {7000, 6000}, {65535, 6000}};
    for (auto c : cases) {
        vnSetTempo(9, c.in);
        EXPECT_EQ(vnGetTempo(9), c.stored) << c.in;
        EXPECT_EQ(posted(), postedSequence({{"vnm_SETTEMPO", 9, c.stored}}));
    }
}

TEST_F(PatternTable, BpmOfTheWorkedTable) {
    const struct {
        uint16_t tempo;
        uint8_t prescale;
        // The results fit 240000 / (tempo * prescale): 500 and 4 give 120. Exact halves go to the
        // even neighbour, so 120 and 32 give 62.5 and read 62, while 1000 and 32 give 7.5 and read
        // 8.
        int16_t bpm;
    } cases[] = {{120, 32, 62},
                 {125, 32, 60},
                 {1000, 32, 8},
                 {24, 32, 312},
                 {6000, 32, 1},
                 {500, 4, 120},
                 // Wide results saturate; zero divisors answer 0.
                 {1, 1, 32767},
                 {0, 32, 0},
                 {120, 0, 0}};
    for (auto c : cases) {
        setEntry(4, c.tempo, c.prescale);
        EXPECT_EQ(vnGetBPM(4), c.bpm) << c.tempo << "/" << int(c.prescale);
    }
}

TEST_F(PatternTable, SetBpmStoresTheTempoOfTheWorkedTable) {
    const struct {
        uint16_t bpm;
        uint8_t prescale;
        // The same quotient with bpm in place of tempo, but the fraction is dropped: 8 and 32 give
        // 937.5 and store 937. Clamping follows, so 1 and 32 give 7500 and store 6000, and 10000
        // and 255 give less than 1 and store 24.
        uint16_t tempo;
    } cases[] = {{120, 32, 62},
                 {125, 16, 120},
                 {130, 16, 115},
                 {300, 32, 25},
                 {1, 32, 6000},
                 {8, 32, 937},
                 // Zero divisors store 6000; a result beyond 16 bits saturates, then clamps.
                 {0, 32, 6000},
                 {120, 0, 6000},
                 {1, 1, 6000},
                 {10000, 255, 24}};
    for (auto c : cases) {
        vnSetPrescale(6, c.prescale);
        // vnSetPrescale posts a message of its own, which would otherwise come first in the
        // sequence.
        clearPosted();
        vnSetBPM(6, c.bpm);
        EXPECT_EQ(vnGetTempo(6), c.tempo) << c.bpm << "/" << int(c.prescale);
        EXPECT_EQ(posted(), postedSequence({{"vnm_SETTEMPO", 6, c.tempo}}));
    }
}

// A fresh entry has tempo 120, and with prescale 32 that is 62.5, read as 62.
TEST_F(PatternTable, FreshEntryReads62Bpm) { EXPECT_EQ(vnGetBPM(0), 62); }

TEST_F(PatternTable, PatternLengthIsBroughtIntoRange) {
    const struct {
        // Values wrap rather than clamp: anything above 32 becomes 1, and 0 becomes 32.
        uint8_t in, stored;
    } cases[] = {{33, 1}, {255, 1}, {0, 32}, {16, 16}, {1, 1}, {32, 32}};
    for (auto c : cases) {
        vnSetPatLen(200, c.in);
        EXPECT_EQ(vnGetPatLen(200), c.stored) << int(c.in);
        EXPECT_EQ(posted(), postedSequence({{"vnm_SETPATLEN", 200, c.stored}}));
    }
}

TEST_F(PatternTable, PrescaleAndLoopAreStoredAsPassed) {
    // A prescale of 0 is accepted here, which is why the BPM conversions need an answer for a zero
    // divisor.
    vnSetPrescale(3, 0);
    vnSetLoop(3, 7);
    EXPECT_EQ(vnGetPrescale(3), 0);
    EXPECT_EQ(vnGetLoop(3), 7);
    EXPECT_EQ(posted(), postedSequence({{"vnm_SETPRESCALE", 3, 0}, {"vnm_SETLOOP", 3, 7}}));
}

// The loop is a word: the getter answers its low byte, the setter zero-extends its byte.
TEST_F(PatternTable, LoopWordIsReadAsItsLowByteAndWrittenZeroExtended) {
    // Written directly because the setter takes a byte and could not produce a nonzero high half.
    withStateForTests([](State& s, void*) { s.patternTable[8].loop = 0x1234; }, nullptr);
    EXPECT_EQ(vnGetLoop(8), 0x34);
    // 0xFE has its top bit set, so sign extension would show up as 0xFFFE.
    vnSetLoop(8, 0xFE);
    uint16_t stored = 0;
    withStateForTests(
        [](State& s, void* c) { *static_cast<uint16_t*>(c) = s.patternTable[8].loop; }, &stored);
    EXPECT_EQ(stored, 0x00FE);
}

TEST_F(PatternTable, PpqIsStoredWithoutNotification) {
    EXPECT_EQ(vnGetPPQ(), 24);
    vnSetPPQ(96);
    EXPECT_EQ(vnGetPPQ(), 96);
    EXPECT_TRUE(posted().empty());
}

TEST_F(PatternTable, PatternAbove255NamesNoEntry) {
    // Cut to a byte, 256 would become entry 0 and 65535 entry 255, so these calls would change
    // real patterns if the range check came after a conversion.
    vnSetTempo(256, 100);
    vnSetBPM(300, 100);
    vnSetPrescale(256, 4);
    vnSetPatLen(256, 4);
    vnSetLoop(65535, 4);
    EXPECT_TRUE(posted().empty());
    // 0 cannot be mistaken for a tempo stored by the setter, whose minimum is 24.
    EXPECT_EQ(vnGetTempo(256), 0);
    EXPECT_EQ(vnGetBPM(256), 0);
    EXPECT_EQ(vnGetPrescale(256), 0);
    EXPECT_EQ(vnGetPatLen(256), 0);
    EXPECT_EQ(vnGetLoop(256), 0);
    EXPECT_EQ(vnGetTempo(0), 120);  // the word is not cut to its low byte
}

TEST_F(PatternTable, TempoChangeWhilePlayingRestartsPlaybackBeforeItsNotification) {
    addTracks(1);
    vnStartPlay();
    ASSERT_TRUE(vnIsTheNukPlaying());
    // Drops the messages from adding the track and starting, so that the sequence below holds only
    // the effect of the tempo change.
    clearPosted();
    vnSetTempo(9, 200);
    EXPECT_TRUE(vnIsTheNukPlaying());
    // The order matters to a listener: when vnm_SETTEMPO arrives, the stop and the new start have
    // already been announced.
    EXPECT_EQ(posted(),
              postedSequence(
                  {{"vnm_STOPPLAY", 0, 0}, {"vnm_STARTPLAY", 0, 0}, {"vnm_SETTEMPO", 9, 200}}));
    // Ends playback so that it does not run on past this test.
    vnStopPlay();
}

}  // namespace
}  // namespace vn::engine::test
