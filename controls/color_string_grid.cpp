#include "controls/color_string_grid.h"

#include <QWidget>

#include "platform/gui/exception_handler.h"

namespace vn::controls {

void TColorStringGrid::DrawCell(int ACol, int ARow, const gui::TRect& ARect,
                                gui::TGridDrawState AState) {
    if (OnGetCellColor) OnGetCellColor(this, ARow, ACol, AState, Canvas().Brush, Canvas().Font);
    gui::TStringGrid::DrawCell(ACol, ARow, ARect, AState);
}

void TColorStringGrid::ColorCell(int ACol, int ARow, gui::TColor BrushColor,
                                 gui::TColor FontColor) {
    // Until the first paint there is no picture to draw into.
    if (Canvas().Target() == nullptr || Canvas().Target()->isNull()) PaintCells();
    Canvas().Brush.Color = BrushColor;
    Canvas().Font.Color = FontColor;
    // A cell out of view has the empty rectangle, which shrinks to nothing drawable.
    const gui::TRect r = CellRect(ACol, ARow).Inflate(-1, -1);
    gui::Guarded([&] { DrawCell(ACol, ARow, r, gui::gdFixed); });
    Canvas().Flush();
    if (!r.IsEmpty()) viewport()->update(r.Left, r.Top, r.Width(), r.Height());
}

}  // namespace vn::controls
