#pragma once
// 16-bit PCM WAV files. The writer keeps the header valid while the file grows (the sizes are
// patched after every block), so another program can read the file while it is written.
#include <cstddef>
#include <cstdint>
#include <string>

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

}  // namespace vn::platform::midi::synth
