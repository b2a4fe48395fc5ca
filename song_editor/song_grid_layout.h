#pragma once
// The song grid's designed layout, shared by the song editor's form, its tests and its
// benchmarks: a names column and one column per song position, on the colour string grid.
#include "controls/color_string_grid.h"

namespace vn::song_editor {

// 2001 columns and the rows given; the names column 134 pixels wide, positions 26, rows 18;
// cells in clBtnShadow, fixed cells in clSilver; Arial bold, 11 pixels, clBtnText.
void LayOutSongGrid(controls::TColorStringGrid& grid, int rows);

// The header row's texts: "Track" over the names, "0" ... "1999" over the positions.
void WriteSongHeader(gui::TStringGrid& grid);

}  // namespace vn::song_editor
