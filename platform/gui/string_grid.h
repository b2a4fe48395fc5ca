#pragma once
// The string grid of the class library on QAbstractScrollArea: fixed rows and columns that do
// not scroll, per-column widths and per-row heights, grid lines, range selection, an in-place
// cell editor and the drawing and editing events. Only the cells in view are drawn, so large
// grids (2001 x 256) paint as fast as small ones.
//
// Layout: column c is ColWidths(c) pixels wide followed by GridLineWidth pixels of line (when
// the line option for that part is on); the same for rows. A cell's rectangle (CellRect) is
// its own area without the lines, in viewport coordinates.
// Painting a cell: the grid sets the canvas brush (Color, FixedColor, or clHighlight when
// selected) and font (Font; clHighlightText when selected), then calls DrawCell, which writes
// the cell's text at (Left + 2, Top + 2) over the filled rectangle and fires OnDrawCell.
#include <QAbstractScrollArea>
#include <QImage>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/gui/canvas.h"
#include "platform/gui/control.h"

class QLineEdit;

namespace vn::gui {

enum TGridOption : unsigned {
    goFixedVertLine = 1u << 0,
    goFixedHorzLine = 1u << 1,
    goVertLine = 1u << 2,
    goHorzLine = 1u << 3,
    goRangeSelect = 1u << 4,
    goDrawFocusSelected = 1u << 5,
    goRowSizing = 1u << 6,
    goColSizing = 1u << 7,
    goRowMoving = 1u << 8,
    goColMoving = 1u << 9,
    goEditing = 1u << 10,
    goTabs = 1u << 11,
    goRowSelect = 1u << 12,
    goAlwaysShowEditor = 1u << 13,
    goThumbTracking = 1u << 14
};
using TGridOptions = unsigned;

enum TGridDrawFlag : unsigned { gdSelected = 1, gdFocused = 2, gdFixed = 4 };
using TGridDrawState = unsigned;

struct TGridRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;  // inclusive column and row numbers
    friend bool operator==(const TGridRect&, const TGridRect&) = default;
};

class TStringGrid : public QAbstractScrollArea {
    Q_OBJECT
  public:
    explicit TStringGrid(QWidget* parent = nullptr);
    ~TStringGrid() override;

    // Dimensions
    int ColCount() const { return static_cast<int>(colWidths_.size()); }
    int RowCount() const { return static_cast<int>(rowHeights_.size()); }
    void setColCount(int n);
    void setRowCount(int n);
    int FixedCols() const { return fixedCols_; }
    int FixedRows() const { return fixedRows_; }
    void setFixedCols(int n);
    void setFixedRows(int n);
    int DefaultColWidth() const { return defaultColWidth_; }
    int DefaultRowHeight() const { return defaultRowHeight_; }
    void setDefaultColWidth(int w);   // sets every column
    void setDefaultRowHeight(int h);  // sets every row
    int ColWidths(int c) const;
    int RowHeights(int r) const;
    void setColWidths(int c, int w);
    void setRowHeights(int r, int h);
    int GridLineWidth() const { return gridLineWidth_; }
    void setGridLineWidth(int w);

    // Looks
    TGridOptions Options() const { return options_; }
    void setOptions(TGridOptions o);
    TColor Color() const { return color_; }
    void setColor(TColor c);
    TColor FixedColor() const { return fixedColor_; }
    void setFixedColor(TColor c);
    const TFont& Font() const { return font_; }
    void setFont(const TFont& f);
    bool DefaultDrawing = true;

    // Contents
    std::string Cells(int c, int r) const;
    void setCells(int c, int r, const std::string& text);

    // Position
    int Col() const { return col_; }
    int Row() const { return row_; }
    void setCol(int c) { moveCurrent(c, row_, false); }
    void setRow(int r) { moveCurrent(col_, r, false); }
    int LeftCol() const { return leftCol_; }
    int TopRow() const { return topRow_; }
    void setLeftCol(int c);
    void setTopRow(int r);
    int VisibleColCount() const;  // scrolling columns fully in view
    int VisibleRowCount() const;
    TGridRect Selection() const;
    void setSelection(const TGridRect& r);
    bool EditorMode() const;
    void setEditorMode(bool on);

    // Geometry
    TRect CellRect(int c, int r) const;  // empty when the cell is not in view
    void MouseToCell(int x, int y, int& c, int& r) const;

    TCanvas& Canvas() { return canvas_; }
    // Renders what the viewport shows now (for tests and benchmarks).
    QImage Snapshot();
    // Redraws every visible cell into the picture now (what a paint does).
    void PaintCells();
    void Invalidate();

    std::function<void(TStringGrid*, int col, int row, const TRect&, TGridDrawState)> OnDrawCell;
    std::function<void(TStringGrid*, int col, int row, bool& canSelect)> OnSelectCell;
    std::function<void(TStringGrid*, int col, int row, std::string& value)> OnGetEditText;
    std::function<void(TStringGrid*, int col, int row, const std::string& value)> OnSetEditText;
    std::function<void(TStringGrid*, int from, int to)> OnRowMoved;
    std::function<void(TStringGrid*)> OnTopLeftChanged;
    std::function<void(TStringGrid*)> OnClick;
    std::function<void(TStringGrid*, TMouseButton, TShiftState, int, int)> OnMouseDown;
    std::function<void(TStringGrid*, TMouseButton, TShiftState, int, int)> OnMouseUp;
    std::function<void(TStringGrid*, TShiftState, int, int)> OnMouseMove;
    std::function<void(TStringGrid*, int& key, TShiftState)> OnKeyDown;
    std::function<void(TStringGrid*, char& key)> OnKeyPress;  // also for the cell editor

  protected:
    // Draws one cell; the canvas brush and font are prepared for it.
    virtual void DrawCell(int col, int row, const TRect& rect, TGridDrawState state);
    virtual std::string GetEditText(int col, int row);
    virtual void SetEditText(int col, int row, const std::string& value);
    virtual bool SelectCell(int col, int row);

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void drawAll();
    void drawCellAt(int c, int r, const TRect& rect);
    TGridDrawState stateOf(int c, int r) const;
    int colLeft(int c) const;  // viewport x of a column in view, -1 when not
    int rowTop(int r) const;
    bool moveCurrent(int c, int r, bool extend);
    void scrollIntoView(int c, int r);
    void updateScrollBars();
    void showEditor();
    void hideEditor();
    void placeEditor();
    void editorTextEdited(const QString& text);
    void guard(const std::function<void()>& action);
    int lineAfterCol(int c) const;
    int lineAfterRow(int r) const;

    std::vector<int> colWidths_;
    std::vector<int> rowHeights_;
    int fixedCols_ = 1, fixedRows_ = 1;
    int wantedFixedCols_ = 1, wantedFixedRows_ = 1;
    int defaultColWidth_ = 64, defaultRowHeight_ = 24;
    int gridLineWidth_ = 1;
    TGridOptions options_ =
        goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect;
    TColor color_ = clWindow;
    TColor fixedColor_ = clBtnFace;
    TFont font_;
    std::unordered_map<int64_t, std::string> cells_;
    int col_ = 1, row_ = 1;
    int anchorCol_ = 1, anchorRow_ = 1;
    int leftCol_ = 1, topRow_ = 1;
    bool selecting_ = false;
    int movingRow_ = -1;
    bool editorMode_ = false;
    bool settingEditor_ = false;
    bool needFull_ = true;
    QImage image_;
    TCanvas canvas_;
    std::unique_ptr<QLineEdit> editor_;
};

}  // namespace vn::gui
