#pragma once
// The notification family inside the engine: its exports, and what other engine code calls with the
// engine lock already held.
#include "engine/api/notifications.h"

namespace vn::engine {
struct State;
// Registers the 70 engine message names in catalogue order and keeps their numbers.
void registerEngineMessages(State& s);
}  // namespace vn::engine
