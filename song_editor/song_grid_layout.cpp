/*
 * Sets the song grid's sizes, colours and font, and separately its header texts. Column 0 holds
 * the names, so column c stands for position c - 1: column 1 reads "0", column 2000 "1999".
 */
#include "song_editor/song_grid_layout.h"

#include <string>

#include "song_editor/dialog_parts.h"
#include "song_editor/song_cell_drawing.h"

namespace vn::song_editor {

void LayOutSongGrid(controls::TColorStringGrid& grid, int rows) {
    grid.setColCount(kSongPositions + 1);
    grid.setRowCount(rows);
    grid.setDefaultColWidth(26);
    grid.setDefaultRowHeight(18);
    grid.setColWidths(0, 134);
    grid.setColor(gui::clBtnShadow);
    grid.setFixedColor(gui::clSilver);
    grid.setFont(BoldFont(gui::clBtnText));
}

void WriteSongHeader(gui::TStringGrid& grid) {
    grid.setCells(0, 0, "Track");
    for (int c = 1; c <= kSongPositions; ++c) grid.setCells(c, 0, std::to_string(c - 1));
}

}  // namespace vn::song_editor
