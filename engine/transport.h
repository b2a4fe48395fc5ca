#pragma once
// Transport settings inside the engine: its exports, and what other engine code calls with the
// engine lock already held.
#include "engine/api/transport.h"

namespace vn::engine {
struct State;

// Without the lock, for the command map: as the exports of the same names.
void setCurrentPattern(State& s, uint8_t pattern);
void setCurrentTrack(State& s, uint8_t track);
void setQueuedPattern(State& s, uint8_t index);
}  // namespace vn::engine
