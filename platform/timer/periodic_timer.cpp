#include "platform/timer/periodic_timer.h"

#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/core/immortal.h"

namespace vn::platform {
namespace {

using Clock = std::chrono::steady_clock;

struct Timer {
    uint16_t id = 0;
    uint32_t periodMs = 0;
    TimerCallback callback = nullptr;
    uintptr_t user = 0;
    uint64_t startMicros = 0;
    bool manual = false;
    std::atomic<uint64_t> missed{0};

    std::mutex mutex;
    std::condition_variable changed;
    bool active = true;
    bool running = false;    // a callback runs now
    std::thread::id runner;  // the thread it runs on
    std::thread thread;      // the timer's own thread (not in manual mode)
};

struct Timers {
    std::mutex mutex;
    std::map<uint16_t, std::shared_ptr<Timer>> byId;
    uint16_t nextId = 1;
};

Timers& timers() {
    static Immortal<Timers> instance;
    return *instance;
}

std::atomic<bool> gFailNextStart{false};

std::atomic<bool>& manualFlag() {
    static std::atomic<bool> flag{[] {
        const char* mode = std::getenv("VEXLOR_TIMER");
        return mode && std::strcmp(mode, "manual") == 0;
    }()};
    return flag;
}

// Runs one period's callback unless the timer has been stopped; false once it is.
bool runPeriod(Timer& t) {
    {
        std::lock_guard<std::mutex> guard(t.mutex);
        if (!t.active) return false;
        t.running = true;
        t.runner = std::this_thread::get_id();
    }
    t.callback(t.id, 0, t.user, 0, 0);
    std::lock_guard<std::mutex> guard(t.mutex);
    t.running = false;
    t.runner = std::thread::id();
    t.changed.notify_all();
    return t.active;
}

void raisePriority() {
    sched_param param{};
    param.sched_priority = sched_get_priority_min(SCHED_FIFO) + 10;
    // Refused without the privilege: the timer then runs at normal priority, where the
    // system would by default let its wake-ups slip by up to 50 us to group them.
    if (pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) != 0)
        prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
}

// The grid starts at the start call, not when the thread first runs.
void timerThread(std::shared_ptr<Timer> t, Clock::time_point start) {
    raisePriority();
    const auto period = std::chrono::milliseconds(t->periodMs);
    auto deadline = start + period;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(t->mutex);
            t->changed.wait_until(lock, deadline, [&] { return !t->active; });
            if (!t->active) return;
        }
        if (!runPeriod(*t)) return;
        // Deadlines stay on the grid of the start. A period whose whole slot has passed is
        // counted and skipped; one that is merely late is served at once.
        deadline += period;
        const auto now = Clock::now();
        while (deadline + period <= now) {
            deadline += period;
            t->missed.fetch_add(1, std::memory_order_relaxed);
        }
    }
}

std::shared_ptr<Timer> find(uint16_t id) {
    Timers& all = timers();
    std::lock_guard<std::mutex> guard(all.mutex);
    auto it = all.byId.find(id);
    return it == all.byId.end() ? nullptr : it->second;
}

std::shared_ptr<Timer> take(uint16_t id) {
    Timers& all = timers();
    std::lock_guard<std::mutex> guard(all.mutex);
    auto it = all.byId.find(id);
    if (it == all.byId.end()) return nullptr;
    std::shared_ptr<Timer> t = std::move(it->second);
    all.byId.erase(it);
    return t;
}

// Marks the timer stopped; true when the caller is its own callback.
bool deactivate(Timer& t) {
    std::lock_guard<std::mutex> guard(t.mutex);
    t.active = false;
    t.changed.notify_all();
    return t.running && t.runner == std::this_thread::get_id();
}

}  // namespace

uint16_t startPeriodicTimer(uint32_t periodMs, uint32_t, TimerCallback callback, uintptr_t user) {
    const Clock::time_point start = Clock::now();
    const uint64_t startMicros = static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(start.time_since_epoch()).count());
    if (gFailNextStart.exchange(false) || periodMs == 0 || !callback) return 0;
    auto t = std::make_shared<Timer>();
    t->periodMs = periodMs;
    t->callback = callback;
    t->user = user;
    t->startMicros = startMicros;
    t->manual = manualTimersEnabled();
    {
        Timers& all = timers();
        std::lock_guard<std::mutex> guard(all.mutex);
        if (all.byId.size() >= 0xFFFF) return 0;
        while (all.nextId == 0 || all.byId.count(all.nextId)) ++all.nextId;
        t->id = all.nextId++;
        all.byId[t->id] = t;
    }
    if (!t->manual) {
        try {
            std::lock_guard<std::mutex> guard(t->mutex);
            t->thread = std::thread(timerThread, t, start);
        } catch (const std::system_error&) {
            take(t->id);
            return 0;
        }
    }
    return t->id;
}

void stopPeriodicTimer(uint16_t timerId) {
    std::shared_ptr<Timer> t = take(timerId);
    if (!t) return;
    if (deactivate(*t)) {
        // From inside the callback: the thread ends when the callback returns.
        std::lock_guard<std::mutex> guard(t->mutex);
        if (t->thread.joinable()) t->thread.detach();
        return;
    }
    std::thread thread;
    {
        std::unique_lock<std::mutex> lock(t->mutex);
        t->changed.wait(lock, [&] { return !t->running; });
        thread = std::move(t->thread);
    }
    if (thread.joinable()) thread.join();
}

void cancelPeriodicTimer(uint16_t timerId) {
    std::shared_ptr<Timer> t = take(timerId);
    if (!t) return;
    deactivate(*t);
    std::lock_guard<std::mutex> guard(t->mutex);
    if (t->thread.joinable()) t->thread.detach();
}

void beginTimerPeriod(uint32_t) {}
void endTimerPeriod(uint32_t) {}

uint64_t missedPeriods(uint16_t timerId) {
    std::shared_ptr<Timer> t = find(timerId);
    return t ? t->missed.load(std::memory_order_relaxed) : 0;
}

uint64_t timerStartMicros(uint16_t timerId) {
    std::shared_ptr<Timer> t = find(timerId);
    return t ? t->startMicros : 0;
}

void setManualTimers(bool enabled) { manualFlag().store(enabled); }
bool manualTimersEnabled() { return manualFlag().load(); }

void fireManualTimers(unsigned periods) {
    for (unsigned p = 0; p < periods; ++p) {
        std::vector<std::shared_ptr<Timer>> due;
        {
            Timers& all = timers();
            std::lock_guard<std::mutex> guard(all.mutex);
            for (auto& [id, t] : all.byId)
                if (t->manual) due.push_back(t);
        }
        for (auto& t : due) runPeriod(*t);
    }
}

void failNextTimerStart() { gFailNextStart.store(true); }

}  // namespace vn::platform
