#pragma once
// The song grid inside the engine: its exports, and what other engine code calls with the engine
// lock already held.
#include "engine/api/song_grid.h"

namespace vn::engine {
struct State;
// Without the lock, for the recording step of playback: as the exports of the same names.
void setSongCell(State& s, int track, int position, int16_t pattern);
// setSongCell for every cell of the rectangle (clipped to the grid), track outer, with one
// notice for all of them.
void setSongCells(State& s, int firstTrack, int lastTrack, int firstPosition, int lastPosition,
                  int16_t pattern);
void setSongPos(State& s, int position);
void setSongEnd(State& s, int position);
}  // namespace vn::engine
