#pragma once
// Mutes and mute sets inside the engine: its exports, and what other engine code calls with the
// engine lock already held.
#include "engine/api/mutes.h"

namespace vn::engine {
struct State;
// Without the lock, for the step player's queued recall and the command map.
void setMute(State& s, uint8_t track, uint8_t flag);
void loadMutes(State& s, int index);
}  // namespace vn::engine
