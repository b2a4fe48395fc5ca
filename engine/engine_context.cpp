#include "engine/engine_context.h"

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <memory>
#include <thread>

namespace vn::engine {
namespace {

class EngineContext {
public:
    EngineContext() : thread_([this] { run(); }) {
        // Clock messages pace external-clock playback: run ahead of ordinary threads where
        // the system allows it.
        sched_param param{};
        param.sched_priority = sched_get_priority_min(SCHED_FIFO) + 1;
        pthread_setschedparam(thread_.native_handle(), SCHED_FIFO, &param);
        thread_.detach();
    }

    void post(std::function<void()> job) {
        {
            std::lock_guard<std::mutex> guard(mutex_);
            jobs_.push_back(std::move(job));
            ++queued_;
        }
        wake_.notify_one();
    }

    void wait() {
        std::unique_lock<std::mutex> guard(mutex_);
        const uint64_t target = queued_;
        done_.wait(guard, [&] { return finished_ >= target; });
    }

private:
    void run() {
        std::unique_lock<std::mutex> guard(mutex_);
        for (;;) {
            wake_.wait(guard, [&] { return !jobs_.empty(); });
            std::function<void()> job = std::move(jobs_.front());
            jobs_.pop_front();
            guard.unlock();
            job();
            guard.lock();
            ++finished_;
            done_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::deque<std::function<void()>> jobs_;
    uint64_t queued_ = 0;
    uint64_t finished_ = 0;
    std::thread thread_;
};

// Lives until the process ends: input threads of the device layer may deliver up to exit,
// so the context is never destroyed behind them. A child made by fork() has no thread of its
// parent's context and starts one of its own.
EngineContext& context() {
    static std::mutex guard;
    static EngineContext* instance = nullptr;
    static pid_t owner = 0;
    std::lock_guard<std::mutex> lock(guard);
    if (!instance || owner != getpid()) {
        instance = std::make_unique<EngineContext>().release();
        owner = getpid();
    }
    return *instance;
}

}  // namespace

void runInEngineContext(std::function<void()> job) { context().post(std::move(job)); }

void waitForEngineContext() { context().wait(); }

}  // namespace vn::engine
