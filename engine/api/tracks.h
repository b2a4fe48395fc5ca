#pragma once
// Track list: create, delete, move, reset and copy tracks, their name and type, and summaries
// of their step flags. Track i owns song column i.
#include "engine/api/export.h"

extern "C" {
uint8_t vnNewTrk() VN_API(VNNEWTRK);
uint8_t vnDeleteTrk(uint16_t track) VN_API(VNDELETETRK);
uint8_t vnMoveTrk(uint16_t from, uint16_t to) VN_API(VNMOVETRK);
uint8_t vnResetTrk(uint16_t track) VN_API(VNRESETTRK);
uint8_t vnDuplicateTrk(uint16_t track) VN_API(VNDUPLICATETRK);
uint8_t vnTrkCount() VN_API(VNTRKCOUNT);
uint8_t vnSetTrkName(uint16_t track, const ShortString* name) VN_API(VNSETTRKNAME);
void vnGetTrkName(uint16_t track, ShortString* result) VN_API(VNGETTRKNAME);
uint8_t vnSetTrkType(uint16_t track, uint8_t type) VN_API(VNSETTRKTYPE);
uint8_t vnGetTrkType(uint16_t track) VN_API(VNGETTRKTYPE);
uint8_t vnGetStepSum(uint16_t track, uint16_t pattern) VN_API(VNGETSTEPSUM);
uint8_t vnGetFirstStep(uint16_t track, uint16_t pattern) VN_API(VNGETFIRSTSTEP);
uint8_t vnGetLastStep(uint16_t track, uint16_t pattern) VN_API(VNGETLASTSTEP);
}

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
