// Playback timing and cost: the lateness of each step at a loopback output on the platform
// timer beside a bare clock_nanosleep loop of the same period; the cost of one step of 255
// note tracks; and the time from an incoming MIDI clock to the step's first output message.
// VN_BENCH_STEPS sets the number of timed steps (default 1000).
#include <benchmark/benchmark.h>
#include <pthread.h>
#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "engine/api/devices.h"
#include "engine/api/input.h"
#include "engine/api/lifecycle.h"
#include "engine/api/pattern_table.h"
#include "engine/api/playback.h"
#include "engine/api/tracks.h"
#include "engine/api/transport.h"
#include "engine/engine.h"
#include "platform/core/clock.h"
#include "platform/midi/loopback/loopback.h"
#include "platform/midi/midi_devices.h"
#include "platform/shared_state/session.h"
#include "platform/timer/periodic_timer.h"

namespace {

namespace loopback = vn::platform::midi::loopback;
using vn::engine::State;

constexpr uint32_t kPeriodMs = 24;

int timedSteps() {
    const char* v = std::getenv("VN_BENCH_STEPS");
    const int n = v ? std::atoi(v) : 1000;
    return std::max(n, 100);
}

struct Stats {
    double median, p99, max;
};

Stats statsOf(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const auto at = [&](double q) { return v[std::min(v.size() - 1, static_cast<std::size_t>(q * v.size()))]; };
    return {at(0.5), at(0.99), v.back()};
}

double medianOf(std::vector<double> v) { return statsOf(std::move(v)).median; }

// Later steps against the earliest: a clock that drifts shows here, jitter does not.
double driftOf(const std::vector<double>& lateness) {
    const std::size_t n = std::min<std::size_t>(50, lateness.size() / 4);
    return medianOf({lateness.end() - n, lateness.end()}) - medianOf({lateness.begin(), lateness.begin() + n});
}

void arrange(void (*f)(State&)) {
    vn::engine::withStateForTests([](State& s, void* fn) { reinterpret_cast<void (*)(State&)>(fn)(s); },
                                  reinterpret_cast<void*>(f));
}

// Every step of pattern 0 of every track plays note 60 with the given duration.
void fillSteps(int tracks, uint8_t duration) {
    static uint8_t gDuration;
    static int gTracks;
    gDuration = duration;
    gTracks = tracks;
    arrange([](State& s) {
        for (int t = 0; t < gTracks; ++t) {
            vn::engine::TrackRecord& r = s.trackStore[s.trackSlot[t]];
            r.Channel = 1;
            for (int step = 0; step < 32; ++step) {
                r.Steps[0][step] = {60, 100, 0, gDuration};
                r.StepFlags[0][step] = 1;
            }
        }
    });
}

void raisePriority() {
    sched_param param{};
    param.sched_priority = sched_get_priority_min(SCHED_FIFO) + 10;
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
}

// The same structure as the platform timer: a thread of its own that takes its start when it
// begins and sleeps to absolute deadlines.
std::vector<double> bareLoopLateness(int steps) {
    std::vector<double> lateness;
    const uint64_t before = vn::platform::monotonicMicros();
    std::thread loop([&] {
        raisePriority();
        timespec deadline{};
        clock_gettime(CLOCK_MONOTONIC, &deadline);
        for (int n = 1; n <= steps; ++n) {
            deadline.tv_nsec += kPeriodMs * 1000000L;
            while (deadline.tv_nsec >= 1000000000L) {
                deadline.tv_nsec -= 1000000000L;
                ++deadline.tv_sec;
            }
            clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr);
            const double now = static_cast<double>(vn::platform::monotonicMicros());
            lateness.push_back(now - static_cast<double>(before) - n * kPeriodMs * 1000.0);
        }
    });
    loop.join();
    return lateness;
}

