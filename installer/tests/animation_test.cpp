/*
 * Checks how the animated control chooses, advances and paints the frames of a horizontal strip.
 * The tests of stepping call FrameStep by hand, so their results do not depend on time; a single
 * test lets the real timer run through the event loop. The tests of painting load a strip whose
 * cells differ in colour and read single pixels back, from Snapshot or from a grab of the widget,
 * to tell which cell was drawn. Each test builds its own control, so no state passes between them.
 */
#include "installer/animation.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QWidget>

#include "platform/gui/testing/qt_test_env.h"

namespace vn::installer {
namespace {

using namespace vn::gui;

// A strip of `frames` frames of 30 x 30, frame k filled with colour k of the list, with a
// white square in its middle.
QImage strip(int frames) {
    // The colours repeat after 15 frames, so cells can be told apart by colour only in strips up
    // to that length.
    static const QColor colours[] = {Qt::red,      Qt::green,      Qt::blue,     Qt::yellow,
                                     Qt::cyan,     Qt::magenta,    Qt::darkRed,  Qt::darkGreen,
                                     Qt::darkBlue, Qt::darkYellow, Qt::darkCyan, Qt::darkMagenta,
                                     Qt::gray,     Qt::darkGray,   Qt::black};
    QImage image(30 * frames, 30, QImage::Format_ARGB32);
    QPainter p(&image);
    for (int k = 0; k < frames; ++k) {
        p.fillRect(30 * k, 0, 30, 30, colours[k % 15]);
        // The square covers 10 to 19 in both directions, so (0, 0) and (29, 29) show the frame's
        // own colour and (15, 15) shows white.
        p.fillRect(30 * k + 10, 10, 10, 10, Qt::white);
    }
    return image;
}

TColor pixelAt(const QImage& image, int x, int y) { return FromPixel(image.pixel(x, y)); }

// Negative frames do not wrap like the others: -300 is a multiple of 15 and would wrap to 0, yet
// the last frame, 14, is expected. A count of zero or less gives frame 0.
TEST(NormalizeFrame, NegativeShowsTheLastFrameAndOthersWrap) {
    struct Case {
        int frame, count, shown;
    } cases[] = {{15, 15, 0}, {-1, 15, 14}, {-300, 15, 14}, {16, 15, 1}, {3, 15, 3},
                 {0, 1, 0},   {5, 1, 0},    {7, 0, 0},      {-1, 0, 0},  {9, -4, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(NormalizeFrame(c.frame, c.count), c.shown) << c.frame << " of " << c.count;
}

TEST(AnimatedControl, StartsWithItsDefaults) {
    TAnimated a;
    EXPECT_EQ(a.FrameCount, 1);
    EXPECT_EQ(a.Frame(), 0);
    EXPECT_EQ(a.Interval(), 0);
    EXPECT_TRUE(a.Loop);
    EXPECT_FALSE(a.Reverse);
    EXPECT_FALSE(a.Play());
    EXPECT_EQ(a.TransparentColor(), -1);
    EXPECT_TRUE(a.BitMap().isNull());
    EXPECT_FALSE(a.HasTimer());
    EXPECT_EQ(a.Width(), 30);
    EXPECT_EQ(a.Height(), 30);
}

TEST(AnimatedControl, SettingTheShownFrameAgainFiresNothing) {
    TAnimated a;
    a.FrameCount = 15;
    int changes = 0;
    a.OnChangeFrame = [&](TAnimated*) { ++changes; };
    a.setFrame(15);
    EXPECT_EQ(changes, 0);  // wraps to 0, the frame shown
    // -1 moves to the last frame, 14, and fires once; setting 14 afterwards names the frame
    // already shown, so the count stays at 1.
    a.setFrame(-1);
    EXPECT_EQ(a.Frame(), 14);
    EXPECT_EQ(changes, 1);
    a.setFrame(14);
    EXPECT_EQ(changes, 1);
}

// The strip has three cells, but with a count of 0 neither setting nor stepping leaves frame 0,
// and the snapshot still shows the first cell, red.
TEST(AnimatedControl, AZeroFrameCountShowsFrameZeroWithoutDividing) {
    TAnimated a;
    a.setBitMap(strip(3));
    a.FrameCount = 0;
    a.setFrame(2);
    EXPECT_EQ(a.Frame(), 0);
    a.FrameStep();
    EXPECT_EQ(a.Frame(), 0);
    EXPECT_EQ(pixelAt(a.Snapshot(), 0, 0), clRed);
}

// The timer exists only while the control plays and the interval is above 0. The last step shows
// that a new interval alone does not start a stopped control.
TEST(AnimatedControl, PlayWithoutIntervalStartsNoTimerUntilAnIntervalIsSet) {
    TAnimated a;
    a.setPlay(true);
    EXPECT_TRUE(a.Play());
    EXPECT_FALSE(a.HasTimer());
    a.setInterval(100);
    EXPECT_TRUE(a.HasTimer());
    a.setInterval(0);
    EXPECT_FALSE(a.HasTimer());
    a.setInterval(50);
    a.setPlay(false);
    EXPECT_FALSE(a.HasTimer());
    a.setInterval(70);
    EXPECT_FALSE(a.HasTimer());
}

// Play ends on the very tick that reaches the last frame, not one later: from 0, tick 14 shows
// frame 14 and stops. It must still be on before each tick, which the assertion in the loop
// checks.
TEST(AnimatedControl, RunsWithoutLoopStopAtTheEndOfTheStrip) {
    struct Case {
        bool reverse;
        int from, ticks, last;
    } cases[] = {{false, 0, 14, 14}, {true, 14, 14, 0}};
    for (const Case& c : cases) {
        TAnimated a;
        a.FrameCount = 15;
        a.Loop = false;
        a.Reverse = c.reverse;
        a.setFrame(c.from);
        // Gives the control a timer, so that its absence at the end shows that the stop removed
        // it. The ticks themselves are made by hand.
        a.setInterval(1000);
        a.setPlay(true);
        for (int t = 1; t <= c.ticks; ++t) {
            ASSERT_TRUE(a.Play()) << "tick " << t;
            a.FrameStep();
        }
        EXPECT_EQ(a.Frame(), c.last);
        EXPECT_FALSE(a.Play());
        EXPECT_FALSE(a.HasTimer());
    }
}

TEST(AnimatedControl, LoopingRunsWrapAround) {
    TAnimated a;
    a.FrameCount = 3;
    a.setPlay(true);
    for (int expected : {1, 2, 0, 1}) {
        a.FrameStep();
        EXPECT_EQ(a.Frame(), expected);
    }
    // The forward run ended on frame 1, so going backwards gives 0, then wraps to 2, then 1.
    a.Reverse = true;
    for (int expected : {0, 2, 1}) {
        a.FrameStep();
        EXPECT_EQ(a.Frame(), expected);
    }
    EXPECT_TRUE(a.Play());
}

// The only frame is also the last, so the first tick ends play. The frame shown stays 0, and so no
// change is reported.
TEST(AnimatedControl, OneFrameWithoutLoopStopsAtTheFirstTickQuietly) {
    TAnimated a;
    a.Loop = false;
    int changes = 0;
    a.OnChangeFrame = [&](TAnimated*) { ++changes; };
    a.setPlay(true);
    a.FrameStep();
    EXPECT_FALSE(a.Play());
    EXPECT_EQ(a.Frame(), 0);
    EXPECT_EQ(changes, 0);
}

TEST(AnimatedControl, TheTimerStepsTheFrames) {
    TAnimated a;
    a.FrameCount = 4;
    int changes = 0;
    a.OnChangeFrame = [&](TAnimated*) { ++changes; };
    a.setInterval(1);
    a.setPlay(true);
    // Bounded: a timer that never fires fails here instead of hanging the run.
    QElapsedTimer waited;
    waited.start();
    // Each pass handles events for about 50 ms at most, then looks at the count and the clock
    // again. One pass may bring several ticks, so the count can go past 6; the frame is therefore
    // compared with the count, 7 changes giving frame 3.
    while (changes < 6 && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    a.setPlay(false);
    ASSERT_GE(changes, 6) << "the timer stepped " << changes << " times in 10 s";
    // Every tick moved one frame on from frame 0, wrapping after frame 3.
    EXPECT_EQ(a.Frame(), changes % 4);
    // Events still waiting after the stop must not step the control any further.
    const int stopped = changes;
    QCoreApplication::processEvents();
    EXPECT_EQ(changes, stopped);
}

TEST(AnimatedControl, AnOpaqueFrameIsPaintedAsTheCellOfTheStrip) {
    QWidget window;
    window.resize(200, 100);
    TAnimated a(&window);
    a.setBounds(10, 10, 30, 30);
    a.FrameCount = 15;
    a.setBitMap(strip(15));
    // This value counts as no transparent colour, so the white square has to stay white in the
    // frames below.
    a.setTransparentColor(clBackground);
    window.show();
    // Qt::green is full green, which is clLime among these colours.
    const TColor expected[] = {clRed, clLime, clBlue, clYellow};
    for (int k = 0; k < 4; ++k) {
        a.setFrame(k);
        a.repaint();
        const QImage shown = a.grab().toImage();
        EXPECT_EQ(pixelAt(shown, 0, 0), expected[k]) << k;
        EXPECT_EQ(pixelAt(shown, 29, 29), expected[k]) << k;
        EXPECT_EQ(pixelAt(shown, 15, 15), clWhite) << k;
        // The corner must be fully opaque, not merely of the right colour.
        EXPECT_EQ(qAlpha(shown.pixel(0, 0)), 255) << k;
    }
    // A transparent colour takes the other way and still shows the control's colour.
    a.setColor(clNavy);
    // White is now the transparent colour, so the square lets the navy of the control through
    // while the green around it stays.
    a.setTransparentColor(clWhite);
    a.setFrame(1);
    const QImage keyed = a.grab().toImage();
    EXPECT_EQ(pixelAt(keyed, 15, 15), clNavy);
    EXPECT_EQ(pixelAt(keyed, 0, 0), clLime);
}

TEST(AnimatedControl, ShowsTheCellOfTheCurrentFrame) {
    TAnimated a;
    a.FrameCount = 15;
    a.setBitMap(strip(15));
    const TColor expected[] = {clRed, clLime, clBlue};
    for (int k = 0; k < 3; ++k) {
        a.setFrame(k);
        const QImage image = a.Snapshot();
        EXPECT_EQ(pixelAt(image, 0, 0), expected[k]);
        EXPECT_EQ(pixelAt(image, 29, 29), expected[k]);
        EXPECT_EQ(pixelAt(image, 15, 15), clWhite);
        testing::SaveImage("animation_frame_" + std::to_string(k), image);
    }
}

TEST(AnimatedControl, TransparentColourShowsTheControlColourOnlyWhenNonNegative) {
    TAnimated a;
    a.FrameCount = 15;
    a.setBitMap(strip(15));
    a.setColor(clNavy);
    // Both values mean that nothing is transparent: the square stays white although the control is
    // navy.
    for (TColor none : {-1, static_cast<int>(clBackground)}) {
        a.setTransparentColor(none);
        EXPECT_EQ(pixelAt(a.Snapshot(), 15, 15), clWhite);
    }
    a.setTransparentColor(clWhite);
    const QImage image = a.Snapshot();
    EXPECT_EQ(pixelAt(image, 15, 15), clNavy);
    EXPECT_EQ(pixelAt(image, 0, 0), clRed);
    testing::SaveImage("animation_transparent_white_on_navy", image);
}

// Without a strip the control keeps its size of 30 by 30 and is white out to the far corner.
TEST(AnimatedControl, AnEmptyStripPaintsWhite) {
    TAnimated a;
    const QImage image = a.Snapshot();
    EXPECT_EQ(pixelAt(image, 0, 0), clWhite);
    EXPECT_EQ(pixelAt(image, 29, 29), clWhite);
}

TEST(AnimatedControl, AStripSetsTheHeightAndAnEmptyOneGivesThirty) {
    TAnimated a;
    // Both sides differ from 30, so the test can tell that the control takes over the height of 96
    // but not the width of 60.
    QImage tall(60, 96, QImage::Format_ARGB32);
    tall.fill(Qt::black);
    a.setBitMap(tall);
    EXPECT_EQ(a.Height(), 96);
    EXPECT_EQ(a.Width(), 30);
    a.setBitMap(QImage());
    EXPECT_EQ(a.Height(), 30);
}

}  // namespace
}  // namespace vn::installer
