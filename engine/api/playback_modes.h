#pragma once
// How playback goes on: the play modes of vnSetPlayMode, each the step function that one step
// of playback runs, and the clock modes of vnSetCLockMode. Other values are stored as given and
// play nothing.
#include <cstdint>

namespace vn::engine {

enum PlayMode : uint8_t {
    kRangePlay = 0,          // pattern after pattern up to the range end, then from its start
    kQueuedPatternPlay = 1,  // the current pattern, then the queued one at each pattern end
    kSongPlay = 2,           // the song positions from the song start to the song end, around
    kQueuedPhrasePlay = 3,   // the elements of the current phrase, then the queued phrase
};

enum ClockMode : uint8_t {
    kInternalClock = 1,  // the engine's periodic timer
    kExternalClock = 2,  // MIDI start, clock and stop from the input clock device
};

}  // namespace vn::engine
