#pragma once
// TAnimated: a windowless control that shows one frame of a strip of frames laid side by side,
// stepping through them on a timer while playing.
#include <QImage>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/gui/control.h"

namespace vn::installer {

// The frame shown for a requested index: a negative index shows the last frame, others wrap.
// A frame count below 1 counts as 1, so a strip that names no frames shows frame 0.
int16_t NormalizeFrame(int32_t frame, int32_t frameCount);

class TAnimated : public gui::TControl {
    Q_OBJECT
  public:
    explicit TAnimated(QWidget* parent = nullptr);
    ~TAnimated() override;

    const QImage& BitMap() const { return bitmap_; }
    void setBitMap(const QImage& strip);
    int16_t FrameCount = 1;  // written directly
    int16_t Frame() const { return frame_; }
    void setFrame(int32_t frame);
    int16_t Interval() const { return interval_; }
    void setInterval(int16_t ms);
    bool Loop = true;      // written directly
    bool Reverse = false;  // written directly
    bool Play() const { return play_; }
    void setPlay(bool play);
    gui::TColor TransparentColor() const { return transparentColor_; }
    void setTransparentColor(gui::TColor c);
    std::function<void(TAnimated*)> OnChangeFrame;

    // One frame step, as each timer tick runs it.
    void FrameStep();
    bool HasTimer() const { return timer_ != nullptr; }

  protected:
    void Paint() override;

  private:
    void startTimer(int16_t ms);
    void freeTimer();

    QImage bitmap_;
    int16_t frame_ = 0;
    std::unique_ptr<QTimer> timer_;
    int16_t interval_ = 0;
    bool play_ = false;
    gui::TColor transparentColor_ = -1;
};

}  // namespace vn::installer
