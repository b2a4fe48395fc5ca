/*
 * Reads and sets the mute flag of single tracks and keeps a bounded list of named snapshots of all
 * the flags, which can be put back later. The exports take the lock and get the state from
 * ready(); with no state they return 0 or do nothing. setMute and loadMutes skip that step for
 * callers already inside the lock. Data is handed to keep or keepFrom while it still has its old
 * value, and written after that.
 */
#include "engine/mutes.h"

#include <algorithm>
#include <cstring>

#include "engine/access.h"

namespace vn::engine {
namespace {

// Accepts a null state, so exports can pass ready(lock) straight in. The pointer aims into the
// list itself: after a deletion the same slot holds the next set.
MuteSetRecord* muteSetAt(State* s, int index) {
    return s && index >= 0 && index < s->muteSets.count ? &s->muteSets.items[index] : nullptr;
}

// The message does not tell which set changed: its parameters are the current step and 0.
void postMuteSet(State& s, Msg msg) { notify(s, msg, s.currentStep, 0); }

// A full list refuses the next set silently.
void saveMutes(State& s, std::string_view name, int16_t value) {
    if (s.muteSets.full()) return;
    MuteSetRecord& set = s.muteSets.items[s.muteSets.count];
    keepFrom(s.muteSets, s.muteSets.count, s.muteSets.count + 1);
    // The slot may still hold a deleted set. Clearing it leaves 0 for tracks beyond trackCount, so
    // a set saved with 4 tracks and loaded with 6 unmutes the last two.
    std::memset(&set, 0, sizeof set);
    storeName(set.name, name);
    set.value = value;
    for (int t = 0; t < s.trackCount; ++t) set.mutes[t] = trackAt(s, t)->Mute;
    ++s.muteSets.count;
    postMuteSet(s, vnm_SAVEMUTES);
}

}  // namespace

void setMute(State& s, uint8_t track, uint8_t flag) {
    TrackRecord* r = trackAt(s, track);
    if (!r) return;
    keep(r->Mute);
    // The flag is stored as given, not reduced to 0 or 1.
    r->Mute = flag;
    notify(s, vnm_SETMUTE, track, flag);
}

void loadMutes(State& s, int index) {
    const MuteSetRecord* set = muteSetAt(&s, index);
    if (!set) return;
    for (int t = 0; t < s.trackCount; ++t) {
        keep(trackAt(s, t)->Mute);
        trackAt(s, t)->Mute = set->mutes[t];
    }
    // One message stands for the whole recall; no vnm_SETMUTE goes out per track.
    postMuteSet(s, vnm_LOADMUTES);
}

}  // namespace vn::engine

using namespace vn::engine;

extern "C" uint8_t vnGetMute(uint8_t track) {
    Locked lock;
    State* s = ready(lock);
    const TrackRecord* r = s ? trackAt(*s, track) : nullptr;
    return r ? r->Mute : 0;
}

extern "C" void vnSetMute(uint8_t track, uint8_t flag) {
    Locked lock;
    if (State* s = ready(lock)) setMute(*s, track, flag);
}

extern "C" int16_t vnMuteCount() {
    Locked lock;
    State* s = ready(lock);
    return static_cast<int16_t>(s ? s->muteSets.count : 0);
}

// An invalid index leaves the caller's string as it was.
extern "C" void vnMuteSetName(int16_t index, ShortString* result) {
    Locked lock;
    if (const MuteSetRecord* set = muteSetAt(ready(lock), index))
        vn::platform::assignTo(result, nameView(set->name));
}

extern "C" void vnSaveMutes(const ShortString* name, int16_t value) {
    Locked lock;
    if (State* s = ready(lock)) saveMutes(*s, vn::platform::viewOf(name), value);
}

extern "C" void vnDeleteMutes(int16_t index) {
    Locked lock;
    State* s = ready(lock);
    if (!muteSetAt(s, index)) return;
    // The whole tail moves, so the whole tail is kept. Deleting set 1 of 5 moves sets 2 to 4 down
    // to 1 to 3.
    keepFrom(s->muteSets, index, s->muteSets.count);
    MuteSetRecord* items = s->muteSets.items;
    std::move(items + index + 1, items + s->muteSets.count, items + index);
    --s->muteSets.count;
    postMuteSet(*s, vnm_DELETEMUTES);
}

extern "C" void vnLoadMutes(int16_t index) {
    Locked lock;
    if (State* s = ready(lock)) loadMutes(*s, index);
}

extern "C" uint8_t vnGetMuteQ() {
    Locked lock;
    State* s = ready(lock);
    return s ? s->muteQ : 0;
}

// Switching MuteQ either way drops a set that was waiting.
extern "C" void vnSetMuteQ(uint8_t flag) {
    Locked lock;
    State* s = ready(lock);
    if (!s) return;
    keep(s->muteQ);
    keep(s->muteQSet);
    s->muteQ = flag;
    // -1 means no set is waiting; muteSetAt refuses it like any index out of range.
    s->muteQSet = -1;
}

extern "C" void vnSetMuteQSet(int16_t index) {
    Locked lock;
    if (State* s = ready(lock)) {
        keep(s->muteQSet);
        // Stored without a range test; loadMutes ignores an index that names no set.
        s->muteQSet = index;
    }
}
