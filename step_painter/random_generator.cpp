/*
 * Turns a stored seed into a repeatable run of draws, with the clock as the default seed.
 */
#include "step_painter/random_generator.h"

#include <chrono>
#include <ctime>

namespace vn::step_painter {

uint32_t TimeOfDaySeed() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t t = system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    // For 12:00:01.25 local time this is 25, and the seed 43201 x 100 + 25 = 4320125.
    const auto hundredths = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000 / 10;
    return static_cast<uint32_t>(((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 100 +
                                 hundredths);
}

void RandomGenerator::Randomize() { Seed = SeedSource ? SeedSource() : TimeOfDaySeed(); }

uint16_t RandomGenerator::Random(uint16_t n) {
    Seed = Seed * 134775813u + 1u;
    // The product needs 64 bits; an advanced seed of 2^31 with n = 10 yields 5.
    return static_cast<uint16_t>((uint64_t{Seed} * n) >> 32);
}

}  // namespace vn::step_painter
