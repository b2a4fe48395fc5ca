#include "engine/api/devices.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/access.h"
#include "engine/api/input.h"
#include "engine/api/playback.h"
#include "engine/hooks.h"
#include "platform/core/message_box.h"
#include "platform/midi/midi_devices.h"

namespace vn::engine {
namespace {

namespace midi = platform::midi;

// Device errors found while the engine lock is held; shown once it is released, so a modal box
// never holds up playback or another program.
thread_local std::vector<std::string> tPendingErrors;

void reportError(unsigned error) { tPendingErrors.push_back(midi::errorText(error)); }

void showPendingErrors() {
    std::vector<std::string> errors;
    errors.swap(tPendingErrors);
    for (const std::string& text : errors)
        platform::showMessageBox(text, "", platform::BoxIcon::None, platform::BoxButtons::Ok);
}

// Runs fn under the engine lock, then shows the errors it found.
template <typename Fn>
auto lockedThenShow(Fn fn) {
    struct Shower {
        ~Shower() { showPendingErrors(); }
    } shower;
    Locked lock;
    return fn(lock);
}

bool outputOpen(const State& s, uint8_t device) {
    return device < s.outputDeviceCount && s.outputDevices[device].opened;
}

uint8_t clampData(int value) { return static_cast<uint8_t>(std::clamp(value, 0, 127)); }

bool openDevice(State& s, uint8_t kind, uint8_t index) {
    if (kind == kInputKind) {
        if (index >= s.inputDeviceCount || s.inputDevices[index].opened) return false;
        keep(s.inputDevices[index]);
        // A handle left open here by an opening that another process has since closed.
        if (inputOpenedHere(index)) {
            midi::closeInput(index);
            noteInputClosed(index);
        }
        const unsigned err = midi::openInput(index, &onPlatformInput, index);
        if (err == midi::kNoError) {
            noteInputOpened(index);
            s.inputDevices[index].opened = 1;
            s.inputDevices[index].handle = static_cast<uint16_t>(index + 1);
        } else {
            reportError(err);
        }
        return s.inputDevices[index].opened;
    }
    if (kind == kOutputKind) {
        if (index >= s.outputDeviceCount || s.outputDevices[index].opened) return false;
        keep(s.outputDevices[index]);
        const unsigned err = midi::openOutput(index);
        if (err == midi::kNoError) {
            s.outputDevices[index].opened = 1;
            s.outputDevices[index].handle = static_cast<uint16_t>(index + 1);
        } else {
            reportError(err);
        }
        return s.outputDevices[index].opened;
    }
    return false;
}

void startInputs(State& s) {
    for (unsigned i = 0; i < s.inputDeviceCount; ++i) {
        if (!s.inputDevices[i].opened) continue;
        const unsigned err = midi::startInput(i);
        if (err != midi::kNoError) reportError(err);
    }
}

}  // namespace

int16_t sendShort(State& s, uint8_t device, uint8_t status, uint8_t data1, uint8_t data2) {
    if (!outputOpen(s, device)) return -1;
    const uint32_t message = status | (uint32_t{data1} << 8) | (uint32_t{data2} << 16);
    return static_cast<int16_t>(midi::sendShort(device, message));
}

int16_t playNote(State& s, uint8_t device, uint8_t channel, uint8_t note, uint8_t velocity) {
    return sendShort(s, device, static_cast<uint8_t>(0x90 + channel - 1), note, velocity);
}

void sendComposed(State& s, uint8_t device, uint8_t status, int data1, int data2) {
    const bool pitchBend = (status & 0xF0) == 0xE0;
    if (!pitchBend && (data1 < 0 || data1 > 127)) return;
    sendShort(s, device, status, pitchBend ? clampData(data1) : static_cast<uint8_t>(data1),
              clampData(data2));
}

void sendToSyncDevices(State& s, uint8_t realtime) {
    for (int i = 0; i < s.outputDeviceCount; ++i)
        if (s.outputDevices[i].sync) sendShort(s, static_cast<uint8_t>(i), realtime, 0, 0);
}

bool closeDevice(State& s, uint8_t kind, uint8_t index) {
    if (kind == kInputKind) {
        if (index >= s.inputDeviceCount || !s.inputDevices[index].opened) return false;
        keep(s.inputDevices[index]);
        // Only the process that opened an input holds its handle; elsewhere clearing the flag
        // is enough: the opener drops what still arrives.
        if (inputOpenedHere(index)) {
            for (unsigned (*step)(unsigned) : {midi::stopInput, midi::resetInput, midi::closeInput}) {
                const unsigned err = step(index);
                if (err != midi::kNoError) reportError(err);
            }
            noteInputClosed(index);
        }
        s.inputDevices[index].opened = 0;
        return true;
    }
    if (kind == kOutputKind) {
        if (index >= s.outputDeviceCount || !s.outputDevices[index].opened) return false;
        keep(s.outputDevices[index]);
        for (unsigned (*step)(unsigned) : {midi::resetOutput, midi::closeOutput}) {
            const unsigned err = step(index);
            // A process that never sent to the device holds no handle of it.
            if (err != midi::kNoError && err != midi::kErrInvalidHandle) reportError(err);
        }
        s.outputDevices[index].opened = 0;
        return true;
    }
    return true;
}

void stopLocalInputs(State& s) {
    for (unsigned i = 0; i < s.inputDeviceCount; ++i)
        if (s.inputDevices[i].opened && inputOpenedHere(i)) midi::stopInput(i);
}

// Called by vnCloseMidi with the lock held: errors are shown at once.
void closeAllDevices(State& s) {
    for (unsigned i = 0; i < s.inputDeviceCount; ++i) closeDevice(s, kInputKind, static_cast<uint8_t>(i));
    for (unsigned i = 0; i < s.outputDeviceCount; ++i)
        closeDevice(s, kOutputKind, static_cast<uint8_t>(i));
    showPendingErrors();
}

void sendChannelMessage(State& s, uint8_t device, uint8_t status, uint8_t data1, uint8_t data2) {
    sendComposed(s, device, status, data1, data2);
}

}  // namespace vn::engine

