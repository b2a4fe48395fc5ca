#pragma once
// Splits the bytes of a long message, which may carry any MIDI stream, into what the
// synthesizer acts on: channel messages (packed like short messages) and system-exclusive
// bodies (without their F0 and F7).
#include <cstddef>
#include <cstdint>
#include <functional>

namespace vn::platform::midi::synth {

using ShortHandler = std::function<void(uint32_t message)>;
using SysexHandler = std::function<void(const uint8_t* body, std::size_t length)>;

// Channel messages may use running status. Real-time bytes are skipped wherever they stand;
// system common messages, stray data bytes and an unterminated system exclusive are dropped.
void splitStream(const uint8_t* data, std::size_t length, const ShortHandler& onShort,
                 const SysexHandler& onSysex);

}  // namespace vn::platform::midi::synth
