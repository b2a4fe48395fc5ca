/*
 * Keeps the play position, play range and play settings in fields of the shared State, and posts a
 * message when some of them change. An export takes the lock through Locked; a setter then needs
 * ready to yield a state and otherwise does nothing, while the getters built on readByte need only
 * the state. The functions in vn::engine take no lock, so their callers must hold it. A setter
 * calls keep on a field before overwriting it and posts its message, if it has one, last.
 */
#include "engine/transport.h"

#include "engine/access.h"
#include "engine/host_requests.h"

namespace vn::engine {

void setCurrentPattern(State& s, uint8_t pattern) {
    keep(s.currentPattern);
    s.currentPattern = pattern;
    notify(s, vnm_PATTERNCHANGE, s.currentTrack, pattern);
}

// The limit is computed signed: with no track it is -1, stored as 255.
void setCurrentTrack(State& s, uint8_t track) {
    const int limit = s.trackCount - 1;
    keep(s.currentTrack);
    // With 3 tracks the limit is 2, so a request for 7 selects track 2. The message below carries
    // the stored value, not the requested one.
    s.currentTrack = static_cast<uint8_t>(track > limit ? limit : track);
    notify(s, vnm_TRACKCHANGE, s.currentTrack, s.currentPattern);
}

// In queued-phrase play the index names a phrase and is kept below the phrase count.
void setQueuedPattern(State& s, uint8_t index) {
    // With 4 phrases, index 9 becomes 3. The check uses the play mode in force at this call: other
    // modes store the index as given, and vnSetPlayMode does not adjust it later.
    if (s.playMode == kQueuedPhrasePlay && index >= s.phrases.count)
        index = static_cast<uint8_t>(s.phrases.count - 1);
    keep(s.queuedPattern);
    s.queuedPattern = index;
}

}  // namespace vn::engine

using namespace vn::engine;

namespace {

// Scalar globals outlive vnCloseMidi: the getters read them whenever the state exists.
uint8_t readByte(uint8_t State::*field) {
    Locked lock;
    // A 0 is either the stored value or the answer when there is no state; the caller cannot tell
    // which.
    return lock ? (*lock).*field : 0;
}

// For fields whose change posts no message. The value is not checked, so a range start may lie
// beyond the range end.
void storeByte(uint8_t State::*field, uint8_t value) {
    Locked lock;
    if (State* s = ready(lock)) {
        keep(s->*field);
        s->*field = value;
    }
}

}  // namespace

extern "C" uint8_t vnGetCurrentStep() { return readByte(&State::currentStep); }

extern "C" void vnSetCurrentStep(uint8_t step) {
    Locked lock;
    State* s = ready(lock);
    if (!s) return;
    keep(s->currentStep);
    s->currentStep = step;
    notify(*s, vnm_PLAYEDSTEP, step, 0);
}

extern "C" uint8_t vnGetCurrentPattern() { return readByte(&State::currentPattern); }

extern "C" void vnSetCurrentPattern(uint8_t pattern) {
    Locked lock;
    if (State* s = ready(lock)) setCurrentPattern(*s, pattern);
}

extern "C" uint8_t vnGetCurrentTrack() { return readByte(&State::currentTrack); }

extern "C" void vnSetCurrentTrack(uint8_t track) {
    Locked lock;
    if (State* s = ready(lock)) setCurrentTrack(*s, track);
}

extern "C" void vnSetPatStart(uint8_t pattern) { storeByte(&State::rangeStart, pattern); }
extern "C" uint8_t vnGetPatStart() { return readByte(&State::rangeStart); }
extern "C" void vnSetPatEnd(uint8_t pattern) { storeByte(&State::rangeEnd, pattern); }
extern "C" uint8_t vnGetPatEnd() { return readByte(&State::rangeEnd); }

extern "C" void vnSetPlayMode(uint8_t mode) {
    Locked lock;
    State* s = ready(lock);
    if (!s) return;
    keep(s->playMode);
    s->playMode = mode;
    // The message carries no mode; a receiver reads it with vnGetPlayMode.
    notify(*s, vnm_SETPLAYMODE, 0, 0);
}

extern "C" uint8_t vnGetPlayMode() { return readByte(&State::playMode); }

extern "C" void vnSetQeuePat(uint8_t index) {
    Locked lock;
    if (State* s = ready(lock)) setQueuedPattern(*s, index);
}

extern "C" uint8_t vnGetQeuePat() { return readByte(&State::queuedPattern); }

extern "C" void vnSetUseSync(uint8_t flag) {
    Locked lock;
    if (State* s = ready(lock)) {
        // UseSync lies inside globalBlock, which a pointer to a member of State cannot reach, so
        // storeByte does not serve here.
        keep(s->globalBlock.UseSync);
        s->globalBlock.UseSync = flag;
    }
}

extern "C" uint8_t vnGetUseSync() {
    Locked lock;
    return lock ? lock->globalBlock.UseSync : 0;
}

// The output device table has 256 entries; other indexes name none.
extern "C" void vnSetDevSync(uint16_t device, uint8_t flag) {
    Locked lock;
    State* s = ready(lock);
    if (s && device < kOutputDeviceSlots) {
        keep(s->outputDevices[device].sync);
        s->outputDevices[device].sync = flag;
    }
}

extern "C" uint8_t vnGetDevSync(uint16_t device) {
    Locked lock;
    return lock && device < kOutputDeviceSlots ? lock->outputDevices[device].sync : 0;
}

// Refused silently while playing and for any mode but the two clocks.
extern "C" void vnSetCLockMode(uint8_t mode) {
    Locked lock;
    State* s = ready(lock);
    if (s && !s->playing && (mode == kInternalClock || mode == kExternalClock)) {
        keep(s->clockMode);
        s->clockMode = mode;
    }
}

extern "C" uint8_t vnGetCLockMode() { return readByte(&State::clockMode); }

// Nothing plays once the host, which runs the clock, has died.
extern "C" uint8_t vnIsTheNukPlaying() {
    // readByte releases the lock on return, so the host check below runs without it.
    const uint8_t playing = readByte(&State::playing);
    const State* s = attachedState();
    return playing && s && hostLives(*s) ? 1 : 0;
}
