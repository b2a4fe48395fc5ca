/*
 * Shows a scrollable grid of text cells with fixed rows and columns, a selection and an optional
 * in-place editor. Texts live in a sparse map, sizes in two vectors, and the view is described by
 * leftCol_ and topRow_, the first scrolling column and row shown. Input handlers turn positions
 * and keys into cells and go through moveCurrent, which updates the selection, scrolls and moves
 * the editor. Changes set needFull_ through Invalidate(), and the next paint redraws image_
 * through canvas_ and copies it to the viewport. Code that changes counts or sizes must call
 * updateScrollBars(), because the scroll limits derive from them.
 */
#include "platform/gui/string_grid.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

#include "platform/gui/exception_handler.h"

namespace vn::gui {
namespace {

// Packs the column into the high 32 bits and the row into the low ones, so (1, 2) becomes
// 4294967298. The cast to uint32_t stops a negative row from sign-extending over the column bits.
int64_t cellKey(int c, int r) { return (static_cast<int64_t>(c) << 32) | static_cast<uint32_t>(r); }

constexpr TColor kFixedLineColor = clBlack;
constexpr TColor kLineColor = clSilver;

}  // namespace

TStringGrid::TStringGrid(QWidget* parent) : QAbstractScrollArea(parent) {
    font_.Name = "MS Sans Serif";
    font_.Height = -11;
    font_.Color = clWindowText;
    colWidths_.assign(5, defaultColWidth_);
    rowHeights_.assign(5, defaultRowHeight_);
    setFocusPolicy(Qt::StrongFocus);
    // paintEvent covers the whole viewport with image_, so Qt need not clear the background first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    // With both bars permanently shown the viewport size does not depend on the scroll ranges, so
    // updateScrollBars() cannot change the room it has just measured.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    viewport()->setMouseTracking(false);
    updateScrollBars();
}

// canvas_ draws into image_, so it is detached before the members are destroyed.
TStringGrid::~TStringGrid() { canvas_.SetTarget(nullptr); }

// ---- dimensions and looks ----

void TStringGrid::setColCount(int n) {
    // At least one column exists, and fixedCols_ stays at or below n - 1, so one scrolling column
    // remains and the clamps below have a valid range. fixedCols_ must be set first, being their
    // lower limit. With 3 fixed columns wanted, n = 2 gives 1 and a later n = 5 gives 3 again.
    // Texts outside the new count stay in cells_ and show again if the grid grows.
    n = std::max(n, 1);
    colWidths_.resize(static_cast<size_t>(n), defaultColWidth_);
    fixedCols_ = std::min(wantedFixedCols_, n - 1);
    col_ = std::clamp(col_, fixedCols_, n - 1);
    anchorCol_ = std::clamp(anchorCol_, fixedCols_, n - 1);
    leftCol_ = std::clamp(leftCol_, fixedCols_, n - 1);
    updateScrollBars();
    Invalidate();
}

void TStringGrid::setRowCount(int n) {
    n = std::max(n, 1);
    rowHeights_.resize(static_cast<size_t>(n), defaultRowHeight_);
    // The fixed rows asked for come back when the grid grows again.
    fixedRows_ = std::min(wantedFixedRows_, n - 1);
    row_ = std::clamp(row_, fixedRows_, n - 1);
    anchorRow_ = std::clamp(anchorRow_, fixedRows_, n - 1);
    topRow_ = std::clamp(topRow_, fixedRows_, n - 1);
    updateScrollBars();
    Invalidate();
}

void TStringGrid::setFixedCols(int n) {
    wantedFixedCols_ = std::max(0, n);
    fixedCols_ = std::clamp(n, 0, ColCount() - 1);
    // The current cell may not lie in the fixed part, so it is pushed out of it; setting the
    // anchor to the same column drops any column range.
    col_ = anchorCol_ = std::max(col_, fixedCols_);
    leftCol_ = std::max(leftCol_, fixedCols_);
    updateScrollBars();
    Invalidate();
}

void TStringGrid::setFixedRows(int n) {
    wantedFixedRows_ = std::max(0, n);
    fixedRows_ = std::clamp(n, 0, RowCount() - 1);
    row_ = anchorRow_ = std::max(row_, fixedRows_);
    topRow_ = std::max(topRow_, fixedRows_);
    updateScrollBars();
    Invalidate();
}

void TStringGrid::setDefaultColWidth(int w) {
    defaultColWidth_ = std::max(0, w);
    // Overwrites widths set one by one through setColWidths(), not just those still at the old
    // default.
    std::fill(colWidths_.begin(), colWidths_.end(), defaultColWidth_);
    updateScrollBars();
    Invalidate();
}

void TStringGrid::setDefaultRowHeight(int h) {
    defaultRowHeight_ = std::max(0, h);
    std::fill(rowHeights_.begin(), rowHeights_.end(), defaultRowHeight_);
    updateScrollBars();
    Invalidate();
}

int TStringGrid::ColWidths(int c) const {
    return c >= 0 && c < ColCount() ? colWidths_[static_cast<size_t>(c)] : 0;
}
int TStringGrid::RowHeights(int r) const {
    return r >= 0 && r < RowCount() ? rowHeights_[static_cast<size_t>(r)] : 0;
}
void TStringGrid::setColWidths(int c, int w) {
    if (c < 0 || c >= ColCount()) return;
    colWidths_[static_cast<size_t>(c)] = std::max(0, w);
    updateScrollBars();
    Invalidate();
}
void TStringGrid::setRowHeights(int r, int h) {
    if (r < 0 || r >= RowCount()) return;
    rowHeights_[static_cast<size_t>(r)] = std::max(0, h);
    updateScrollBars();
    Invalidate();
}
void TStringGrid::setGridLineWidth(int w) {
    gridLineWidth_ = std::max(0, w);
    updateScrollBars();
    Invalidate();
}

void TStringGrid::setOptions(TGridOptions o) {
    // Taken from the old options before they are replaced, so that the editor is opened below only
    // when the always-shown state is newly reached, not reloaded at each call.
    const bool editingBefore = (options_ & goEditing) && (options_ & goAlwaysShowEditor);
    options_ = o;
    horizontalScrollBar()->setTracking((o & goThumbTracking) != 0);
    verticalScrollBar()->setTracking((o & goThumbTracking) != 0);
    if (!(o & goEditing))
        hideEditor();
    else if ((o & goAlwaysShowEditor) && !editingBefore)
        showEditor();
    // Ranges exist only with goRangeSelect and without goEditing; otherwise the anchor returns to
    // the current cell and the selection is one cell again.
    if ((o & goEditing) || !(o & goRangeSelect)) anchorCol_ = col_, anchorRow_ = row_;
    updateScrollBars();
    Invalidate();
}

void TStringGrid::setColor(TColor c) {
    color_ = c;
    Invalidate();
}
void TStringGrid::setFixedColor(TColor c) {
    fixedColor_ = c;
    Invalidate();
}
void TStringGrid::setFont(const TFont& f) {
    font_ = f;
    if (editor_) editor_->setFont(ToQFont(font_));
    Invalidate();
}

std::string TStringGrid::Cells(int c, int r) const {
    auto it = cells_.find(cellKey(c, r));
    return it == cells_.end() ? std::string() : it->second;
}

void TStringGrid::setCells(int c, int r, const std::string& text) {
    // An empty text is stored as no entry, which Cells() reads back as an empty string, so the map
    // holds just the filled cells. The indices are not checked against the counts.
    if (text.empty())
        cells_.erase(cellKey(c, r));
    else
        cells_[cellKey(c, r)] = text;
    // The text is stored either way; a cell that is scrolled out or has no area needs no repaint.
    if (CellRect(c, r).IsEmpty()) return;
    Invalidate();
}

// ---- layout ----

int TStringGrid::lineAfterCol(int c) const {
    const unsigned opt = c < fixedCols_ ? goFixedVertLine : goVertLine;
    return (options_ & opt) ? gridLineWidth_ : 0;
}
int TStringGrid::lineAfterRow(int r) const {
    const unsigned opt = r < fixedRows_ ? goFixedHorzLine : goHorzLine;
    return (options_ & opt) ? gridLineWidth_ : 0;
}

// Returns the x of the column's left edge in the viewport, or -1 when a scrolling column is
// hidden: either left of leftCol_ or starting at or beyond the right edge. A partly visible column
// still has a position. Scrolling columns are laid out from leftCol_ directly after the fixed
// ones, so the columns skipped by scrolling add no width.
int TStringGrid::colLeft(int c) const {
    if (c < 0 || c >= ColCount()) return -1;
    int x = 0;
    if (c < fixedCols_) {
        for (int i = 0; i < c; ++i) x += ColWidths(i) + lineAfterCol(i);
        return x;
    }
    if (c < leftCol_) return -1;
    for (int i = 0; i < fixedCols_; ++i) x += ColWidths(i) + lineAfterCol(i);
    const int w = viewport()->width();
    for (int i = leftCol_; i < c; ++i) {
        x += ColWidths(i) + lineAfterCol(i);
        if (x >= w) return -1;
    }
    return x < w ? x : -1;
}

int TStringGrid::rowTop(int r) const {
    if (r < 0 || r >= RowCount()) return -1;
    int y = 0;
    if (r < fixedRows_) {
        for (int i = 0; i < r; ++i) y += RowHeights(i) + lineAfterRow(i);
        return y;
    }
    if (r < topRow_) return -1;
    for (int i = 0; i < fixedRows_; ++i) y += RowHeights(i) + lineAfterRow(i);
    const int h = viewport()->height();
    for (int i = topRow_; i < r; ++i) {
        y += RowHeights(i) + lineAfterRow(i);
        if (y >= h) return -1;
    }
    return y < h ? y : -1;
}

// The rectangle covers the cell without its grid lines and may reach past the viewport. A hidden
// cell gives an empty rectangle, which setCells() and placeEditor() use as their visibility test.
TRect TStringGrid::CellRect(int c, int r) const {
    const int x = colLeft(c), y = rowTop(r);
    if (x < 0 || y < 0) return {};
    return Bounds(x, y, ColWidths(c), RowHeights(r));
}

// Finds column and row independently, so either can be -1 while the other is valid; that happens
// past the last column or row. A grid line counts as part of the cell before it. With one fixed
// column, leftCol_ 3 and columns of 64 plus a line of 1, x = 70 is past the fixed 65 and below
// 130, so c is 3.
void TStringGrid::MouseToCell(int x, int y, int& c, int& r) const {
    c = r = -1;
    auto find = [](int pos, int fixed, int first, int count, auto size) {
        int p = 0;
        for (int i = 0; i < fixed; ++i) {
            p += size(i);
            if (pos < p) return i;
        }
        for (int i = first; i < count; ++i) {
            p += size(i);
            if (pos < p) return i;
        }
        return -1;
    };
    if (x < 0 || y < 0) return;
    c = find(x, fixedCols_, leftCol_, ColCount(),
             [this](int i) { return ColWidths(i) + lineAfterCol(i); });
    r = find(y, fixedRows_, topRow_, RowCount(),
             [this](int i) { return RowHeights(i) + lineAfterRow(i); });
}

// Counts the scrolling columns that fit wholly, ignoring the fixed ones; the line after the last
// one need not fit. In 200 pixels with one fixed column and columns of 64 plus 1, the right edges
// are 129, 194 and 259, so the result is 2. The minimum of 1 keeps a page step from being zero.
int TStringGrid::VisibleColCount() const {
    int x = 0;
    for (int i = 0; i < fixedCols_; ++i) x += ColWidths(i) + lineAfterCol(i);
    int n = 0;
    for (int i = leftCol_; i < ColCount(); ++i) {
        x += ColWidths(i);
        if (x > viewport()->width()) break;
        x += lineAfterCol(i);
        ++n;
    }
    return std::max(n, 1);
}

int TStringGrid::VisibleRowCount() const {
    int y = 0;
    for (int i = 0; i < fixedRows_; ++i) y += RowHeights(i) + lineAfterRow(i);
    int n = 0;
    for (int i = topRow_; i < RowCount(); ++i) {
        y += RowHeights(i);
        if (y > viewport()->height()) break;
        y += lineAfterRow(i);
        ++n;
    }
    return std::max(n, 1);
}

// Recomputes the range, page step and position of both bars from the sizes, options and viewport.
// The bars count in columns and rows, not pixels.
void TStringGrid::updateScrollBars() {
    // The last left column is the first from which the remaining columns all fit.
    auto lastStart = [](int fixed, int count, int room, auto size) {
        int used = 0;
        int first = count;
        for (int i = count - 1; i >= fixed; --i) {
            used += size(i);
            // The test on first lets the last column in even if it alone is wider than the room.
            // With columns of 50, count 10 and room 170, columns 9, 8 and 7 use 150 and column 6
            // would make 200, so first is 7.
            if (used > room && first < count) break;
            first = i;
        }
        return std::max(first, fixed);
    };
    int fixedW = 0, fixedH = 0;
    for (int i = 0; i < fixedCols_; ++i) fixedW += ColWidths(i) + lineAfterCol(i);
    for (int i = 0; i < fixedRows_; ++i) fixedH += RowHeights(i) + lineAfterRow(i);
    const int maxLeft = lastStart(fixedCols_, ColCount(), viewport()->width() - fixedW,
                                  [this](int i) { return ColWidths(i) + lineAfterCol(i); });
    const int maxTop = lastStart(fixedRows_, RowCount(), viewport()->height() - fixedH,
                                 [this](int i) { return RowHeights(i) + lineAfterRow(i); });
    QScrollBar* h = horizontalScrollBar();
    QScrollBar* v = verticalScrollBar();
    // Without the blockers, setRange and setValue would signal a changed value and lead back
    // through scrollContentsBy() into setLeftCol() and setTopRow() in the middle of this update.
    const QSignalBlocker bh(h), bv(v);
    h->setRange(fixedCols_, std::max(fixedCols_, maxLeft));
    v->setRange(fixedRows_, std::max(fixedRows_, maxTop));
    h->setPageStep(VisibleColCount());
    v->setPageStep(VisibleRowCount());
    h->setValue(leftCol_);
    v->setValue(topRow_);
}

void TStringGrid::setLeftCol(int c) {
    // The limit comes from the bar, so updateScrollBars() must have run since the last change of
    // sizes or counts.
    c = std::clamp(c, fixedCols_, std::max(fixedCols_, horizontalScrollBar()->maximum()));
    if (c == leftCol_) return;
    // leftCol_ is changed before the calls below because updateScrollBars() writes it to the bar
    // and placeEditor() locates the cell from it. The handler comes last and sees a consistent
    // grid.
    leftCol_ = c;
    updateScrollBars();
    placeEditor();
    Invalidate();
    if (OnTopLeftChanged) Guarded([&] { OnTopLeftChanged(this); });
}

void TStringGrid::setTopRow(int r) {
    r = std::clamp(r, fixedRows_, std::max(fixedRows_, verticalScrollBar()->maximum()));
    if (r == topRow_) return;
    topRow_ = r;
    updateScrollBars();
    placeEditor();
    Invalidate();
    if (OnTopLeftChanged) Guarded([&] { OnTopLeftChanged(this); });
}

// The pixel deltas are ignored since the bars hold cell indices. Both setters can be called for a
// move of one bar, because each returns at once when its value is unchanged.
void TStringGrid::scrollContentsBy(int, int) {
    setLeftCol(horizontalScrollBar()->value());
    setTopRow(verticalScrollBar()->value());
}

// ---- selection ----

TGridRect TStringGrid::Selection() const {
    return {std::min(col_, anchorCol_), std::min(row_, anchorRow_), std::max(col_, anchorCol_),
            std::max(row_, anchorRow_)};
}

// Sets the selection directly: OnSelectCell is not asked and nothing is scrolled. The top left
// corner becomes the anchor and the bottom right one the current cell, each clamped to the
// scrolling part.
void TStringGrid::setSelection(const TGridRect& r) {
    const bool editorShown = EditorMode();
    const int oldCol = col_, oldRow = row_;
    anchorCol_ = std::clamp(r.Left, fixedCols_, ColCount() - 1);
    anchorRow_ = std::clamp(r.Top, fixedRows_, RowCount() - 1);
    col_ = std::clamp(r.Right, fixedCols_, ColCount() - 1);
    row_ = std::clamp(r.Bottom, fixedRows_, RowCount() - 1);
    Invalidate();
    // The editor follows the current cell with that cell's text, so that the next keystroke
    // goes to the cell it is shown on.
    const bool wanted =
        editorShown || ((options_ & goEditing) && (options_ & goAlwaysShowEditor) && editor_);
    if (wanted && (col_ != oldCol || row_ != oldRow || !editorShown)) {
        hideEditor();
        showEditor();
    }
}

bool TStringGrid::SelectCell(int c, int r) {
    bool can = true;
    if (OnSelectCell) OnSelectCell(this, c, r, can);
    return can;
}

// The common path for mouse and keyboard moves. Targets outside the grid are clamped, so callers
// may pass c - 1 or r + a page without checks. Returns false only when SelectCell() refuses, and
// then nothing has changed.
bool TStringGrid::moveCurrent(int c, int r, bool extend) {
    c = std::clamp(c, fixedCols_, ColCount() - 1);
    r = std::clamp(r, fixedRows_, RowCount() - 1);
    const bool range = (options_ & goRangeSelect) && !(options_ & goEditing);
    // When ranges are not allowed, an extending move falls through and acts as a plain move, so
    // dragging or Shift with an arrow key moves the current cell.
    if (extend && range) {
        // Extending moves the anchor; the current cell stays.
        anchorCol_ = c;
        anchorRow_ = r;
        scrollIntoView(c, r);
        Invalidate();
        return true;
    }
    // Staying on the current cell just collapses a range to it; OnSelectCell is not asked again
    // and an open editor keeps its text.
    if (c == col_ && r == row_) {
        anchorCol_ = c;
        anchorRow_ = r;
        Invalidate();
        return true;
    }
    if (!SelectCell(c, r)) return false;
    // Remembered before hideEditor() makes it false. Hiding also returns the focus from the editor
    // to the grid, which showEditor() needs to find there in order to pass it on to the editor at
    // the new cell.
    const bool editorShown = EditorMode();
    hideEditor();
    col_ = anchorCol_ = c;
    row_ = anchorRow_ = r;
    scrollIntoView(c, r);
    Invalidate();
    if (editorShown || ((options_ & goEditing) && (options_ & goAlwaysShowEditor))) showEditor();
    return true;
}

void TStringGrid::scrollIntoView(int c, int r) {
    if (c < leftCol_)
        setLeftCol(c);
    else if (colLeft(c) < 0 || colLeft(c) + ColWidths(c) > viewport()->width()) {
        // Scroll right until the column is wholly in view.
        int left = leftCol_;
        // Takes the smallest left column that shows c completely, so the view scrolls no further
        // than needed. In 200 pixels with one fixed column, columns of 64 plus 1 and leftCol_ 1,
        // column 4 would end at 259 with left = 2 and at 194 with left = 3, so 3 is chosen. A
        // column too wide for the view ends the loop at left == c.
        while (left < c) {
            ++left;
            int x = 0;
            for (int i = 0; i < fixedCols_; ++i) x += ColWidths(i) + lineAfterCol(i);
            for (int i = left; i < c; ++i) x += ColWidths(i) + lineAfterCol(i);
            if (x + ColWidths(c) <= viewport()->width()) break;
        }
        setLeftCol(left);
    }
    if (r < topRow_)
        setTopRow(r);
    else if (rowTop(r) < 0 || rowTop(r) + RowHeights(r) > viewport()->height()) {
        int top = topRow_;
        while (top < r) {
            ++top;
            int y = 0;
            for (int i = 0; i < fixedRows_; ++i) y += RowHeights(i) + lineAfterRow(i);
            for (int i = top; i < r; ++i) y += RowHeights(i) + lineAfterRow(i);
            if (y + RowHeights(r) <= viewport()->height()) break;
        }
        setTopRow(top);
    }
}

// ---- drawing ----

TGridDrawState TStringGrid::stateOf(int c, int r) const {
    // Fixed cells get no other state, so they are not drawn as selected or focused even in the
    // current row.
    if (c < fixedCols_ || r < fixedRows_) return gdFixed;
    TGridDrawState s = 0;
    const TGridRect sel = Selection();
    if (c >= sel.Left && c <= sel.Right && r >= sel.Top && r <= sel.Bottom) s |= gdSelected;
    if ((options_ & goRowSelect) && r == row_) s |= gdSelected;
    // The editor takes the focus away from the grid while it is in use, so its focus counts as the
    // grid's.
    if (c == col_ && r == row_ && (hasFocus() || (editor_ && editor_->hasFocus()))) s |= gdFocused;
    return s;
}

// OnDrawCell runs after the default text and so can draw over it.
void TStringGrid::DrawCell(int c, int r, const TRect& rect, TGridDrawState state) {
    if (DefaultDrawing) canvas_.TextRect(rect, rect.Left + 2, rect.Top + 2, Cells(c, r));
    if (OnDrawCell) OnDrawCell(this, c, r, rect, state);
}

void TStringGrid::drawCellAt(int c, int r, const TRect& rect) {
    const TGridDrawState state = stateOf(c, r);
    canvas_.Brush.Style = bsSolid;
    // Font and brush are set afresh for each cell, so what a handler changed for one cell does not
    // carry over to the next.
    canvas_.Font = font_;
    // Without goDrawFocusSelected the focused cell keeps the normal colours, which sets it apart
    // from the rest of a highlighted range, and gets a focus rectangle instead.
    const bool focusedPlain = (state & gdFocused) && !(options_ & goDrawFocusSelected);
    if (state & gdFixed) {
        canvas_.Brush.Color = fixedColor_;
    } else if ((state & gdSelected) && !focusedPlain) {
        canvas_.Brush.Color = clHighlight;
        canvas_.Font.Color = clHighlightText;
    } else {
        canvas_.Brush.Color = color_;
    }
    // With DefaultDrawing off, DrawCell() makes no TextRect call, so the background is filled here
    // before OnDrawCell runs.
    if (!DefaultDrawing) canvas_.FillRect(rect);
    DrawCell(c, r, rect, state);
    if ((state & gdFixed) && (options_ & goFixedVertLine) && (options_ & goFixedHorzLine)) {
        TRect edge = rect;
        BevelFrame(canvas_, edge, clBtnHighlight, clBtnShadow, 1);
    }
    if (focusedPlain && !EditorMode()) canvas_.DrawFocusRect(rect);
}

void TStringGrid::drawAll() {
    const QSize size = viewport()->size();
    if (image_.size() != size) {
        // The canvas lets go of the old image before the assignment replaces it, and is attached
        // again once the new one is in place.
        canvas_.SetTarget(nullptr);
        image_ = TCanvas::NewImage(size.width(), size.height());
        canvas_.SetTarget(&image_);
    }
    canvas_.Flush();
    image_.fill(ToQColor(color_));
    const int w = size.width(), h = size.height();
    std::vector<int> cols, rows;
    for (int c = 0; c < fixedCols_; ++c) cols.push_back(c);
    for (int r = 0; r < fixedRows_; ++r) rows.push_back(r);
    int x = 0, y = 0;
    for (int c : cols) x += ColWidths(c) + lineAfterCol(c);
    // Columns are collected while their left edge is inside the view, so the last one may be cut
    // off at the border. The list holds the fixed columns first and then jumps to leftCol_, the
    // same layout as colLeft().
    for (int c = leftCol_; c < ColCount() && x < w; ++c) {
        cols.push_back(c);
        x += ColWidths(c) + lineAfterCol(c);
    }
    for (int r : rows) y += RowHeights(r) + lineAfterRow(r);
    for (int r = topRow_; r < RowCount() && y < h; ++r) {
        rows.push_back(r);
        y += RowHeights(r) + lineAfterRow(r);
    }
    // One Guarded call spans all cells: an exception from OnDrawCell leaves both loops, and the
    // cells not yet reached stay in the background colour filled above.
    Guarded([&] {
        int top = 0;
        for (int r : rows) {
            const int rh = RowHeights(r), rl = lineAfterRow(r);
            int left = 0;
            for (int c : cols) {
                const int cw = ColWidths(c), cl = lineAfterCol(c);
                const bool fixed = c < fixedCols_ || r < fixedRows_;
                canvas_.Brush.Style = bsSolid;
                canvas_.Brush.Color = fixed ? kFixedLineColor : kLineColor;
                // This strip also covers the corner below the cell, and the next one covers the
                // corner to its right, so lines meet without gaps. The cell is drawn after its
                // lines and inside them.
                if (cl) canvas_.FillRect(Bounds(left + cw, top, cl, rh + rl));
                if (rl) canvas_.FillRect(Bounds(left, top + rh, cw + cl, rl));
                drawCellAt(c, r, Bounds(left, top, cw, rh));
                left += cw + cl;
            }
            top += rh + rl;
        }
    });
    canvas_.Flush();
}

void TStringGrid::PaintCells() {
    drawAll();
    needFull_ = false;
}

// update() merely schedules a paint, so several changes in a row cost one redraw of the image.
void TStringGrid::Invalidate() {
    needFull_ = true;
    viewport()->update();
}

QImage TStringGrid::Snapshot() {
    drawAll();
    needFull_ = false;
    // A deep copy, so later drawing into image_ does not alter the picture handed out.
    return image_.copy();
}

void TStringGrid::paintEvent(QPaintEvent*) {
    // A paint with nothing changed, such as after the widget was covered, reuses the image.
    if (needFull_ || image_.size() != viewport()->size()) drawAll();
    needFull_ = false;
    QPainter p(viewport());
    p.drawImage(0, 0, image_);
}

void TStringGrid::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    updateScrollBars();
    placeEditor();
    needFull_ = true;
}

