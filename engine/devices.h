#pragma once
// The device family inside the engine: its exports, and what other engine code calls with the
// engine lock already held.
#include "engine/api/devices.h"

namespace vn::engine {
struct State;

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
