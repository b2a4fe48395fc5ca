// Painting the colour string grid full-screen (1280 x 1024) as the song editor sets it up:
// 2001 columns by 256 rows, every visible cell coloured through OnGetCellColor. Reports the
// median milliseconds per frame (counter median_ms).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "controls/color_string_grid.h"
#include "platform/gui/palette.h"

using namespace vn;

namespace {

void setUpGrid(controls::TColorStringGrid& grid) {
    grid.setColCount(2001);
    grid.setRowCount(256);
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
    for (int r = 1; r < 256; ++r) grid.setCells(0, r, "Track " + std::to_string(r));
    for (int r = 1; r < 256; ++r)
        for (int c = 1; c < 2001; c += 3) grid.setCells(c, r, std::to_string((c * 7 + r) % 256));
    grid.OnGetCellColor = [](controls::TColorStringGrid*, int row, int col, gui::TGridDrawState,
                             gui::TBrush& brush, gui::TFont& f) {
        brush.Color = (row + col) % 2 ? gui::clGreen : gui::clNavy;
        f.Color = row == 0 ? gui::clBlack : gui::clWhite;
    };
    grid.resize(1280, 1024);
    grid.show();  // lays out the viewport (off screen)
    QApplication::processEvents();
}

void BM_PaintColourGridFullScreen(benchmark::State& state) {
    controls::TColorStringGrid grid;
    setUpGrid(grid);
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
    state.counters["cells"] = (grid.VisibleColCount() + 1) * (grid.VisibleRowCount() + 1);
    state.counters["width"] = grid.viewport()->width();
    state.counters["height"] = grid.viewport()->height();
}
BENCHMARK(BM_PaintColourGridFullScreen)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    QApplication::setPalette(gui::ClassicPalette());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