// ---- mouse and keys ----

void TStringGrid::mousePressEvent(QMouseEvent* e) {
    setFocus(Qt::MouseFocusReason);
    const QPoint p = e->position().toPoint();
    const TShiftState shift = ShiftStateOf(e->modifiers(), e->buttons());
    TMouseButton b = e->button() == Qt::RightButton    ? mbRight
                     : e->button() == Qt::MiddleButton ? mbMiddle
                                                       : mbLeft;
    Guarded([&] {
        int c, r;
        MouseToCell(p.x(), p.y(), c, r);
        if (b == mbLeft && c >= 0 && r >= 0) {
            // A press on a fixed column beside a scrolling row starts a row move when goRowMoving
            // is set, and leaves the selection alone; mouseReleaseEvent() completes it.
            if (c < fixedCols_ && r >= fixedRows_ && (options_ & goRowMoving)) {
                movingRow_ = r;
            } else if (c >= fixedCols_ && r >= fixedRows_) {
                moveCurrent(c, r, (shift & ssShift) != 0);
                selecting_ = true;
            }
        }
        // Called after the move, so the handler finds the clicked cell already current if the move
        // was accepted.
        if (OnMouseDown) OnMouseDown(this, b, shift, p.x(), p.y());
    });
}

void TStringGrid::mouseDoubleClickEvent(QMouseEvent* e) {
    // Qt delivers the second press of a double click as this event alone, so the normal press
    // handling is run first; the editor then opens on the cell it selected.
    mousePressEvent(e);
    if (e->button() == Qt::LeftButton && (options_ & goEditing)) setEditorMode(true);
}

