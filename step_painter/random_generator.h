#pragma once
// The painter's random numbers: one unsigned 32-bit seed; a draw below n advances the seed to
// seed x 134775813 + 1 (mod 2^32) and yields floor(seed x n / 2^32), so it is uniform over
// 0..n-1 and 0 when n is 0. Randomize seeds from the time of day; tests replace that source.
#include <cstdint>
#include <functional>

namespace vn::step_painter {

class RandomGenerator {
  public:
    // The seed that Randomize takes; null means the time of day.
    std::function<uint32_t()> SeedSource;

    // Seeds from the local time of day: ((hours x 60 + minutes) x 60 + seconds) x 100 +
    // hundredths.
    void Randomize();
    uint16_t Random(uint16_t n);

    uint32_t Seed = 0;
};

// The time-of-day seed that Randomize uses when no source is set.
uint32_t TimeOfDaySeed();

}  // namespace vn::step_painter
