// Saving and loading a song of 255 tracks (about 11 MB), beside a plain `cp` of the same file
// followed by the fsync of the copy and of its folder, as a save does, in the same run. Prints
// the median of each and the ratios to the copy.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "engine/api/files.h"
#include "engine/api/lifecycle.h"
#include "engine/api/song_grid.h"
#include "engine/api/steps.h"
#include "engine/api/tracks.h"
#include "engine/api/transport.h"
#include "platform/midi/midi_devices.h"
#include "platform/shared_state/session.h"

extern char** environ;

namespace {

std::string gFolder;
// gFolder is empty until main has made the temporary folder, so no path may be built before that.
std::string file(const char* name) { return gFolder + "/" + name; }

// Fills every seventh track, 37 of the 255, with a note on each odd step from 1 to 31 in all 16
// patterns: 37 x 16 x 16 = 9472 notes.
void setUpSong() {
    for (int t = 0; t < 255; ++t) vnNewTrk();
    for (uint8_t p = 0; p < 16; ++p) {
        // vnSetNote takes no pattern argument, unlike vnSetStep, so the current pattern is chosen
        // first.
        vnSetCurrentPattern(p);
        for (uint16_t t = 0; t < 255; t += 7)
            for (uint16_t s = 1; s <= 32; s += 2) {
                vnSetNote(t, s, static_cast<uint16_t>(36 + s));
                vnSetStep(t, p, s, 1);
            }
    }
    // Steps of 5 share no factor with 16, so the 400 cells go through all 16 patterns.
    for (int16_t pos = 0; pos < 2000; pos += 5) vnSetSongCell(3, pos, pos % 16);
}

// Saves to a file of its own, so that song.vnk stays unchanged as the input of the load and of the
// copy. The size is taken after the loop, when the file is sure to have been written by a
// successful save.
void BM_SaveSong(benchmark::State& state) {
    const ShortString path(file("saved.vnk"));
    for (auto _ : state) benchmark::DoNotOptimize(vnSaveFile(&path));
    state.SetBytesProcessed(state.iterations() *
                            static_cast<int64_t>(std::filesystem::file_size(file("saved.vnk"))));
}

void BM_LoadSong(benchmark::State& state) {
    const ShortString path(file("song.vnk"));
    for (auto _ : state) benchmark::DoNotOptimize(vnLoadFile(&path));
}

// What the save's fsync calls cost on top of the copy: the file, then its folder.
bool syncFileAndFolder(const std::string& path) {
    // A read-only descriptor is enough: fsync flushes the file's data whichever process wrote it,
    // here the cp that has already exited.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = fsync(fd) == 0;
    close(fd);
    // The file's own fsync does not cover its name in the folder, which needs a sync of the
    // directory. It is attempted even when the first sync failed, and both must succeed.
    const int dir = open(gFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return false;
    const bool dirSynced = fsync(dir) == 0;
    close(dir);
    return synced && dirSynced;
}

// The time includes starting the cp process and waiting for it, not just moving the bytes.
void BM_CopyWithCpAndFsync(benchmark::State& state) {
    const std::string from = file("song.vnk"), to = file("copy.vnk");
    char* argv[] = {const_cast<char*>("cp"), const_cast<char*>(from.c_str()),
                    const_cast<char*>(to.c_str()), nullptr};
    for (auto _ : state) {
        pid_t pid;
        // posix_spawnp finds cp through PATH and returns an error number instead of setting errno.
        if (posix_spawnp(&pid, "cp", nullptr, nullptr, argv, environ) != 0) {
            state.SkipWithError("cp could not be started");
            break;
        }
        int status = 0;
        // The copy is complete only once cp has exited, so the wait must precede the fsync. It
        // also reaps the child in each iteration.
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("cp failed");
            break;
        }
        if (!syncFileAndFolder(to)) {
            state.SkipWithError("fsync of the copy failed");
            break;
        }
    }
}

// Real time matters for the comparison: the work of cp happens in another process, and time
// blocked in fsync uses no CPU. The nine repetitions produce the median aggregate that the
// reporter picks up.
BENCHMARK(BM_SaveSong)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_LoadSong)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_CopyWithCpAndFsync)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

// Keeps the median of every benchmark for the ratios printed at the end.
class MedianReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // The key is the bare function name, without the suffixes that options add to the printed
        // name, so main can look it up directly. The value is in the benchmark's unit,
        // milliseconds here.
        for (const Run& run : runs)
            if (run.aggregate_name == "median")
                medians[run.run_name.function_name] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> medians;
};

}  // namespace

int main(int argc, char** argv) {
    const std::string session = "bench-songfile-" + std::to_string(getpid());
    // The environment is set before the device scan and the engine start, so that both see it.
    setenv("VEXLOR_SESSION", session.c_str(), 1);
    setenv("VEXLOR_MIDI", "loopback:1,1", 1);
    vn::platform::midi::rescanDevices();
    std::string folder =
        (std::getenv("TMPDIR") ? std::string(std::getenv("TMPDIR")) : "/tmp") + "/vnbench-XXXXXX";
    // mkdtemp replaces the X characters inside folder itself. If it fails, the engine is not
    // started.
    if (!mkdtemp(folder.data()) || vnInitMidi() != vn::engine::kEngineReady) {
        std::fprintf(stderr, "cannot start the engine\n");
        return 1;
    }
    gFolder = folder;
    setUpSong();
    const ShortString song(file("song.vnk"));
    // This file is the input of both the load and the copy, so it is written before any benchmark
    // runs.
    vnSaveFile(&song);
    std::printf("song file: %ju bytes, %d tracks\n",
                static_cast<uintmax_t>(std::filesystem::file_size(file("song.vnk"))), vnTrkCount());

    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // A benchmark excluded by a command-line filter has no median; the lookup then yields 0 and no
    // ratio is printed. A save of 30 ms beside a copy of 20 ms prints 1.50.
    const double cp = reporter.medians["BM_CopyWithCpAndFsync"];
    if (cp > 0) {
        for (const char* name : {"BM_SaveSong", "BM_LoadSong"})
            if (reporter.medians.count(name))
                std::printf("%s median %.2f ms = %.2f x cp + fsync (%.2f ms)\n", name,
                            reporter.medians[name], reporter.medians[name] / cp, cp);
    }
    benchmark::Shutdown();
    vnCloseMidi();
    vn::platform::removeSessionObjects(session);
    std::filesystem::remove_all(folder);
    return 0;
}
