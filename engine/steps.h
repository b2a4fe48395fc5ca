#pragma once
// Step data inside the engine: its exports, and what other engine code calls with the engine
// lock already held.
#include "engine/api/steps.h"

namespace vn::engine {
struct State;
// vnSetStep without the lock: stores the flag of an existing track and step, then posts
// vnm_SETSTEP (track, step). The command map toggles steps through it.
void setStepFlag(State& s, uint8_t track, uint8_t pattern, uint8_t step, uint8_t flag);
}  // namespace vn::engine
