// Cost of the data exports as a client sees them: a getter and a setter that posts, called
// from a second process of the session while the first one drains its window's queue, and
// inserting 1999 song positions into 255 song columns.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/api/lifecycle.h"
#include "engine/api/notifications.h"
#include "engine/api/song_grid.h"
#include "engine/api/steps.h"
#include "engine/api/tracks.h"
#include "platform/messages/messages.h"
#include "platform/midi/midi_devices.h"
#include "platform/shared_state/session.h"
#include "platform/timer/periodic_timer.h"

namespace {

constexpr int kTracks = 255;

void BM_GetterFromSecondProcess(benchmark::State& state) {
    uint16_t step = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(vnGetDataByte1(17, step));
        step = static_cast<uint16_t>(step % 32 + 1);
    }
}

void BM_PostingSetterFromSecondProcess(benchmark::State& state) {
    uint16_t step = 1;
    for (auto _ : state) {
        vnSetNote(17, step, 64);
        step = static_cast<uint16_t>(step % 32 + 1);
    }
}

void BM_InsertSongCol1999Into255Columns(benchmark::State& state) {
    int16_t pattern = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(vnInsertSongCol(0, 1999, pattern));
        pattern = static_cast<int16_t>((pattern + 1) & 0xFF);
    }
}

BENCHMARK(BM_GetterFromSecondProcess)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_PostingSetterFromSecondProcess)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_InsertSongCol1999Into255Columns)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

// Takes this process's messages until the child is done, so the setter's posts never find a
// full queue.
int drainUntilExit(pid_t child) {
    int status = 0;
    vn::platform::Message m{};
    while (waitpid(child, &status, WNOHANG) == 0)
        while (vn::platform::MessageQueue::wait(m, 10)) {
        }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

}  // namespace

namespace platform = vn::platform;

int main(int argc, char** argv) {
    const std::string session = "bench-" + std::to_string(getpid());
    setenv("VEXLOR_SESSION", session.c_str(), 1);
    setenv("VEXLOR_MIDI", "loopback:2,2", 1);
    setenv("VEXLOR_TIMER", "manual", 1);
    platform::midi::rescanDevices();
    platform::setManualTimers(true);

    benchmark::Initialize(&argc, argv);
    if (vnInitMidi() != 50) {
        std::fprintf(stderr, "the engine did not start\n");
        return 1;
    }
    for (int i = 0; i < kTracks; ++i) vnNewTrk();
    const platform::WindowHandle window = platform::createWindow();
    vnSetNotifyWnd(window);

    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        std::fflush(nullptr);
        _exit(0);
    }
    const int result = child > 0 ? drainUntilExit(child) : 1;
    std::printf("messages dropped by a full queue: %llu\n",
                static_cast<unsigned long long>(platform::MessageQueue::overflowCount()));
    vnCloseMidi();
    platform::removeSessionObjects(session);
    return result;
}
