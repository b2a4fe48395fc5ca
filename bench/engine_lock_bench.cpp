// How long the engine lock keeps others waiting, measured across real processes of one
// session:
//   fill     a whole-grid fill of 255 tracks x 2000 positions (vnSetSongGrid) with 0, 1 and 8
//            windows whose processes drain their queues: the export's duration (its posting
//            included), the longest wait of a getter called from another thread meanwhile (the
//            lock's hold time, and the scheduler's delays), and the longest gap between two
//            steps of a playback at 5 ms per step on the engine's timer beside it, with the
//            steps it lost;
//   latency  a posting setter (vnSetSongCell) to the receipt of its vnm_SETSONGCELL in another
//            process that waits for it;
//   timer    the lock wait of a thread that asks for SCHED_FIFO and takes the lock every 5 ms,
//            as the playback timer does, while 0, 2, 4, 8 and 16 client processes call a
//            posting setter without pause, each with a window that it drains.
// Only exports and the platform's message calls are used, so the same file measures any build.
// VN_BENCH_SAMPLES sets the timer samples per client count (default 1000).
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "engine/api/devices.h"
#include "engine/api/lifecycle.h"
#include "engine/api/notifications.h"
#include "engine/api/playback.h"
#include "engine/api/song_grid.h"
#include "engine/api/steps.h"
#include "engine/api/tracks.h"
#include "engine/api/transport.h"
#include "engine/engine.h"
#include "platform/messages/messages.h"
#include "platform/midi/loopback/loopback.h"
#include "platform/midi/midi_devices.h"
#include "platform/shared_state/session.h"
#include "platform/timer/periodic_timer.h"

namespace {

namespace platform = vn::platform;

constexpr int kTracks = 255;
constexpr int kMaxChildren = 16;

uint64_t nowNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<uint64_t>(t.tv_sec) * 1000000000u + static_cast<uint64_t>(t.tv_nsec);
}

double ms(uint64_t ns) { return static_cast<double>(ns) / 1e6; }

struct Stats {
    double median = 0, p99 = 0, max = 0;
};

Stats statsOf(std::vector<double> v) {
    if (v.empty()) return {};
    std::sort(v.begin(), v.end());
    const auto at = [&](double q) {
        return v[std::min(v.size() - 1,
                          static_cast<std::size_t>(q * static_cast<double>(v.size())))];
    };
    return {at(0.5), at(0.99), v.back()};
}

// Shared with the child processes: set up before the first fork.
struct Control {
    std::atomic<int> stop;
    std::atomic<int> ready;
    std::atomic<long> acks;
    std::atomic<uint64_t> receivedAt;
    std::atomic<long> calls[kMaxChildren];
};

Control* gControl = nullptr;
uint16_t gSongCellMessage = 0;

// A child process of the session: attaches afresh, registers a window and runs `body`.
template <typename Body>
pid_t spawn(Body body) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        vn::engine::detachState();
        const platform::WindowHandle window = platform::createWindow();
        vnSetNotifyWnd(window);
        ++gControl->ready;
        body(window);
        std::fflush(nullptr);
        _exit(0);
    }
    return pid;
}

void waitReady(int count) {
    while (gControl->ready.load() < count) std::this_thread::yield();
}

void stopAll(std::vector<pid_t>& children) {
    gControl->stop = 1;
    for (pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
    }
    children.clear();
    gControl->stop = 0;
    gControl->ready = 0;
}

// Takes every message as it comes, as an editor's window does, until told to stop.
void drain(platform::WindowHandle) {
    platform::Message m{};
    while (!gControl->stop.load())
        while (platform::MessageQueue::wait(m, 20)) {
        }
}

constexpr uint16_t kStepMs = 5;

