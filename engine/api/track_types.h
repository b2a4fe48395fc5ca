#pragma once
// The track types of vnSetTrkType: what a track's steps send. Other values are stored as given
// and send nothing.
#include <cstdint>

namespace vn::engine {

enum TrackType : uint8_t {
    kNoteTrack = 0,        // notes, with their attack, release and duration
    kPitchBendTrack = 1,   // pitch bends
    kModulationTrack = 2,  // the modulation wheel (controllers 1 and 33)
    kProgramTrack = 3,     // program changes
    kControllerTrack = 4,  // the track's controller, and its LSB controller with UseMSB
};

}  // namespace vn::engine
