#pragma once
// The track list inside the engine: its exports, and what other engine code calls with the engine
// lock already held.
#include "engine/api/tracks.h"

namespace vn::engine {
struct State;
struct TrackRecord;
struct SongColumn;

// Building blocks of the track table and the song-column list, for every code that rebuilds
// them (track list, song loading and reset, templates). None posts anything.

// A zero-filled record in table slot trackCount, which then grows by one; null at 255 tracks.
TrackRecord* addTrackRecord(State& s);
// The values of a new track with the given index (the record is zero-filled first).
void initNewTrack(TrackRecord& record, int index);
// Appends a column, all 0 or a copy of `copyFrom`; null when the list is full.
SongColumn* appendSongColumn(State& s, const SongColumn* copyFrom);
void removeSongColumn(State& s, int index);
// Takes the column out at `from` and inserts it at `to`; the others keep their order.
void moveSongColumn(State& s, int from, int to);
void clearTracks(State& s);
void clearSongColumns(State& s);

// vnNewTrk: appends a track with its song column and posts vnm_NEWTRACK; false at 255 tracks.
bool newTrack(State& s);
}  // namespace vn::engine
