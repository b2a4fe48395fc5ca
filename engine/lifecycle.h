#pragma once
// The lifecycle inside the engine: its exports, and what other engine code calls with the engine
// lock already held.
#include "engine/api/lifecycle.h"

namespace vn::engine {
struct State;

// Sets every start-up value and creates the lists: vnInitMidi's work once the devices are
// counted and named and the messages registered.
void setStartupValues(State& s);
}  // namespace vn::engine
