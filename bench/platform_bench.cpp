// Platform figures in one run: post-to-receive latency between two processes, the cost of an
// uncontended shared lock, and the periodic timer's lateness beside a bare clock_nanosleep
// loop measured in the same run, in interleaved blocks. Optional argument: a scale for the
// number of samples (1: 1000 periods at 24 ms, 5000 at 2 ms, enough for a p99).
#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/core/clock.h"
#include "platform/messages/messages.h"
#include "platform/shared_state/session.h"
#include "platform/shared_state/shared_mutex.h"
#include "platform/shared_state/shared_segment.h"
#include "platform/timer/periodic_timer.h"

using namespace vn::platform;

namespace {

// Figures of one sample series, in the unit of its samples. All stay 0 for an empty series, apart
// from missed, which is carried through unchanged.
struct Stats {
    double median = 0, p99 = 0, max = 0;
    uint64_t missed = 0;
};

// Takes the samples by value, so sorting leaves the caller's order alone. With 1000 samples the
// median is index 500 and the p99 index 990; with 10 samples the p99 index is 9, the same value as
// max.
Stats statsOf(std::vector<double> v, uint64_t missed = 0) {
    Stats s;
    s.missed = missed;
    if (v.empty()) return s;
    std::sort(v.begin(), v.end());
    s.median = v[v.size() / 2];
    s.p99 = v[std::min(v.size() - 1, v.size() * 99 / 100)];
    s.max = v.back();
    return s;
}

// kSample carries the low 32 bits of the sender's clock in lParam; kDone ends the receiver's loop.
constexpr uint16_t kSample = 0xC001, kDone = 0xC002;

// The receiver: takes samples until kDone, then writes its latencies (microseconds) to fd.
void receiveLatencies(int fd, int readyFd) {
    WindowHandle window = createWindow();
    MessageQueue::wakeFd();
    // The sender blocks until this handle arrives, so no sample is posted before the window
    // exists.
    ssize_t n = write(readyFd, &window, sizeof window);
    (void)n;
    std::vector<double> latencies;
    Message m{};
    // The loop also ends when wait returns false, and the latencies gathered so far are still
    // written.
    while (MessageQueue::wait(m, 10000) && m.message != kDone) {
        if (m.message != kSample) continue;
        auto now = static_cast<uint32_t>(monotonicMicros());
        // The subtraction is modulo 2^32, so a wrap of the truncated clock between post and
        // receipt does no harm: sent at 0xFFFFFFF0 and received at 0x10 gives 32 us.
        latencies.push_back(static_cast<double>(now - static_cast<uint32_t>(m.lParam)));
    }
    // The count goes first because the reader sizes its vector from it before it takes the raw
    // doubles.
    uint32_t count = static_cast<uint32_t>(latencies.size());
    n = write(fd, &count, sizeof count);
    n = write(fd, latencies.data(), latencies.size() * sizeof(double));
    (void)n;
}

// A read from a pipe may return fewer bytes than asked for, so this advances and repeats until
// size bytes have arrived. End of file or an error gives false, and the buffer may then be partly
// filled.
bool readAll(int fd, void* data, std::size_t size) {
    auto* p = static_cast<char*>(data);
    while (size > 0) {
        ssize_t n = read(fd, p, size);
        if (n <= 0) return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

Stats postLatency(int samples) {
    int data[2], ready[2];
    if (pipe(data) != 0 || pipe(ready) != 0) return {};
    // Both pipes exist before the fork, so parent and child share them: ready brings the window
    // handle back, data the latencies.
    pid_t child = fork();
    if (child == 0) {
        receiveLatencies(data[1], ready[1]);
        // _exit skips the exit handlers and the stdio buffers inherited from the parent, which
        // would otherwise be run or flushed twice.
        _exit(0);
    }
    WindowHandle window = 0;
    readAll(ready[0], &window, sizeof window);
    for (int i = 0; i < samples; ++i) {
        postMessage(window, kSample, 0,
                    static_cast<int32_t>(static_cast<uint32_t>(monotonicMicros())));
        // The pause keeps samples from queueing behind each other as long as the receiver needs
        // less than 500 us for one. It also makes 2000 samples last at least a second.
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    postMessage(window, kDone, 0, 0);
    uint32_t count = 0;
    std::vector<double> latencies;
    if (readAll(data[0], &count, sizeof count)) {
        latencies.resize(count);
        readAll(data[0], latencies.data(), count * sizeof(double));
    }
    // The wait comes after the reads: a child whose results exceed the pipe's capacity stays
    // blocked in write until they are drained, so waiting first could hang both.
    waitpid(child, nullptr, 0);
    for (int fd : {data[0], data[1], ready[0], ready[1]}) close(fd);
    return statsOf(latencies);
}

// The clock is read only before and after the whole loop, so its microsecond resolution is spread
// over all iterations: 20000 us for 1000000 iterations gives 20 ns. Returns 0 when the segment
// cannot be opened.
double lockCostNs(int iterations) {
    auto segment = SharedSegment::createOrOpen("bench-lock", 4096);
    if (!segment) return 0;
    // The mutex occupies the start of the segment and must be initialised before the first lock.
    auto* mutex = static_cast<SharedMutex*>(segment->data());
    mutex->init();
    uint64_t start = monotonicMicros();
    for (int i = 0; i < iterations; ++i) {
        mutex->lock();
        mutex->unlock();
    }
    return static_cast<double>(monotonicMicros() - start) * 1000.0 / iterations;
}

// Shared by the timer callback, which fills lateness, and the thread that polls calls. The atomic
// counter is raised after each push, so a reader that sees the full count also sees all samples.
struct TimerRun {
    uint32_t periodMs;
    int periods;
    uint64_t startMicros = 0;
    std::vector<double> lateness;
    std::atomic<int> calls{0};
};

// Lateness against the timer's own grid: start + (n + missed) x period.
void timerStep(uint32_t id, uint32_t, uintptr_t user, uintptr_t, uintptr_t) {
    auto* run = reinterpret_cast<TimerRun*>(user);
    uint64_t now = monotonicMicros();
    // 0 stands for a start not yet fetched. The callback looks it up by the id it is given, so it
    // does not depend on startPeriodicTimer having returned.
    if (run->startMicros == 0) run->startMicros = timerStartMicros(static_cast<uint16_t>(id));
    int k = run->calls.load() + 1;
    // With a 24 ms period, the third call after one missed period is due at start + (3 + 1) x
    // 24000 us = start + 96000 us. Without the missed term, every call after a gap would look a
    // whole period late.
    uint64_t deadline =
        run->startMicros + (static_cast<uint64_t>(k) + missedPeriods(static_cast<uint16_t>(id))) *
                               run->periodMs * 1000;
    // The timer may fire again before it is stopped; those extra calls must not touch the vector
    // that the waiting thread is about to copy.
    if (run->calls.load() < run->periods) {
        // An early call counts as 0, since the unsigned difference would wrap to a huge value.
        run->lateness.push_back(now > deadline ? static_cast<double>(now - deadline) : 0.0);
        ++run->calls;
    }
}

// Appends to lateness and adds to missed, so that successive blocks accumulate. A timer that does
// not start leaves both unchanged.
void periodicTimer(uint32_t periodMs, int periods, std::vector<double>& lateness,
                   uint64_t& missed) {
    TimerRun run;
    run.periodMs = periodMs;
    run.periods = periods;
    // Reserving up front keeps reallocation out of the measured callback.
    run.lateness.reserve(static_cast<std::size_t>(periods));
    uint16_t id = startPeriodicTimer(periodMs, 2, timerStep, reinterpret_cast<uintptr_t>(&run));
    if (id == 0) return;
    while (run.calls.load() < periods) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The missed count is looked up by id, so it is read before the timer is stopped. The stop in
    // turn comes before run goes out of scope, as the callback holds its address.
    missed += missedPeriods(id);
    stopPeriodicTimer(id);
    lateness.insert(lateness.end(), run.lateness.begin(), run.lateness.end());
}

// The start is taken once the loop's thread runs, so its start-up is not counted.
void bareNanosleep(uint32_t periodMs, int periods, std::vector<double>& lateness,
                   uint64_t& missed) {
    std::thread loop([&] {
        sched_param param{};
        param.sched_priority = sched_get_priority_min(SCHED_FIFO) + 10;
        // As the platform timer's thread: real-time where allowed, else without timer slack.
        if (pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) != 0)
            prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
        const uint64_t period = periodMs * 1000ull;
        uint64_t deadline = monotonicMicros() + period;
        for (int i = 0; i < periods; ++i) {
            timespec ts{static_cast<time_t>(deadline / 1000000),
                        static_cast<long>(deadline % 1000000 * 1000)};
            // The deadline is absolute, so an interrupted sleep is repeated with the same ts and
            // no drift. clock_nanosleep returns the error number itself and does not set errno.
            while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
            }
            uint64_t now = monotonicMicros();
            lateness.push_back(now > deadline ? static_cast<double>(now - deadline) : 0.0);
            deadline += period;
            // Skips only deadlines that are at least a whole period old. With a 2000 us period, a
            // next deadline of 10000 and the clock at 14500, it moves to 14000 and counts 2
            // missed; the next sleep then returns at once, about 500 us late.
            while (deadline + period <= monotonicMicros()) {
                deadline += period;
                ++missed;
            }
        }
    });
    loop.join();
}

double ratio(double a, double b) { return b > 0 ? a / b : 0; }

// A p99 needs at least this many samples to name a sample of its own.
constexpr int kSamplesForP99 = 1000;

// Timer and bare loop in interleaved blocks, so that a change of the machine's load weighs on
// both alike.
void printTimer(uint32_t periodMs, int periods) {
    constexpr int kBlocks = 5;
    std::vector<double> timerLateness, bareLateness;
    uint64_t timerMissed = 0, bareMissed = 0;
    // The division drops a remainder: 24 periods give 5 blocks of 4, so 20 samples.
    const int perBlock = std::max(1, periods / kBlocks);
    for (int b = 0; b < kBlocks; ++b) {
        periodicTimer(periodMs, perBlock, timerLateness, timerMissed);
        bareNanosleep(periodMs, perBlock, bareLateness, bareMissed);
    }
    Stats timer = statsOf(timerLateness, timerMissed);
    Stats bare = statsOf(bareLateness, bareMissed);
    const char* note = timerLateness.size() < static_cast<std::size_t>(kSamplesForP99)
                           ? "  (too few samples for a p99)"
                           : "";
    std::printf(
        "timer %4u ms, %5zu periods | lateness us: median %8.1f  p99 %8.1f  max %8.1f  missed "
        "%4llu%s\n",
        periodMs, timerLateness.size(), timer.median, timer.p99, timer.max,
        static_cast<unsigned long long>(timer.missed), note);
    std::printf(
        "bare  %4u ms, %5zu periods | lateness us: median %8.1f  p99 %8.1f  max %8.1f  missed "
        "%4llu\n",
        periodMs, bareLateness.size(), bare.median, bare.p99, bare.max,
        static_cast<unsigned long long>(bare.missed));
    std::printf(
        "timer / bare             | ratio:               median %8.2f  p99 %8.2f  max %8.2f\n",
        ratio(timer.median, bare.median), ratio(timer.p99, bare.p99), ratio(timer.max, bare.max));
}

}  // namespace

int main(int argc, char** argv) {
    // atof gives 0 for text that is not a number, which then falls back to a scale of 1.
    double scale = argc > 1 ? std::atof(argv[1]) : 1.0;
    if (scale <= 0) scale = 1.0;
    auto scaled = [&](int n) { return std::max(10, static_cast<int>(n * scale)); };
    // A session of its own, removed at the end.
    std::string session = "bench" + std::to_string(getpid());
    // Set before the first platform call and before the fork, so that the child works in the same
    // session.
    setenv("VEXLOR_SESSION", session.c_str(), 1);

    // The fork in here runs before the timer and loop threads are started; a forked child would
    // get only the calling thread.
    Stats post = postLatency(scaled(2000));
    std::printf(
        "post to receive across processes | latency us: median %8.1f  p99 %8.1f  max %8.1f\n",
        post.median, post.p99, post.max);
    std::printf("uncontended shared lock + unlock | %8.1f ns\n", lockCostNs(scaled(1000000)));
    // At scale 1 the two timer runs take at least 68 s: 24 s and 10 s, each doubled by the bare
    // loop.
    printTimer(24, scaled(kSamplesForP99));
    printTimer(2, scaled(5 * kSamplesForP99));
    removeSessionObjects(session);
    return 0;
}
