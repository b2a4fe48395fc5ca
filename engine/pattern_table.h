#pragma once
// The pattern table inside the engine: its exports, and what other engine code calls with the
// engine lock already held.
#include "engine/api/pattern_table.h"

namespace vn::engine {
// Beats per minute of tempo and prescale, and back; 0 divisors answer 0 and 6000.
int16_t bpmOf(uint16_t tempo, uint8_t prescale);
uint16_t tempoOfBpm(uint16_t bpm, uint8_t prescale);
}  // namespace vn::engine