void BM_StepTimingAgainstBareLoop(benchmark::State& state) {
    const int steps = timedSteps();
    vn::platform::setManualTimers(false);
    vnSetTempo(0, kPeriodMs);
    vnSetPlayMode(1);
    fillSteps(1, 0);
    for (auto _ : state) {
        loopback::clearSent();
        vnStartPlay();
        std::this_thread::sleep_for(std::chrono::milliseconds(kPeriodMs * (steps + 2)));
        vnStopPlay();
        const std::vector<loopback::SentMessage> sent = loopback::sent();
        // The Program Change of the start comes just before the timer is made.
        uint64_t start = 0;
        std::vector<double> lateness;
        int64_t skipped = 0;
        const double period = kPeriodMs * 1000.0;
        for (const auto& m : sent) {
            if ((m.bytes[0] & 0xF0) == 0xC0 && start == 0) start = m.micros;
            // Each step begins with the Note On velocity 0 of its note.
            if (start && m.bytes.size() == 3 && m.bytes[0] == 0x90 && m.bytes[2] == 0 &&
                static_cast<int>(lateness.size()) < steps) {
                // The timer skips a period whose whole slot passed in a stall (counted
                // apart): lateness is measured against the slot the step fell in.
                const double since = static_cast<double>(m.micros - start);
                const auto slot = static_cast<int64_t>(since / period);
                skipped = slot - static_cast<int64_t>(lateness.size() + 1);
                lateness.push_back(since - static_cast<double>(slot) * period);
            }
        }
        const std::vector<double> bare = bareLoopLateness(steps);
        if (lateness.size() < 100) {
            state.SkipWithError("too few steps were played");
            break;
        }
        const Stats e = statsOf(lateness);
        const Stats b = statsOf(bare);
        state.counters["steps"] = static_cast<double>(lateness.size());
        state.counters["engine_median_us"] = e.median;
        state.counters["engine_p99_us"] = e.p99;
        state.counters["engine_max_us"] = e.max;
        state.counters["engine_drift_us"] = driftOf(lateness);
        state.counters["bare_median_us"] = b.median;
        state.counters["bare_p99_us"] = b.p99;
        state.counters["bare_max_us"] = b.max;
        state.counters["bare_drift_us"] = driftOf(bare);
        state.counters["p99_ratio"] = b.p99 > 0 ? e.p99 / b.p99 : 0;
        state.counters["engine_skipped_periods"] = static_cast<double>(skipped);
    }
    vn::platform::setManualTimers(true);
}

void BM_ExternalClockToFirstOutput(benchmark::State& state) {
    const int clocks = timedSteps();
    vnSetCLockMode(2);
    vnSetInClock(0);
    vnSetPrescale(0, 96);  // PPQ 24: one clock per step
    vnSetPlayMode(1);
    fillSteps(1, 0);
    for (auto _ : state) {
        loopback::feedInput(0, {0xFA});
        loopback::drainInput();
        vn::engine::drainMidiInput();
        std::vector<double> latency;
        for (int i = 0; i < clocks; ++i) {
            loopback::clearSent();
            const uint64_t fed = vn::platform::monotonicMicros();
            loopback::feedInput(0, {0xF8});
            loopback::drainInput();
            vn::engine::drainMidiInput();
            const std::vector<loopback::SentMessage> sent = loopback::sent();
            if (!sent.empty()) latency.push_back(static_cast<double>(sent.front().micros - fed));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        loopback::feedInput(0, {0xFC});
        loopback::drainInput();
        vn::engine::drainMidiInput();
        if (latency.empty()) {
            state.SkipWithError("no clock played a step");
            break;
        }
        const Stats l = statsOf(latency);
        state.counters["median_us"] = l.median;
        state.counters["p99_us"] = l.p99;
        state.counters["max_us"] = l.max;
    }
    vnSetCLockMode(1);
    vnSetPrescale(0, 32);
}

void BM_DoMidi255NoteTracks(benchmark::State& state) {
    while (vnTrkCount() < 255) vnNewTrk();
    fillSteps(255, 4);
    vnSetPlayMode(1);
    vnStartPlay();  // the manual clock never fires: only the calls below play
    std::vector<double> micros;
    uint8_t step = 1;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        vnDoMidi(0, step);
        const auto t1 = std::chrono::steady_clock::now();
        micros.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        step = static_cast<uint8_t>(step % 32 + 1);
        state.PauseTiming();
        loopback::clearSent();
        state.ResumeTiming();
    }
    vnStopPlay();
    loopback::clearSent();
    const Stats s = statsOf(micros);
    state.counters["median_us"] = s.median;
    state.counters["max_us"] = s.max;
}

BENCHMARK(BM_StepTimingAgainstBareLoop)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExternalClockToFirstOutput)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DoMidi255NoteTracks)->Iterations(2000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    const std::string session = "bench-playback-" + std::to_string(getpid());
    setenv("VEXLOR_SESSION", session.c_str(), 1);
    setenv("VEXLOR_MIDI", "loopback:1,1", 1);
    setenv("VEXLOR_TIMER", "manual", 1);
    vn::platform::midi::rescanDevices();
    vn::platform::setManualTimers(true);
    if (vnInitMidi() != vn::engine::kEngineReady) return 1;
    vnOpenDev(vn::engine::kOutputKind, 0);
    vnOpenDev(vn::engine::kInputKind, 0);
    vnStartMidi();
    vnNewTrk();
    loopback::clearSent();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    vnCloseMidi();
    vn::platform::removeSessionObjects(session);
    return 0;
}
