#pragma once
// What the step painter does on each engine notification. Only the message number counts;
// the parameters are never read and no message is marked handled.
#include <cstdint>

namespace vn::step_painter {

enum class Reaction : uint8_t {
    None,           // single-step changes, help on/off and everything else
    Refresh,        // the track list, a song load, a track's type or UseMSB changed
    TrackChange,    // refresh, then the tabs follow the new track's type
    PatternChange,  // refresh when the current pattern is another one
    Shutdown        // the engine closes: so does the painter
};

// Compares with the registered message ids of the client binding.
Reaction ReactionTo(uint16_t message);

}  // namespace vn::step_painter