// Track 0 plays a note on every step, at kStepMs per step (a song file may hold any tempo),
// on the engine's real timer; the other tracks are silent.
uint16_t startPlayback() {
    platform::setManualTimers(false);
    vn::engine::withStateForTests(
        [](vn::engine::State& s, void*) {
            vn::engine::TrackRecord& t = s.trackStore[s.trackSlot[0]];
            for (int step = 0; step < 32; ++step) {
                t.Steps[0][step] = {60, 100, 0, 0};
                t.StepFlags[0][step] = 1;
            }
            s.patternTable[0].tempo = kStepMs;
            s.playMode = 1;
        },
        nullptr);
    vnStartPlay();
    uint16_t timer = 0;
    vn::engine::withStateForTests(
        [](vn::engine::State& s, void* out) { *static_cast<uint16_t*>(out) = s.timerId; }, &timer);
    return timer;
}

void stopPlayback() {
    vnStopPlay();
    platform::setManualTimers(true);
    platform::midi::loopback::clearSent();
}

// The longest time between two steps' note-ons sent since the last clearSent(), ms.
double longestStepGap() {
    double longest = 0;
    uint64_t previous = 0;
    for (const auto& m : platform::midi::loopback::sent()) {
        if (m.bytes.size() < 3 || (m.bytes[0] & 0xF0) != 0x90 || m.bytes[2] == 0) continue;
        if (previous) longest = std::max(longest, static_cast<double>(m.micros - previous) / 1e3);
        previous = m.micros;
    }
    return longest;
}

void fill(int windows) {
    std::vector<pid_t> readers;
    for (int i = 0; i < windows; ++i) readers.push_back(spawn(drain));
    waitReady(windows);
    const uint16_t timer = startPlayback();
    std::vector<double> durations, waits, gaps;
    uint64_t lost = 0;
    for (int round = 0; round < 5; ++round) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10 * kStepMs));
        platform::midi::loopback::clearSent();
        const uint64_t missedBefore = platform::missedPeriods(timer);
        std::atomic<bool> filling{true};
        std::atomic<uint64_t> longest{0};
        std::thread prober([&] {
            while (filling.load()) {
                const uint64_t t0 = nowNs();
                vnGetCurrentStep();
                const uint64_t wait = nowNs() - t0;
                if (wait > longest.load()) longest = wait;
            }
        });
        std::this_thread::yield();
        const uint64_t t0 = nowNs();
        vnSetSongGrid(0, 0, kTracks - 1, 1999, static_cast<int16_t>(round));
        durations.push_back(ms(nowNs() - t0));
        filling = false;
        prober.join();
        waits.push_back(ms(longest.load()));
        std::this_thread::sleep_for(std::chrono::milliseconds(2 * kStepMs));
        gaps.push_back(longestStepGap());
        lost += platform::missedPeriods(timer) - missedBefore;
    }
    stopPlayback();
    stopAll(readers);
    const Stats d = statsOf(durations), w = statsOf(waits), g = statsOf(gaps);
    std::printf(
        "fill     windows %2d: export %8.2f ms (max %8.2f), longest wait of another thread "
        "%6.2f ms (max %6.2f), longest step gap %5.2f ms (max %5.2f) at %u ms per step, "
        "%llu steps lost\n",
        windows, d.median, d.max, w.median, w.max, g.median, g.max, kStepMs,
        static_cast<unsigned long long>(lost));
}

void acknowledge(platform::WindowHandle) {
    platform::Message m{};
    while (!gControl->stop.load())
        while (platform::MessageQueue::wait(m, 20))
            if (m.message == gSongCellMessage) {
                gControl->receivedAt = nowNs();
                ++gControl->acks;
            }
}

void latency(int otherWindows) {
    std::vector<pid_t> readers{spawn(acknowledge)};
    for (int i = 0; i < otherWindows; ++i) readers.push_back(spawn(drain));
    waitReady(1 + otherWindows);
    gControl->acks = 0;
    std::vector<double> samples;
    for (long i = 0; i < 2000; ++i) {
        const uint64_t t0 = nowNs();
        vnSetSongCell(0, static_cast<int16_t>(i % 2000), static_cast<int16_t>(i % 200));
        const uint64_t deadline = t0 + 1000000000u;
        while (gControl->acks.load() <= i && nowNs() < deadline) std::this_thread::yield();
        if (gControl->acks.load() <= i) break;
        samples.push_back(static_cast<double>(gControl->receivedAt.load() - t0) / 1000.0);
    }
    stopAll(readers);
    const Stats s = statsOf(samples);
    std::printf(
        "latency  windows %2d: post to receipt median %7.1f us, p99 %7.1f us, max %8.1f us "
        "(%zu samples)\n",
        1 + otherWindows, s.median, s.p99, s.max, samples.size());
}