void TStringGrid::mouseMoveEvent(QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    Guarded([&] {
        if (selecting_ && (e->buttons() & Qt::LeftButton)) {
            int c, r;
            // Clamping to the viewport lets a drag beyond its edge go on selecting up to the
            // outermost visible cell. Past the last column or row the result is still -1, and the
            // test below ignores it.
            MouseToCell(std::clamp(p.x(), 0, viewport()->width() - 1),
                        std::clamp(p.y(), 0, viewport()->height() - 1), c, r);
            if (c >= fixedCols_ && r >= fixedRows_) moveCurrent(c, r, true);
        }
        if (OnMouseMove)
            OnMouseMove(this, ShiftStateOf(e->modifiers(), e->buttons()), p.x(), p.y());
    });
}

void TStringGrid::mouseReleaseEvent(QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    TMouseButton b = e->button() == Qt::RightButton    ? mbRight
                     : e->button() == Qt::MiddleButton ? mbMiddle
                                                       : mbLeft;
    Guarded([&] {
        const bool wasSelecting = selecting_ && b == mbLeft;
        if (b == mbLeft) selecting_ = false;
        if (b == mbLeft && movingRow_ >= 0) {
            int c, r;
            // Only the row matters, so x is 0 and the mouse may be released over any column.
            // Released below the last row, r is -1 and nothing moves.
            MouseToCell(0, p.y(), c, r);
            const int from = movingRow_;
            movingRow_ = -1;
            if (r >= fixedRows_ && r != from) {
                // Move the row's texts and height, shifting the rows between.
                const int step = r > from ? 1 : -1;
                // Swaps the row with its neighbour step by step until it arrives at r. Moving row
                // 2 to 4 swaps 2 with 3 and then 3 with 4, so the old rows 3 and 4 each go up by
                // one. The texts are copied out first because setCells() overwrites them.
                for (int i = from; i != r; i += step) {
                    for (int k = 0; k < ColCount(); ++k) {
                        std::string a = Cells(k, i), bb = Cells(k, i + step);
                        setCells(k, i, bb);
                        setCells(k, i + step, a);
                    }
                    std::swap(rowHeights_[static_cast<size_t>(i)],
                              rowHeights_[static_cast<size_t>(i + step)]);
                }
                Invalidate();
                if (OnRowMoved) OnRowMoved(this, from, r);
            }
        }
        if (OnMouseUp) OnMouseUp(this, b, ShiftStateOf(e->modifiers(), e->buttons()), p.x(), p.y());
        if (wasSelecting && OnClick) OnClick(this);
    });
}

