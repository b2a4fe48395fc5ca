// Incoming MIDI: train mode, the command map and the external clock.
#include "engine/midi_input.h"

#include <unistd.h>

#include <atomic>

#include "engine/access.h"
#include "engine/command_map.h"
#include "engine/devices.h"
#include "engine/engine_context.h"
#include "engine/playback.h"
#include "engine/transport.h"
#include "platform/midi/midi_devices.h"

namespace vn::engine {
namespace {

// Per input device of this process: bumped at every opening and closing, so a message queued
// under an earlier opening is dropped.
std::atomic<uint32_t> gInputGeneration[kInputDeviceSlots];
std::atomic<bool> gInputOpenHere[kInputDeviceSlots];

void externalStart(State& s) {
    keepPlayback(s);
    notify(s, vnm_STARTPLAY, 0, 0);
    seedFromTimeOfDay(s);
    // A start while playing begins again: the notes still sounding are ended first.
    if (s.playing && s.playback.pendingExists) flushPendingNotes(s);
    // The incoming clock takes over from an internal timer, if one ran.
    releaseInternalClock(s);
    beginPlayback(s);
    s.playback.externalClock = 1;
    s.clocksPerStep = computeClocksPerStep(s);
    s.clockCounter = 0;
    s.currentStep = 1;
    s.firstStep = 0;
    sendStartPrograms(s);
    if (s.globalBlock.UseSync) sendToSyncDevices(s, kMidiStart);
}

// The same steps as vnStopPlay, which also stops an internal timer that still runs.
void externalStop(State& s) { stopPlay(s); }

constexpr Msg kTrainMessages[7] = {
    vnm_MIDINOTEOFF,       vnm_MIDINOTEON,       vnm_MIDIKEYAFTERTOUCH, vnm_MIDICONTROLCHANGE,
    vnm_MIDIPROGRAMCHANGE, vnm_MIDICHAFTERTOUCH, vnm_MIDIPITCHBEND};

void channelMessage(State& s, uint32_t instance, uint32_t param1) {
    const auto status = static_cast<uint8_t>(param1);
    if (s.trainMode) {
        notifyMidiWindows(s, kTrainMessages[(status >> 4) - 8], status,
                          static_cast<int32_t>(param1));
        return;
    }
    if (s.useMap && s.commands.count > 0)
        handleCommand(s, static_cast<uint8_t>(instance), status, static_cast<uint8_t>(param1 >> 8),
                      static_cast<uint8_t>(param1 >> 16));
}

}  // namespace

void externalClockTick(State& s) {
    keepStep(s);
    ++s.clockCounter;
    if (s.clockCounter >= s.clocksPerStep || !s.firstStep) {
        s.clockCounter = 0;
        playModeStep(s);
        s.firstStep = 1;
    } else if (s.globalBlock.UseSync) {
        sendToSyncDevices(s, kMidiClock);
    }
}

void handleMidi(State& s, uint16_t message, uint32_t instance, uint32_t param1) {
    if (message != kMimData) return;
    const auto status = static_cast<uint8_t>(param1);
    if (status >= 0x80 && status <= 0xEF) {
        channelMessage(s, instance, param1);
        return;
    }
    if (status != kMidiClock && status != kMidiStart && status != kMidiStop) return;
    if (s.clockMode == kInternalClock || instance != s.inClockDevice) return;
    if (status == kMidiStart) {
        externalStart(s);
    } else if (status == kMidiStop) {
        externalStop(s);
    } else if (s.playing) {
        externalClockTick(s);
    }
}

void noteInputOpened(unsigned device) {
    if (device >= kInputDeviceSlots) return;
    ++gInputGeneration[device];
    gInputOpenHere[device] = true;
}

void noteInputClosed(unsigned device) {
    if (device >= kInputDeviceSlots) return;
    ++gInputGeneration[device];
    gInputOpenHere[device] = false;
}

bool inputOpenedHere(unsigned device) {
    return device < kInputDeviceSlots && gInputOpenHere[device];
}

void onPlatformInput(unsigned device, uintptr_t instance, const platform::midi::InputEvent& event) {
    // System-exclusive data is not for the engine.
    if (event.kind != platform::midi::InputEvent::Short || device >= kInputDeviceSlots) return;
    submitIncoming({device, gInputGeneration[device], event.shortMessage, instance});
}

void handleIncoming(const IncomingMessage& m) {
    if (gInputGeneration[m.device] != m.generation) return;
    Locked lock;
    State* s = ready(lock);
    // Nothing reaches an engine that has been closed, or a device closed meanwhile.
    if (!s || !s->inited || !s->inputDevices[m.device].opened) return;
    handleMidi(*s, kMimData, static_cast<uint32_t>(m.instance), m.message);
}

void drainMidiInput() { waitForEngineContext(); }

}  // namespace vn::engine

using namespace vn::engine;

extern "C" int16_t vnHandleMidi(uint16_t, uint16_t message, uint32_t instance, uint32_t param1,
                                uint32_t) {
    Locked lock;
    if (State* s = ready(lock)) handleMidi(*s, message, instance, param1);
    return 0;
}

// ExternalClockTick has no exported name; the ordinal table reaches it by this symbol.
extern "C" __attribute__((visibility("hidden"))) void externalClockTickEntry() __asm__(
    "vn_ExternalClockTick");
extern "C" void externalClockTickEntry() {
    Locked lock;
    if (State* s = ready(lock)) externalClockTick(*s);
}

extern "C" void vnSetInClock(uint16_t device) {
    Locked lock;
    if (!lock) return;
    keep(lock->inClockDevice);
    lock->inClockDevice = device;
}

extern "C" uint16_t vnGetInClock() {
    Locked lock;
    return lock ? lock->inClockDevice : 0;
}

extern "C" void vnSetTrainMode(uint8_t flag) {
    Locked lock;
    if (!lock) return;
    keep(lock->trainMode);
    lock->trainMode = flag;
}

extern "C" uint8_t vnGetTrainMode() {
    Locked lock;
    return lock ? lock->trainMode : 0;
}
