// Playback timing and cost, measured side by side in one run:
//   lateness     step lateness at a loopback output (first and last byte of each step) on the
//                engine's timer, beside a bare clock_nanosleep loop of the same period, in
//                interleaved blocks, with 0, 2, 4, 8 and 16 editing client processes that each
//                hold a notification window and drain it; at 24 ms and 5 ms per step
//   step-cost    one step of 255 note tracks on loopback, loopback with its log, and the
//                built-in synthesizer: the time under the engine lock and the whole call
//   clock-ticks  MIDI-clock ticks missed at 1 ms (UseSync, 24 clocks per step) with 255 note
//                tracks on each of those devices
//
//   engine_playback_bench [all|lateness|step-cost|clock-ticks] [--steps N] [--blocks B]
//                         [--clients 0,2,4,8,16] [--periods 24,5] [--seconds S]
//
// Lateness of a step is measured against start + (n + missed) x period, where start is the
// timer's own start and missed counts the periods the timer skipped (reported as lost steps),
// exactly as the timer's rule skips them; the bare loop follows the same rule from a start it
// takes once its thread runs.
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/api/devices.h"
#include "engine/api/lifecycle.h"
#include "engine/api/notifications.h"
#include "engine/api/pattern_table.h"
#include "engine/api/playback.h"
#include "engine/api/song_grid.h"
#include "engine/api/steps.h"
#include "engine/api/tracks.h"
#include "engine/api/transport.h"
#include "engine/engine.h"
#include "platform/core/clock.h"
#include "platform/messages/messages.h"
#include "platform/midi/loopback/loopback.h"
#include "platform/midi/midi_devices.h"
#include "platform/shared_state/session.h"
#include "platform/timer/periodic_timer.h"

extern char** environ;

namespace {

namespace loopback = vn::platform::midi::loopback;
using vn::engine::State;

constexpr int kLatenessTracks = 16;
constexpr int kCostTracks = 255;

struct Options {
    std::string what = "all";
    int steps = 0;  // per configuration; 0: enough for a p99 (1000 at 24 ms, 2000 at 5 ms)
    int blocks = 5;
    std::vector<int> clients = {0, 2, 4, 8, 16};
    std::vector<int> periods = {24, 5};
    double seconds = 10;  // of the clock-tick runs
};

std::vector<int> numberList(const char* text) {
    std::vector<int> out;
    for (const char* p = text; *p;) {
        char* end = nullptr;
        out.push_back(static_cast<int>(std::strtol(p, &end, 10)));
        if (end == p) break;
        p = *end == ',' ? end + 1 : end;
    }
    return out;
}

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool more = i + 1 < argc;
        if (a == "--steps" && more) {
            o.steps = std::atoi(argv[++i]);
        } else if (a == "--blocks" && more) {
            o.blocks = std::max(1, std::atoi(argv[++i]));
        } else if (a == "--clients" && more) {
            o.clients = numberList(argv[++i]);
        } else if (a == "--periods" && more) {
            o.periods = numberList(argv[++i]);
        } else if (a == "--seconds" && more) {
            o.seconds = std::atof(argv[++i]);
        } else if (a == "all" || a == "lateness" || a == "step-cost" || a == "clock-ticks") {
            o.what = a;
        } else {
            return false;
        }
    }
    return true;
}

struct Stats {
    double median = 0, p99 = 0, max = 0;
    std::size_t count = 0;
};

Stats statsOf(std::vector<double> v) {
    Stats s;
    s.count = v.size();
    if (v.empty()) return s;
    std::sort(v.begin(), v.end());
    s.median = v[v.size() / 2];
    s.p99 = v[std::min(v.size() - 1, v.size() * 99 / 100)];
    s.max = v.back();
    return s;
}

void arrange(const std::function<void(State&)>& f) {
    vn::engine::withStateForTests(
        [](State& s, void* c) { (*static_cast<const std::function<void(State&)>*>(c))(s); },
        const_cast<std::function<void(State&)>*>(&f));
}