void TStringGrid::keyPressEvent(QKeyEvent* e) {
    Guarded([&] {
        int key = VirtualKeyOf(e->key());
        const TShiftState shift = ShiftStateOf(e->modifiers(), Qt::NoButton);
        if (OnKeyDown) OnKeyDown(this, key, shift);
        const bool extend = (shift & ssShift) != 0;
        // An extending move shifts the anchor, so with Shift the next target is counted from the
        // anchor instead of the current cell.
        const int c = extend ? anchorCol_ : col_, r = extend ? anchorRow_ : row_;
        switch (key) {
            case VK_LEFT:
                moveCurrent(c - 1, r, extend);
                return;
            case VK_RIGHT:
                moveCurrent(c + 1, r, extend);
                return;
            case VK_UP:
                moveCurrent(c, r - 1, extend);
                return;
            case VK_DOWN:
                moveCurrent(c, r + 1, extend);
                return;
            case VK_PRIOR:
                moveCurrent(c, r - VisibleRowCount(), extend);
                return;
            case VK_NEXT:
                moveCurrent(c, r + VisibleRowCount(), extend);
                return;
            case VK_HOME:
                moveCurrent((shift & ssCtrl) ? fixedCols_ : leftCol_,
                            (shift & ssCtrl) ? fixedRows_ : r, extend);
                return;
            case VK_END:
                moveCurrent(ColCount() - 1, (shift & ssCtrl) ? RowCount() - 1 : r, extend);
                return;
            case VK_TAB:
                if (options_ & goTabs) {
                    moveCurrent(c + ((shift & ssShift) ? -1 : 1), r, false);
                    return;
                }
                break;
            case VK_F2:
            case VK_RETURN:
                if (options_ & goEditing) setEditorMode(true);
                return;
            default:
                break;
        }
        const QString t = e->text();
        // Accepts a single character from 32 to 127; control characters and longer input do not
        // start an edit.
        if (t.size() == 1 && t[0].unicode() >= 32 && t[0].unicode() < 128) {
            char ch = static_cast<char>(t[0].unicode());
            if (OnKeyPress) OnKeyPress(this, ch);
            // A handler drops the character by setting it to 0. Otherwise the editor opens with
            // the character in place of the cell's old text.
            if (ch != 0 && (options_ & goEditing)) {
                setEditorMode(true);
                editor_->setText(QString(QChar(ch)));
                // QLineEdit emits textEdited for typing but not for setText(), so the change is
                // reported by hand.
                editorTextEdited(editor_->text());
            }
        }
    });
}

