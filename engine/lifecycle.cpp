#include "engine/lifecycle.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/access.h"
#include "engine/api/playback_modes.h"
#include "engine/hooks.h"
#include "engine/host_requests.h"
#include "engine/notifications.h"
#include "engine/tracks.h"
#include "platform/midi/midi_devices.h"

namespace vn::engine {
namespace {

template <std::size_t N>
void copyDeviceName(char (&out)[N], const std::string& name) {
    std::memset(out, 0, N);
    std::memcpy(out, name.data(), std::min(name.size(), N - 1));
}

// More devices than the tables hold are not counted.
void countAndNameInputs(State& s) {
    namespace midi = platform::midi;
    s.outputDeviceCount =
        static_cast<uint16_t>(std::min<unsigned>(midi::outputCount(), kOutputDeviceSlots));
    s.inputDeviceCount =
        static_cast<uint16_t>(std::min<unsigned>(midi::inputCount(), kInputDeviceSlots));
    for (int i = 0; i < s.inputDeviceCount; ++i) {
        copyDeviceName(s.inputDevices[i].name, midi::inputName(static_cast<unsigned>(i)));
        s.inputDevices[i].opened = 0;
    }
}

void nameOutputs(State& s) {
    for (int i = 0; i < s.outputDeviceCount; ++i) {
        copyDeviceName(s.outputDevices[i].name,
                       platform::midi::outputName(static_cast<unsigned>(i)));
        s.outputDevices[i].sync = 0;
        s.outputDevices[i].opened = 0;
    }
}

// vnCloseMidi's work: no callback may run on the data freed here.
void closeEngine(State& s) {
    // No callback may run on the data freed below.
    keepGlobals(s);
    keep(s.phrases.count);
    keep(s.muteSets.count);
    keep(s.commands.count);
    stopEverythingForClose(s);
    // Posted first: the clients handle it once the data are gone.
    notify(s, vnm_SHUTDOWN, s.currentTrack, s.currentPattern);
    clearTracks(s);
    clearSongColumns(s);
    s.phrases.count = 0;
    s.muteSets.count = 0;
    s.commands.count = 0;
    s.listsExist = 0;
    closeAllDevices(s);
    s.inited = 0;
}

void resetPhraseList(State& s) {
    s.phrases.count = 1;
    s.phrases.items[0] = PhraseRecord{};
    s.phrases.items[0].length = 1;
}

}  // namespace

void setStartupValues(State& s) {
    keepGlobals(s);
    keepFrom(s.phrases, 0, 1);
    keep(s.commands.count);
    keep(s.muteSets.count);
    s.inited = 1;
    s.globalBlock.reservedWord = -1;
    s.globalBlock.PPQ = 24;
    s.globalBlock.UseSync = 0;
    for (PatternEntry& e : s.patternTable) e = PatternEntry{120, 32, 32, 1};
    s.currentStep = 1;
    s.currentPhrase = 0;
    s.currentElement = 1;
    s.rangeStart = 3;
    s.rangeEnd = 8;
    s.queuedPattern = 0;
    s.songStart = 0;
    s.songEnd = 0;
    s.songPosition = 0;
    s.recording = 0;
    s.playMode = kQueuedPatternPlay;
    s.playing = 0;
    s.inClockDevice = 0;
    s.clockMode = kInternalClock;
    s.mapNameLen = 0;
    s.muteQ = 0;
    s.muteQSet = -1;
    s.trainMode = 0;
    s.useMap = 0;

    resetPhraseList(s);
    clearSongColumns(s);
    s.notifyList.count = 0;
    s.midiWindowList.count = 0;
    s.windowListsExist = 1;
    s.commands.count = 0;
    s.muteSets.count = 0;
    s.listsExist = 1;
}

}  // namespace vn::engine

using namespace vn::engine;

extern "C" int16_t vnInitMidi() {
    if (!createState()) return kNoOutputDevice;
    {
        Locked lock;
        if (!lock) return kNoOutputDevice;
        State& s = *lock;
        if (s.inited && s.listsExist) {
            // Starting again while ready would orphan the tracks' song columns: nothing changes.
            if (hostLives(s)) return kEngineReady;
            // Its host died without closing it: this process takes its place and closes it
            // first, so that its clients are told and its devices no longer read as opened.
            keepPlayback(s);
            becomeHost(s);
            closeEngine(s);
        }
    }  // released here, so the dead host's clients get their notices before the lists start over

    Locked lock;
    if (!lock) return kNoOutputDevice;
    State& s = *lock;
    if (s.inited && s.listsExist) return kEngineReady;  // another process started it meanwhile
    keepPlayback(s);
    countAndNameInputs(s);
    if (s.outputDeviceCount == 0) return kNoOutputDevice;
    nameOutputs(s);
    registerEngineMessages(s);
    setStartupValues(s);
    becomeHost(s);
    return kEngineReady;
}

extern "C" void vnCloseMidi() {
    Locked lock;
    if (State* s = ready(lock)) closeEngine(*s);
}

// An engine whose host has died runs nothing, whatever its flag says.
extern "C" uint8_t vnMidiInited() {
    bool inited;
    {
        Locked lock;
        inited = lock && lock->inited;
    }
    const State* s = attachedState();
    return inited && s && hostLives(*s) ? 1 : 0;
}