// Tracks 0..count-1 play note 60 on every step of pattern 0 (channel t % 16 + 1).
void makeNoteTracks(int count, uint8_t duration) {
    while (vnTrkCount() < count) vnNewTrk();
    arrange([&](State& s) {
        for (int t = 0; t < count; ++t) {
            vn::engine::TrackRecord& r = s.trackStore[s.trackSlot[t]];
            r.Channel = static_cast<uint8_t>(t % 16 + 1);
            r.Device = 0;
            for (int step = 0; step < 32; ++step) {
                r.Steps[0][step] = {60, 100, 0, duration};
                r.StepFlags[0][step] = 1;
            }
        }
        s.patternTable[0].length = 32;
        s.currentPattern = 0;
        s.queuedPattern = 0;
        s.playMode = vn::engine::kQueuedPatternPlay;
    });
}

// The tempo of entry 0 as a song file may hold it (the setter limits it to 24 ms and more).
void setStepPeriod(uint16_t ms) {
    arrange([&](State& s) { s.patternTable[0].tempo = ms; });
}

// As the engine's timer thread: real-time where allowed, else without timer slack.
void raisePriority() {
    sched_param param{};
    param.sched_priority = sched_get_priority_min(SCHED_FIFO) + 10;
    if (pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) != 0)
        prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
}

// ---- the host's own window, drained as an editor drains its own ----

class Drainer {
  public:
    Drainer() {
        window_ = vn::platform::createWindow();
        vnSetNotifyWnd(window_);
        thread_ = std::thread([this] {
            vn::platform::Message m{};
            while (!stop_.load())
                while (vn::platform::MessageQueue::wait(m, 50)) {
                }
        });
    }
    ~Drainer() {
        stop_.store(true);
        thread_.join();
        vn::platform::destroyWindow(window_);
    }