void TStringGrid::focusInEvent(QFocusEvent* e) {
    QAbstractScrollArea::focusInEvent(e);
    // The focused look of the current cell depends on hasFocus(), so gaining or losing the focus
    // needs a redraw.
    Invalidate();
}

void TStringGrid::focusOutEvent(QFocusEvent* e) {
    QAbstractScrollArea::focusOutEvent(e);
    Invalidate();
}

// ---- cell editor ----

std::string TStringGrid::GetEditText(int c, int r) {
    std::string value = Cells(c, r);
    if (OnGetEditText) OnGetEditText(this, c, r, value);
    return value;
}

void TStringGrid::SetEditText(int c, int r, const std::string& value) {
    if (OnSetEditText) OnSetEditText(this, c, r, value);
}

// Tells whether the editor is visible now, whereas editorMode_ records that it is wanted; the two
// differ while the current cell is scrolled out of view.
bool TStringGrid::EditorMode() const { return editor_ && editor_->isVisible(); }

void TStringGrid::setEditorMode(bool on) {
    editorMode_ = on;
    if (on && (options_ & goEditing))
        showEditor();
    else if (!on && !(options_ & goAlwaysShowEditor))
        hideEditor();
}

// Creates the editor on first use, loads the current cell's text and leaves it to placeEditor()
// whether it is shown. The order matters: the text is set before the editor appears, and the focus
// is passed on after it has been placed.
void TStringGrid::showEditor() {
    if (!(options_ & goEditing)) return;
    if (!editor_) {
        editor_ = std::make_unique<QLineEdit>(viewport());
        editor_->setFrame(false);
        editor_->setFont(ToQFont(font_));
        editor_->installEventFilter(this);
        connect(editor_.get(), &QLineEdit::textEdited, this,
                [this](const QString& t) { editorTextEdited(t); });
    }
    std::string text;
    Guarded([&] { text = GetEditText(col_, row_); });
    // While this flag is set editorTextEdited() ignores changes, so loading a text is not reported
    // as an edit by the user.
    settingEditor_ = true;
    editor_->setText(QString::fromStdString(text));
    editor_->selectAll();
    settingEditor_ = false;
    placeEditor();
    // The focus moves on only if the grid has it, so opening the editor from code does not take it
    // from another widget.
    if (hasFocus()) editor_->setFocus();
    editor_->selectAll();
}

