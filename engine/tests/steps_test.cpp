// Step data: the value accessors of the current pattern, step flags of any pattern and block
// copies of tracks by patterns.
#include "engine/api/steps.h"

#include <gtest/gtest.h>

#include "engine/api/pattern_table.h"
#include "engine/api/track_settings.h"
#include "engine/api/transport.h"
#include "engine/tests/support/engine_fixture.h"

namespace vn::engine::test {
namespace {

using StepData = EngineFixture;

using ByteGetter = uint8_t (*)(uint16_t, uint16_t);
using ByteSetter = void (*)(uint16_t, uint16_t, uint16_t);

// Each row ties a setter to two getters of the same byte, so one loop shows that both names reach
// the same storage.
struct ByteAccessor {
    const char* message;
    ByteSetter set;
    ByteGetter get;
    ByteGetter alias;  // the other name of the same byte
    int byte;          // 0 note, 1 attack, 2 release, 3 duration
};

const ByteAccessor kByteAccessors[] = {
    {"vnm_SETDATABYTE1", vnSetDataByte1, vnGetDataByte1, vnGetNote, 0},
    {"vnm_SETDATABYTE2", vnSetDataByte2, vnGetDataByte2, vnGetAttack, 1},
    {"vnm_SETDATABYTE3", vnSetDataByte3, vnGetDataByte3, vnGetRelease, 2},
    {"vnm_SETDATABYTE4", vnSetDataByte4, vnGetDataByte4, vnGetDuration, 3},
    {"vnm_SETNOTE", vnSetNote, vnGetNote, vnGetDataByte1, 0},
    {"vnm_SETATTACK", vnSetAttack, vnGetAttack, vnGetDataByte2, 1},
    {"vnm_SETRELEASE", vnSetRelease, vnGetRelease, vnGetDataByte3, 2},
    {"vnm_SETDURATION", vnSetDuration, vnGetDuration, vnGetDataByte4, 3},
};

TEST_F(StepData, EachByteSetterStoresTheLowByteAndPostsItsOwnMessage) {
    addTracks(2);
    vnSetCurrentPattern(5);
    clearPosted();
    for (const ByteAccessor& a : kByteAccessors) {
        // The value is 0x1200 + 77, so the high byte 0x12 has to be dropped for both getters to
        // return 77.
        a.set(1, 3, 0x1200 + 77);
        EXPECT_EQ(a.get(1, 3), 77) << a.message;
        EXPECT_EQ(a.alias(1, 3), 77) << a.message;
        EXPECT_EQ(posted(), postedSequence({{a.message, 1, 3}}));
        // Bytes 0 and 1 make up word 1, bytes 2 and 3 word 2, and the odd one is the high half.
        // Duration is byte 3, so it is read from word 2 as word >> 8.
        const uint16_t word = a.byte < 2 ? vnGetDataWord1(1, 3) : vnGetDataWord2(1, 3);
        EXPECT_EQ((a.byte % 2 ? word >> 8 : word & 0xFF), 77) << a.message;
        // A later row writes 77 to the same byte under its other name. Without this reset, a
        // setter that did nothing would still pass.
        a.set(1, 3, 0);
        clearPosted();
    }
}

TEST_F(StepData, AccessorsAddressTheCurrentPattern) {
    addTracks(1);
    vnSetCurrentPattern(5);
    vnSetNote(0, 3, 64);
    EXPECT_EQ(vnGetDataByte1(0, 3), 64);
    // A new step has attack 64, and setting the note must leave it alone: 64 + 256 * 64 = 16448.
    EXPECT_EQ(vnGetDataWord1(0, 3), 64 + 256 * 64);
    vnSetCurrentPattern(0);
    EXPECT_EQ(vnGetNote(0, 3), 60);
    vnSetCurrentPattern(5);
    EXPECT_EQ(vnGetNote(0, 3), 64);
}

TEST_F(StepData, WordsAreLittleEndianPairsOfStepBytes) {
    addTracks(1);
    // A new step holds note 60, attack 64, release 64 and duration 1, which gives the words 16444
    // and 320.
    EXPECT_EQ(vnGetDataWord1(0, 1), 60 + 256 * 64);
    EXPECT_EQ(vnGetDataWord2(0, 1), 64 + 256 * 1);
    // 300 is 1 * 256 + 44, so the low byte makes the note 44 and the high byte the attack 1.
    vnSetDataWord1(0, 1, 300);
    EXPECT_EQ(vnGetNote(0, 1), 44);
    EXPECT_EQ(vnGetAttack(0, 1), 1);
    vnSetDataWord2(0, 1, 0x0A0B);
    EXPECT_EQ(vnGetRelease(0, 1), 0x0B);
    EXPECT_EQ(vnGetDuration(0, 1), 0x0A);
    // A word write posts one message of its own, not one for each of the two bytes.
    EXPECT_EQ(posted(), postedSequence({{"vnm_SETDATAWORD1", 0, 1}, {"vnm_SETDATAWORD2", 0, 1}}));
}

TEST_F(StepData, ArgumentsNamingNoStepReadZeroAndWriteNothing) {
    addTracks(1);
    // Tracks count from 0 and steps from 1 to 32. With one track, steps 0 and 33 lie just outside
    // the range, and tracks 1 and 255 do not exist.
    const struct {
        uint16_t track, step;
    } cases[] = {{0, 0}, {0, 33}, {1, 1}, {255, 1}, {0, 0x100}};
    for (auto c : cases) {
        vnSetNote(c.track, c.step, 99);
        vnSetDataWord1(c.track, c.step, 1);
        vnSetStep(c.track, 0, c.step, 1);
        EXPECT_EQ(vnGetNote(c.track, c.step), 0) << c.track << "/" << c.step;
        EXPECT_EQ(vnGetDataWord2(c.track, c.step), 0);
        EXPECT_EQ(vnGetStep(c.track, 0, c.step), 0);
    }
    EXPECT_TRUE(posted().empty());
    // Scanning the whole pattern catches a bad argument that was turned into a write on some valid
    // step.
    for (uint16_t k = 1; k <= 32; ++k) EXPECT_EQ(vnGetNote(0, k), 60);
}

TEST_F(StepData, CurrentTrack255WithNoTrackNamesNoStep) {
    vnSetCurrentTrack(0);
    // Without tracks, asking for track 0 leaves 255 as the current track. The single message
    // expected below comes from that request, so the note write on 255 posted nothing.
    ASSERT_EQ(vnGetCurrentTrack(), 255);
    vnSetNote(vnGetCurrentTrack(), 1, 5);
    EXPECT_EQ(vnGetNote(vnGetCurrentTrack(), 1), 0);
    EXPECT_EQ(posted(), postedSequence({{"vnm_TRACKCHANGE", 255, 0}}));
}

TEST_F(StepData, SetStepNamesItsPatternAndPostsTrackAndStep) {
    addTracks(2);
    vnSetCurrentPattern(2);
    clearPosted();
    // The pattern is an argument here: pattern 7 changes while the current pattern 2 keeps its
    // flag at 0.
    vnSetStep(1, 7, 4, 1);
    EXPECT_EQ(vnGetStep(1, 7, 4), 1);
    EXPECT_EQ(vnGetStep(1, 2, 4), 0);
    // The flag is kept as a whole byte, so 200 reads back as 200 and is not reduced to 1.
    vnSetStep(1, 7, 5, 200);
    EXPECT_EQ(vnGetStep(1, 7, 5), 200);
    EXPECT_EQ(posted(), postedSequence({{"vnm_SETSTEP", 1, 4}, {"vnm_SETSTEP", 1, 5}}));
}

// Marks (track, pattern) with a note, a flag, a mutation byte and the pattern's tempo.
void mark(uint16_t track, uint8_t pattern, uint8_t value) {
    // vnSetNote writes to the current pattern, so the pattern is selected first. It stays selected
    // afterwards, and the messages stay queued until the caller clears them.
    vnSetCurrentPattern(pattern);
    vnSetNote(track, 1, value);
    vnSetStep(track, pattern, 1, value);
    vnSetModMode(track, pattern, value);
}

TEST_F(StepData, CopyStuffCopiesABlockWithTempoAndPrescale) {
    addTracks(4);
    // The four cells get 2, 3, 12 and 13, all different, so a cell copied to the wrong place shows
    // up.
    for (uint8_t t = 0; t < 2; ++t)
        for (uint8_t p = 2; p < 4; ++p) mark(t, p, static_cast<uint8_t>(10 * t + p));
    vnSetTempo(2, 200);
    vnSetTempo(3, 300);
    vnSetPrescale(2, 8);
    vnSetPatLen(2, 5);
    vnSetCurrentTrack(1);
    vnSetCurrentPattern(9);
    clearPosted();
    // The arguments are first track and pattern, last track and pattern, destination track and
    // pattern, then four flags. Tracks 0 to 1 of patterns 2 to 3 go to tracks 2 to 3 of patterns
    // 10 to 11.
    vnCopyStuff(0, 2, 1, 3, 2, 10, 1, 1, 1, 1);
    // One pair of messages covers the whole block and carries the current track 1 and pattern 9,
    // not the destination.
    EXPECT_EQ(posted(), postedSequence({{"vnm_TRACKCHANGE", 1, 9}, {"vnm_PATTERNCHANGE", 1, 9}}));
    for (uint8_t t = 0; t < 2; ++t) {
        for (uint8_t p = 2; p < 4; ++p) {
            const uint8_t v = static_cast<uint8_t>(10 * t + p);
            vnSetCurrentPattern(static_cast<uint8_t>(p + 8));
            EXPECT_EQ(vnGetNote(t + 2, 1), v);
            EXPECT_EQ(vnGetStep(t + 2, p + 8, 1), v);
            EXPECT_EQ(vnGetModMode(t + 2, p + 8), v);
        }
    }
    EXPECT_EQ(vnGetTempo(10), 200);
    EXPECT_EQ(vnGetTempo(11), 300);
    EXPECT_EQ(vnGetPrescale(10), 8);
    EXPECT_EQ(vnGetPatLen(10), 32);  // lengths are never copied
}

TEST_F(StepData, CopyStuffWithoutFlagsCopiesOnlyMutationBytesAndStillPosts) {
    addTracks(2);
    mark(0, 1, 7);
    vnSetTempo(1, 500);
    clearPosted();
    vnCopyStuff(0, 1, 0, 1, 1, 1, 0, 0, 0, 0);
    vnSetCurrentPattern(1);
    EXPECT_EQ(vnGetNote(1, 1), 60);
    EXPECT_EQ(vnGetStep(1, 1, 1), 0);
    // The mutation byte is copied even with all four flags at 0, while the note and step flag keep
    // their defaults.
    EXPECT_EQ(vnGetModMode(1, 1), 7);
    EXPECT_EQ(vnGetTempo(1), 500);
    // Two messages come from the copy and the third from selecting pattern 1 after it.
    EXPECT_EQ(posted().size(), 3u);
}

TEST_F(StepData, CopyStuffOntoMissingTracksCopiesTemposOnly) {
    addTracks(2);
    mark(0, 0, 5);
    vnSetTempo(0, 250);
    // Destination tracks 2 and 3 do not exist. Tempo belongs to a pattern and not to a track, so
    // pattern 20 still receives it.
    vnCopyStuff(0, 0, 1, 0, 2, 20, 1, 1, 1, 1);
    EXPECT_EQ(vnGetTempo(20), 250);
    EXPECT_EQ(vnGetModMode(0, 20), 0);
    EXPECT_EQ(vnGetModMode(1, 20), 0);
}

TEST_F(StepData, CopyStuffReversedTracksStillCopiesTempoAndPrescale) {
    addTracks(2);
    mark(0, 0, 5);
    vnSetTempo(0, 250);
    vnSetPrescale(0, 16);
    clearPosted();
    // First track 1 lies after last track 0, so no track data is copied, but the pattern range 0
    // to 0 is valid and its tempo and prescale reach pattern 5.
    vnCopyStuff(1, 0, 0, 0, 0, 5, 1, 1, 1, 1);
    EXPECT_EQ(vnGetTempo(5), 250);
    EXPECT_EQ(vnGetPrescale(5), 16);
    EXPECT_EQ(vnGetModMode(0, 5), 0);
    EXPECT_EQ(vnGetStep(0, 5, 1), 0);
    EXPECT_EQ(posted().size(), 2u);
}

TEST_F(StepData, CopyStuffReversedPatternsCopiesNothingButPosts) {
    addTracks(2);
    mark(0, 5, 9);
    clearPosted();
    // First pattern 5 lies after last pattern 4, so the block is empty, yet the usual two messages
    // are posted.
    vnCopyStuff(0, 5, 0, 4, 1, 5, 1, 1, 1, 1);
    EXPECT_EQ(vnGetModMode(1, 5), 0);
    EXPECT_EQ(posted().size(), 2u);
}

TEST_F(StepData, CopyStuffOverItselfCopiesTheSourceAsItWas) {
    addTracks(1);
    for (uint8_t p = 0; p < 5; ++p) mark(0, p, static_cast<uint8_t>(p + 1));
    for (uint8_t p = 0; p < 5; ++p) vnSetTempo(p, static_cast<uint16_t>(100 + p));
    // Patterns 0 to 3 move to 1 to 4 of the same track. Copying upwards in place would spread the
    // value 1 over all of them; reading the source first gives 1, 1, 2, 3, 4.
    vnCopyStuff(0, 0, 0, 3, 0, 1, 1, 0, 1, 1);
    const uint8_t expected[] = {1, 1, 2, 3, 4};
    for (uint8_t p = 0; p < 5; ++p) {
        vnSetCurrentPattern(p);
        EXPECT_EQ(vnGetNote(0, 1), expected[p]) << int(p);
        EXPECT_EQ(vnGetStep(0, p, 1), expected[p]);
        EXPECT_EQ(vnGetModMode(0, p), expected[p]);
        // Pattern p began with value p + 1 and tempo 100 + p, so a tempo is 99 plus the value that
        // travelled with it: pattern 3 ends with value 3 and tempo 102.
        EXPECT_EQ(vnGetTempo(p), 100 + expected[p] - 1);
    }
}

TEST_F(StepData, CopyStuffDestinationsWrapInEightBits) {
    addTracks(2);
    mark(0, 0, 3);
    mark(0, 1, 4);
    mark(1, 0, 5);
    vnCopyStuff(0, 0, 1, 1, 255, 255, 0, 0, 1, 1);
    // Track 0 lands on track 255 (absent) and is skipped; track 1 lands on track 0.
    EXPECT_EQ(vnGetStep(0, 255, 1), 5);
    // This cell held 3 before the copy, so 0 shows that an empty source cell overwrites its
    // destination. Pattern 255 + 1 wraps to 0.
    EXPECT_EQ(vnGetStep(0, 0, 1), 0);  // track 1 pattern 1 was empty
}

}  // namespace
}  // namespace vn::engine::test
