// The song editor's form on the real engine with 255 tracks: a position notification, 10,000
// ignored notifications posted by another process, ReloadTracks, an insert-drop of 2000 x 255
// cells and the start to the first frame. Medians in the counters (median_us / median_ms).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "client/engine_binding.h"
#include "controls/color_string_grid.h"
#include "host/tests/child_process.h"
#include "platform/gui/application.h"
#include "platform/gui/palette.h"
#include "platform/modules/module.h"
#include "platform/shared_state/session.h"
#include "song_editor/block_operations.h"
#include "song_editor/song_editor.h"

using namespace vn;
using namespace vn::client;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kTracks = 255;
std::string gFolder;
std::string gSession;
// The editor most benchmarks share, made in main once the engine is filled. It must be gone before
// main closes the engine.
std::unique_ptr<song_editor::TSongEditor> gEditor;
// Raised by the draw hook that main puts on the shared editor's grid. A benchmark sets it to 0
// just before the part it counts.
int gDraws = 0;

// The scale picks the unit: 1e6 for microseconds, 1e3 for milliseconds.
double since(Clock::time_point t0, double scale) {
    return std::chrono::duration<double>(Clock::now() - t0).count() * scale;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void fillEngine() {
    while (vnTrkCount() < kTracks) vnNewTrk();
    // Three neighbouring positions share a value, shifted by one per track and wrapped at 200:
    // track 2 holds 2 at positions 0 to 2 and 3 at 3 to 5, and track 1 at position 597 gives 199 +
    // 1, which wraps to 0.
    for (int t = 0; t < kTracks; ++t)
        for (int p = 0; p < 2000; ++p)
            vnSetSongCell(static_cast<int16_t>(t), static_cast<int16_t>(p),
                          static_cast<int16_t>((p / 3 + t) % 200));
}

song_editor::TMelwixit& form() { return *gEditor->Melwixit; }

// Empties the message queue without the editor reacting: the application's handler is set aside, a
// stub takes the messages, and the handler is put back. Used after bulk work whose notices would
// otherwise fall into the next measurement.
void drainQuietly() {
    auto hook = std::move(gui::Application()->OnMessage);
    gui::Application()->OnMessage = [](const platform::Message&) { return false; };
    gui::Application()->ProcessPostedMessages();
    gui::Application()->OnMessage = std::move(hook);
}

void BM_PositionNotification(benchmark::State& state) {
    std::vector<double> us;
    int frame = 0, draws = 0;
    for (auto _ : state) {
        // The remainder binds before the sum, so the position walks over 20 columns from the left
        // visible one, then starts again. The call stays before t0, so only the handling of its
        // notification is timed.
        vnSetSongPos(static_cast<int16_t>(form().SongGrid->LeftCol() + frame++ % 20));
        gDraws = 0;
        const auto t0 = Clock::now();
        gui::Application()->ProcessPostedMessages();
        us.push_back(since(t0, 1e6));
        // Overwritten each time: cells_drawn reports the last iteration, not a sum.
        draws = gDraws;
    }
    state.counters["median_us"] = median(us);
    state.counters["cells_drawn"] = draws;
}

void BM_IgnoredNotificationsFromAnotherProcess(benchmark::State& state) {
    std::vector<double> ms;
    int draws = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            // The child gets the same session name, so its posts reach this process. The block
            // ends it before the clock starts.
            vn::test::ChildProcess probe(gFolder + "vn_engine_probe", {},
                                         {{"VEXLOR_SESSION", gSession}});
            probe.waitFor("ready ", std::chrono::seconds(30));
            std::string batch;
            for (int i = 0; i < 10000; ++i) batch += "custom vnm_SETSONGCELL\n";
            // The closing id request serves as a marker: once its answer is back, the 10,000 lines
            // before it have been handled and their messages wait in the queue here. Nothing
            // processes them until the timed call.
            batch += "id vnm_SETSONGCELL";
            probe.send(batch);
            probe.waitFor("id vnm_SETSONGCELL", std::chrono::seconds(60));
            probe.send("quit");
            probe.wait(std::chrono::seconds(30));
        }
        gDraws = 0;
        state.ResumeTiming();
        const auto t0 = Clock::now();
        gui::Application()->ProcessPostedMessages();
        ms.push_back(since(t0, 1e3));
        draws = gDraws;
    }
    state.counters["median_ms"] = median(ms);
    state.counters["cells_drawn"] = draws;
}

