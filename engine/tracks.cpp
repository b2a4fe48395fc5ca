/*
 * Keeps the ordered lists of tracks and song columns. Records sit in fixed stores, and the order
 * is a separate list of slot numbers, so moving or deleting an entry shifts bytes and leaves the
 * records where they are. Track i belongs to column i purely by index, which is why creating,
 * moving and deleting treat both lists alike. Duplicating builds on newTrack() and then overwrites
 * the result with the source. The functions that take State expect the engine lock to be held; the
 * exports take it and cut track indexes to their low byte.
 */
#include "engine/tracks.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/access.h"
#include "engine/hooks.h"

namespace vn::engine {
namespace {

// Marks the lowest free slot as used at once and returns it, or -1 if none is free. The caller
// then has to enter the slot in its order list, or it stays taken without belonging to anything.
template <int N>
int takeFreeSlot(uint8_t (&used)[N]) {
    for (int i = 0; i < N; ++i) {
        if (!used[i]) {
            used[i] = 1;
            return i;
        }
    }
    return -1;
}

// Rotates entries [from, to] (or [to, from]) so that the entry at `from` lands at `to`.
void moveEntry(uint8_t* table, int from, int to) {
    // Moving 0 to 2 in A B C rotates left to B C A, and moving 2 to 0 rotates right to C A B.
    // Equal indexes change nothing.
    if (from < to)
        std::rotate(table + from, table + from + 1, table + to + 1);
    else if (to < from)
        std::rotate(table + to, table + from, table + from + 1);
}

// Expects the count from before the removal: with 4 entries and index 1, the two entries after it
// move down. The caller lowers the count afterwards.
void removeEntry(uint8_t* table, int count, int index) {
    std::memmove(table + index, table + index + 1, static_cast<std::size_t>(count - index - 1));
}

}  // namespace

// Gives back a zeroed record at the end of the list, without the new-track defaults, or null when
// the list or store is full. It posts nothing.
TrackRecord* addTrackRecord(State& s) {
    if (s.trackCount >= kMaxTracks) return nullptr;
    keepGlobals(s);
    const int slot = takeFreeSlot(s.trackStoreUsed);
    if (slot < 0) return nullptr;
    TrackRecord& r = s.trackStore[slot];
    keep(r);
    // The slot goes in at the old count, which is the new last index, before the count rises.
    s.trackSlot[s.trackCount] = static_cast<uint8_t>(slot);
    ++s.trackCount;
    std::memset(&r, 0, sizeof r);
    return &r;
}

// Clears the record and fills in the starting values. StepFlags stay zero, so no step is on
// although all steps already hold a note.
void initNewTrack(TrackRecord& r, int index) {
    std::memset(&r, 0, sizeof r);
    storeName(r.Name, "MIDI Track " + std::to_string(index));
    for (auto& pattern : r.Steps)
        for (StepRecord& step : pattern) step = StepRecord{60, 64, 64, 1};
    std::memset(r.ModDir, 1, sizeof r.ModDir);
    r.Pan = 63;
    r.Volume = 127;
    // Index 15 gets channel 16; index 16 and above get channel 1.
    r.Channel = static_cast<uint8_t>(index < 16 ? index + 1 : 1);
    r.Reserved[0] = 1;
    r.Reserved[1] = 1;
}

// Adds a column that copies copyFrom, or one full of zeros when it is null. The source may lie in
// the same store, since the slot taken here was free and so differs from it.
SongColumn* appendSongColumn(State& s, const SongColumn* copyFrom) {
    if (s.columnCount >= kMaxSongColumns) return nullptr;
    keepGlobals(s);
    const int slot = takeFreeSlot(s.columnStoreUsed);
    if (slot < 0) return nullptr;
    SongColumn& c = s.columnStore[slot];
    keep(c);
    if (copyFrom)
        c = *copyFrom;
    else
        std::memset(&c, 0, sizeof c);
    s.columnSlot[s.columnCount] = static_cast<uint8_t>(slot);
    ++s.columnCount;
    return &c;
}

void removeSongColumn(State& s, int index) {
    if (index < 0 || index >= s.columnCount) return;
    keepGlobals(s);
    // The slot must be released before the next line overwrites the entry that names it.
    s.columnStoreUsed[s.columnSlot[index]] = 0;
    removeEntry(s.columnSlot, s.columnCount, index);
    --s.columnCount;
}

// Does nothing for a missing column, because there can be fewer columns than tracks.
void moveSongColumn(State& s, int from, int to) {
    if (from < 0 || to < 0 || from >= s.columnCount || to >= s.columnCount) return;
    keepGlobals(s);
    moveEntry(s.columnSlot, from, to);
}

// Only the count and the used marks are reset. Old records keep their bytes until addTrackRecord()
// zeroes them on reuse.
void clearTracks(State& s) {
    keepGlobals(s);
    s.trackCount = 0;
    std::memset(s.trackStoreUsed, 0, sizeof s.trackStoreUsed);
}

// Leaves the old cells in the store as well; appendSongColumn() overwrites them when a slot is
// taken again.
void clearSongColumns(State& s) {
    keepGlobals(s);
    s.columnCount = 0;
    std::memset(s.columnStoreUsed, 0, sizeof s.columnStoreUsed);
}

bool newTrack(State& s) {
    // This test comes before the column is added, so a refused track leaves no extra column
    // behind.
    if (s.trackCount >= kMaxTracks) return false;
    // With the column list full, track i still finds column i there.
    const SongColumn* source = s.columnCount >= 2 ? columnAt(s, s.columnCount - 2) : nullptr;
    appendSongColumn(s, source);
    // Taken before the count rises, so it is the index of the new track.
    const int index = s.trackCount;
    TrackRecord* r = addTrackRecord(s);
    initNewTrack(*r, index);
    // Sends controller 7 at 127 with the defaults just set: index 1 sends 0xB1, 7, 127 to device
    // 0. The result is not looked at, so a closed device does not stop the creation.
    sendChannelMessage(s, r->Device, static_cast<uint8_t>(0xB0 + r->Channel - 1), 7, 127);
    notify(s, vnm_NEWTRACK, static_cast<uint16_t>(index), 0);
    return true;
}

namespace {

void deleteTrack(State& s, uint8_t t) {
    // The last track always stays, so the count - 1 used below cannot drop under 0.
    if (t >= s.trackCount || s.trackCount == 1) return;
    keepGlobals(s);
    removeSongColumn(s, t);
    s.trackStoreUsed[s.trackSlot[t]] = 0;
    removeEntry(s.trackSlot, s.trackCount, t);
    --s.trackCount;
    // Only an index past the end is lowered: with three tracks left, 3 becomes 2. A smaller index
    // keeps its number even if another track now sits there.
    if (s.currentTrack >= s.trackCount) s.currentTrack = static_cast<uint8_t>(s.trackCount - 1);
    notify(s, vnm_DELETETRACK, t, s.trackCount);
}

bool moveTrack(State& s, uint8_t from, uint8_t to) {
    if (from >= s.trackCount || to >= s.trackCount) return false;
    keepGlobals(s);
    moveEntry(s.trackSlot, from, to);
    // If a column is missing this changes nothing, but the track has moved and the call still
    // succeeds.
    moveSongColumn(s, from, to);
    notify(s, vnm_MOVETRACK, from, to);
    return true;
}

bool duplicateTrack(State& s, uint8_t source) {
    // The source is checked first, so a bad index creates nothing. It stays valid after
    // newTrack(), which only appends at the end.
    if (source >= s.trackCount || !newTrack(s)) return false;
    const int n = s.trackCount - 1;
    const SongColumn* from = columnAt(s, source);
    SongColumn* to = columnAt(s, n);
    // Either column can be missing when there are fewer columns than tracks; the new track then
    // keeps whatever newTrack() left it.
    if (from && to) {
        keep(*to);
        *to = *from;
    }
    TrackRecord& copy = *trackAt(s, n);
    keep(copy);
    // Replaces the defaults, channel and device included. The copied settings are not sent to any
    // device.
    copy = *trackAt(s, source);
    // nameView() looks into copy.Name itself, so the text needs its own string before storeName()
    // writes over those bytes.
    std::string name(nameView(copy.Name));
    storeName(copy.Name, name + " copy");
    notify(s, vnm_DUPETRACK, source, s.trackCount);
    return true;
}

TrackRecord* track(const Locked& lock, uint16_t index) {
    State* s = ready(lock);
    return s ? trackAt(*s, lowByte(index)) : nullptr;
}

}  // namespace
}  // namespace vn::engine

