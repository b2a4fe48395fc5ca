#pragma once
// The command map inside the engine: its exports, and what other engine code calls with the engine
// lock already held.
#include "engine/api/commands.h"

namespace vn::engine {
struct State;

// HANDLECMD without the lock: the first command matching device, status and data1 acts when
// data2 equals its trigger.
void handleCommand(State& s, uint8_t device, uint8_t status, uint8_t data1, uint8_t data2);
}  // namespace vn::engine
