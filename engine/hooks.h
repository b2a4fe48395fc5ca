#pragma once
// Calls from the data families into playback and the device layer, which define them.
#include <cstdint>

#include "engine/state.h"

namespace vn::engine {

// Stops playback and MIDI input before vnCloseMidi frees anything (posts vnm_STOPPLAY when
// playback ran). Defined by playback.
void stopEverythingForClose(State& s);

// Closes every opened input device, then every opened output device (vnCloseMidi step 4).
void closeAllDevices(State& s);

// Sends a short message to output device `device` when it is open (status, data1, data2).
void sendChannelMessage(State& s, uint8_t device, uint8_t status, uint8_t data1, uint8_t data2);

// After vnSetTempo stored a new tempo (of any pattern) while playing: restarts the clock.
void restartPlaybackForTempo(State& s);

}  // namespace vn::engine
