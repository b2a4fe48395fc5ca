#pragma once
// MIDI input inside the engine: its exports, and what other engine code calls with the engine
// lock already held.
#include "engine/api/input.h"

namespace vn::platform::midi {
struct InputEvent;
}

namespace vn::engine {
struct State;
struct IncomingMessage;

// vnHandleMidi without the lock.
void handleMidi(State& s, uint16_t message, uint32_t instance, uint32_t param1);
// One incoming clock of external-clock playback.
void externalClockTick(State& s);

// The device layer's callback for an input device opened by this process: hands each message
// to the engine's processing context (engine/engine_context.h).
void onPlatformInput(unsigned device, uintptr_t instance, const platform::midi::InputEvent& event);
// One message on the context thread, under the lock.
void handleIncoming(const IncomingMessage& message);
// This process opened or closed input device `device`: messages still queued from an earlier
// opening are dropped.
void noteInputOpened(unsigned device);
void noteInputClosed(unsigned device);
bool inputOpenedHere(unsigned device);

// Waits until every incoming message delivered so far has been handled by the engine (tests
// and benchmarks; after the device layer's own drain). Never call it holding the engine lock.
__attribute__((visibility("default"))) void drainMidiInput();
}  // namespace vn::engine
