/*
 * Carries incoming MIDI from the threads that receive it to one detached thread, which passes each
 * message to handleIncoming. submit() sorts a message into a ring by its status byte, and run()
 * empties both rings and sleeps on signal_ when they are empty. The counters submitted_ and
 * handled_ let wait() measure how far the thread has come.
 */
#include "engine/engine_context.h"

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "engine/midi_input.h"
#include "platform/core/futex.h"
#include "platform/core/immortal.h"
#include "platform/core/shm_ring.h"

namespace vn::engine {
namespace {

using Lane = platform::ShmRing<IncomingMessage, kInputLaneCapacity>;
using RealtimeLane = platform::ShmRing<IncomingMessage, kRealtimeLaneCapacity>;

// The status is the low byte: 0x403C90 gives 0x90 and takes the ordinary lane, 0xF8 takes the
// real-time one.
bool isRealtime(uint32_t message) { return (message & 0xFF) >= 0xF8; }

class EngineContext {
  public:
    EngineContext() : lane_(std::make_unique<Lane>()), realtime_(std::make_unique<RealtimeLane>()) {
        // Started in the body, once every member is initialised, because run() uses them at once.
        std::thread thread([this] { run(); });
        // Clock messages pace external-clock playback: run ahead of ordinary threads where
        // the system allows it.
        sched_param param{};
        param.sched_priority = sched_get_priority_min(SCHED_FIFO) + 1;
        // The result is ignored: where the system refuses, the thread keeps its ordinary priority.
        pthread_setschedparam(thread.native_handle(), SCHED_FIFO, &param);
        thread.detach();
    }

    bool submit(const IncomingMessage& m) {
        const bool taken = isRealtime(m.message) ? realtime_->push(m) : lane_->push(m);
        if (!taken) return false;
        submitted_.fetch_add(1);
        // Raised after the push and before sleeping_ is read, while run() sets sleeping_ before it
        // reads signal_ and looks at the lanes. So either this thread sees the sleeper and wakes
        // it, or run() sees the message or a changed signal_; swapping the steps could lose a
        // wake-up.
        signal_.fetch_add(1);
        if (sleeping_.load()) platform::futexWake(signal_);
        return true;
    }

    void wait() {
        // Fixed before waiting, so messages that arrive later do not prolong the wait.
        const uint64_t target = submitted_.load();
        std::unique_lock<std::mutex> lock(mutex_);
        ++drainers_;
        done_.wait(lock, [&] { return handled_.load() >= target; });
        --drainers_;
    }

    InputCounts counts() const {
        return {handled_.load(), lane_->overflow.load(), realtime_->overflow.load()};
    }

  private:
    void run() {
        IncomingMessage m{};
        for (;;) {
            // The real-time lane first: a start or a clock never waits behind a flood.
            if (realtime_->pop(m) || lane_->pop(m)) {
                handleIncoming(m);
                handled_.fetch_add(1);
                // Taken after handled_ rises, so the notice cannot fall between a waiter's test of
                // handled_ and its sleep.
                std::lock_guard<std::mutex> guard(mutex_);
                if (drainers_ > 0) done_.notify_all();
                continue;
            }
            sleeping_.store(1);
            const uint32_t seen = signal_.load();
            if (realtime_->empty() && lane_->empty()) platform::futexWait(signal_, seen, 1000);
            sleeping_.store(0);
        }
    }

    std::unique_ptr<Lane> lane_;
    std::unique_ptr<RealtimeLane> realtime_;
    std::atomic<uint32_t> signal_{0};
    std::atomic<uint32_t> sleeping_{0};
    std::atomic<uint64_t> submitted_{0};
    std::atomic<uint64_t> handled_{0};
    std::mutex mutex_;
    std::condition_variable done_;
    int drainers_ = 0;
};

// The detached thread keeps using this object, so it must last as long as the process.
EngineContext& context() {
    static platform::ImmortalPerProcess<EngineContext> instance;
    return *instance;
}

}  // namespace

bool submitIncoming(const IncomingMessage& message) { return context().submit(message); }

void waitForEngineContext() { context().wait(); }

InputCounts inputCounts() { return context().counts(); }

}  // namespace vn::engine
