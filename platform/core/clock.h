#pragma once
#include <cstdint>

namespace vn::platform {

// The system time in milliseconds (monotonic, wraps at 2^32).
uint32_t systemTimeMs();

// Monotonic time in microseconds.
uint64_t monotonicMicros();

struct TimeOfDay {
    uint16_t hour, minute, second, hundredth;
};
// The local time of day to the hundredth of a second.
TimeOfDay localTimeOfDay();

}  // namespace vn::platform
