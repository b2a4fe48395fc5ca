#pragma once
// Phrases inside the engine: its exports, and what other engine code calls with the engine
// lock already held.
#include "engine/api/phrases.h"

namespace vn::engine {
struct State;
// vnResetPhrases without the lock (the song reset calls it).
void resetPhrases(State& s);
}  // namespace vn::engine
