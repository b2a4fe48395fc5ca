/*
 * Pins the exact results of two integer helpers, one giving a value as a percentage of a range,
 * the other taking a percentage of an extent. The cases cover signs, an empty range and results
 * too wide for 32 bits. They also hold the rounding to the unit, including results a plain
 * division would not give.
 */
#include "step_painter/bar_scaling.h"

#include <gtest/gtest.h>

namespace vn::step_painter {
namespace {

// -2 of 127 is about -1.57 and becomes -1, not -2. 2000000000 of 1 does not fit 32 bits as a
// percentage and is held at the largest value.
TEST(ToPercent, TruncatesTowardZeroAndGivesZeroForAnEmptyRange) {
    struct Case {
        int32_t value, range, percent;
    } cases[] = {
        {0, 127, 0},         {1, 127, 0},      {2, 127, 1},       {127, 127, 100},
        {16384, 16384, 100}, {-1, 127, 0},     {-2, 127, -1},     {5, 0, 0},
        {127, 128, 99},      {1000, 128, 781}, {-300, 128, -234}, {2000000000, 1, 2147483647},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToPercent(c.value, c.range), c.percent) << c.value << " of " << c.range;
    }
}

TEST(ScalePercent, EqualsTruncatedProductForTheStepPainterExtents) {
    for (int32_t extent : {127, 128, 16384}) {
        for (int32_t percent = -25600; percent <= 25600; ++percent) {
            const int64_t expected = int64_t{percent} * extent / 100;
            ASSERT_EQ(ScalePercent(percent, extent), expected) << percent << " of " << extent;
        }
    }
}

// 5 percent of 100 must give 4, yet 100 percent of 100 gives 100, so neither a plain division nor
// a general minus one can replace the calculation.
TEST(ScalePercent, ExactMultiplesOfAHundredCanComeOutOneLower) {
    struct Case {
        int32_t percent, extent, result;
    } cases[] = {
        {5, 20, 0},  {5, 100, 4}, {-5, 100, -4},   {5, -100, -4},      {100, 100, 100},
        {0, 100, 0}, {50, 0, 0},  {100, 128, 128}, {99, 16384, 16220}, {1, 128, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ScalePercent(c.percent, c.extent), c.result) << c.percent << " of " << c.extent;
    }
}

TEST(ScalePercent, IsOddInBothArguments) {
    for (int32_t percent : {1, 3, 7, 25, 99, 1234, 99999}) {
        for (int32_t extent : {3, 20, 100, 1000, 32767}) {
            const int32_t r = ScalePercent(percent, extent);
            EXPECT_EQ(ScalePercent(-percent, extent), -r);
            EXPECT_EQ(ScalePercent(percent, -extent), -r);
            EXPECT_EQ(ScalePercent(-percent, -extent), r);
        }
    }
}

TEST(ScalePercent, HandlesTheWidestArguments) {
    EXPECT_EQ(ScalePercent(2147483647, 1), 21474836);
    // Written as a subtraction because 2147483648 does not fit an int before the minus is applied.
    EXPECT_EQ(ScalePercent(-2147483647 - 1, 1), -21474836);
    EXPECT_EQ(ScalePercent(2147483647, 2147483647), 2147483647);  // saturated
}

}  // namespace
}  // namespace vn::step_painter
