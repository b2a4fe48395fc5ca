/*
 * Draws and hit-tests a row of slanted tabs. No layout is cached: TabRect measures the captions
 * each time it is called, and painting and clicking both go through it, so what is drawn and what
 * is hit agree. The setters store a value and call Invalidate, while a left click runs through
 * TabAt and setTabIndex, repaints and then fires OnClick. setTabs and setTabIndex keep the chosen
 * index either at -1 or inside the list.
 */
#include "platform/gui/tab_set.h"

namespace vn::gui {

TTabSet::TTabSet(QWidget* parent) : TControl(parent, ControlKind::Windowed) {
    setFocusPolicy(Qt::NoFocus);
    setColor(clBtnFace);
    TFont f = Font();
    f.Color = clBtnText;
    setFont(f);
}

TTabSet::~TTabSet() = default;

void TTabSet::setTabs(const std::vector<std::string>& tabs) {
    tabs_ = tabs;
    // An index past the new end falls back to the first tab, not the last: with index 4 and three
    // new tabs the result is 0.
    if (tabIndex_ >= static_cast<int>(tabs_.size())) tabIndex_ = tabs_.empty() ? -1 : 0;
    if (tabIndex_ < 0 && !tabs_.empty()) tabIndex_ = 0;
    Invalidate();
}

void TTabSet::setTabIndex(int index) {
    if (index < -1 || index >= static_cast<int>(tabs_.size())) return;
    tabIndex_ = index;
    Invalidate();
}

void TTabSet::setSelectedColor(TColor c) {
    selectedColor_ = c;
    Invalidate();
}

void TTabSet::setUnselectedColor(TColor c) {
    unselectedColor_ = c;
    Invalidate();
}

// Sets the canvas font first, since the text width depends on it. A caption 30 pixels wide gives
// 30 + 2 * 4 + 8 = 46.
int TTabSet::tabWidth(int i) {
    Canvas().Font = Font();
    return Canvas().TextWidth(tabs_[static_cast<size_t>(i)]) + 2 * kSlope + 8;
}

TRect TTabSet::TabRect(int i) {
    if (i < 0 || i >= static_cast<int>(tabs_.size())) return {};
    int x = kStartMargin;
    // Neighbours overlap by one slope: if tab 0 is 46 wide it starts at 5 and tab 1 starts at 5 +
    // 46 - 4 = 47.
    for (int k = 0; k < i; ++k) x += tabWidth(k) - kSlope;
    return Rect(x, 0, x + tabWidth(i), Height() - 2);
}

int TTabSet::TabAt(int x, int y) {
    // The chosen tab lies over its neighbours' slopes.
    if (TabRect(tabIndex_).Contains(x, y)) return tabIndex_;
    // Where two unchosen tabs overlap the left one wins, as it does in Paint. The test is on
    // bounding rectangles, so the corners cut off by the slant count as well.
    for (int i = 0; i < static_cast<int>(tabs_.size()); ++i)
        if (TabRect(i).Contains(x, y)) return i;
    return -1;
}

void TTabSet::paintTab(int i, bool selected) {
    TCanvas& c = Canvas();
    const TRect r = TabRect(i);
    const int bottom = r.Bottom - 1;
    c.Pen.Color = clBlack;
    c.Pen.Width = 1;
    c.Brush.Style = bsSolid;
    c.Brush.Color = selected ? selectedColor_ : unselectedColor_;
    c.Polygon(
        {{r.Left, 0}, {r.Right - 1, 0}, {r.Right - 1 - kSlope, bottom}, {r.Left + kSlope, bottom}});
    if (selected) {
        // Opens into the area above: no line along the top.
        c.Pen.Color = selectedColor_;
        c.MoveTo(r.Left + 1, 0);
        c.LineTo(r.Right - 1, 0);
    }
    c.Font = Font();
    c.Brush.Style = bsClear;
    const std::string& text = tabs_[static_cast<size_t>(i)];
    const int tx = r.Left + (r.Width() - c.TextWidth(text)) / 2;
    const int ty = (bottom - c.TextHeight(text)) / 2 + 1;
    if (!isEnabled()) {
        // Embossed: the light copy shows on a dark tab, the dark one on a light tab.
        c.Font.Color = clBtnHighlight;
        c.TextOut(tx + 1, ty + 1, text);
        // This colour stays set for the TextOut below, which lays the dark copy over the light
        // one.
        c.Font.Color = clBtnShadow;
    }
    c.TextOut(tx, ty, text);
}

void TTabSet::Paint() {
    TCanvas& c = Canvas();
    c.Brush.Style = bsSolid;
    c.Brush.Color = Color();
    c.FillRect(ClientRect());
    // The line the unselected tabs hang from.
    c.Brush.Color = clBlack;
    c.FillRect(Rect(0, 0, Width(), 1));
    // Goes from right to left so that each tab covers the slope it shares with its right
    // neighbour; the chosen tab comes last and covers both sides.
    for (int i = static_cast<int>(tabs_.size()) - 1; i >= 0; --i)
        if (i != tabIndex_) paintTab(i, false);
    if (tabIndex_ >= 0) paintTab(tabIndex_, true);
}

void TTabSet::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    TControl::MouseDown(button, shift, x, y);
    if (button != mbLeft) return;
    const int i = TabAt(x, y);
    if (i < 0) return;
    // The index is stored and repainted before OnClick runs, so the handler already reads the new
    // TabIndex.
    setTabIndex(i);
    Refresh();
    if (OnClick) OnClick(this);
}

}  // namespace vn::gui