using namespace vn::engine;

extern "C" int16_t vnGetNumOutDevs() {
    Locked lock;
    return lock ? static_cast<int16_t>(lock->outputDeviceCount) : 0;
}

extern "C" int16_t vnGetNumInDevs() {
    Locked lock;
    return lock ? static_cast<int16_t>(lock->inputDeviceCount) : 0;
}

// Names are returned without a test against the count: an entry never filled is empty.
extern "C" void vnGetDevOutName(uint8_t index, ShortString* result) {
    Locked lock;
    vn::platform::assignTo(result, lock ? lock->outputDevices[index].name : "");
}

extern "C" void vnGetDevInName(uint8_t index, ShortString* result) {
    Locked lock;
    const bool inTable = lock && index < kInputDeviceSlots;
    vn::platform::assignTo(result, inTable ? lock->inputDevices[index].name : "");
}

extern "C" uint8_t vnOpenDev(uint8_t kind, uint8_t index) {
    return lockedThenShow([&](Locked& lock) -> uint8_t {
        return lock && openDevice(*lock, kind, index) ? 1 : 0;
    });
}

extern "C" uint8_t vnCloseDev(uint8_t kind, uint8_t index) {
    return lockedThenShow([&](Locked& lock) -> uint8_t {
        if (!lock) return kind == kInputKind || kind == kOutputKind ? 0 : 1;
        return closeDevice(*lock, kind, index) ? 1 : 0;
    });
}

extern "C" uint8_t vnIsDevOpened(uint8_t kind, uint8_t index) {
    Locked lock;
    if (!lock) return 0;
    if (kind == kInputKind) return index < lock->inputDeviceCount && lock->inputDevices[index].opened;
    if (kind == kOutputKind) return index < lock->outputDeviceCount && lock->outputDevices[index].opened;
    return 0;
}

extern "C" void vnStartMidi() {
    lockedThenShow([](Locked& lock) {
        if (lock) startInputs(*lock);
        return 0;
    });
}

extern "C" int16_t vnSendShort(uint8_t device, uint8_t status, uint8_t data1, uint8_t data2) {
    Locked lock;
    return lock ? sendShort(*lock, device, status, data1, data2) : -1;
}

extern "C" int16_t vnPlayNote(uint8_t device, uint8_t channel, uint8_t note, uint8_t velocity) {
    Locked lock;
    return lock ? playNote(*lock, device, channel, note, velocity) : -1;
}

extern "C" int16_t vnStopNote(uint8_t device, uint8_t channel, uint8_t note, uint8_t velocity) {
    Locked lock;
    return lock ? sendShort(*lock, device, static_cast<uint8_t>(0x80 + channel - 1), note, velocity) : -1;
}

extern "C" void vnChangeVoice(uint8_t device, uint8_t channel, uint8_t program) {
    Locked lock;
    if (lock) sendShort(*lock, device, static_cast<uint8_t>(0xC0 + channel - 1), program, 0);
}

extern "C" void vnSendCtrlLSB(uint8_t device, uint8_t channel, uint8_t controller, uint8_t value) {
    Locked lock;
    if (lock) sendShort(*lock, device, static_cast<uint8_t>(0xB0 + channel - 1), controller, value);
}

extern "C" void vnSendCtrlMSB(uint16_t, uint16_t, uint16_t, uint16_t) {}

extern "C" void vnSendSync(uint16_t) {}

// The device layer copies the bytes before it returns, so the caller's buffer is free at once.
extern "C" void vnSendLong(uint8_t device, const uint8_t* data, uint16_t length) {
    Locked lock;
    if (!lock || !outputOpen(*lock, device) || length == 0 || !data) return;
    vn::platform::midi::sendLong(device, data, length);
}