using namespace vn::engine;

extern "C" uint8_t vnNewTrk() {
    Locked lock;
    State* s = ready(lock);
    return s && newTrack(*s) ? 1 : 0;
}

// Answers false on every path, a successful delete included.
extern "C" uint8_t vnDeleteTrk(uint16_t track) {
    Locked lock;
    // Since the answer is fixed, a caller learns of success from vnm_DELETETRACK or from
    // vnTrkCount.
    if (State* s = ready(lock)) deleteTrack(*s, lowByte(track));
    return 0;
}

extern "C" uint8_t vnMoveTrk(uint16_t from, uint16_t to) {
    Locked lock;
    State* s = ready(lock);
    return s && moveTrack(*s, lowByte(from), lowByte(to)) ? 1 : 0;
}

// Answers false also when it has cleared the track.
extern "C" uint8_t vnResetTrk(uint16_t index) {
    Locked lock;
    if (TrackRecord* r = track(lock, index)) {
        keep(r->Steps);
        keep(r->StepFlags);
        // Clears the steps of all patterns to 0, not to the values of a new track. Name, channel
        // and the other settings stay.
        std::memset(r->Steps, 0, sizeof r->Steps);
        std::memset(r->StepFlags, 0, sizeof r->StepFlags);
        notify(*lock, vnm_RESETTRACK, lowByte(index), 0);
    }
    return 0;
}

