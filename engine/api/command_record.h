#pragma once
// A command of the command map as vnGetCmd hands it out, and the actions a command may name.
// The record is also the map file's record, so its layout is fixed.
#include <cstdint>

namespace vn::engine {

#pragma pack(push, 1)
struct CommandRecord {
    uint8_t device;
    uint8_t status;
    uint8_t data1;
    uint8_t trigger;
    uint8_t action;
    uint8_t param;
    uint8_t extra;
    uint8_t spare;
};
#pragma pack(pop)
static_assert(sizeof(CommandRecord) == 8);

enum CommandAction : uint8_t {
    kToggleStep = 0,
    kToggleMute = 2,
    kMuteSet = 3,
    kNextPattern = 4,
    kPreviousPattern = 5,
    kPatternParam = 6,
    kTrackParam = 7,
    kNextTrack = 8,
    kPreviousTrack = 9,
    kStartStop = 10,
};

}  // namespace vn::engine
