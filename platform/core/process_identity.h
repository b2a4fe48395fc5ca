#pragma once
// A process named so that the name cannot pass to another one: its id with its start time (an
// id is given out again once its process has ended).
#include <cstdint>

namespace vn::platform {

struct ProcessIdentity {
    uint32_t pid = 0;
    uint64_t startTime = 0;  // in clock ticks since the system booted
    bool operator==(const ProcessIdentity&) const = default;
};

ProcessIdentity thisProcessIdentity();

// True while that very process lives; false for pid 0.
bool processLives(const ProcessIdentity& process);

}  // namespace vn::platform
