#include "step_painter/bar_editor.h"

#include <QPaintEvent>
#include <QPainter>

namespace vn::step_painter {

using namespace vn::gui;

TDrawBox::TDrawBox(QWidget* parent) : TControl(parent) {
    setBounds(0, 0, 105, 105);
    // Moves arrive without a held button too: drawing lasts until a release reaches us.
    setMouseTracking(true);
    // Every paint covers the whole control (background, then bars), so what lies behind it
    // is never painted for it: a bar change costs its own bar only.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

int16_t TDrawBox::GetValue(uint8_t index) const {
    if (index < 1 || index > kBars) return 0;
    return values_[index - 1];
}

int16_t TDrawBox::limited(int64_t value) const {
    if (value < min_) value = min_;
    if (value > max_) value = max_;
    return static_cast<int16_t>(value);
}

void TDrawBox::store(uint8_t index, int16_t value, bool report) {
    if (index < 1 || index > kBars) return;
    const int16_t v = limited(value);
    values_[index - 1] = v;
    DrawElement(index);
    if (report && OnChange) OnChange(this, index, v);
}

void TDrawBox::SetValue(uint8_t index, int16_t value) { store(index, value, true); }
void TDrawBox::PutValue(uint8_t index, int16_t value) { store(index, value, false); }

void TDrawBox::SetElementWidth(int16_t value) {
    elementWidth_ = value;
    setBounds(x(), y(), kBars * value, Height());
}

void TDrawBox::SetMax(int16_t value) {
    if (value <= min_) value = min_;
    max_ = value;
    for (int16_t& v : values_)
        if (v > max_) v = max_;
    canvasShown_ = false;
    Refresh();
}

void TDrawBox::SetMin(int16_t value) {
    if (value > max_) value = max_;
    min_ = value;
    canvasShown_ = false;
    Refresh();
}

int TDrawBox::ElementAt(int x) const {
    if (elementWidth_ == 0) return 0;
    return x / elementWidth_ + 1;
}

void TDrawBox::paintBar(int index) {
    TCanvas& c = Canvas();
    const int x0 = (index - 1) * elementWidth_;
    const int x1 = x0 + elementWidth_;
    const int h = ScalePercent(ToPercent(values_[index - 1], max_), Height());
    const int top = Height() - h;
    c.Brush.Style = bsSolid;
    c.Brush.Color = backColor_;
    c.FillRect(Rect(x0, 0, x1, top));
    c.Brush.Color = barColor_;
    c.FillRect(Rect(x0, top, x1, Height()));
}

void TDrawBox::DrawElement(int index) {
    if (index < 1 || index > kBars) return;
    // Only the bar itself is drawn, straight onto the picture shown; before the first paint
    // there is no picture yet and the coming paint shows the bar.
    if (Image().size() != size() || Image().isNull()) {
        Invalidate();
        return;
    }
    paintBar(index);
    Canvas().Flush();
    canvasShown_ = true;
    update(QRect((index - 1) * elementWidth_, 0, elementWidth_, Height()));
}

void TDrawBox::Paint() {
    TCanvas& c = Canvas();
    c.Brush.Style = bsSolid;
    c.Brush.Color = backColor_;
    c.FillRect(ClientRect());
    for (int k = 1; k <= kBars; ++k) paintBar(k);
    if (OnPaint) OnPaint(this);
}

void TDrawBox::paintEvent(QPaintEvent* event) {
    if (canvasShown_ && Image().size() == size()) {
        canvasShown_ = false;
        QPainter p(this);
        p.drawImage(event->rect(), Image(), event->rect());
        return;
    }
    canvasShown_ = false;
    TControl::paintEvent(event);
}

void TDrawBox::resizeEvent(QResizeEvent* event) {
    canvasShown_ = false;
    TControl::resizeEvent(event);
}

void TDrawBox::drawAt(int x, int y) {
    if (x < 0 || x >= Width()) return;
    const int k = ElementAt(x);
    if (k <= MinRange || k > MaxRange || k < 1 || k > kBars) return;
    // 64-bit: the pointer may be far above or below the control while the button is held.
    const int64_t value = int64_t{max_} - ScalePercent(ToPercent(y, Height()), max_);
    store(static_cast<uint8_t>(k), limited(value), true);
}

void TDrawBox::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    drawing_ = true;
    drawAt(x, y);
    TControl::MouseDown(button, shift, x, y);
}

void TDrawBox::MouseMove(TShiftState shift, int x, int y) {
    if (drawing_) drawAt(x, y);
    TControl::MouseMove(shift, x, y);
}

void TDrawBox::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    drawing_ = false;
    TControl::MouseUp(button, shift, x, y);
}

}  // namespace vn::step_painter
