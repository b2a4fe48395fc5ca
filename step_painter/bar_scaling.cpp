#include "step_painter/bar_scaling.h"

#include <cstdlib>
#include <limits>

namespace vn::step_painter {
namespace {

// An unsigned 128-bit integer, enough for a 64-bit mantissa times a 32-bit factor.
struct U128 {
    uint64_t hi = 0;
    uint64_t lo = 0;
};

U128 multiply(uint64_t a, uint32_t b) {
    const uint64_t low = (a & 0xFFFFFFFFu) * b;
    const uint64_t high = (a >> 32) * b;  // weight 2^32
    U128 r;
    r.lo = low + (high << 32);
    r.hi = (high >> 32) + (r.lo < low ? 1 : 0);
    return r;
}

int bitLength(const U128& x) {
    int n = 0;
    for (uint64_t v = x.hi; v != 0; v >>= 1) ++n;
    if (x.hi != 0) return n + 64;
    for (uint64_t v = x.lo; v != 0; v >>= 1) ++n;
    return n;
}

// Bits [0, s) of x, s in 1..63, and x >> s, which must fit 64 bits.
uint64_t lowBits(const U128& x, int s) { return x.lo & ((uint64_t{1} << s) - 1); }
uint64_t shiftRight(const U128& x, int s) {
    if (s == 0) return x.lo;
    if (s >= 64) return x.hi >> (s - 64);
    return (x.lo >> s) | (x.hi << (64 - s));
}

// A positive binary number mantissa x 2^exponent with at most 64 significant bits.
struct Extended {
    uint64_t mantissa = 0;
    int exponent = 0;
};

// Rounds x x 2^exponent to 64 significant bits, to nearest with ties to even.
Extended roundToExtended(const U128& x, int exponent) {
    const int length = bitLength(x);
    if (length <= 64) return {x.lo, exponent};
    const int s = length - 64;  // at most 32 here
    uint64_t m = shiftRight(x, s);
    const uint64_t rest = lowBits(x, s);
    const uint64_t half = uint64_t{1} << (s - 1);
    if (rest > half || (rest == half && (m & 1) != 0)) {
        ++m;
        if (m == 0) return {uint64_t{1} << 63, exponent + s + 1};  // carried out of 64 bits
    }
    return {m, exponent + s};
}

// 0.01 as the nearest 64-bit mantissa value: round(2^70 / 100) x 2^-70, just below 1/100.
constexpr Extended kOneHundredth{11805916207174113034ull, -70};

int32_t saturate(int64_t v) {
    if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

}  // namespace

int32_t ToPercent(int32_t value, int32_t range) {
    if (range == 0) return 0;
    // Formed in 64 bits: pointer positions far outside the control must not wrap.
    return saturate(int64_t{value} * 100 / range);
}

int32_t ScalePercent(int32_t percent, int32_t extent) {
    if (percent == 0 || extent == 0) return 0;
    const bool negative = (percent < 0) != (extent < 0);
    const auto p = static_cast<uint32_t>(std::llabs(percent));
    const auto e = static_cast<uint32_t>(std::llabs(extent));

    const Extended fraction =
        roundToExtended(multiply(kOneHundredth.mantissa, p), kOneHundredth.exponent);
    const Extended product = roundToExtended(multiply(fraction.mantissa, e), fraction.exponent);

    // The product is below 2^62, so its exponent is negative and truncation is a shift.
    const int shift = -product.exponent;
    const uint64_t whole = shift >= 64 ? 0 : product.mantissa >> shift;
    const auto magnitude = static_cast<int64_t>(whole);
    return saturate(negative ? -magnitude : magnitude);
}

}  // namespace vn::step_painter