// A client that edits without pause: a posting setter, with its window drained on the side.
void hammer(int index) {
    std::thread reader([] { drain(0); });
    uint16_t step = 1;
    long calls = 0;
    while (!gControl->stop.load()) {
        vnSetNote(static_cast<uint16_t>(index), step, static_cast<uint16_t>(60 + step));
        step = static_cast<uint16_t>(step % 32 + 1);
        if ((++calls & 255) == 0) gControl->calls[index] = calls;
    }
    gControl->calls[index] = calls;
    reader.join();
}

int samplesPerCount() {
    const char* v = std::getenv("VN_BENCH_SAMPLES");
    return std::max(100, v ? std::atoi(v) : 1000);
}

void timer(int clients) {
    std::vector<pid_t> children;
    for (int i = 0; i < clients; ++i) {
        gControl->calls[i] = 0;
        children.push_back(spawn([i](platform::WindowHandle) { hammer(i); }));
    }
    waitReady(clients);
    std::vector<double> waits;
    bool realtime = false;
    const int samples = samplesPerCount();
    const uint64_t started = nowNs();
    std::thread timerThread([&] {
        sched_param param{};
        param.sched_priority = sched_get_priority_min(SCHED_FIFO) + 10;
        realtime = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
        timespec next{};
        clock_gettime(CLOCK_MONOTONIC, &next);
        for (int i = 0; i < samples; ++i) {
            next.tv_nsec += 5000000;
            if (next.tv_nsec >= 1000000000) {
                next.tv_nsec -= 1000000000;
                ++next.tv_sec;
            }
            clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
            const uint64_t t0 = nowNs();
            vnGetCurrentStep();
            waits.push_back(static_cast<double>(nowNs() - t0) / 1000.0);
        }
    });
    timerThread.join();
    const double seconds = static_cast<double>(nowNs() - started) / 1e9;
    long calls = 0;
    for (int i = 0; i < clients; ++i) calls += gControl->calls[i].load();
    stopAll(children);
    const Stats s = statsOf(waits);
    std::printf(
        "timer    clients %2d: lock wait median %7.1f us, p99 %8.1f us, max %8.1f us; "
        "clients' setter calls %8.0f/s%s\n",
        clients, s.median, s.p99, s.max, static_cast<double>(calls) / seconds,
        realtime ? "" : " (timer thread without SCHED_FIFO)");
}

}  // namespace

int main(int argc, char** argv) {
    const std::string session = "lockbench-" + std::to_string(getpid());
    setenv("VEXLOR_SESSION", session.c_str(), 1);
    setenv("VEXLOR_MIDI", "loopback:2,2", 1);
    setenv("VEXLOR_TIMER", "manual", 1);
    platform::midi::rescanDevices();
    platform::setManualTimers(true);
    const std::string only = argc > 1 ? argv[1] : "";

    void* page =
        mmap(nullptr, sizeof(Control), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED) return 1;
    gControl = new (page) Control{};
    if (vnInitMidi() != 50 || !vnOpenDev(1, 0)) {
        std::fprintf(stderr, "the engine did not start\n");
        return 1;
    }
    for (int i = 0; i < kTracks; ++i) vnNewTrk();
    gSongCellMessage = platform::registerMessage("vnm_SETSONGCELL");

    if (only.empty() || only == "fill")
        for (int windows : {0, 1, 8}) fill(windows);
    if (only.empty() || only == "latency")
        for (int others : {0, 7}) latency(others);
    if (only.empty() || only == "timer")
        for (int clients : {0, 2, 4, 8, 16}) timer(clients);

    vnCloseMidi();
    platform::removeSessionObjects(session);
    return 0;
}