void BM_ReloadTracks(benchmark::State& state) {
    std::vector<double> ms;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        form().ReloadTracks();
        ms.push_back(since(t0, 1e3));
    }
    state.counters["median_ms"] = median(ms);
    state.counters["rows"] = form().SongGrid->RowCount();
}

void BM_InsertDropWholeSong(benchmark::State& state) {
    std::vector<double> engine, repaint;
    for (auto _ : state) {
        // Made afresh for each drop and outside both clocks. It spans 2000 x 255 = 510,000 cells.
        auto block = song_editor::TSavedSelection::Of(1, 1, 2000, kTracks);
        auto t0 = Clock::now();
        song_editor::InsertDrop(block, 1, 1);
        engine.push_back(since(t0, 1e3));
        gDraws = 0;
        t0 = Clock::now();
        // Called directly rather than left to the event loop, so the paint gets its own figure
        // apart from the engine's work.
        form().SongGrid->PaintCells();
        repaint.push_back(since(t0, 1e3));
    }
    state.counters["engine_median_ms"] = median(engine);
    state.counters["repaint_median_ms"] = median(repaint);
}

void BM_StartToFirstFrame(benchmark::State& state) {
    std::vector<double> ms;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        // A second editor beside the shared one. The time covers its construction, Start, the
        // resize and one full paint.
        auto editor = std::make_unique<song_editor::TSongEditor>(gFolder);
        editor->Start();
        editor->Melwixit->resize(1280, 1024);
        editor->Melwixit->SongGrid->PaintCells();
        ms.push_back(since(t0, 1e3));
        state.PauseTiming();
        // Order matters: the editor ends first, then the entries are bound again for the shared
        // form and the next round, and last the leftover messages are dropped. All of it is
        // outside the framework's time.
        editor.reset();
        LoadEngine(gFolder);  // the form's end unbound the entries
        drainQuietly();
        state.ResumeTiming();
    }
    state.counters["median_ms"] = median(ms);
}

BENCHMARK(BM_PositionNotification)->Unit(benchmark::kMicrosecond)->Iterations(2000);
BENCHMARK(BM_IgnoredNotificationsFromAnotherProcess)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ReloadTracks)->Unit(benchmark::kMillisecond)->Iterations(200);
// Each drop changes the song in the engine, so what is registered after this one runs on the
// altered song, while those before it see the pattern from fillEngine.
BENCHMARK(BM_InsertDropWholeSong)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_StartToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The process id keeps two runs at once in separate sessions. The variables are set before the
    // engine is loaded, and child processes inherit them.
    gSession = "song-editor-bench-" + std::to_string(getpid());
    setenv("VEXLOR_SESSION", gSession.c_str(), 1);
    setenv("VEXLOR_MIDI", "loopback:1,1", 1);
    setenv("VEXLOR_TIMER", "manual", 1);
    gui::TApplication app(argc, argv);
    QApplication::setPalette(gui::ClassicPalette());
    gFolder = programFolder();
    // vnInitMidi is reached only if the entries were bound; any result but 50 ends the run.
    if (!LoadEngine(gFolder) || vnInitMidi() != 50) {
        fprintf(stderr, "the engine did not start\n");
        return 1;
    }
    platform::loadModule((gFolder + "VNSEQ001.DLL").c_str());  // held across the forms' unloads
    fillEngine();
    // Filling writes 510,000 cells; the queue is emptied here so the editor does not start with
    // those notices.
    drainQuietly();
    gEditor = std::make_unique<song_editor::TSongEditor>(gFolder);
    gEditor->Start();
    form().resize(1280, 1024);
    QApplication::processEvents();
    // The wrapper keeps a copy of the editor's own handler and forwards to it, so cells are drawn
    // as before and merely counted. It goes on after Start, when the form and its handler exist.
    auto inner = form().SongGrid->OnDrawCell;
    form().SongGrid->OnDrawCell = [inner](gui::TStringGrid* g, int c, int r, const gui::TRect& rect,
                                          gui::TGridDrawState s) {
        ++gDraws;
        inner(g, c, r, rect, s);
    };
    form().SongGrid->PaintCells();
    drainQuietly();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The editor's end unbinds the engine's entries, so they are bound once more for vnCloseMidi
    // to be callable. The session's shared objects go last, after the engine is unloaded.
    gEditor.reset();
    LoadEngine(gFolder);
    vnCloseMidi();
    UnloadEngine();
    platform::removeSessionObjects(gSession);
    return 0;
}
