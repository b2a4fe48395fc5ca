/*
 * Plays an animation from a strip of frames, with the control's width as the width of one frame. A
 * timer exists only while playing is on and the interval is above zero; each tick runs FrameStep,
 * which goes through setFrame to wrap the index, tell the listener and ask for a repaint. Painting
 * copies the current cell directly from an RGB32 copy where it can, and otherwise goes through the
 * base class.
 */
#include "installer/animation.h"

#include <QPainter>

namespace vn::installer {

using namespace vn::gui;

// With 4 frames, 5 gives 1 and -1 gives 3; -7 gives 3 as well, since negative indexes do not wrap.
int16_t NormalizeFrame(int32_t frame, int32_t frameCount) {
    const int32_t count = frameCount < 1 ? 1 : frameCount;
    return static_cast<int16_t>(frame < 0 ? count - 1 : frame % count);
}

TAnimated::TAnimated(QWidget* parent) : TControl(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent, true);
    setBounds(0, 0, 30, 30);
}

TAnimated::~TAnimated() = default;  // the timer goes with the control

void TAnimated::setBitMap(const QImage& strip) {
    bitmap_ = strip.copy();
    opaque_ = bitmap_.isNull() ? QImage() : bitmap_.convertToFormat(QImage::Format_RGB32);
    const int h = bitmap_.isNull() ? 0 : bitmap_.height();
    // Only the height follows the strip. The width stays as set, because it decides where each
    // cell begins.
    setBounds(x(), y(), Width(), h == 0 ? 30 : h);
    Invalidate();
}

void TAnimated::setFrame(int32_t frame) {
    const int16_t v = NormalizeFrame(frame, FrameCount);
    if (v == frame_) return;
    frame_ = v;
    if (OnChangeFrame) OnChangeFrame(this);
    Invalidate();
}

void TAnimated::freeTimer() {
    // A tick may be running inside the timer's own signal: let the timer go once it returns.
    if (timer_) {
        timer_->stop();
        // The release empties timer_ at once, so HasTimer is already false while the old timer
        // waits to be deleted.
        timer_.release()->deleteLater();
    }
}

void TAnimated::startTimer(int16_t ms) {
    timer_ = std::make_unique<QTimer>();
    timer_->setInterval(ms);
    QObject::connect(timer_.get(), &QTimer::timeout, this, [this] { FrameStep(); });
    timer_->start();
}

void TAnimated::setPlay(bool play) {
    if (play == play_) return;
    play_ = play;
    if (!play)
        freeTimer();
    else if (interval_ > 0)
        startTimer(interval_);
}

// The interval is kept even while stopped, for the next setPlay(true). Zero or less removes the
// timer but leaves playing on, so a later positive value starts the ticks again.
void TAnimated::setInterval(int16_t ms) {
    if (ms == interval_) return;
    freeTimer();
    if (play_ && ms > 0) startTimer(ms);
    interval_ = ms;
}

void TAnimated::setTransparentColor(TColor c) {
    if (c == transparentColor_) return;
    transparentColor_ = c;
    Invalidate();
}

// The end is tested after the move, so without Loop the last frame is shown and then playing
// stops: 4 frames from frame 0 take three ticks. In reverse, a step from 0 asks for -1, which
// setFrame turns into the last frame.
void TAnimated::FrameStep() {
    const int16_t last = NormalizeFrame(-1, FrameCount);
    bool atEnd;
    if (Reverse) {
        setFrame(frame_ - 1);
        atEnd = frame_ == 0;
    } else {
        setFrame(frame_ + 1);
        atEnd = frame_ == last;
    }
    if (atEnd && !Loop) {
        play_ = false;
        freeTimer();
    }
}

void TAnimated::paintEvent(QPaintEvent* event) {
    // The direct copy needs the whole cell inside the strip and no transparent colour.
    const QRect cell(Width() * frame_, 0, Width(), Height());
    if (transparentColor_ >= 0 || opaque_.isNull() || !opaque_.rect().contains(cell)) {
        TControl::paintEvent(event);
        return;
    }
    QPainter p(this);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(QPoint(0, 0), opaque_, cell);
}

void TAnimated::Paint() {
    TCanvas& c = Canvas();
    const TRect dest = ClientRect();
    if (!bitmap_.isNull() && bitmap_.height() > 0) {
        const int left = Width() * frame_;
        const TRect cell = Rect(left, 0, left + Width(), Height());
        if (transparentColor_ >= 0) {
            QImage temp = TCanvas::NewImage(bitmap_.width(), bitmap_.height());
            TCanvas tc(&temp);
            // Pixels of the transparent colour are replaced by the control's own colour on a
            // temporary image, so the cell reaches the canvas in one opaque copy.
            tc.Brush.Color = Color();
            tc.BrushCopy(Rect(0, 0, Width(), Height()), bitmap_, cell, transparentColor_);
            tc.Flush();
            c.CopyMode = cmSrcCopy;
            c.CopyRect(dest, temp, Rect(0, 0, Width(), Height()));
        } else {
            c.CopyMode = cmSrcCopy;
            c.CopyRect(dest, bitmap_, cell);
        }
    } else {
        c.Brush.Style = bsSolid;
        c.Brush.Color = clWhite;
        c.FillRect(dest);
    }
}

}  // namespace vn::installer
