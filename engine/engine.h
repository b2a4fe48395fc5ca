#pragma once
// What every part of the engine uses: the export macro, the locked view of the shared state
// and the two posting routines.
#include <cstdint>
#include <memory>

#include "engine/messages.h"
#include "engine/state.h"

namespace vn::platform {
class SharedSegment;
}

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

// The state of this process's mapping without the lock, null before any: for the parts that
// other processes reach without it (the request ring to the host).
State* attachedState();

// A mapping of the current session's engine segment of its own, apart from the exports' one,
// for a thread that must keep its ring while the exports change sessions (the host's request
// service). Null when the session has no engine segment.
std::unique_ptr<platform::SharedSegment> mapStateSegment(State** state);

// Forgets this process's mapping of the engine segment, so that the next vnInitMidi attaches
// to the segment of the session named at that moment. For tests that start a fresh session;
// nothing may be inside the engine meanwhile.
__attribute__((visibility("default"))) void detachState();

// Runs `body` on the state under the engine lock; nothing when no state exists. Lets tests
// arrange what no export can (a foreign name length, fewer song columns than tracks).
__attribute__((visibility("default"))) void withStateForTests(void (*body)(State&, void*),
                                                              void* context);

// Posts to every window of the notify list, first added first (NotifyClients).
void notifyClients(State& s, uint16_t message, uint16_t wParam, int32_t lParam);
// The same by catalogue index, with the registered number of that message.
void notify(State& s, Msg msg, uint16_t wParam, int32_t lParam);
// Posts to every window of the MIDI-window list (NotifyMidiWindows).
void notifyMidiWindows(State& s, Msg msg, uint16_t wParam, int32_t lParam);

}  // namespace vn::engine
