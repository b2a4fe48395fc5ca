/*
 * Loads a RIFF/WAVE file whole, walks its chunks into header fields and 16-bit samples, and
 * measures the level of a run of samples. readWav fills its result step by step and returns what
 * it has when the file stops making sense, so a result that is not valid can still carry sizes.
 * Multi-byte header fields and samples are put together by getLe, which keeps the outcome
 * independent of the host's byte order. Sizes claimed by the header and the length really read
 * stay separate, because the tests also read files that are still growing.
 */
#include "platform/tests/support/wav_reader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

namespace vn::platform::test {
namespace {

// Little-endian, for at most 4 bytes: 44 AC 00 00 gives 0x0000AC44, that is 44100.
uint32_t getLe(const uint8_t* at, int bytes) {
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) value |= static_cast<uint32_t>(at[i]) << (8 * i);
    return value;
}

}  // namespace

WavContents readWav(const std::string& path) {
    WavContents wav;
    std::ifstream in(path, std::ios::binary);
    if (!in) return wav;
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    wav.fileSize = bytes.size();
    if (bytes.size() < 12 || std::memcmp(&bytes[0], "RIFF", 4) != 0 ||
        std::memcmp(&bytes[8], "WAVE", 4) != 0)
        return wav;
    wav.riffSize = getLe(&bytes[4], 4);
    bool haveFormat = false;
    std::size_t at = 12;
    // A chunk needs its full 8-byte header here, so body never lies past the end of the file.
    while (at + 8 <= bytes.size()) {
        const uint8_t* chunk = &bytes[at];
        const uint32_t size = getLe(chunk + 4, 4);
        const std::size_t body = at + 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0 && size >= 16 && body + 16 <= bytes.size()) {
            // Format tag 1 is plain PCM; with another tag the fields are still filled in, but the
            // file does not count as valid.
            haveFormat = getLe(&bytes[body], 2) == 1;
            wav.channels = getLe(&bytes[body + 2], 2);
            wav.sampleRate = getLe(&bytes[body + 4], 4);
            wav.bitsPerSample = getLe(&bytes[body + 14], 2);
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            wav.dataSize = size;
            // The format must come before the data: a data chunk met first leaves valid false, and
            // the walk ends there.
            wav.valid = haveFormat;
            if (wav.valid && wav.bitsPerSample == 16) {
                // A file being written may hold a little more than its header says yet.
                const std::size_t available = std::min<std::size_t>(size, bytes.size() - body);
                // An odd last byte, half of a sample, is left out.
                wav.samples.resize(available / 2);
                for (std::size_t i = 0; i < wav.samples.size(); ++i)
                    wav.samples[i] = static_cast<int16_t>(getLe(&bytes[body + 2 * i], 2));
            }
            break;
        }
        // RIFF pads chunks to an even length: a body of 5 bytes moves on by 8 + 5 + 1 = 14.
        at = body + size + (size & 1);
    }
    return wav;
}

double rmsOf(const int16_t* samples, std::size_t count) {
    if (count == 0) return 0.0;
    double sum = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        const double v = samples[i] / 32768.0;
        sum += v * v;
    }
    return std::sqrt(sum / static_cast<double>(count));
}

}  // namespace vn::platform::test
