#pragma once
// What every part of the engine uses: the export macro, the locked view of the shared state
// and the two posting routines.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/messages.h"
#include "engine/state.h"

namespace vn::platform {
class SharedSegment;
}

namespace vn::engine {

class Outbox;

// Holds the engine lock for its scope. state() is null when this session has no engine
// segment (no vnInitMidi has run yet): exports then answer as on empty lists.
//
// The lock may be taken again by its holder (an export calling another); the outermost
// release ends the export: it makes the export's changes stand (see keep) and then, with the
// lock released, posts what the export notified, so no process waits while windows are
// posted to. An export left by an exception is undone and posts nothing.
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
    Outbox* outbox_;
    int exceptions_;
};

// The steps of the host's timer find the engine lock free (engine/step_watch.h). The timer's
// thread calls beginTimerStep before it takes the lock for a step, and, under that lock,
// setNextStepDue with when the next step is due (platform::monotonicMicros; 0: none); both take
// effect at the outermost release, once the step's output has left. publishNextStepDue does it
// at once (the timer starts or stops).
void beginTimerStep();
void setNextStepDue(uint64_t due);
void publishNextStepDue(uint64_t due);

// Saves the shared bytes [p, p + n) before the current export first changes them. A process
// that dies before its export ends (killed, or ended by a signal) leaves them saved, and the
// next process to take the lock writes them back: to every other process the export happened
// whole or not at all. Every export that changes more than one word keeps what it changes
// first; only under the lock.
void keep(const void* p, std::size_t n);
template <typename T>
void keep(const T& object) {
    keep(&object, sizeof object);
}

// Calls hook at every keep() from now on (null stops it): tests end a process there, at a
// chosen point inside an export.
__attribute__((visibility("default"))) void setKeepHookForTests(void (*hook)());
// Calls hook at every outermost release from now on (null stops it), once the export's changes
// stand and the lock is free, before its output, notifications and clock request leave.
__attribute__((visibility("default"))) void setReleaseHookForTests(void (*hook)());

// Checks keep() for tests: while on, every outermost hold of the engine lock compares, at its
// release, the state with a copy taken at its start; a block that changed without being kept is
// listed (its offset in the state) until unkeptWritesForTests() takes the list. On from the
// start when VEXLOR_CHECK_KEEPS is set. Costs a copy of the whole state per hold.
__attribute__((visibility("default"))) void setKeepCheckForTests(bool on);
__attribute__((visibility("default"))) std::vector<std::size_t> unkeptWritesForTests();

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

// Posts to every window of the notify list, first added first (NotifyClients), once the
// outermost lock is released.
void notifyClients(State& s, uint16_t message, uint16_t wParam, int32_t lParam);
// The same by catalogue index, with the registered number of that message.
void notify(State& s, Msg msg, uint16_t wParam, int32_t lParam);
// notify() for every (w, l) from (firstW, firstL) to (lastW, lastL), w outer: what a loop
// over a rectangle of song cells posts, gathered as one notice.
void notifyBlock(State& s, Msg msg, uint16_t firstW, uint16_t lastW, int32_t firstL, int32_t lastL);
// Posts to every window of the MIDI-window list (NotifyMidiWindows).
void notifyMidiWindows(State& s, Msg msg, uint16_t wParam, int32_t lParam);

}  // namespace vn::engine
