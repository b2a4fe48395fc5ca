#pragma once
// Shared state of playback and devices beyond the globals of the song: who runs the clock,
// the pending note-offs of the current playback, the random seed.
#include <cstdint>

#include "engine/records.h"

namespace vn::engine {

constexpr int kMaxPendingNoteOffs = 65536;

struct PlaybackState {
    uint32_t randomSeed;
    uint32_t timerOwnerPid;  // process whose periodic timer drives internal-clock playback
    uint32_t timerGeneration;  // bumped by every start and stop, so an owner's timer knows it is stale
    uint8_t timerUsesSync;  // the running timer ticks once per MIDI clock (vnSyncPlay)
    uint8_t externalClock;  // the running playback was started by an external MIDI start
    uint8_t pendingExists;  // the pending note-off list exists (between play start and stop)
    uint32_t pendingCount;
    PendingNoteOff pending[kMaxPendingNoteOffs];
};

}  // namespace vn::engine
