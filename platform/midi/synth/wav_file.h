#pragma once
// 16-bit PCM WAV files. The writer keeps the header valid while the file grows (the sizes are
// patched after every block), so another program can read the file while it is written.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vn::platform::midi::synth {

class WavWriter {
  public:
    WavWriter() = default;
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // Creates or truncates path. With ownFileOnly (a predictable name in a shared folder) a
    // symbolic link, a special file or another user's file is refused. false with *error set.
    bool open(const std::string& path, unsigned sampleRate, unsigned channels, bool ownFileOnly,
              std::string* error);
    // Appends interleaved frames. false, with nothing written, once the file cannot take them:
    // a write error or the format's 4 GiB limit (error() tells which).
    bool append(const int16_t* samples, std::size_t frames);
    void close();

    bool isOpen() const { return fd_ >= 0; }
    uint32_t dataBytes() const { return dataBytes_; }
    const std::string& error() const { return error_; }

  private:
    bool patchSizes();

    int fd_ = -1;
    unsigned channels_ = 0;
    uint32_t dataBytes_ = 0;
    std::string error_;
};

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

}  // namespace vn::platform::midi::synth
