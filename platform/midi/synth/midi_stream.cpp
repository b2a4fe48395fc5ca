#include "platform/midi/synth/midi_stream.h"

#include <vector>

namespace vn::platform::midi::synth {
namespace {

constexpr uint8_t kSysexStart = 0xF0;
constexpr uint8_t kSysexEnd = 0xF7;
constexpr uint8_t kFirstRealtime = 0xF8;

// Data bytes that follow a channel status (Program Change and Channel Pressure take one).
unsigned channelDataCount(uint8_t status) {
    const uint8_t kind = status & 0xF0;
    return kind == 0xC0 || kind == 0xD0 ? 1 : 2;
}

// Data bytes of the system common messages F1 to F6, which the synthesizer has no use for.
unsigned commonDataCount(uint8_t status) {
    switch (status) {
        case 0xF1:
        case 0xF3:
            return 1;
        case 0xF2:
            return 2;
        default:
            return 0;
    }
}

}  // namespace

void splitStream(const uint8_t* data, std::size_t length, const ShortHandler& onShort,
                 const SysexHandler& onSysex) {
    uint8_t running = 0;  // channel status in force, 0 when none
    unsigned skip = 0;    // data bytes of a system common message still to drop
    uint8_t pending[2] = {};
    unsigned have = 0;
    std::vector<uint8_t> sysex;
    bool inSysex = false;

    for (std::size_t i = 0; i < length; ++i) {
        const uint8_t byte = data[i];
        if (byte >= kFirstRealtime) continue;
        if (inSysex) {
            if (byte == kSysexEnd) {
                onSysex(sysex.data(), sysex.size());
                inSysex = false;
                continue;
            }
            if (byte < 0x80) {
                sysex.push_back(byte);
                continue;
            }
            inSysex = false;  // another status ends it unfinished
        }
        if (byte >= 0x80) {
            have = 0;
            skip = 0;
            if (byte < kSysexStart) {
                running = byte;
            } else {
                running = 0;
                if (byte == kSysexStart) {
                    inSysex = true;
                    sysex.clear();
                } else {
                    skip = commonDataCount(byte);
                }
            }
            continue;
        }
        if (skip > 0) {
            --skip;
            continue;
        }
        if (running == 0) continue;
        pending[have++] = byte;
        if (have == channelDataCount(running)) {
            onShort(running | (uint32_t{pending[0]} << 8) |
                    (have == 2 ? uint32_t{pending[1]} << 16 : 0u));
            have = 0;
        }
    }
}

}  // namespace vn::platform::midi::synth