  private:
    vn::platform::WindowHandle window_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// ---- editing clients: this program again, in client mode ----

struct Client {
    pid_t pid = -1;
    int toChild = -1;
    int fromChild = -1;
};

Client spawnClient() {
    Client c;
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return c;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    char* argv[] = {self.data(), const_cast<char*>("--client"), nullptr};
    if (posix_spawn(&c.pid, self.c_str(), &actions, nullptr, argv, environ) != 0) c.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    c.toChild = in[1];
    c.fromChild = out[0];
    char ready = 0;
    if (c.pid > 0 && read(c.fromChild, &ready, 1) != 1) c.pid = -1;
    return c;
}

void endClient(Client& c) {
    if (c.toChild >= 0) close(c.toChild);
    if (c.fromChild >= 0) close(c.fromChild);
    if (c.pid > 0) waitpid(c.pid, nullptr, 0);
    c = Client{};
}

// Edits as fast as it can (a note, a song cell), draining its window after each edit, until
// its standard input ends.
int runClient() {
    if (!vnMidiInited()) return 4;
    const vn::platform::WindowHandle window = vn::platform::createWindow();
    vnSetNotifyWnd(window);
    const char ready = 1;
    if (write(1, &ready, 1) != 1) return 5;
    pollfd in{0, POLLIN, 0};
    vn::platform::Message m{};
    for (uint32_t i = 0;; ++i) {
        const auto track = static_cast<uint16_t>(kLatenessTracks + i % 8);
        vnSetNote(track, static_cast<uint16_t>(i % 32 + 1), static_cast<uint16_t>(36 + i % 48));
        vnSetSongCell(static_cast<int16_t>(track), static_cast<int16_t>(i % 2000),
                      static_cast<int16_t>(i % 200));
        while (vn::platform::MessageQueue::peek(m)) {
        }
        if ((i & 63) == 0 && poll(&in, 1, 0) != 0) break;
    }
    return 0;
}

// ---- lateness ----

struct StepTimes {
    double first, last;  // micros
};

// Splits what the outputs received into steps: after the start's program changes, each step is
// `perStep` messages; the stop's Note Off sweep ends the record.
std::vector<StepTimes> stepsOf(const std::vector<loopback::SentMessage>& sent, int perStep) {
    std::vector<StepTimes> steps;
    std::size_t i = 0;
    while (i < sent.size() && (sent[i].bytes[0] & 0xF0) == 0xC0) ++i;
    while (i + perStep <= sent.size()) {
        if ((sent[i].bytes[0] & 0xF0) == 0x80) break;
        steps.push_back({static_cast<double>(sent[i].micros),
                         static_cast<double>(sent[i + perStep - 1].micros)});
        i += perStep;
    }
    return steps;
}

struct Lateness {
    std::vector<double> first, last;
    uint64_t lost = 0;
};

// The slots the timer served, by its own rule: after a period's callback has ended, every slot
// whose whole length has passed is skipped. A step's callback ends with its last byte.
void addLateness(Lateness& out, const std::vector<StepTimes>& steps, double start, double period) {
    int64_t slot = 1;
    for (std::size_t k = 0; k < steps.size(); ++k) {
        const double due = start + static_cast<double>(slot) * period;
        out.first.push_back(steps[k].first - due);
        out.last.push_back(steps[k].last - due);
        // The next deadline is slot + 1; it is skipped while its slot ended before the callback.
        int64_t next = slot + 1;
        while (start + static_cast<double>(next + 1) * period <= steps[k].last) {
            ++next;
            ++out.lost;
        }
        slot = next;
    }
}

void engineBlock(Lateness& out, int steps, int periodMs, uint64_t& timerMissed) {
    loopback::clearSent();
    vnStartPlay();
    uint16_t timer = 0;
    arrange([&](State& s) { timer = s.timerId; });
    const double start = static_cast<double>(vn::platform::timerStartMicros(timer));
    std::this_thread::sleep_for(
        std::chrono::microseconds(static_cast<int64_t>(periodMs) * 1000 * steps + periodMs * 500));
    timerMissed += vn::platform::missedPeriods(timer);
    vnStopPlay();
    std::vector<StepTimes> played = stepsOf(loopback::sent(), 2 * kLatenessTracks);
    if (static_cast<int>(played.size()) > steps) played.resize(static_cast<std::size_t>(steps));
    addLateness(out, played, start, periodMs * 1000.0);
    loopback::clearSent();
}

void bareBlock(Lateness& out, int steps, int periodMs) {
    std::thread loop([&] {
        raisePriority();
        const uint64_t period = static_cast<uint64_t>(periodMs) * 1000;
        const uint64_t start = vn::platform::monotonicMicros();  // once the thread runs
        uint64_t deadline = start + period;
        for (int n = 0; n < steps; ++n) {
            const timespec ts{static_cast<time_t>(deadline / 1000000),
                              static_cast<long>(deadline % 1000000 * 1000)};
            while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
            }
            const uint64_t now = vn::platform::monotonicMicros();
            out.first.push_back(static_cast<double>(now) - static_cast<double>(deadline));
            out.last.push_back(out.first.back());
            deadline += period;
            while (deadline + period <= vn::platform::monotonicMicros()) {
                deadline += period;
                ++out.lost;
            }
        }
    });
    loop.join();
}

double ratio(double a, double b) { return b > 0 ? a / b : 0; }

void latenessRow(int periodMs, int clients, const Options& o) {
    const int steps = o.steps > 0 ? o.steps : (periodMs >= 20 ? 1000 : 2000);
    const int perBlock = std::max(10, steps / o.blocks);
    std::vector<Client> editors;
    for (int i = 0; i < clients; ++i) editors.push_back(spawnClient());
    Lateness engine, bare;
    uint64_t timerMissed = 0;
    for (int b = 0; b < o.blocks; ++b) {
        // The order alternates, so that a drift of the machine's load weighs on both alike.
        if (b % 2 == 0) {
            engineBlock(engine, perBlock, periodMs, timerMissed);
            bareBlock(bare, perBlock, periodMs);
        } else {
            bareBlock(bare, perBlock, periodMs);
            engineBlock(engine, perBlock, periodMs, timerMissed);
        }
    }
    for (Client& c : editors) endClient(c);
    const Stats first = statsOf(engine.first), last = statsOf(engine.last), b = statsOf(bare.first);
    std::printf(
        "%4d ms %3d clients | engine first byte %7.1f %8.1f %8.1f | last byte %7.1f %8.1f %8.1f "
        "| lost %4llu (timer %4llu) | bare %7.1f %8.1f %8.1f lost %3llu | p99 ratio %5.2f | n "
        "%zu\n",
        periodMs, clients, first.median, first.p99, first.max, last.median, last.p99, last.max,
        static_cast<unsigned long long>(engine.lost), static_cast<unsigned long long>(timerMissed),
        b.median, b.p99, b.max, static_cast<unsigned long long>(bare.lost), ratio(first.p99, b.p99),
        first.count);
    std::fflush(stdout);
}

