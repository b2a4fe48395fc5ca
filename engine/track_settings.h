#pragma once
// Track settings inside the engine: its exports, and what other engine code calls with the engine
// lock already held.
#include "engine/api/track_settings.h"

namespace vn::engine {
struct State;
// vnSetVoice and vnSetBank without the lock: store, send to the track's device, post.
// Song loading sends every loaded track's program and bank through them.
void setVoice(State& s, uint8_t track, uint8_t program);
void setBank(State& s, uint8_t track, uint8_t bank);
}  // namespace vn::engine
