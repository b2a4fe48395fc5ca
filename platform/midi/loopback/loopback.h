#pragma once
// Loopback MIDI devices for tests and machines without MIDI (VEXLOR_MIDI=loopback:IN,OUT).
// Every message sent to an output is recorded with a monotonic timestamp; with
// VEXLOR_MIDI_LOG=FILE each is appended to FILE as "<microseconds> out <device> <hex bytes>".
// Lines "<device> <hex bytes>" written to the path in VEXLOR_MIDI_IN feed the inputs.
#include <cstdint>
#include <vector>

namespace vn::platform::midi::loopback {

struct SentMessage {
    uint64_t micros;
    unsigned device;
    std::vector<uint8_t> bytes;
};

// What this process sent to loopback outputs so far.
std::vector<SentMessage> sent();
void clearSent();
// Feeds bytes to an input device as if they had arrived (a short message or system exclusive).
void feedInput(unsigned device, const std::vector<uint8_t>& bytes);
// Waits until every fed message has been delivered to the callback.
void drainInput();

}  // namespace vn::platform::midi::loopback
