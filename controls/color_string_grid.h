#pragma once
// TColorStringGrid: the string grid with OnGetCellColor, through which the owner sets the
// brush and font of each cell just before it is drawn, and ColorCell, which repaints one
// cell at once in given colours.
#include <functional>

#include "platform/gui/string_grid.h"

namespace vn::controls {

class TColorStringGrid;

// The row comes before the column. ABrush and AFont are the grid canvas's own.
using TColorEvent =
    std::function<void(TColorStringGrid* sender, int ARow, int ACol, gui::TGridDrawState AState,
                       gui::TBrush& ABrush, gui::TFont& AFont)>;

class TColorStringGrid : public gui::TStringGrid {
    Q_OBJECT
  public:
    using gui::TStringGrid::TStringGrid;

    TColorEvent OnGetCellColor;

    // Paints the cell now, inside its grid lines, with the fixed-cell state; an assigned
    // OnGetCellColor may still change the colours. Nothing shows for a cell out of view.
    void ColorCell(int ACol, int ARow, gui::TColor BrushColor, gui::TColor FontColor);

  protected:
    void DrawCell(int ACol, int ARow, const gui::TRect& ARect, gui::TGridDrawState AState) override;
};

}  // namespace vn::controls
