#pragma once
// The engine lifecycle inside the engine: its exports, and what other engine code calls with the
// engine lock already held.
#include "engine/api/lifecycle.h"

namespace vn::engine {
struct State;

// Sets every start-up value and creates the lists (vnInitMidi step 7).
void setStartupValues(State& s);
}  // namespace vn::engine
