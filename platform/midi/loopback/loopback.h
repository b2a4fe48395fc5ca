#pragma once
// Loopback MIDI devices for tests and machines without MIDI (VEXLOR_MIDI=loopback:IN,OUT).
// The last kSentCapacity messages sent to the outputs are kept with a monotonic timestamp
// (older ones make room, so a long playback keeps its memory); with VEXLOR_MIDI_LOG=FILE every
// message is appended to FILE as "<microseconds> out <device> <hex bytes>", one write() per
// batch of sends.
// Lines "<device> <hex bytes>" written to the path in VEXLOR_MIDI_IN feed the inputs.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vn::platform::midi::loopback {

struct SentMessage {
    uint64_t micros;
    unsigned device;
    std::vector<uint8_t> bytes;
};

constexpr std::size_t kSentCapacity = 1 << 16;

// What this process sent to loopback outputs since the last clearSent(): the last
// kSentCapacity messages, oldest first.
std::vector<SentMessage> sent();
void clearSent();
// Messages that made room for later ones since the last clearSent().
uint64_t sentOverwritten();
// Feeds bytes to an input device as if they had arrived (a short message or system exclusive).
void feedInput(unsigned device, const std::vector<uint8_t>& bytes);
// Waits until every fed message has been delivered to the callback.
void drainInput();

}  // namespace vn::platform::midi::loopback
