#pragma once
// Conversions between bar values and pixel heights of the bar editor. Values and heights meet
// only through a whole percentage from 0 to 100, so a bar has 101 levels.
#include <cstdint>

namespace vn::step_painter {

// Value x 100 / Range truncated toward zero; 0 when Range is 0.
int32_t ToPercent(int32_t value, int32_t range);

// (Percent x 0.01) x Extent truncated toward zero, with 0.01 and both products rounded to a
// 64-bit mantissa, as extended-precision arithmetic does. Emulated in integers, so the
// result is the same on every architecture: for most extents it is Percent x Extent / 100
// truncated, but an exact multiple of 100 can come out one lower (5 percent of 100 gives 4).
int32_t ScalePercent(int32_t percent, int32_t extent);

}  // namespace vn::step_painter
