// Drum description files on disk: reading a 128-line map and a 65 536-line file, saving them
// through the all-or-nothing save, and filling the editor's list with the long one (off
// screen). Run with --benchmark_repetitions to get medians.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "drum_editor/designed_map.h"
#include "drum_editor/drum_file.h"
#include "drum_editor/sdi_app_form.h"
#include "platform/gui/application.h"
#include "platform/gui/file_dialogs.h"

using namespace vn::drum_editor;

namespace {

// A scratch folder for the run, removed at the end.
class Scratch {
  public:
    Scratch() {
        std::string pattern = std::filesystem::temp_directory_path().string() + "/vn-drum-XXXXXX";
        path_ = ::mkdtemp(pattern.data());
    }
    ~Scratch() { std::filesystem::remove_all(path_); }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

const Scratch& scratch() {
    static const Scratch s;
    return s;
}

// 65 536 lines of the convention with a Windows-1252 letter in each (about 1.5 MB).
DrumRows bigRows() {
    DrumRows rows;
    rows.reserve(65536);
    for (int i = 0; i < 65536; ++i)
        rows.push_back(std::to_string(i) + " G\u00FCiro Cabasa " + std::to_string(i % 128));
    return rows;
}

std::string writtenFile(const std::string& name, const DrumRows& rows) {
    const std::string path = scratch().file(name);
    WriteDrumFile(path, rows);
    return path;
}

void BM_ReadMap128(benchmark::State& state) {
    const std::string path = writtenFile("map128.DRM", DesignedDrumLines());
    for (auto _ : state) benchmark::DoNotOptimize(ReadDrumFile(path));
}
BENCHMARK(BM_ReadMap128)->Unit(benchmark::kMicrosecond);

void BM_SaveMap128(benchmark::State& state) {
    const DrumRows rows = DesignedDrumLines();
    const std::string path = scratch().file("save128.DRM");
    for (auto _ : state) WriteDrumFile(path, rows);
}
BENCHMARK(BM_SaveMap128)->Unit(benchmark::kMicrosecond);

void BM_Read65536Lines(benchmark::State& state) {
    const std::string path = writtenFile("big.DRM", bigRows());
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
    for (auto _ : state) benchmark::DoNotOptimize(ReadDrumFile(path));
}
BENCHMARK(BM_Read65536Lines)->Unit(benchmark::kMillisecond);

void BM_Save65536Lines(benchmark::State& state) {
    const DrumRows rows = bigRows();
    const std::string path = scratch().file("savebig.DRM");
    for (auto _ : state) WriteDrumFile(path, rows);
}
BENCHMARK(BM_Save65536Lines)->Unit(benchmark::kMillisecond);

void BM_FillList65536Lines(benchmark::State& state) {
    const DrumRows rows = bigRows();
    TSDIAppForm form;
    for (auto _ : state) {
        form.ListBox1->setItems(rows);
        benchmark::DoNotOptimize(form.ListBox1->Count());
    }
}
BENCHMARK(BM_FillList65536Lines)->Unit(benchmark::kMillisecond);

// Open as the user does it: read, decode and fill the list.
void BM_Open65536Lines(benchmark::State& state) {
    const std::string path = writtenFile("open.DRM", bigRows());
    vn::gui::SetFileDialogResponder([&](const vn::gui::FileDialogRequest&) { return path; });
    TSDIAppForm form;
    for (auto _ : state) form.Open1->Click();
    vn::gui::SetFileDialogResponder(nullptr);
}
BENCHMARK(BM_Open65536Lines)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The form reads and writes its INI file in a scratch folder, never the user's.
    setenv("XDG_CONFIG_HOME", scratch().file("").c_str(), 1);
    vn::gui::TApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
