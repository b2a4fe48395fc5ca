#pragma once
// What the grid paint benchmarks share: the song editor's grid, full screen (1280 x 1024),
// coloured through OnGetCellColor as the plain anchor, and the frames measured as the median
// milliseconds of a full paint (counter median_ms), each frame at another part of the song.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "controls/color_string_grid.h"
#include "song_editor/song_grid_layout.h"

namespace vn::bench {

// The song editor's layout with `tracks` named rows, shown off screen.
inline void SongGridFullScreen(controls::TColorStringGrid& grid, int tracks) {
    song_editor::LayOutSongGrid(grid, tracks + 1);
    song_editor::WriteSongHeader(grid);
    for (int r = 1; r <= tracks; ++r) grid.setCells(0, r, "Track " + std::to_string(r));
    grid.resize(1280, 1024);
    grid.show();  // lays out the viewport
    QApplication::processEvents();
}

// Every third cell numbered, and each visible cell coloured through OnGetCellColor.
inline void ColourAnchor(controls::TColorStringGrid& grid) {
    for (int r = 1; r < grid.RowCount(); ++r)
        for (int c = 1; c < grid.ColCount(); c += 3)
            grid.setCells(c, r, std::to_string((c * 7 + r) % 256));
    grid.OnGetCellColor = [](controls::TColorStringGrid*, int row, int col, gui::TGridDrawState,
                             gui::TBrush& brush, gui::TFont& f) {
        brush.Color = (row + col) % 2 ? gui::clGreen : gui::clNavy;
        f.Color = row == 0 ? gui::clBlack : gui::clWhite;
    };
}

inline void MeasureFrames(benchmark::State& state, controls::TColorStringGrid& grid) {
    int frame = 0;
    std::vector<double> ms;
    for (auto _ : state) {
        grid.setLeftCol(1 + (frame++ % 50));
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

}  // namespace vn::bench
