#pragma once
// MIDI devices: the device tables, opening, starting and closing devices, and the output path
// (short and long messages, notes, programs, controllers) that every MIDI byte goes through.
#include "engine/api/export.h"
#include "engine/messages.h"

extern "C" {
int16_t vnGetNumOutDevs() VN_API(VNGETNUMOUTDEVS);
void vnGetDevOutName(uint8_t index, ShortString* result) VN_API(VNGETDEVOUTNAME);
int16_t vnGetNumInDevs() VN_API(VNGETNUMINDEVS);
void vnGetDevInName(uint8_t index, ShortString* result) VN_API(VNGETDEVINNAME);
uint8_t vnOpenDev(uint8_t kind, uint8_t index) VN_API(VNOPENDEV);
uint8_t vnCloseDev(uint8_t kind, uint8_t index) VN_API(VNCLOSEDEV);
uint8_t vnIsDevOpened(uint8_t kind, uint8_t index) VN_API(VNISDEVOPENED);
void vnStartMidi() VN_API(VNSTARTMIDI);
int16_t vnSendShort(uint8_t device, uint8_t status, uint8_t data1, uint8_t data2)
    VN_API(VNSENDSHORT);
int16_t vnPlayNote(uint8_t device, uint8_t channel, uint8_t note, uint8_t velocity)
    VN_API(VNPLAYNOTE);
int16_t vnStopNote(uint8_t device, uint8_t channel, uint8_t note, uint8_t velocity)
    VN_API(VNSTOPNOTE);
void vnChangeVoice(uint8_t device, uint8_t channel, uint8_t program) VN_API(VNCHANGEVOICE);
void vnSendCtrlLSB(uint8_t device, uint8_t channel, uint8_t controller, uint8_t value)
    VN_API(VNSENDCTRLLSB);
void vnSendCtrlMSB(uint16_t a, uint16_t b, uint16_t c, uint16_t d) VN_API(VNSENDCTRLMSB);
void vnSendSync(uint16_t value) VN_API(VNSENDSYNC);
void vnSendLong(uint8_t device, const uint8_t* data, uint16_t length) VN_API(VNSENDLONG);
}

namespace vn::engine {
struct State;

constexpr uint8_t kInputKind = 0;
constexpr uint8_t kOutputKind = 1;

// vnSendShort without the lock: -1 when the output device is out of range or not open, else 0.
// The message leaves once the calling thread releases the engine lock, with everything else
// the thread sent under it, in order (the host sends it; another process hands it to the host).
int16_t sendShort(State& s, uint8_t device, uint8_t status, uint8_t data1, uint8_t data2);
// Note On (0x90 + channel - 1), as vnPlayNote.
int16_t playNote(State& s, uint8_t device, uint8_t channel, uint8_t note, uint8_t velocity);

// A channel message the engine composes itself: a first data byte of 128 or more (a note,
// controller or program that does not exist) is not sent; a second data byte, and both of a
// pitch bend, are values and are clamped to 127. Raw sends of programs do not come here.
void sendComposed(State& s, uint8_t device, uint8_t status, int data1, int data2);

// One system real-time byte (start, clock, stop) to every sync device, ascending.
void sendToSyncDevices(State& s, uint8_t realtime);

// vnCloseDev without the lock.
bool closeDevice(State& s, uint8_t kind, uint8_t index);
// Stops the input devices this process started, so no message reaches the engine any more.
void stopLocalInputs(State& s);
}  // namespace vn::engine