void runLateness(const Options& o) {
    vn::platform::setManualTimers(false);
    makeNoteTracks(kLatenessTracks, 0);
    // The clients' edits land on tracks of their own that never play.
    makeNoteTracks(kLatenessTracks + 8, 0);
    arrange([](State& s) {
        for (int t = kLatenessTracks; t < kLatenessTracks + 8; ++t)
            s.trackStore[s.trackSlot[t]].Mute = 1;
    });
    Drainer drainer;
    std::printf(
        "step lateness, us: median p99 max (%d note tracks on a loopback output; blocks of engine "
        "and bare loop interleaved)\n",
        kLatenessTracks);
    for (int period : o.periods) {
        setStepPeriod(static_cast<uint16_t>(period));
        for (int clients : o.clients) latenessRow(period, clients, o);
    }
    while (vnTrkCount() > 1) vnDeleteTrk(static_cast<uint16_t>(vnTrkCount() - 1));
    vn::platform::setManualTimers(true);
}

// ---- devices ----

struct Device {
    const char* name;
    const char* midi;  // VEXLOR_MIDI; empty: the system's devices (the synthesizer first)
    bool log;
};
constexpr Device kDevices[] = {
    {"loopback", "loopback:1,1", false},
    {"loopback + log", "loopback:1,1", true},
    {"synthesizer", "", false},
};

std::string gFolder;

// Starts the engine on the device; false when it is not there (no synthesizer).
bool startEngineOn(const Device& d) {
    vnCloseMidi();
    if (*d.midi)
        setenv("VEXLOR_MIDI", d.midi, 1);
    else
        unsetenv("VEXLOR_MIDI");
    const std::string log = gFolder + "/midi.log";
    std::filesystem::remove(log);
    if (d.log)
        setenv("VEXLOR_MIDI_LOG", log.c_str(), 1);
    else
        unsetenv("VEXLOR_MIDI_LOG");
    setenv("VEXLOR_SYNTH_WAV", (gFolder + "/synth.wav").c_str(), 1);
    vn::platform::midi::rescanDevices();
    if (vnInitMidi() != vn::engine::kEngineReady) return false;
    ShortString name;
    vnGetDevOutName(0, &name);
    if (!*d.midi && name.str() != "vexlorNUK Synth") return false;
    return vnOpenDev(vn::engine::kOutputKind, 0) != 0;
}

void restoreLoopback() {
    vnCloseMidi();
    setenv("VEXLOR_MIDI", "loopback:1,1", 1);
    unsetenv("VEXLOR_MIDI_LOG");
    vn::platform::midi::rescanDevices();
    vnInitMidi();
    vnOpenDev(vn::engine::kOutputKind, 0);
    vnNewTrk();
}

