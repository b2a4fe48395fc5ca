// Painting the song editor's grid full-screen (1280 x 1024 widget) from the real engine: 255
// tracks whose every cell is a numbered piece, three engine reads per cell. The plain colour
// grid of grid_paint_bench runs beside it in the same process as the anchor, so the ratio of
// the two medians (counter median_ms) is measured under the same load.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <cstdlib>
#include <string>

#include "bench/gui/grid_frames.h"
#include "client/engine_binding.h"
#include "controls/color_string_grid.h"
#include "platform/core/short_string.h"
#include "platform/gui/palette.h"
#include "platform/shared_state/session.h"
#include "song_editor/song_cell_drawing.h"

using namespace vn;

namespace {

constexpr int kTracks = 255;

// Runs of three equal patterns, so starts, middles and ends all appear.
void fillEngine() {
    while (client::vnTrkCount() > 0) client::vnDeleteTrk(0);
    for (int t = 0; t < kTracks; ++t) client::vnNewTrk();
    for (int t = 0; t < kTracks; ++t)
        for (int p = 0; p < 2000; ++p)
            client::vnSetSongCell(static_cast<int16_t>(t), static_cast<int16_t>(p),
                                  static_cast<int16_t>((p / 3 + t) % 200));
}

void BM_AnchorColourGrid(benchmark::State& state) {
    controls::TColorStringGrid grid;
    bench::SongGridFullScreen(grid, kTracks);
    bench::ColourAnchor(grid);
    bench::MeasureFrames(state, grid);
}

void BM_SongGridFromEngine(benchmark::State& state) {
    controls::TColorStringGrid grid;
    bench::SongGridFullScreen(grid, kTracks);
    song_editor::SongCellPainter painter;
    const song_editor::CellReader read = [](int t, int p) {
        return client::vnGetSongCell(static_cast<int16_t>(t), static_cast<int16_t>(p));
    };
    grid.OnGetCellColor = [](controls::TColorStringGrid*, int row, int col, gui::TGridDrawState,
                             gui::TBrush&, gui::TFont& f) {
        f.Color = song_editor::SongFontColor(col, row, client::vnGetSongPos());
    };
    grid.OnDrawCell = [&](gui::TStringGrid*, int c, int r, const gui::TRect& rect,
                          gui::TGridDrawState s) {
        if (c == 0 || r == 0) painter.DrawFixed(grid.Canvas(), rect, grid.Cells(c, r));
        painter.Draw(grid.Canvas(), c, r, rect, s, song_editor::DataArea(grid), read);
    };
    grid.DefaultDrawing = false;
    bench::MeasureFrames(state, grid);
}

BENCHMARK(BM_AnchorColourGrid)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SongGridFromEngine)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const std::string session = "song-grid-bench-" + std::to_string(getpid());
    setenv("VEXLOR_SESSION", session.c_str(), 1);
    setenv("VEXLOR_MIDI", "loopback:1,1", 1);
    setenv("VEXLOR_TIMER", "manual", 1);
    QApplication app(argc, argv);
    QApplication::setPalette(gui::ClassicPalette());
    if (!client::LoadEngine(client::programFolder()) || client::vnInitMidi() != 50) {
        fprintf(stderr, "the engine did not start\n");
        return 1;
    }
    fillEngine();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    client::vnCloseMidi();
    client::UnloadEngine();
    platform::removeSessionObjects(session);
    return 0;
}
