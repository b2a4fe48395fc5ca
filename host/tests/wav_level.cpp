/*
 * Loads a whole WAV file into memory, walks its RIFF chunks and reduces the first data chunk to
 * one root mean square. The walk keeps the sample format and width from the fmt chunk, so that
 * chunk has to come before the data. The data chunk ends the walk with an answer either way.
 * Channels are not told apart: every sample counts the same in the mean.
 */
#include "host/tests/wav_level.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace vn::test {
namespace {

// The top byte is made unsigned before its shift; as a promoted int, a byte of 0x80 or more would
// be shifted into the sign bit.
uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// One sample as a value in -1..1.
double sampleAt(const uint8_t* p, uint16_t format, uint16_t bits) {
    if (format == 3 && bits == 32) {
        float f;
        std::memcpy(&f, p, 4);
        return f;
    }
    switch (bits) {
        case 8:
            return (p[0] - 128) / 128.0;
        case 16:
            return static_cast<int16_t>(le16(p)) / 32768.0;
        case 24:
            // The three bytes go into the top of a 32-bit word, so their sign bit becomes the
            // word's own: 00 00 80 gives 0x80000000, which is -1.0.
            return static_cast<int32_t>(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 |
                                        uint32_t(p[2]) << 24) /
                   2147483648.0;
        default:
            return static_cast<int32_t>(le32(p)) / 2147483648.0;
    }
}

}  // namespace

std::optional<double> wavRmsLevel(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return std::nullopt;

    uint16_t format = 0, bits = 0;
    for (std::size_t pos = 12; pos + 8 <= bytes.size();) {
        const uint8_t* chunk = bytes.data() + pos;
        const std::size_t size = le32(chunk + 4);
        // A chunk that claims more than the file holds is cut to what is there, so a truncated
        // recording is still measured.
        const std::size_t avail = std::min(size, bytes.size() - pos - 8);
        if (std::memcmp(chunk, "fmt ", 4) == 0 && avail >= 16) {
            format = le16(chunk + 8);
            bits = le16(chunk + 22);
            if (format == 0xFFFE && avail >= 26) format = le16(chunk + 32);  // extensible
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            const bool integer =
                format == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
            const bool known = integer || (format == 3 && bits == 32);
            if (!known) return std::nullopt;
            const std::size_t width = bits / 8;
            const std::size_t count = avail / width;
            // Without one whole sample the level is silence, and the division below never sees a
            // zero count.
            if (count == 0) return 0.0;
            double sum = 0;
            for (std::size_t i = 0; i < count; ++i) {
                const double v = sampleAt(chunk + 8 + i * width, format, bits);
                sum += v * v;
            }
            return std::sqrt(sum / static_cast<double>(count));
        }
        // Chunks start at even offsets: a size of 5 moves on by 8 + 5 + 1 = 14 bytes.
        pos += 8 + size + (size & 1);
    }
    return std::nullopt;
}

}  // namespace vn::test