void runStepCost() {
    std::printf("one step of %d note tracks (duration 4), us: median p99 max\n", kCostTracks);
    for (const Device& d : kDevices) {
        if (!startEngineOn(d)) {
            std::printf("%-16s | not available here\n", d.name);
            continue;
        }
        vn::platform::setManualTimers(true);
        makeNoteTracks(kCostTracks, 4);
        vnStartPlay();  // the manual clock never fires: only the calls below play
        std::vector<double> locked, whole;
        uint8_t step = 1;
        for (int i = 0; i < 2000; ++i) {
            // Inside a held lock the step's output waits for the outer release, as the timer's
            // does; the outer call includes that sending.
            static double inner;
            const uint64_t t0 = vn::platform::monotonicMicros();
            vn::engine::withStateForTests(
                [](State&, void* p) {
                    const uint64_t a = vn::platform::monotonicMicros();
                    vnDoMidi(0, *static_cast<uint8_t*>(p));
                    inner = static_cast<double>(vn::platform::monotonicMicros() - a);
                },
                &step);
            whole.push_back(static_cast<double>(vn::platform::monotonicMicros() - t0));
            locked.push_back(inner);
            step = static_cast<uint8_t>(step % 32 + 1);
            if (i % 64 == 0) loopback::clearSent();
        }
        vnStopPlay();
        loopback::clearSent();
        const Stats l = statsOf(locked), w = statsOf(whole);
        std::printf("%-16s | under the lock %7.1f %7.1f %8.1f | whole call %7.1f %7.1f %8.1f\n",
                    d.name, l.median, l.p99, l.max, w.median, w.p99, w.max);
        std::fflush(stdout);
    }
    restoreLoopback();
}

// Beside each run a bare 1 ms loop runs at the same time and priority: what it misses is what
// the machine itself misses.
void runClockTicks(const Options& o) {
    std::printf("MIDI clock at 1 ms (UseSync, 24 clocks per 24 ms step), %d note tracks, %.0f s\n",
                kCostTracks, o.seconds);
    const int ticks = static_cast<int>(o.seconds * 1000);
    for (const Device& d : kDevices) {
        if (!startEngineOn(d)) {
            std::printf("%-16s | not available here\n", d.name);
            continue;
        }
        vn::platform::setManualTimers(false);
        makeNoteTracks(kCostTracks, 4);
        vnSetUseSync(1);
        vnSetDevSync(0, 1);
        vnSetPPQ(24);
        vnSetPrescale(0, 4);
        setStepPeriod(24);
        vnStartPlay();
        uint16_t timer = 0;
        arrange([&](State& s) { timer = s.timerId; });
        Lateness bare;
        bareBlock(bare, ticks, 1);
        const uint64_t missed = vn::platform::missedPeriods(timer);
        vnStopPlay();
        vnSetUseSync(0);
        std::printf("%-16s | ticks missed %6llu of %6d (%.2f %%) | bare loop beside it %4llu\n",
                    d.name, static_cast<unsigned long long>(missed), ticks,
                    100.0 * static_cast<double>(missed) / ticks,
                    static_cast<unsigned long long>(bare.lost));
        std::fflush(stdout);
        loopback::clearSent();
        vn::platform::setManualTimers(true);
    }
    restoreLoopback();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--client") == 0) return runClient();
    Options options;
    if (!parse(argc, argv, options)) {
        std::fprintf(
            stderr,
            "usage: engine_playback_bench [all|lateness|step-cost|clock-ticks] [--steps N] "
            "[--blocks B] [--clients 0,2,4,8,16] [--periods 24,5] [--seconds S]\n");
        return 2;
    }
    signal(SIGPIPE, SIG_IGN);
    const std::string session = "bench-playback-" + std::to_string(getpid());
    setenv("VEXLOR_SESSION", session.c_str(), 1);
    setenv("VEXLOR_MIDI", "loopback:1,1", 1);
    setenv("VEXLOR_TIMER", "manual", 1);
    std::string folder = "/tmp/vnbench-playback-XXXXXX";
    if (!mkdtemp(folder.data())) return 1;
    gFolder = folder;
    vn::platform::midi::rescanDevices();
    vn::platform::setManualTimers(true);
    if (vnInitMidi() != vn::engine::kEngineReady) return 1;
    vnOpenDev(vn::engine::kOutputKind, 0);
    vnNewTrk();
    loopback::clearSent();

    if (options.what == "all" || options.what == "lateness") runLateness(options);
    if (options.what == "all" || options.what == "step-cost") runStepCost();
    if (options.what == "all" || options.what == "clock-ticks") runClockTicks(options);

    vnCloseMidi();
    vn::platform::removeSessionObjects(session);
    std::filesystem::remove_all(folder);
    return 0;
}
