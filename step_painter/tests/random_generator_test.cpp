/*
 * Pins down the arithmetic of a seeded generator: a draw multiplies the seed by 134775813 and adds
 * 1 modulo 2^32, then scales the new seed to the bound by a 64-bit product shifted right by 32.
 * Fixed seeds make draws repeatable; the clock seed is checked only against its upper limit.
 */
#include "step_painter/random_generator.h"

#include <gtest/gtest.h>

#include <set>

namespace vn::step_painter {
namespace {

TEST(RandomGenerator, DrawsFollowTheLinearCongruenceScaledToTheRange) {
    RandomGenerator g;
    g.Seed = 1;
    // seed 1 -> 134775814; 134775814 x 100 / 2^32 = 3.13...
    EXPECT_EQ(g.Random(100), 3);
    EXPECT_EQ(g.Seed, 134775814u);
    // Unsigned arithmetic wraps here just as the seed does, whereas the scaling below needs 64
    // bits to keep its high half.
    const uint32_t next = 134775814u * 134775813u + 1u;
    EXPECT_EQ(g.Random(65535), static_cast<uint16_t>((uint64_t{next} * 65535) >> 32));
    EXPECT_EQ(g.Seed, next);
}

TEST(RandomGenerator, AnEmptyRangeGivesZeroAndStillAdvances) {
    RandomGenerator g;
    g.Seed = 77;
    EXPECT_EQ(g.Random(0), 0);
    EXPECT_NE(g.Seed, 77u);
}

TEST(RandomGenerator, StaysBelowTheBoundAndReachesEveryValue) {
    RandomGenerator g;
    g.Seed = 12345;
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        const int v = g.Random(4);
        ASSERT_LT(v, 4);
        seen.insert(v);
    }
    EXPECT_EQ(seen.size(), 4u);
}

TEST(RandomGenerator, RandomizeTakesItsSeedFromTheSource) {
    RandomGenerator g;
    g.SeedSource = [] { return 4242u; };
    g.Randomize();
    EXPECT_EQ(g.Seed, 4242u);
}

TEST(RandomGenerator, TheTimeOfDaySeedCountsHundredthsSinceMidnight) {
    const uint32_t seed = TimeOfDaySeed();
    EXPECT_LT(seed, 24u * 60 * 60 * 100);
    RandomGenerator g;
    g.Randomize();
    EXPECT_LT(g.Seed, 24u * 60 * 60 * 100);
}

}  // namespace
}  // namespace vn::step_painter
