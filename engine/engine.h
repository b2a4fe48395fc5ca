#pragma once
// What every part of the engine uses: the export macro, the locked view of the shared state
// and the two posting routines.
#include <cstdint>

#include "engine/messages.h"
#include "engine/state.h"

// Exports are C functions named in upper case; in the code they keep their own names:
//   VN_EXPORT(int16_t, vnGetSongCell, VNGETSONGCELL)(uint16_t track, uint16_t pos) { ... }
#define VN_EXPORT(ret, name, exported) \
    extern "C" __attribute__((visibility("default"))) ret name
// The exported symbol names are set by asm labels in the declaration headers (engine/api/*.h).

namespace vn::engine {

// Holds the engine lock for its scope. state() is null when this session has no engine
// segment (no vnInitMidi has run yet): exports then answer as on empty lists.
class Locked {
public:
    Locked();
    ~Locked();
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

    State* state() const { return state_; }
    explicit operator bool() const { return state_ != nullptr; }
    State* operator->() const { return state_; }
    State& operator*() const { return *state_; }

private:
    State* state_;
};

// Creates the session's segment, or opens the existing one; null when the system refuses.
// Used by vnInitMidi only; everything else attaches through Locked.
State* createState();

// Posts to every window of the notify list, first added first (NotifyClients).
void notifyClients(State& s, uint16_t message, uint16_t wParam, int32_t lParam);
// The same by catalogue index, with the registered number of that message.
void notify(State& s, Msg msg, uint16_t wParam, int32_t lParam);
// Posts to every window of the MIDI-window list (NotifyMidiWindows).
void notifyMidiWindows(State& s, Msg msg, uint16_t wParam, int32_t lParam);

}  // namespace vn::engine
