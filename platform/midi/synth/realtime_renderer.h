#pragma once
// Renders audio into a WAV file at the pace of the wall clock, on a thread of its own. Block n
// is rendered once its end, start + (n + 1) x block length, has come, so what is sent during a
// block sounds at about the time it was sent, and the file grows as long as the time passes.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/midi/synth/wav_file.h"

namespace vn::platform::midi::synth {

class RealtimeRenderer {
  public:
    using RenderBlock = std::function<void(int16_t* interleaved, std::size_t frames)>;
    using FailureHandler = std::function<void(const std::string& error)>;

    // Starts at once; writer is open for sampleRate and channels. onFailure is called on the
    // render thread when the file takes no more, after which rendering ends.
    RealtimeRenderer(std::unique_ptr<WavWriter> writer, unsigned sampleRate, unsigned channels,
                     std::size_t blockFrames, RenderBlock render, FailureHandler onFailure);
    ~RealtimeRenderer();  // stop()
    RealtimeRenderer(const RealtimeRenderer&) = delete;
    RealtimeRenderer& operator=(const RealtimeRenderer&) = delete;

    // Ends rendering and finalises the file; nothing is rendered after it returns.
    void stop();

  private:
    using Clock = std::chrono::steady_clock;
    void run();
    Clock::duration durationOf(uint64_t frames) const;

    std::unique_ptr<WavWriter> writer_;
    const unsigned sampleRate_;
    const unsigned channels_;
    const std::size_t blockFrames_;
    RenderBlock render_;
    FailureHandler onFailure_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace vn::platform::midi::synth
