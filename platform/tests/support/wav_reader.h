#pragma once
// Reads the WAV files that the built-in synthesizer renders, for the tests that listen to it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vn::platform::test {

// What a reader finds in a WAV file.
struct WavContents {
    bool valid = false;     // RIFF/WAVE with a PCM fmt chunk and a data chunk
    uint32_t riffSize = 0;  // as the header says
    uint64_t fileSize = 0;  // as read
    unsigned sampleRate = 0;
    unsigned channels = 0;
    unsigned bitsPerSample = 0;
    uint32_t dataSize = 0;         // as the header says
    std::vector<int16_t> samples;  // interleaved, at most dataSize bytes' worth (16-bit only)
};
WavContents readWav(const std::string& path);

// Root mean square of samples, as a fraction of full scale (0 for none).
double rmsOf(const int16_t* samples, std::size_t count);

}  // namespace vn::platform::test
