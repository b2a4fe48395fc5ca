/*
 * Takes elapsed time from the monotonic clock, which setting the date does not move, and the time
 * of day from the real-time clock.
 */
#include "platform/core/clock.h"

#include <time.h>

namespace vn::platform {

uint64_t monotonicMicros() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000u + static_cast<uint64_t>(ts.tv_nsec) / 1000u;
}

uint32_t systemTimeMs() { return static_cast<uint32_t>(monotonicMicros() / 1000u); }

TimeOfDay localTimeOfDay() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm local{};
    localtime_r(&ts.tv_sec, &local);
    // The division truncates: 999999999 ns gives 99, so the hundredth never reaches 100.
    return {static_cast<uint16_t>(local.tm_hour), static_cast<uint16_t>(local.tm_min),
            static_cast<uint16_t>(local.tm_sec), static_cast<uint16_t>(ts.tv_nsec / 10000000)};
}

}  // namespace vn::platform
