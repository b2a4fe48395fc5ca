#pragma once
// How many bytes a short MIDI message of a given status byte has.
#include <cstddef>
#include <cstdint>

namespace vn::platform::midi {

inline std::size_t shortMessageLength(uint8_t status) {
    if (status < 0x80) return 3;  // running status: the bytes as packed
    switch (status & 0xF0) {
        case 0xC0:
        case 0xD0:
            return 2;
        case 0xF0:
            break;
        default:
            return 3;
    }
    switch (status) {
        case 0xF1:
        case 0xF3:
            return 2;
        case 0xF2:
            return 3;
        default:
            return 1;
    }
}

}  // namespace vn::platform::midi