void TStringGrid::hideEditor() {
    if (!editor_ || !editor_->isVisible()) return;
    const bool focused = editor_->hasFocus();
    editor_->hide();
    // Gives the focus back to the grid so that the keys keep working there.
    if (focused) setFocus();
}

void TStringGrid::placeEditor() {
    if (!editor_ || !(options_ & goEditing)) return;
    const bool wanted = editorMode_ || (options_ & goAlwaysShowEditor);
    const TRect r = CellRect(col_, row_);
    // A current cell out of view hides the editor but leaves editorMode_ set, so scrolling back
    // brings it up again.
    if (!wanted || r.IsEmpty()) {
        editor_->hide();
        return;
    }
    editor_->setGeometry(r.Left, r.Top, r.Width(), r.Height());
    editor_->show();
}

void TStringGrid::editorTextEdited(const QString& text) {
    if (settingEditor_) return;
    Guarded([&] { SetEditText(col_, row_, text.toStdString()); });
}

// Sees the editor's events before the editor does; returning true keeps an event from it. Keys
// that leave the cell go to the grid's keyPressEvent(), the others stay with the editor.
bool TStringGrid::eventFilter(QObject* watched, QEvent* event) {
    if (editor_ && watched == editor_.get() && event->type() == QEvent::FocusIn &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::MouseFocusReason)
        editor_->selectAll();  // the editor arrives with its whole text selected
    if (editor_ && watched == editor_.get() && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        const int key = VirtualKeyOf(k->key());
        // Left and Right leave the cell only when the cursor is at that end and nothing is
        // selected. As a text arrives fully selected, the first arrow key just drops the
        // selection; in an empty cell it moves on at once.
        const bool atStart = editor_->cursorPosition() == 0 && !editor_->hasSelectedText();
        const bool atEnd =
            editor_->cursorPosition() == editor_->text().size() && !editor_->hasSelectedText();
        const bool navigate = key == VK_UP || key == VK_DOWN || key == VK_PRIOR || key == VK_NEXT ||
                              (key == VK_TAB && (options_ & goTabs)) ||
                              (key == VK_LEFT && atStart) || (key == VK_RIGHT && atEnd);
        if (navigate) {
            keyPressEvent(k);
            return true;
        }
        if (key == VK_ESCAPE) {
            setEditorMode(false);
            return true;
        }
        const QString t = k->text();
        // Unlike in keyPressEvent(), control characters below 32 are passed on too, so the handler
        // hears of Enter before it is swallowed below.
        if (OnKeyPress && t.size() == 1 && t[0].unicode() < 128) {
            char ch = static_cast<char>(t[0].unicode());
            bool eaten = false;
            Guarded([&] {
                OnKeyPress(this, ch);
                eaten = ch == 0;
            });
            if (eaten) return true;
        }
        if (key == VK_RETURN) return true;
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

}  // namespace vn::gui
