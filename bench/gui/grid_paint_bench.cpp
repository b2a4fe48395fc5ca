// Painting the colour string grid full-screen (1280 x 1024) as the song editor sets it up:
// 2001 columns by 256 rows, every visible cell coloured through OnGetCellColor. Reports the
// median milliseconds per frame (counter median_ms).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>

#include "bench/gui/grid_frames.h"
#include "platform/gui/palette.h"

using namespace vn;

namespace {

void BM_PaintColourGridFullScreen(benchmark::State& state) {
    controls::TColorStringGrid grid;
    bench::SongGridFullScreen(grid, 255);
    bench::ColourAnchor(grid);
    bench::MeasureFrames(state, grid);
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
