// Phrases: the list that starts with one phrase, copies, deletes, resets and elements.
#include "engine/api/phrases.h"

#include <gtest/gtest.h>

#include "engine/api/tracks.h"
#include "engine/api/transport.h"
#include "engine/engine.h"
#include "engine/tests/support/engine_fixture.h"

namespace vn::engine::test {
namespace {

// Track 2 and pattern 6 are both non-zero and differ, so an expected message with 2 and 6 shows
// that each parameter came from the current selection.
class Phrases : public EngineFixture {
  protected:
    void SetUp() override {
        EngineFixture::SetUp();
        addTracks(3);
        vnSetCurrentTrack(2);
        vnSetCurrentPattern(6);
        clearPosted();
    }
};

TEST_F(Phrases, StartupHoldsOnePhraseOfLengthOne) {
    EXPECT_EQ(vnPhraseCount(), 1);
    EXPECT_EQ(vnGetPhraseLen(0), 1);
    for (uint8_t e = 1; e <= 16; ++e) EXPECT_EQ(vnGetElement(0, e), 0);
}

// vnDeletePhrase(0) moves phrase 1 down with its 9 at element 3, so the final zero there shows
// that the reset cleared the phrase as well as shortening the list.
TEST_F(Phrases, EveryNotificationCarriesCurrentTrackAndPattern) {
    vnNewPhrase();
    vnSetElement(1, 3, 9);
    vnCopyPhrase(1);
    vnDeletePhrase(0);
    vnResetPhrases();
    EXPECT_EQ(posted(), postedSequence({{"vnm_NEWPHRASE", 2, 6},
                                        {"vnm_SETELEMENT", 2, 6},
                                        {"vnm_NEWPHRASE", 2, 6},
                                        {"vnm_DELETEPHRASE", 2, 6},
                                        {"vnm_RESETPHRASES", 2, 6}}));
    EXPECT_EQ(vnPhraseCount(), 1);
    EXPECT_EQ(vnGetElement(0, 3), 0);
}

TEST_F(Phrases, ElementsOutside1To16AreRefused) {
    const uint8_t bad[] = {0, 17, 255};
    for (uint8_t e : bad) {
        vnSetElement(0, e, 5);
        EXPECT_EQ(vnGetElement(0, e), 255);
    }
    // Element 1 is in range here, but phrase 1 does not exist.
    vnSetElement(1, 1, 5);
    EXPECT_TRUE(posted().empty());
    vnSetElement(0, 16, 5);
    EXPECT_EQ(vnGetElement(0, 16), 5);
}

TEST_F(Phrases, LengthIsKeptIn1To16WithoutNotification) {
    const struct {
        uint8_t in, stored;
    } cases[] = {{20, 16}, {0, 1}, {16, 16}, {1, 1}, {7, 7}, {255, 16}};
    for (auto c : cases) {
        vnSetPhraseLen(0, c.in);
        EXPECT_EQ(vnGetPhraseLen(0), c.stored) << int(c.in);
    }
    // Phrase 4 does not exist, and the call stays silent like the valid ones.
    vnSetPhraseLen(4, 3);
    EXPECT_TRUE(posted().empty());
}

// The stored length is wider than a byte: 0x0105 (261) reads as 5 and is not clamped to 16.
TEST_F(Phrases, LengthWordIsReadAsItsLowByte) {
    withStateForTests([](State& s, void*) { s.phrases.items[0].length = 0x0105; }, nullptr);
    EXPECT_EQ(vnGetPhraseLen(0), 5);
}

TEST_F(Phrases, CopyAppendsTheSameElementsAndLength) {
    vnSetElement(0, 1, 5);
    vnSetElement(0, 2, 6);
    vnSetPhraseLen(0, 2);
    vnCopyPhrase(0);
    EXPECT_EQ(vnPhraseCount(), 2);
    EXPECT_EQ(vnGetElement(1, 1), 5);
    EXPECT_EQ(vnGetElement(1, 2), 6);
    EXPECT_EQ(vnGetPhraseLen(1), 2);
    clearPosted();
    // With two phrases, index 5 names none: nothing is appended or posted.
    vnCopyPhrase(5);
    EXPECT_EQ(vnPhraseCount(), 2);
    EXPECT_TRUE(posted().empty());
}

TEST_F(Phrases, DeleteMovesLaterPhrasesDownAndCanEmptyTheList) {
    vnNewPhrase();
    vnSetElement(1, 1, 8);
    vnDeletePhrase(0);
    EXPECT_EQ(vnPhraseCount(), 1);
    EXPECT_EQ(vnGetElement(0, 1), 8);
    // The last phrase can go too. On an empty list the reset neither adds a phrase nor posts, and
    // the next new phrase starts with zero elements and length 1, without the deleted 8.
    vnDeletePhrase(0);
    EXPECT_EQ(vnPhraseCount(), 0);
    clearPosted();
    vnResetPhrases();
    EXPECT_EQ(vnPhraseCount(), 0);
    EXPECT_TRUE(posted().empty());
    vnNewPhrase();
    EXPECT_EQ(vnPhraseCount(), 1);
    EXPECT_EQ(vnGetElement(0, 1), 0);
    EXPECT_EQ(vnGetPhraseLen(0), 1);
}

// An element of a phrase that does not exist reads 255, but its length reads 1, which a valid
// phrase can also have.
TEST_F(Phrases, InvalidPhrasesAnswer255And1) {
    vnNewPhrase();
    EXPECT_EQ(vnGetPhraseLen(5), 1);
    EXPECT_EQ(vnGetElement(5, 1), 255);
    vnDeletePhrase(2);
    EXPECT_EQ(vnPhraseCount(), 2);
}

TEST_F(Phrases, FullListRefusesTheNextPhrase) {
    // One place is left: the first call fills it, and the second call and the copy are refused
    // without a message.
    withStateForTests([](State& s, void*) { s.phrases.count = kMaxPhrases - 1; }, nullptr);
    vnNewPhrase();
    vnNewPhrase();
    vnCopyPhrase(0);
    EXPECT_EQ(vnPhraseCount(), kMaxPhrases);
    EXPECT_EQ(posted(), postedSequence({{"vnm_NEWPHRASE", 2, 6}}));
}

}  // namespace
}  // namespace vn::engine::test
