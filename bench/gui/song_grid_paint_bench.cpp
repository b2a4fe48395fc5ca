// Painting the song editor's grid full-screen (1280 x 1024 widget) from the real engine: 255
// tracks whose every cell is a numbered piece, three engine reads per cell. The plain colour
// grid of grid_paint_bench runs beside it in the same process as the anchor, so the ratio of
// the two medians (counter median_ms) is measured under the same load.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "client/engine_binding.h"
#include "controls/color_string_grid.h"
#include "platform/core/short_string.h"
#include "platform/gui/palette.h"
#include "platform/shared_state/session.h"
#include "song_editor/song_cell_drawing.h"

using namespace vn;

namespace {

constexpr int kTracks = 255;

void songLayout(controls::TColorStringGrid& grid) {
    grid.setColCount(2001);
    grid.setRowCount(kTracks + 1);
    grid.setDefaultColWidth(26);
    grid.setDefaultRowHeight(18);
    grid.setColWidths(0, 134);
    gui::TFont font;
    font.Name = "Arial";
    font.Height = -11;
    font.Style = gui::fsBold;
    font.Color = gui::clBtnText;
    grid.setFont(font);
    grid.setColor(gui::clBtnShadow);
    grid.setFixedColor(gui::clSilver);
    grid.setCells(0, 0, "Track");
    for (int c = 1; c < 2001; ++c) grid.setCells(c, 0, std::to_string(c - 1));
    for (int r = 1; r <= kTracks; ++r) grid.setCells(0, r, "Track " + std::to_string(r));
    grid.resize(1280, 1024);
    grid.show();
    QApplication::processEvents();
}

// Runs of three equal patterns, so starts, middles and ends all appear.
void fillEngine() {
    while (client::vnTrkCount() > 0) client::vnDeleteTrk(0);
    for (int t = 0; t < kTracks; ++t) client::vnNewTrk();
    for (int t = 0; t < kTracks; ++t)
        for (int p = 0; p < 2000; ++p)
            client::vnSetSongCell(static_cast<int16_t>(t), static_cast<int16_t>(p),
                                  static_cast<int16_t>((p / 3 + t) % 200));
}

template <class Setup>
void measureFrames(benchmark::State& state, controls::TColorStringGrid& grid, Setup&&) {
    int frame = 0;
    std::vector<double> ms;
    for (auto _ : state) {
        grid.setLeftCol(1 + (frame++ % 50));  // a different part of the song each frame
        const auto t0 = std::chrono::steady_clock::now();
        grid.PaintCells();
        const auto t1 = std::chrono::steady_clock::now();
        ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms.empty() ? 0.0 : ms[ms.size() / 2];
    state.counters["width"] = grid.viewport()->width();
    state.counters["height"] = grid.viewport()->height();
}

void BM_AnchorColourGrid(benchmark::State& state) {
    controls::TColorStringGrid grid;
    songLayout(grid);
    for (int r = 1; r <= kTracks; ++r)
        for (int c = 1; c < 2001; c += 3) grid.setCells(c, r, std::to_string((c * 7 + r) % 256));
    grid.OnGetCellColor = [](controls::TColorStringGrid*, int row, int col, gui::TGridDrawState,
                             gui::TBrush& brush, gui::TFont& f) {
        brush.Color = (row + col) % 2 ? gui::clGreen : gui::clNavy;
        f.Color = row == 0 ? gui::clBlack : gui::clWhite;
    };
    measureFrames(state, grid, 0);
}

void BM_SongGridFromEngine(benchmark::State& state) {
    controls::TColorStringGrid grid;
    songLayout(grid);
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
    measureFrames(state, grid, 0);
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
