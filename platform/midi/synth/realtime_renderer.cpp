#include "platform/midi/synth/realtime_renderer.h"

#include <vector>

namespace vn::platform::midi::synth {
namespace {

// Further behind than this (the process was stopped, the machine suspended), the schedule
// starts afresh instead of rendering the missed time in one burst.
constexpr auto kMaxLateness = std::chrono::seconds(1);

}  // namespace

RealtimeRenderer::RealtimeRenderer(std::unique_ptr<WavWriter> writer, unsigned sampleRate,
                                   unsigned channels, std::size_t blockFrames, RenderBlock render,
                                   FailureHandler onFailure)
    : writer_(std::move(writer)),
      sampleRate_(sampleRate),
      channels_(channels),
      blockFrames_(blockFrames),
      render_(std::move(render)),
      onFailure_(std::move(onFailure)),
      thread_([this] { run(); }) {}

RealtimeRenderer::~RealtimeRenderer() { stop(); }

void RealtimeRenderer::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
    writer_->close();
}

RealtimeRenderer::Clock::duration RealtimeRenderer::durationOf(uint64_t frames) const {
    // Whole seconds apart so that the product cannot overflow in a long run.
    using std::chrono::nanoseconds;
    const uint64_t seconds = frames / sampleRate_;
    const uint64_t rest = frames % sampleRate_;
    return std::chrono::duration_cast<Clock::duration>(
        std::chrono::seconds(seconds) + nanoseconds(rest * 1'000'000'000ull / sampleRate_));
}

void RealtimeRenderer::run() {
    std::vector<int16_t> block(blockFrames_ * channels_);
    Clock::time_point origin = Clock::now();
    uint64_t frames = 0;  // rendered since origin
    std::unique_lock lock(mutex_);
    for (;;) {
        // Absolute deadlines: a late wake-up shortens the next wait instead of adding up.
        const Clock::time_point due = origin + durationOf(frames + blockFrames_);
        if (wake_.wait_until(lock, due, [this] { return stopping_; })) return;
        lock.unlock();
        render_(block.data(), blockFrames_);
        const bool written = writer_->append(block.data(), blockFrames_);
        lock.lock();
        if (!written) {
            if (onFailure_) onFailure_(writer_->error());
            return;
        }
        frames += blockFrames_;
        const Clock::time_point now = Clock::now();
        if (now - due > kMaxLateness) {
            origin = now;
            frames = 0;
        }
    }
}

}  // namespace vn::platform::midi::synth
