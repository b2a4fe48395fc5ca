/*
 * Checks the bar control through its stored values, the changes it reports and the pixels it
 * draws. Most mouse input is sent as single events straight to the widget, so a test decides
 * exactly which messages the control sees; one test uses Qt Test's mouse on a shown window
 * instead. The fixture's OnChange appends to a list, which separates reporting changes from quiet
 * ones. Bars count from 1, and pictures are read from the bottom row up.
 */
#include "step_painter/bar_editor.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <memory>
#include <vector>

#include "platform/gui/testing/qt_test_env.h"

namespace vn::step_painter {
namespace {

using namespace vn::gui;

// Mouse events as the window system delivers them to the control: one event per call.
void mouse(QWidget* w, QEvent::Type type, int x, int y, Qt::MouseButton button,
           Qt::MouseButtons held) {
    const QPointF p(x, y);
    QMouseEvent e(type, p, w->mapToGlobal(p), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}
void press(QWidget* w, int x, int y, Qt::MouseButton b = Qt::LeftButton) {
    // Qt's set of held buttons includes the one just pressed; a release passes NoButton because
    // its button is already up.
    mouse(w, QEvent::MouseButtonPress, x, y, b, b);
}
void move(QWidget* w, int x, int y, Qt::MouseButtons held = Qt::LeftButton) {
    // A move has no button of its own. The held set is all that tells a drag from a hover, and the
    // tests pass NoButton there for moves without a button.
    mouse(w, QEvent::MouseMove, x, y, Qt::NoButton, held);
}
void release(QWidget* w, int x, int y, Qt::MouseButton b = Qt::LeftButton) {
    mouse(w, QEvent::MouseButtonRelease, x, y, b, Qt::NoButton);
}

// One OnChange call. The comparison lets whole lists be checked, so the order and number of calls
// count as well as the values.
struct Change {
    int which, value;
    friend bool operator==(const Change&, const Change&) = default;
};

// The step painter's set-up: 32 bars of 8 pixels, 128 high, values 0 to 127.
class StepBars : public ::testing::Test {
  protected:
    void SetUp() override {
        box = std::make_unique<TDrawBox>();
        // This already makes the control 32 * 8 = 256 wide; setBounds then gives it the height of
        // 128.
        box->SetElementWidth(8);
        box->setBounds(0, 0, 256, 128);
        box->SetMax(127);
        box->OnChange = [this](TDrawBox*, uint8_t which, int16_t value) {
            changes.push_back({which, value});
        };
    }
    // Height in pixels of the bar drawn for bar k (bar colour from the bottom up).
    int barHeight(const QImage& image, int k) {
        // Samples one column inside the bar's eight: bar 3 is read at x 19.
        const int x = (k - 1) * 8 + 3;
        int h = 0;
        while (h < image.height() && FromPixel(image.pixel(x, image.height() - 1 - h)) == clRed)
            ++h;
        return h;
    }
    std::unique_ptr<TDrawBox> box;
    std::vector<Change> changes;
};

TEST(DrawBox, StartsWithItsDefaults) {
    TDrawBox b;
    EXPECT_EQ(b.Width(), 105);
    EXPECT_EQ(b.Height(), 105);
    EXPECT_EQ(b.BackColor(), clMaroon);
    EXPECT_EQ(b.BarColor(), clRed);
    EXPECT_EQ(b.MinRange, 0);
    EXPECT_EQ(b.MaxRange, 32);
    EXPECT_EQ(b.ElementWidth(), 0);
    EXPECT_EQ(b.Max(), 0);
    EXPECT_EQ(b.Min(), 0);
    EXPECT_FALSE(b.Drawing());
    for (int k = 1; k <= 32; ++k) EXPECT_EQ(b.GetValue(static_cast<uint8_t>(k)), 0);
}

// The heights follow from two truncations, value to whole percent and percent to rows. 63 of 127
// is 49 percent, and 49 percent of 128 rows is 62; 64 is 50 percent and gives 64.
TEST_F(StepBars, BarHeightsFollowTheHundredLevels) {
    struct Case {
        int16_t value;
        int height;
    } cases[] = {{0, 0}, {1, 0}, {2, 1}, {63, 62}, {64, 64}, {126, 126}, {127, 128}};
    for (size_t i = 0; i < std::size(cases); ++i)
        box->PutValue(static_cast<uint8_t>(i + 1), cases[i].value);
    const QImage image = box->Snapshot();
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(barHeight(image, static_cast<int>(i + 1)), cases[i].height) << cases[i].value;
    // Above each bar the background colour.
    EXPECT_EQ(FromPixel(image.pixel(8 * 2 + 3, 0)), clMaroon);
    testing::SaveImage("bar_editor_levels", image);
}

TEST_F(StepBars, AFullValueOfSixteenThousandFillsTheHeight) {
    box->SetMax(16384);
    box->PutValue(1, 16384);
    box->PutValue(2, 8192);
    const QImage image = box->Snapshot();
    EXPECT_EQ(barHeight(image, 1), 128);
    EXPECT_EQ(barHeight(image, 2), 64);
}

// Bars 0 and 33 lie outside 1 to 32 and are not reported. The two reports that remain carry the
// limited values, not the ones passed in.
TEST_F(StepBars, SetValueLimitsStoresAndReports) {
    box->SetValue(3, 200);
    box->SetValue(4, -1);
    box->SetValue(0, 5);
    box->SetValue(33, 5);
    EXPECT_EQ(box->GetValue(3), 127);
    EXPECT_EQ(box->GetValue(4), 0);
    EXPECT_EQ(changes, (std::vector<Change>{{3, 127}, {4, 0}}));
}

TEST_F(StepBars, PutValueStoresAndDrawsWithoutReporting) {
    // The picture exists before the change and is read later through Image, so only PutValue
    // itself can have drawn the bar.
    box->Snapshot();
    box->PutValue(5, 127);
    EXPECT_EQ(box->GetValue(5), 127);
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(barHeight(box->Image(), 5), 128);  // drawn at once, straight onto the picture
}

TEST_F(StepBars, AValueChangeRedrawsOnlyItsOwnBar) {
    int paints = 0;
    box->OnPaint = [&](TDrawBox*) { ++paints; };
    box->show();
    QApplication::processEvents();
    box->Refresh();
    // Counted after the paints that showing the control causes, so a rise can come only from
    // SetValue.
    const int before = paints;
    box->Canvas().SetPixel(100, 5, clLime);  // a mark in bar 13
    box->SetValue(1, 127);
    QApplication::processEvents();
    EXPECT_EQ(paints, before);
    EXPECT_EQ(box->Canvas().GetPixel(100, 5), clLime);
    EXPECT_EQ(barHeight(box->Image(), 1), 128);
}

TEST_F(StepBars, LoweringMaxLowersValuesQuietlyAndRaisingMinLeavesThem) {
    box->SetMax(16384);
    box->PutValue(1, 16384);
    box->PutValue(2, 100);
    box->SetMax(127);
    EXPECT_EQ(box->GetValue(1), 127);
    EXPECT_EQ(box->GetValue(2), 100);
    // The stored 100 now lies below Min and stays there: SetMax limits stored values, SetMin does
    // not.
    box->SetMin(110);
    EXPECT_EQ(box->GetValue(2), 100);
    EXPECT_TRUE(changes.empty());
}

// Max asked to go to 10 lands on Min, 20; Min asked to go to 50 then stays at 20, the new Max.
TEST_F(StepBars, MaxAndMinNeverCross) {
    box->SetMin(20);
    box->SetMax(10);
    EXPECT_EQ(box->Max(), 20);
    box->SetMin(50);
    EXPECT_EQ(box->Min(), 20);
}

TEST(DrawBox, ElementWidthSetsTheWidth) {
    TDrawBox b;
    b.SetElementWidth(8);
    EXPECT_EQ(b.Width(), 256);
    // Pixel x belongs to bar x / 8 + 1: 255 / 8 is 31, which gives bar 32.
    EXPECT_EQ(b.ElementAt(0), 1);
    EXPECT_EQ(b.ElementAt(255), 32);
    b.SetElementWidth(0);
    EXPECT_EQ(b.ElementAt(40), 0);  // no bar, no division by zero
}

// Rows inside the control fit this rule: 100 less the truncated percent of y, scaled to Max, plus
// 1 and held at Max. Row 127 is 99 percent down, which leaves 1 percent; of 16384 that is 163, so
// the value is 164. Row 128 and below give 0.
TEST_F(StepBars, PointerRowsGiveTheScaledValues) {
    struct Case {
        int16_t max;
        int y, value;
    } cases[] = {{127, 0, 127},    {127, 1, 127},      {127, 2, 126},     {127, 127, 2},
                 {127, 128, 0},    {127, -1, 127},     {16384, 127, 164}, {16384, 0, 16384},
                 {127, 100000, 0}, {127, -100000, 127}};
    for (const Case& c : cases) {
        box->SetMax(c.max);
        press(box.get(), 20, c.y);
        release(box.get(), 20, c.y);
        EXPECT_EQ(box->GetValue(3), c.value) << c.max << " at y " << c.y;
    }
}

// The range is open below and closed above: MinRange 4 shuts out bar 4, MaxRange 8 lets in bar 8.
// The defaults 0 and 32 therefore admit bars 1 to 32.
TEST_F(StepBars, OnlyBarsInsideTheRangeReactToTheMouse) {
    box->MinRange = 4;
    box->MaxRange = 8;
    press(box.get(), 0, 0);
    for (int x = 8; x < 256; x += 8) move(box.get(), x, 0);
    release(box.get(), 255, 0);
    for (int k = 1; k <= 32; ++k) EXPECT_EQ(box->GetValue(k), (k >= 5 && k <= 8) ? 127 : 0) << k;
    EXPECT_EQ(changes.size(), 4u);
}

TEST_F(StepBars, DraggingSetsOneBarPerMouseMessage) {
    press(box.get(), 2 * 8 + 1, 0);  // bar 3, top row
    move(box.get(), 3 * 8 + 1, 0);   // bar 4
    move(box.get(), 6 * 8 + 1, 0);   // bar 7: bars 5 and 6 are skipped
    release(box.get(), 6 * 8 + 1, 0);
    // The release over bar 7 adds no entry of its own.
    EXPECT_EQ(changes, (std::vector<Change>{{3, 127}, {4, 127}, {7, 127}}));
    EXPECT_EQ(box->GetValue(5), 0);
    EXPECT_EQ(box->GetValue(6), 0);
    move(box.get(), 9 * 8, 0, Qt::NoButton);  // released: no drawing
    EXPECT_EQ(box->GetValue(10), 0);
}

TEST_F(StepBars, HeldBelowOrAboveTheControlGivesMinOrMax) {
    // Starting from 60 makes both 0 and 127 a real change.
    for (uint8_t k = 1; k <= 32; ++k) box->PutValue(k, 60);
    press(box.get(), 1, 600);
    move(box.get(), 9, 900);
    move(box.get(), 17, -700);
    move(box.get(), 300, -700);  // right of the control: nothing
    release(box.get(), 17, -700);
    EXPECT_EQ(box->GetValue(1), 0);
    EXPECT_EQ(box->GetValue(2), 0);
    EXPECT_EQ(box->GetValue(3), 127);
    // x 300 would be bar 38, so that move is dropped instead of being held at bar 32.
    EXPECT_EQ(changes.size(), 3u);
}

// Drawing is a state between a press and a release, not a reading of the held buttons: the same
// kind of move without a button draws before the release and not after it.
TEST_F(StepBars, AnyButtonDrawsAndDrawingLastsUntilAReleaseReachesTheControl) {
    press(box.get(), 1, 0, Qt::RightButton);
    EXPECT_TRUE(box->Drawing());
    // The release happened over another window: moves without a button still draw.
    move(box.get(), 9, 64, Qt::NoButton);
    EXPECT_EQ(box->GetValue(2), 64);
    release(box.get(), 9, 64, Qt::RightButton);
    EXPECT_FALSE(box->Drawing());
    move(box.get(), 17, 0, Qt::NoButton);
    EXPECT_EQ(box->GetValue(3), 0);
}

TEST_F(StepBars, QTestDragDrawsAndFiresTheMouseEvents) {
    box->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box.get()));
    int downs = 0, ups = 0;
    // Drawing must not swallow the general mouse events: both handlers still fire once each.
    box->OnMouseDown = [&](TControl*, TMouseButton, TShiftState, int, int) { ++downs; };
    box->OnMouseUp = [&](TControl*, TMouseButton, TShiftState, int, int) { ++ups; };
    QTest::mousePress(box.get(), Qt::LeftButton, Qt::NoModifier, QPoint(4, 64));
    QTest::mouseMove(box.get(), QPoint(12, 32));
    QTest::mouseRelease(box.get(), Qt::LeftButton, Qt::NoModifier, QPoint(12, 32));
    EXPECT_EQ(box->GetValue(1), 64);
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(ups, 1);
    EXPECT_FALSE(box->Drawing());
}

TEST_F(StepBars, PictureOfADrawnPattern) {
    // Bar 4 gets 148 - 128 = 20 and bar 7 gets 259 - 256 = 3.
    for (uint8_t k = 1; k <= 32; ++k) box->PutValue(k, static_cast<int16_t>((k * 37) % 128));
    const QImage image = box->Snapshot();
    // Values 37, 111, 20 and 3 of bars 1, 3, 4 and 7 through the hundred levels.
    EXPECT_EQ(barHeight(image, 1), 37);
    EXPECT_EQ(barHeight(image, 3), 111);
    EXPECT_EQ(barHeight(image, 4), 19);
    EXPECT_EQ(barHeight(image, 7), 2);
    // Each bar fills its own eight columns: the step between bars 3 and 4 lies on x 23 | 24.
    EXPECT_EQ(FromPixel(image.pixel(23, 127 - 110)), clRed);
    EXPECT_EQ(FromPixel(image.pixel(24, 127 - 110)), clMaroon);
    EXPECT_EQ(FromPixel(image.pixel(16, 127 - 111)), clMaroon);  // just above bar 3
    // Bar 4 does reach the bottom row, so the maroon found higher up at x 24 is its background and
    // not a gap.
    EXPECT_EQ(FromPixel(image.pixel(24, 127)), clRed);
    testing::SaveImage("bar_editor_pattern", image);
}

}  // namespace
}  // namespace vn::step_painter
