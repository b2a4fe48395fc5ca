/*
 * Checks RouteFor alone, without engine or bars, against a table of settings with the step field
 * and maximum each must yield.
 */
#include "step_painter/step_routing.h"

#include <gtest/gtest.h>

namespace vn::step_painter {
namespace {

TEST(RouteFor, FollowsTypeUseMSBAndTab) {
    using F = StepField;
    // The tab matters only for type 0 and UseMSB only for type 4, where 7 counts as set just like
    // 1.
    struct Case {
        uint8_t type, useMSB, mode;
        StepRoute route;
    } cases[] = {
        {0, 0, 1, {F::Note, 127}},        {0, 0, 2, {F::Duration, 127}},
        {0, 0, 3, {F::Attack, 127}},      {0, 0, 4, {F::Release, 127}},
        {0, 1, 3, {F::Attack, 127}},      {1, 0, 1, {F::DataWord1, 16384}},
        {1, 1, 4, {F::DataWord1, 16384}}, {2, 0, 2, {F::DataWord1, 16384}},
        {3, 0, 1, {F::DataByte1, 127}},   {3, 1, 3, {F::DataByte1, 127}},
        {4, 1, 1, {F::DataWord1, 16384}}, {4, 7, 2, {F::DataWord1, 16384}},
        {4, 0, 1, {F::DataByte1, 127}},   {5, 0, 1, {F::None, 0}},
        {7, 1, 1, {F::None, 0}},          {255, 0, 1, {F::None, 0}},
    };
    // The values are cast to int because a stream would print uint8_t as a character.
    for (const Case& c : cases)
        EXPECT_EQ(RouteFor(c.type, c.useMSB, c.mode), c.route)
            << "type " << int(c.type) << " UseMSB " << int(c.useMSB) << " mode " << int(c.mode);
}

}  // namespace
}  // namespace vn::step_painter
