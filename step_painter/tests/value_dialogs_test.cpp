/*
 * Runs both dialogs through Execute and checks the public fields and widget states that result. In
 * many tests a responder installed by answer() takes the place of the modal run: it edits the open
 * form and supplies the result, after which Execute converts the inputs as usual. The tests of
 * keys and of the close box install no responder; they queue timers that act once the real modal
 * loop is running. The responder belongs to TForm as a whole, not to one dialog, so the fixture
 * clears it after each test.
 */
#include "step_painter/value_dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <functional>
#include <string>

#include "platform/gui/exceptions.h"
#include "platform/gui/testing/qt_test_env.h"

namespace vn::step_painter {
namespace {

using namespace vn::gui;

// Answers the dialog's modal run: `act` plays the user on the open dialog, then the result.
void answer(std::function<void(TForm*)> act, int result) {
    // The responder owns its copies of act and result and stays installed until it is replaced, so
    // one answer() can serve several Execute calls in a row.
    TForm::SetModalResponder([act = std::move(act), result](TForm* f) {
        act(f);
        return result;
    });
}

// GoogleTest builds a new fixture for each test, so both dialogs start with their constructor's
// inputs ("127", no note chosen) and nothing typed in one test reaches the next.
class Dialogs : public ::testing::Test {
  protected:
    void TearDown() override { TForm::SetModalResponder(nullptr); }
    TSetValueDlg value;
    TSetRandomDlg random;
};

// Runs before any Execute, so these are the constructors' values; Execute later overwrites the
// caption and prompt of the value dialog.
TEST_F(Dialogs, StartWithTheirDesignedLooks) {
    EXPECT_EQ(value.Caption(), "Set Value");
    EXPECT_EQ(value.ClientWidth(), 166);
    EXPECT_EQ(value.ClientHeight(), 59);
    EXPECT_EQ(value.BorderStyle(), bsDialog);
    EXPECT_EQ(value.Position(), poScreenCenter);
    EXPECT_EQ(value.DaLabel->Caption(), "Set value to:");
    EXPECT_EQ(value.DaLabel->Alignment(), taRightJustify);
    EXPECT_EQ(value.DaLabel->geometry(), QRect(20, 8, 67, 14));
    EXPECT_EQ(value.Value->geometry(), QRect(96, 6, 61, 21));
    EXPECT_EQ(value.Value->Text(), "127");
    // The list covers the place of the edit (x 94 to 156 against 96 to 156), which is why only one
    // of them may show at a time.
    EXPECT_EQ(value.Note->geometry(), QRect(94, 6, 63, 22));
    EXPECT_EQ(value.Note->ItemIndex(), -1);
    EXPECT_EQ(value.Note->Items().size(), 128u);
    EXPECT_EQ(value.Note->Items()[0], "C-2");
    // Twelve notes to an octave, starting at C-2: 61 = 5 * 12 + 1 is the second note of octave 3,
    // and 127 = 10 * 12 + 7 is the G of octave 8.
    EXPECT_EQ(value.Note->Items()[61], "C#3");
    EXPECT_EQ(value.Note->Items()[127], "G8");
    EXPECT_EQ(value.Note->ItemHeight(), 14);
    EXPECT_EQ(value.YPushButton1->geometry(), QRect(36, 32, 61, 21));
    EXPECT_EQ(value.YPushButton1->Caption(), "OK");
    EXPECT_TRUE(value.YPushButton1->Default());
    EXPECT_EQ(value.YPushButton1->ModalResult, mrOk);
    EXPECT_EQ(value.YPushButton2->geometry(), QRect(98, 32, 61, 21));
    EXPECT_TRUE(value.YPushButton2->Cancel);
    EXPECT_EQ(value.YPushButton2->ModalResult, mrCancel);

    EXPECT_EQ(random.Caption(), "Randomize ...");
    EXPECT_EQ(random.ClientWidth(), 165);
    EXPECT_EQ(random.ClientHeight(), 58);
    EXPECT_EQ(random.Label3->geometry(), QRect(6, 10, 23, 14));
    EXPECT_EQ(random.Label3->Caption(), "Min:");
    EXPECT_EQ(random.Label4->geometry(), QRect(86, 10, 25, 14));
    EXPECT_EQ(random.Label4->Caption(), "Max:");
    EXPECT_EQ(random.Value1->geometry(), QRect(32, 6, 45, 21));
    EXPECT_EQ(random.Value2->geometry(), QRect(114, 6, 45, 21));
    EXPECT_EQ(random.Value1->Text(), "127");
    EXPECT_EQ(random.Value2->Text(), "127");
    EXPECT_EQ(random.Note1->geometry(), QRect(32, 6, 47, 22));
    EXPECT_EQ(random.Note2->geometry(), QRect(114, 6, 47, 22));
    EXPECT_EQ(random.Note1->ItemIndex(), -1);
    EXPECT_EQ(random.Note2->ItemIndex(), -1);
}

TEST_F(Dialogs, TheLastTypedNumberIsShownNextTime) {
    // The check sits inside the responder, so it sees the edit as the user would, before Execute
    // converts it.
    answer([](TForm* f) { EXPECT_EQ(static_cast<TSetValueDlg*>(f)->Value->Text(), "127"); }, mrOk);
    EXPECT_EQ(value.Execute("Set Value", "Set Value To:", false, kNoPreset), mrOk);
    EXPECT_EQ(value.NewValue, 127);
    answer([](TForm* f) { static_cast<TSetValueDlg*>(f)->Value->setText("64"); }, mrOk);
    value.Execute("Set Value", "Set Value To:", false, kNoPreset);
    // Without a preset Execute leaves the edit alone, so the 64 typed in the run before is still
    // there.
    answer([](TForm* f) { EXPECT_EQ(static_cast<TSetValueDlg*>(f)->Value->Text(), "64"); }, mrOk);
    value.Execute("Set Value", "Set Value To:", false, kNoPreset);
    EXPECT_EQ(value.NewValue, 64);
    EXPECT_EQ(value.Caption(), "Set Value");
    EXPECT_EQ(value.DaLabel->Caption(), "Set Value To:");
}

TEST_F(Dialogs, APresetFillsTheEditOrChoosesTheNote) {
    answer([](TForm*) {}, mrOk);
    value.Execute("A", "B:", false, 99);
    EXPECT_EQ(value.Value->Text(), "99");
    EXPECT_EQ(value.NewValue, 99);
    value.Execute("A", "B:", true, 60);
    // isHidden reads the widget's own flag; isVisible would also be false merely because the
    // dialog around it is not on the screen.
    EXPECT_TRUE(value.Value->isHidden());
    EXPECT_FALSE(value.Note->isHidden());
    EXPECT_EQ(value.NewValue, 60);
    value.Execute("A", "B:", true, kNoPreset);  // the list keeps its choice
    EXPECT_EQ(value.NewValue, 60);
}

TEST_F(Dialogs, CancelStillStoresTheNumber) {
    answer([](TForm* f) { static_cast<TSetValueDlg*>(f)->Value->setText("12"); }, mrCancel);
    // Execute converts after the modal run without looking at its result, so callers must test the
    // returned value before they use NewValue.
    EXPECT_EQ(value.Execute("Set Value", "Set Value To:", false, kNoPreset), mrCancel);
    EXPECT_EQ(value.NewValue, 12);
}

TEST_F(Dialogs, AnEmptyEditRaisesAfterOkAndCancelAndKeepsTheOldValue) {
    for (int result : {mrOk, mrCancel}) {
        // A known value set anew for each round, so a store made before the error would show up as
        // something other than 5.
        value.NewValue = 5;
        answer([](TForm* f) { static_cast<TSetValueDlg*>(f)->Value->setText(""); }, result);
        try {
            value.Execute("Set Value", "Set Value To:", false, kNoPreset);
            // Reached only when Execute returns normally, which would mean that the empty text was
            // accepted.
            ADD_FAILURE() << "no error after " << result;
        } catch (const EConvertError& e) {
            EXPECT_STREQ(e.what(), "'' is not a valid integer value");
        }
        EXPECT_EQ(value.NewValue, 5);
    }
}

TEST_F(Dialogs, NoteModeConvertsNoEditAndNoChoiceGivesMinusOne) {
    // The emptied edit would raise if it were converted, so the absence of an error shows that
    // note mode reads the list alone.
    answer([](TForm* f) { static_cast<TSetValueDlg*>(f)->Value->setText(""); }, mrOk);
    EXPECT_NO_THROW(value.Execute("Set Value", "Set Value To:", true, kNoPreset));
    EXPECT_EQ(value.NewValue, -1);
    // The responder receives whichever form runs next, so the cast must match the dialog whose
    // Execute follows.
    answer([](TForm* f) { static_cast<TSetRandomDlg*>(f)->Value1->setText(""); }, mrOk);
    EXPECT_NO_THROW(random.Execute(true));
    // Both fields start at 0, so -1 can only have come from the lists' empty choice.
    EXPECT_EQ(random.RandMin, -1);
    EXPECT_EQ(random.RandMax, -1);
    EXPECT_FALSE(random.Note1->isHidden());
    EXPECT_TRUE(random.Value2->isHidden());
}

// Only the low 16 bits count, read as signed: 65535 is 0xFFFF and gives -1, while 65536 is 0x10000
// and leaves 0.
TEST_F(Dialogs, NumbersAreKeptInTheirLowSixteenBits) {
    struct Case {
        const char* text;
        int16_t value;
    } cases[] = {{"32767", 32767}, {"32768", -32768}, {"65535", -1}, {"65536", 0}, {"0", 0}};
    for (const Case& c : cases) {
        // Capturing c by reference works because Execute calls the responder within the same turn
        // of the loop, and the next turn replaces it.
        answer([&](TForm* f) { static_cast<TSetValueDlg*>(f)->Value->setText(c.text); }, mrOk);
        value.Execute("Set Value", "Set Value To:", false, kNoPreset);
        EXPECT_EQ(value.NewValue, c.value) << c.text;
    }
}

TEST_F(Dialogs, TheMinimumSurvivesAFailingMaximum) {
    random.RandMax = 9;
    answer(
        [](TForm* f) {
            auto* d = static_cast<TSetRandomDlg*>(f);
            d->Value1->setText("60");
            // Far above the largest 32-bit integer, 2147483647, so the conversion raises although
            // the text is all digits. By then RandMin already holds 60.
            d->Value2->setText("99999999999");
        },
        mrOk);
    EXPECT_THROW(random.Execute(false), EConvertError);
    EXPECT_EQ(random.RandMin, 60);
    EXPECT_EQ(random.RandMax, 9);
}

TEST_F(Dialogs, OnlyDigitsCanBeTypedOrPasted) {
    value.show();
    value.Value->setText("");
    value.Value->setFocus();
    // The letters, the minus and the point are dropped one by one as they are typed, which leaves
    // 1, 2 and 3.
    QTest::keyClicks(value.Value, "a1-2.b3");
    EXPECT_EQ(value.Value->Text(), "123");
    QTest::keyClick(value.Value, Qt::Key_Backspace);
    EXPECT_EQ(value.Value->Text(), "12");
    value.Value->selectAll();
    // insert replaces the selected "12" and sends no key events, so the x is stopped by the edit's
    // character filter and not by its key handler.
    value.Value->insert("4x5");  // as a paste does
    EXPECT_EQ(value.Value->Text(), "45");
    value.hide();
}

// The dialog's real modal run, ended by a key; the keys go to the focused edit.
int runWithKey(TForm& dialog, QWidget* edit, const char* typed, Qt::Key key,
               const std::function<int()>& execute) {
    // A zero timer fires only when an event loop runs, here the one inside ShowModal, so the keys
    // arrive when the dialog is already open.
    QTimer::singleShot(0, &dialog, [&dialog, edit, typed, key] {
        if (!dialog.isVisible()) return;
        QTest::keyClicks(edit, typed);
        QTest::keyClick(edit, key);
    });
    // A dialog that did not end by the key is ended here, so the test cannot hang.
    QTimer::singleShot(10000, &dialog, [&dialog] { dialog.setModalResult(99); });
    // Blocks until the dialog ends, so both timers have to be queued first. The late one would
    // give 99, which neither button returns, and the caller's check of the result would then fail.
    return execute();
}

TEST_F(Dialogs, EnterEndsARealRunWithOkAndEscWithCancel) {
    // Emptied so that the typed digits are the whole text and do not mix with the initial 127.
    value.Value->setText("");
    const int ok = runWithKey(value, value.Value, "42", Qt::Key_Return, [&] {
        return value.Execute("Set Value", "Set Value To:", false, kNoPreset);
    });
    EXPECT_EQ(ok, mrOk);
    EXPECT_EQ(value.NewValue, 42);
    random.Value1->setText("");
    // Value2 still holds its initial 127, so both conversions succeed after Esc and the cancelled
    // run stores 7 as the minimum.
    const int cancel = runWithKey(random, random.Value1, "7", Qt::Key_Escape,
                                  [&] { return random.Execute(false); });
    EXPECT_EQ(cancel, mrCancel);
    EXPECT_EQ(random.RandMin, 7);
    EXPECT_FALSE(value.isVisible());
    EXPECT_FALSE(random.isVisible());
}

TEST_F(Dialogs, TheCloseBoxCancels) {
    QTimer::singleShot(0, &value, [this] { value.close(); });
    QTimer::singleShot(10000, &value, [this] { value.setModalResult(99); });
    // Closing the window counts as Cancel. The untouched 127 is converted all the same, so no
    // error hides the result.
    EXPECT_EQ(value.Execute("Set Value", "Set Value To:", false, kNoPreset), mrCancel);
}

TEST_F(Dialogs, Pictures) {
    // These runs only put the dialogs in number mode with their final texts; the loop below then
    // shows them for real so they can be grabbed.
    answer([](TForm*) {}, mrOk);
    value.Execute("Set Value", "Set Value To:", false, 64);
    random.Execute(false);
    for (TForm* f : {static_cast<TForm*>(&value), static_cast<TForm*>(&random)}) {
        f->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(f));
    }
    const QImage v = value.grab().toImage();
    const QImage r = random.grab().toImage();
    // The panel's raised ring: highlight at the top left, shadow at the bottom right.
    EXPECT_EQ(FromPixel(v.pixel(0, 0)), RGB(255, 255, 255));
    // The last pixel of a 166 by 59 client area is (165, 58); the random dialog, 165 by 58, ends
    // at (164, 57).
    EXPECT_EQ(FromPixel(v.pixel(165, 58)), RGB(128, 128, 128));
    EXPECT_EQ(FromPixel(r.pixel(164, 57)), RGB(128, 128, 128));
    testing::SaveImage("step_painter_set_value", v);
    testing::SaveImage("step_painter_set_random", r);
}

}  // namespace
}  // namespace vn::step_painter
