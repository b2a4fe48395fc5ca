// The installer's copy against cp: the table's files from the build's own folder copied with
// `cp` and with the install sequence (animation left out), one frame step of the cube with its
// repaint off screen, and the whole table run by the form off screen. Prints cp's time first.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "installer/animation.h"
#include "installer/art.h"
#include "installer/install_sequence.h"
#include "installer/wizard_form.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/palette.h"

using namespace vn;
namespace fs = std::filesystem;

namespace {

// VN_BIN_DIR wins when it is set, even if it is empty, and is returned as written. Otherwise
// /proc/self/exe is resolved to the running program's real path and its folder is used. Callers
// append the "/" themselves.
std::string binFolder() {
    if (const char* bin = std::getenv("VN_BIN_DIR")) return bin;
    return fs::canonical("/proc/self/exe").parent_path().string();
}

// The table's files that the build has made, as source paths.
std::vector<std::string> tableFiles() {
    std::vector<std::string> files;
    const std::string bin = binFolder() + "/";
    // A row whose file is absent under its Linux name is dropped, so cp gets only paths that
    // exist, and the count and the megabytes cover the same list.
    for (const installer::InstallRow& row : installer::InstallTable()) {
        const std::string path = bin + installer::LinuxFileName(row.file, bin);
        if (fs::is_regular_file(path)) files.push_back(path);
    }
    return files;
}

double tableMegabytes() {
    double bytes = 0;
    // Summed as double and divided by 1e6, so these are decimal megabytes: 2,500,000 bytes give
    // 2.5. The list is built anew on each call.
    for (const std::string& f : tableFiles()) bytes += static_cast<double>(fs::file_size(f));
    return bytes / 1e6;
}

// Owns one temporary folder for the life of the object. The benchmarks declare it first, so it is
// destroyed last, after whatever still uses the folder.
class Scratch {
  public:
    Scratch() {
        // mkdtemp writes the unique name over the six X in place, so the pattern has to be a
        // writable string.
        std::string pattern = (fs::temp_directory_path() / "vn-install-bench-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~Scratch() { fs::remove_all(path_); }
    const std::string& path() const { return path_; }
    // Empties the folder between runs, so every copy writes new files.
    void Clear() const {
        // Only the entries go; the folder itself stays, so path() remains valid for the next run.
        for (const auto& e : fs::directory_iterator(path_)) fs::remove_all(e.path());
    }

  private:
    std::string path_;
};

double millisecondsSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// One run of cp over the table's files into the folder; its milliseconds.
double cpOnce(const std::string& folder) {
    std::vector<std::string> args = {"cp"};
    for (const std::string& f : tableFiles()) args.push_back(f);
    // The trailing slash makes cp take the last argument as a folder, even when the list holds a
    // single file.
    args.push_back(folder + "/");
    std::vector<char*> argv;
    // The pointers are taken only once args is complete: a later push_back could move the strings
    // and leave argv dangling. The null entry after them ends the list for posix_spawnp.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The clock starts after the file list is built and stops when cp has exited, so the result
    // holds the process start and the copy but not the listing. A failed spawn gives -1.
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid;
    if (posix_spawnp(&pid, "cp", nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return millisecondsSince(t0);
}

// Takes its own copy, so sorting leaves the caller's order alone. An even count gives the upper of
// the two middle values: 10 runs give v[5], the sixth smallest. No runs give 0.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

double cpMedianMs() {
    // Measured once, on the first call, which main makes for its heading before any benchmark
    // runs. Later calls return the stored number, so every cp_ms and x_cp is held against the same
    // 15 runs.
    static const double ms = [] {
        Scratch s;
        std::vector<double> runs;
        for (int i = 0; i < 15; ++i) {
            s.Clear();
            runs.push_back(cpOnce(s.path()));
        }
        return median(runs);
    }();
    return ms;
}

// One object fills all three roles the install sequence asks for: it says yes to each question and
// does nothing for status and animation, which keeps their cost out of the copy time.
struct Quiet : installer::InstallQuestions, installer::InstallStatus, installer::InstallAnimation {
    int Ask(const std::string&, const std::string&, unsigned) override { return gui::IDYES; }
    void ShowStatus(const std::string&) override {}
    void BringToFront() override {}
    void StepFrame() override {}
    void Stop() override {}
};

void BM_CopyWithCp(benchmark::State& state) {
    Scratch s;
    std::vector<double> runs;
    for (auto _ : state) {
        // Clearing stays outside the framework's time; the median comes from cpOnce's own clock
        // and leaves it out as well.
        state.PauseTiming();
        s.Clear();
        state.ResumeTiming();
        runs.push_back(cpOnce(s.path()));
    }
    state.counters["median_ms"] = median(runs);
    state.counters["MB"] = tableMegabytes();
}
BENCHMARK(BM_CopyWithCp)->Unit(benchmark::kMillisecond)->Iterations(15);

void BM_CopyTableWithoutAnimation(benchmark::State& state) {
    Scratch s;
    Quiet quiet;
    installer::TProgMan progMan(std::make_unique<installer::RecordingTransport>());
    // The target lies inside the scratch folder, so Clear removes it whole and each run has to
    // create it again.
    const std::string target = s.path() + "/VNUK2";
    std::vector<double> runs;
    for (auto _ : state) {
        state.PauseTiming();
        s.Clear();
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        installer::InstallSequence sequence(quiet, quiet, quiet, progMan);
        // The predicate accepts each component, so none is left out by choice.
        sequence.DoInstall(binFolder() + "/", target, [](installer::Component) { return true; });
        runs.push_back(millisecondsSince(t0));
    }
    state.counters["median_ms"] = median(runs);
    state.counters["cp_ms"] = cpMedianMs();
    // A ratio of medians: 30 ms against cp's 20 ms gives 1.5.
    state.counters["x_cp"] = median(runs) / cpMedianMs();
}
BENCHMARK(BM_CopyTableWithoutAnimation)->Unit(benchmark::kMillisecond)->Iterations(15);

// The cube as the status page holds it: 96 x 96 in a 632 x 453 window.
void BM_FrameStepAndRepaint(benchmark::State& state) {
    QWidget window;
    window.resize(632, 453);
    installer::TAnimated cube(&window);
    cube.setBounds(24, 210, 96, 96);
    cube.FrameCount = 15;
    cube.setTransparentColor(gui::clBackground);
    cube.setBitMap(installer::CubeStrip());
    window.show();
    QApplication::processEvents();
    for (auto _ : state) {
        cube.setFrame(cube.Frame() + 1);
        // repaint() paints before it returns, where update() would only queue the paint, so each
        // iteration holds both the step and its drawing.
        cube.repaint();
    }
    // Rate and invert together turn the iteration count into seconds per iteration: 1000 steps in
    // 0.05 s give 0.00005.
    state.counters["us_per_step"] =
        benchmark::Counter(static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameStepAndRepaint)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// START! on the status page: the whole table with the cube and the status line repainted.
void BM_WholeTableOffscreen(benchmark::State& state) {
    Scratch s;
    // Dialog requests are answered with mrYes in code, so no run waits for a user. The responder
    // is global and is taken out again after the loop.
    gui::SetDialogResponder([](const gui::DialogRequest&) { return int(gui::mrYes); });
    installer::TSDIAppForm form(std::make_unique<installer::RecordingTransport>());
    form.SourceFolder = binFolder() + "/";
    form.DirEdit.setText(s.path() + "/VNUK2");
    form.WizBook.setPageIndex(3);
    form.show();
    QApplication::processEvents();
    std::vector<double> runs;
    for (auto _ : state) {
        state.PauseTiming();
        s.Clear();
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        form.DoInstall();
        runs.push_back(millisecondsSince(t0));
    }
    gui::SetDialogResponder(nullptr);
    state.counters["median_ms"] = median(runs);
    state.counters["cp_ms"] = cpMedianMs();
}
BENCHMARK(BM_WholeTableOffscreen)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
    // Set only when the caller chose no platform, and before QApplication is made, since that is
    // when Qt reads it.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    QApplication::setPalette(gui::ClassicPalette());
    // The arguments already run the 15 cp copies, so this heading takes a while to appear and the
    // cp time is ready before the first benchmark.
    std::printf("table: %zu files, %.1f MB from %s\ncp: %.1f ms (median of 15)\n",
                tableFiles().size(), tableMegabytes(), binFolder().c_str(), cpMedianMs());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