extern "C" uint8_t vnDuplicateTrk(uint16_t track) {
    Locked lock;
    State* s = ready(lock);
    return s && duplicateTrack(*s, lowByte(track)) ? 1 : 0;
}

extern "C" uint8_t vnTrkCount() {
    Locked lock;
    State* s = ready(lock);
    return s ? s->trackCount : 0;
}

extern "C" uint8_t vnSetTrkName(uint16_t index, const ShortString* name) {
    Locked lock;
    TrackRecord* r = track(lock, index);
    if (!r) return 0;
    // A null name is stored as an empty one and still counts as success.
    storeName(r->Name, vn::platform::viewOf(name));
    notify(*lock, vnm_SETTRACKNAME, lowByte(index), 0);
    return 1;
}

// A missing track gives an empty name, which looks the same as a track without one.
extern "C" void vnGetTrkName(uint16_t index, ShortString* result) {
    Locked lock;
    const TrackRecord* r = track(lock, index);
    vn::platform::assignTo(result, r ? nameView(r->Name) : std::string_view(""));
}

extern "C" uint8_t vnSetTrkType(uint16_t index, uint8_t type) {
    Locked lock;
    TrackRecord* r = track(lock, index);
    if (!r) return 0;
    keep(r->Type);
    r->Type = type;
    // Posts 0 in place of the type, so listeners read it with vnGetTrkType.
    notify(*lock, vnm_SETTRACKTYPE, lowByte(index), 0);
    return 1;
}

extern "C" uint8_t vnGetTrkType(uint16_t index) {
    Locked lock;
    const TrackRecord* r = track(lock, index);
    return r ? r->Type : 0;
}

// Adds the flag values, not the number of set steps, and wraps at 256: 32 flags of 9 make 288 and
// answer 32.
extern "C" uint8_t vnGetStepSum(uint16_t index, uint16_t pattern) {
    Locked lock;
    const TrackRecord* r = track(lock, index);
    if (!r) return 0;
    uint8_t sum = 0;
    for (uint8_t flag : r->StepFlags[lowByte(pattern)]) sum = static_cast<uint8_t>(sum + flag);
    return sum;
}

extern "C" uint8_t vnGetFirstStep(uint16_t index, uint16_t pattern) {
    Locked lock;
    const TrackRecord* r = track(lock, index);
    if (!r) return 1;
    const uint8_t* flags = r->StepFlags[lowByte(pattern)];
    // Step 32 needs no test, because it is the answer both when only it is set and when no step
    // is.
    for (int step = 1; step < kSteps; ++step)
        if (flags[step - 1]) return static_cast<uint8_t>(step);
    return kSteps;
}

extern "C" uint8_t vnGetLastStep(uint16_t index, uint16_t pattern) {
    Locked lock;
    const TrackRecord* r = track(lock, index);
    // A missing track answers 32 here and 1 in vnGetFirstStep, which together span the whole
    // pattern.
    if (!r) return kSteps;
    const uint8_t* flags = r->StepFlags[lowByte(pattern)];
    // Searches downwards and leaves out step 1, which is the answer in either case. An empty
    // pattern therefore gives last 1 and first 32.
    for (int step = kSteps; step > 1; --step)
        if (flags[step - 1]) return static_cast<uint8_t>(step);
    return 1;
}
