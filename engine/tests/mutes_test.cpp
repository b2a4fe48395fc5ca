// Track mutes, mute sets and the MuteQ switch.
#include "engine/api/mutes.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/api/tracks.h"
#include "engine/api/transport.h"
#include "engine/engine.h"
#include "engine/tests/support/engine_fixture.h"

namespace vn::engine::test {
namespace {

// Saves, loads, deletes and queues sets of track mute flags through the exports, then checks both
// the stored state and the messages posted. Tests start with three tracks, numbered 0 to 2, and
// with the current step at 4, which is the number the save and delete messages are expected to
// carry. Reading posted() also empties it, so a second check sees only what came after the first.
// Fields without an export are read through withStateForTests.
class Mutes : public EngineFixture {
  protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // Setup itself posts messages, so clearPosted has to come last or they would show up in
        // each test's first check.
        addTracks(3);
        vnSetCurrentStep(4);
        clearPosted();
    }
    static std::string setName(int16_t index) {
        // The marker text tells a call that left the result alone from one that wrote an empty
        // name.
        ShortString s("unchanged");
        vnMuteSetName(index, &s);
        return s.str();
    }
    static int16_t queuedSet() {
        int16_t q = 0;
        withStateForTests([](State& s, void* c) { *static_cast<int16_t*>(c) = s.muteQSet; }, &q);
        return q;
    }
};

TEST_F(Mutes, SetMuteStoresAndPosts) {
    vnSetMute(2, 1);
    EXPECT_EQ(vnGetMute(2), 1);
    EXPECT_EQ(posted(), postedSequence({{"vnm_SETMUTE", 2, 1}}));
    // Track 3 is one past the last of the three tracks: the call stores nothing and posts nothing.
    vnSetMute(3, 1);
    EXPECT_EQ(vnGetMute(3), 0);
    EXPECT_TRUE(posted().empty());
}

TEST_F(Mutes, SaveTakesEveryTracksFlagAndPostsTheCurrentStep) {
    vnSetMute(0, 1);
    vnSetMute(2, 1);
    clearPosted();
    ShortString name("Verse");
    vnSaveMutes(&name, 7);
    EXPECT_EQ(vnMuteCount(), 1);
    // The message carries the current step, 4, not the value 7, which goes into the set itself.
    EXPECT_EQ(posted(), postedSequence({{"vnm_SAVEMUTES", 4, 0}}));
    EXPECT_EQ(setName(0), "Verse");
    struct Read {
        int16_t value;
        uint8_t flags[256];
    } read{};
    withStateForTests(
        [](State& s, void* c) {
            auto* r = static_cast<Read*>(c);
            r->value = s.muteSets.items[0].value;
            std::copy(s.muteSets.items[0].mutes, s.muteSets.items[0].mutes + 256, r->flags);
        },
        &read);
    EXPECT_EQ(read.value, 7);
    EXPECT_EQ(read.flags[0], 1);
    EXPECT_EQ(read.flags[1], 0);
    EXPECT_EQ(read.flags[2], 1);
    // Entries beyond the three existing tracks are saved as unmuted.
    for (int i = 3; i < 256; ++i) EXPECT_EQ(read.flags[i], 0);
}

TEST_F(Mutes, LoadRestoresTheFlagsWithOneNotification) {
    vnSetMute(0, 1);
    vnSetMute(2, 1);
    vnSaveMutes(nullptr, 0);
    // With all flags cleared, a flag that reads 1 after the load can only have come from the set.
    for (uint8_t t = 0; t < 3; ++t) vnSetMute(t, 0);
    // Moving from step 4 to 9 shows that the message takes the step at load time, not the one at
    // save time.
    vnSetCurrentStep(9);
    clearPosted();
    vnLoadMutes(0);
    EXPECT_EQ(vnGetMute(0), 1);
    EXPECT_EQ(vnGetMute(1), 0);
    EXPECT_EQ(vnGetMute(2), 1);
    EXPECT_EQ(posted(), postedSequence({{"vnm_LOADMUTES", 9, 0}}));
    EXPECT_EQ(setName(0), "");
}

TEST_F(Mutes, NamesKeep32CharactersAndInvalidIndexesLeaveTheResult) {
    ShortString name(std::string(40, 'm'));
    vnSaveMutes(&name, 1);
    EXPECT_EQ(setName(0), std::string(32, 'm'));
    EXPECT_EQ(setName(1), "unchanged");
    EXPECT_EQ(setName(-1), "unchanged");
    vnMuteSetName(0, nullptr);
    // A length byte of 255 claims more than the 32 characters a name holds, so the getter must cap
    // it when reading too.
    withStateForTests([](State& s, void*) { s.muteSets.items[0].name.len = 255; }, nullptr);
    EXPECT_EQ(setName(0), std::string(32, 'm'));
}

TEST_F(Mutes, DeleteAndLoadIgnoreInvalidIndexes) {
    vnSaveMutes(nullptr, 0);
    vnSaveMutes(nullptr, 1);
    clearPosted();
    vnDeleteMutes(5);
    vnDeleteMutes(-1);
    vnLoadMutes(-1);
    // With two sets stored, 2 is the first index past the end.
    vnLoadMutes(2);
    EXPECT_EQ(vnMuteCount(), 2);
    EXPECT_TRUE(posted().empty());
    vnDeleteMutes(0);
    EXPECT_EQ(vnMuteCount(), 1);
    EXPECT_EQ(posted(), postedSequence({{"vnm_DELETEMUTES", 4, 0}}));
}

TEST_F(Mutes, DeleteMovesLaterSetsDown) {
    ShortString a("A"), b("B"), c("C");
    vnSaveMutes(&a, 0);
    vnSaveMutes(&b, 0);
    vnSaveMutes(&c, 0);
    vnDeleteMutes(1);
    EXPECT_EQ(setName(0), "A");
    EXPECT_EQ(setName(1), "C");
}

TEST_F(Mutes, SwitchingMuteQDropsTheQueuedSet) {
    EXPECT_EQ(queuedSet(), -1);
    vnSetMuteQSet(0);
    EXPECT_EQ(queuedSet(), 0);
    vnSetMuteQ(1);
    EXPECT_EQ(vnGetMuteQ(), 1);
    EXPECT_EQ(queuedSet(), -1);
    // The queued number is stored as passed, even though no set exists here.
    vnSetMuteQSet(300);
    EXPECT_EQ(queuedSet(), 300);
    vnSetMuteQ(0);
    EXPECT_EQ(queuedSet(), -1);
    EXPECT_TRUE(posted().empty());
}

TEST_F(Mutes, FullListRefusesTheNextSet) {
    // Raising the count alone is enough to make the list full; the entries are not filled in.
    withStateForTests([](State& s, void*) { s.muteSets.count = kMaxMuteSets; }, nullptr);
    vnSaveMutes(nullptr, 0);
    EXPECT_EQ(vnMuteCount(), kMaxMuteSets);
    EXPECT_TRUE(posted().empty());
}

}  // namespace
}  // namespace vn::engine::test
