// Blocks on the song editor's form: a block marked with the left button in "Select Range",
// dropped with the right one, the Edit menu's fill, delete and insert, and the three dialogs,
// on three tracks holding t * 100 + p, whole columns compared.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <string>
#include <vector>

#include "client/engine_binding.h"
#include "controls/color_string_grid.h"
#include "controls/led_check_button.h"
#include "controls/push_buttons.h"
#include "platform/gui/combo_box.h"
#include "platform/gui/edit.h"
#include "platform/gui/label.h"
#include "platform/gui/menu.h"
#include "platform/gui/testing/qt_test_env.h"
#include "song_editor/tests/support/editor_fixture.h"
#include "song_editor/tests/support/live_engine.h"

using namespace vn;
using namespace vn::client;
using namespace vn::song_editor;
using namespace vn::song_editor::test;
using Song = std::vector<std::vector<int16_t>>;

namespace {

// Drives the form's grid with simulated mouse and keyboard input and compares the engine's whole
// song with an expected one, so a stray change on any track shows as well as the intended one.
// Tests start from the initial song, apply the expected change to that copy and read the engine
// back. In SongBlocks a dialog is answered by the fixture's answer callback, whose return value
// stands for the modal result; the Dialogs tests remove the responder and click real buttons from
// a timer. Grid columns and rows are one higher than positions and tracks, because the first of
// each holds names and header.
Song startSong() {
    Song s(kTracks, std::vector<int16_t>(2000));
    for (int t = 0; t < kTracks; ++t)
        for (int p = 0; p < 2000; ++p) s[t][p] = StartValue(t, p);
    return s;
}

Song engineSong() {
    Song s;
    for (int t = 0; t < kTracks; ++t) s.push_back(Column(t));
    return s;
}

// Models an insert: n positions holding pattern open before the zero-based position on every
// track, and the last n values fall off the end. With position 3, n 3 and pattern 0, track 0 keeps
// 0 to 2, holds 0 at positions 3 to 5, and its old value 3 moves to position 6.
void openPositions(Song& s, int position, int n, int16_t pattern) {
    for (auto& col : s) {
        col.insert(col.begin() + position, static_cast<size_t>(n), pattern);
        col.resize(2000);
    }
}

class SongBlocks : public EditorFixture {
  protected:
    void SetUp() override {
        EditorFixture::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(startEditor());
        // One fixed size gives every test the same layout. It is pumped through before the first
        // click, since clicks are aimed at cell positions.
        form().resize(900, 300);
        pump();
    }
    void selectRange() {
        QTest::mouseClick(form().VexlorChk1, Qt::LeftButton, Qt::NoModifier, QPoint(20, 13));
        pump();
    }
    void editSong() {
        QTest::mouseClick(form().VexlorChk2, Qt::LeftButton, Qt::NoModifier, QPoint(20, 13));
        pump();
    }
    // Marks columns 3..5 of rows 1..2 (positions 2 to 4 of tracks 0 and 1).
    void markBlock() {
        selectRange();
        dragBlock(3, 1, 5, 2);
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_EQ(form().SavedSelection.Left, 3);
        ASSERT_EQ(form().SavedSelection.Top, 1);
        ASSERT_EQ(form().SavedSelection.Right, 5);
        ASSERT_EQ(form().SavedSelection.Bottom, 2);
    }
};

TEST_F(SongBlocks, NoBlockNoDialog) {
    click(Qt::RightButton, 6, 2);
    EXPECT_TRUE(modals.empty());
    EXPECT_EQ(engineSong(), startSong());
}

TEST_F(SongBlocks, DropOnItsOwnCellDoesNothing) {
    markBlock();
    // This is the block's own top left cell, so the drop would copy the block onto itself.
    click(Qt::RightButton, 3, 1);
    EXPECT_TRUE(modals.empty());
    click(Qt::RightButton, 0, 2);  // the names column
    click(Qt::RightButton, 4, 0);  // the header
    EXPECT_TRUE(modals.empty());
    EXPECT_EQ(engineSong(), startSong());
}

TEST_F(SongBlocks, RightPressKeepsTheSelectionAndTheDropShowsTheDestination) {
    markBlock();
    QWidget* v = form().SongGrid->viewport();
    gui::TGridRect atAsk;
    answer = [&](gui::TForm*) {
        // Read while the dialog is being asked, the moment at which the destination must be
        // marked: the block's three columns and two rows, moved to the cell of the drop.
        atAsk = form().SongGrid->Selection();
        return 1;
    };
    // Press and release are sent apart so the selection can be checked in between; the press alone
    // must not change it.
    QTest::mousePress(v, Qt::RightButton, Qt::NoModifier, cellPoint(8, 2));
    EXPECT_EQ(form().SongGrid->Selection(), (gui::TGridRect{3, 1, 5, 2}));
    QTest::mouseRelease(v, Qt::RightButton, Qt::NoModifier, cellPoint(8, 2));
    pump();
    ASSERT_EQ(modals.size(), 1u);
    EXPECT_EQ(modals[0], editor->CopyModeDlg.get());
    EXPECT_EQ(atAsk, (gui::TGridRect{8, 2, 10, 3}));
    gui::testing::SaveImage("melwix_select_range_block_and_destination", form().grab().toImage());
}

TEST_F(SongBlocks, ReplaceOneRowDownKeepsTheRowsItCopies) {
    markBlock();
    answer = [](gui::TForm*) { return 1; };
    click(Qt::RightButton, 3, 2);
    Song want = startSong();
    // Row 2 is both source and destination. Track 1 must get 2, 3, 4 and track 2 must get 102,
    // 103, 104; copying row by row in place would give track 2 the values just written to track 1.
    for (int dt = 0; dt < 2; ++dt)
        for (int p = 2; p <= 4; ++p) want[1 + dt][p] = StartValue(dt, p);
    EXPECT_EQ(engineSong(), want);
}

TEST_F(SongBlocks, InsertInsideTheBlockCopiesItAsItWas) {
    markBlock();
    answer = [](gui::TForm*) { return 2; };
    click(Qt::RightButton, 4, 3);  // inside the block's columns, on the last track
    Song want = startSong();
    // The gap opens at position 3, in the middle of the block at positions 2 to 4. Track 2 must
    // still receive 2, 3, 4, the values from before the gap; reading the block afterwards would
    // pick up the inserted zeros.
    openPositions(want, 3, 3, 0);
    for (int p = 0; p < 3; ++p) want[2][3 + p] = StartValue(0, 2 + p);  // only the rows that fit
    EXPECT_EQ(engineSong(), want);
    EXPECT_EQ(form().SavedSelection.Left, 3);  // after the block's first column: it stays
}

TEST_F(SongBlocks, InsertBeforeMovesTheRememberedBlock) {
    markBlock();
    answer = [](gui::TForm*) { return 2; };
    click(Qt::RightButton, 2, 2);
    Song want = startSong();
    openPositions(want, 1, 3, 0);
    for (int dt = 0; dt < 2; ++dt)
        for (int p = 0; p < 3; ++p) want[1 + dt][1 + p] = StartValue(dt, 2 + p);
    EXPECT_EQ(engineSong(), want);
    // Three positions open at position 1, ahead of the block, so its columns 3 to 5 become 6 to 8
    // and still cover the same values.
    EXPECT_EQ(form().SavedSelection.Left, 6);
    EXPECT_EQ(form().SavedSelection.Right, 8);
}

TEST_F(SongBlocks, ClosingCopyModeByItsCloseBoxInserts) {
    markBlock();
    gui::TForm::SetModalResponder(nullptr);  // a real modal run
    // Queued before the click, because the click does not return until the dialog closes; the
    // timer fires inside the dialog's own loop. The expected song is the one for answer 2, Insert.
    QTimer::singleShot(0, [this] { editor->CopyModeDlg->close(); });
    click(Qt::RightButton, 10, 1);
    Song want = startSong();
    openPositions(want, 9, 3, 0);
    for (int dt = 0; dt < 2; ++dt)
        for (int p = 0; p < 3; ++p) want[dt][9 + p] = StartValue(dt, 2 + p);
    EXPECT_EQ(engineSong(), want);
}

TEST_F(SongBlocks, SetToPatternFillsTheBlockOfTheLastClickNotTheMovedSelection) {
    markBlock();
    // The keys move the grid's selection away from the block, so that a fill working from the
    // current selection would hit the wrong cells.
    QTest::keyClick(form().SongGrid, Qt::Key_Right);
    QTest::keyClick(form().SongGrid, Qt::Key_Down);
    pump();
    ASSERT_NE(form().SongGrid->Selection(), (gui::TGridRect{3, 1, 5, 2}));
    answer = [this](gui::TForm* f) {
        EXPECT_EQ(f, editor->SetValueDlg.get());
        EXPECT_EQ(f->Caption(), "Set To Pattern");
        EXPECT_EQ(editor->SetValueDlg->DaLabel->Caption(), "Which pattern:");
        EXPECT_TRUE(editor->SetValueDlg->Value->isVisibleTo(f));
        EXPECT_FALSE(editor->SetValueDlg->Note->isVisibleTo(f));
        editor->SetValueDlg->Value->setText("42");
        return 1;
    };
    form().Settopattern1->Click();
    Song want = startSong();
    for (int t = 0; t < 2; ++t)
        for (int p = 2; p <= 4; ++p) want[t][p] = 42;
    EXPECT_EQ(engineSong(), want);
    // The filled cells show at once.
    const QImage img = form().SongGrid->Snapshot();
    const gui::TRect r = form().SongGrid->CellRect(4, 1);
    EXPECT_EQ(gui::FromPixel(img.pixel(r.Left + 2, r.Top + 2)), gui::clGreen);  // one run now
    // Positions 2 to 4 now all hold 42 and position 5 still holds 5, so the run ends at column 5,
    // where the dividing edge is black.
    const gui::TRect end = form().SongGrid->CellRect(5, 1);
    EXPECT_EQ(gui::FromPixel(img.pixel(end.Right - 1, end.Top + 2)), gui::clBlack);
}

TEST_F(SongBlocks, SetToPatternWithoutABlockOrCancelledFillsNothing) {
    answer = [](gui::TForm*) { return 1; };
    // Without a block the dialog is still shown and accepted, yet nothing is filled.
    form().Settopattern1->Click();
    EXPECT_EQ(modals.size(), 1u);
    EXPECT_EQ(engineSong(), startSong());
    markBlock();
    answer = [](gui::TForm*) { return 2; };
    form().Settopattern1->Click();
    EXPECT_EQ(engineSong(), startSong());
    answer = [this](gui::TForm*) {
        // Accepting an empty edit fails in the conversion: one error is reported and the song
        // stays as it was.
        editor->SetValueDlg->Value->setText("");
        return 1;
    };
    form().Settopattern1->Click();
    EXPECT_EQ(engineSong(), startSong());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "'' is not a valid integer value");
}

TEST_F(SongBlocks, DeleteOnOneTrackRemovesThePositionsFromEveryTrack) {
    selectRange();
    dragBlock(5, 2, 6, 2);
    form().DeleteSelection1->Click();
    EXPECT_TRUE(modals.empty());
    Song want = startSong();
    for (auto& col : want) {
        // Every track closes up and repeats its last value at the end. On track 0, positions 4 and
        // 5 go, so position 4 holds 6; the old last value 1999 lands at position 1997 and also
        // fills 1998 and 1999.
        const int16_t last = col[1999];
        col.erase(col.begin() + 4, col.begin() + 6);
        col.resize(2000, last);
    }
    EXPECT_EQ(engineSong(), want);
}

TEST_F(SongBlocks, InsertPatternTwelveThreeTimesThenZeroTimesIsOnce) {
    selectRange();
    dragBlock(5, 1, 5, 1);
    answer = [this](gui::TForm* f) {
        EXPECT_EQ(f, editor->InsertPatternDlg.get());
        editor->InsertPatternDlg->PatNum->setText("12");
        editor->InsertPatternDlg->NumTimes->setText("3");
        return 1;
    };
    form().InsertSelection1->Click();
    Song want = startSong();
    openPositions(want, 4, 3, 12);
    EXPECT_EQ(engineSong(), want);

    answer = [this](gui::TForm*) {
        EXPECT_EQ(editor->InsertPatternDlg->PatNum->Text(), "12");  // kept from last time
        editor->InsertPatternDlg->NumTimes->setText("0");
        return 1;
    };
    form().InsertSelection1->Click();
    // Zero times counts as one, so want, which already has three twelves from position 4, now has
    // four in a row. The edit is corrected to 1 as well.
    openPositions(want, 4, 1, 12);
    EXPECT_EQ(engineSong(), want);
    EXPECT_EQ(editor->InsertPatternDlg->NumTimes->Text(), "1");

    answer = [this](gui::TForm*) {
        // A proper number, but above 32767, the largest int16_t. It is refused with the same
        // message as text that is no number, and nothing is inserted.
        editor->InsertPatternDlg->NumTimes->setText("40000");
        return 1;
    };
    form().InsertSelection1->Click();
    EXPECT_EQ(engineSong(), want);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "'40000' is not a valid integer value");
}

TEST_F(SongBlocks, TypingAfterADropWritesTheCellUnderTheEditor) {
    markBlock();
    answer = [](gui::TForm*) { return 1; };
    click(Qt::RightButton, 10, 1);
    editSong();
    QLineEdit* e = form().SongGrid->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(e, nullptr);
    ASSERT_TRUE(e->isVisible());
    const gui::TRect at = form().SongGrid->CellRect(form().SongGrid->Col(), form().SongGrid->Row());
    // The in-place editor must lie exactly over the grid's current cell after the change of mode;
    // otherwise the user would type into a cell other than the one seen.
    EXPECT_EQ(e->geometry(), QRect(at.Left, at.Top, at.Width(), at.Height()));
    // Noted before typing, so the final check reads the cell that was under the editor when the
    // keys were sent.
    const int col = form().SongGrid->Col(), row = form().SongGrid->Row();
    EXPECT_EQ(e->text().toStdString(),
              std::to_string(
                  vnGetSongCell(static_cast<int16_t>(row - 1), static_cast<int16_t>(col - 1))));
    e->setFocus();
    e->selectAll();
    QTest::keyClicks(e, "77");
    pump();
    EXPECT_EQ(vnGetSongCell(static_cast<int16_t>(row - 1), static_cast<int16_t>(col - 1)), 77);
    gui::testing::SaveImage("melwix_edit_song_with_editor", form().grab().toImage());
}

// ---- the dialogs, one real modal run each ----

class Dialogs : public EditorFixture {
  protected:
    void SetUp() override {
        EditorFixture::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(startEditor());
        // From here Execute runs a real modal loop and returns only once something closes the
        // dialog, so each test schedules its click first.
        gui::TForm::SetModalResponder(nullptr);
    }
    // Clicks the button once the dialog runs, after saving its picture.
    void clickWhenShown(gui::TForm* dialog, controls::TYPushButton* button, const char* image) {
        // The lambda runs after this function has returned, so it copies the pointers; references
        // to the parameters would dangle by then.
        QTimer::singleShot(0, [=] {
            EXPECT_TRUE(dialog->isVisible());
            gui::testing::SaveImage(image, dialog->grab().toImage());
            QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(20, 12));
        });
    }
};

TEST_F(Dialogs, CopyModeAnswersReplaceOrInsert) {
    TCopyModeDlg& d = *editor->CopyModeDlg;
    EXPECT_EQ(d.Caption(), "Copy Mode");
    EXPECT_EQ(d.ClientWidth(), 167);
    EXPECT_EQ(d.ClientHeight(), 49);
    EXPECT_EQ(d.BorderStyle(), gui::bsDialog);
    EXPECT_EQ(d.Position(), gui::poScreenCenter);
    EXPECT_EQ(d.YPushButton1->Caption(), "Insert");
    EXPECT_EQ(d.YPushButton2->Caption(), "Replace");
    // The results run against the button numbers: Replace is 1 and Insert is 2. The block tests
    // return these same numbers from answer.
    clickWhenShown(&d, d.YPushButton2, "melwix_copy_mode");
    EXPECT_EQ(d.Execute(), 1);
    clickWhenShown(&d, d.YPushButton1, "melwix_copy_mode");
    EXPECT_EQ(d.Execute(), 2);
}

TEST_F(Dialogs, InsertPatternConvertsItsEditsWhicheverButtonClosedIt) {
    TInsertPatternDlg& d = *editor->InsertPatternDlg;
    EXPECT_EQ(d.Caption(), "Insert Pattern ...");
    EXPECT_EQ(d.ClientWidth(), 235);
    EXPECT_EQ(d.ClientHeight(), 75);
    EXPECT_EQ(d.PatNum->Text(), "0");
    EXPECT_EQ(d.NumTimes->Text(), "1");
    EXPECT_EQ(d.Label1->Caption(), "Insert pattern:");
    EXPECT_EQ(d.Label2->Caption(), "x");
    EXPECT_EQ(d.Label3->Caption(), "times.");
    EXPECT_TRUE(d.YPushButton2->Cancel);
    // The edit drops the letter and takes the digit after the 0 already there, which gives 05.
    QTest::keyClicks(d.PatNum, "x5");
    EXPECT_EQ(d.PatNum->Text(), "05");
    d.NumTimes->setText("0");
    clickWhenShown(&d, d.YPushButton2, "melwix_insert_pattern");
    // Closed by the button marked Cancel, the dialog still converts both edits: 05 becomes 5, and
    // 0 times becomes 1 in the value and in the edit.
    EXPECT_EQ(d.Execute(), 2);
    EXPECT_EQ(d.PatNumValue, 5);
    EXPECT_EQ(d.NumTimesValue, 1);
    EXPECT_EQ(d.NumTimes->Text(), "1");
    clickWhenShown(&d, d.YPushButton1, "melwix_insert_pattern");
    EXPECT_EQ(d.Execute(), 1);
}

TEST_F(Dialogs, SetValueAsksForANumberOrANote) {
    TSetValueDlg& d = *editor->SetValueDlg;
    EXPECT_EQ(d.ClientWidth(), 166);
    EXPECT_EQ(d.ClientHeight(), 61);
    EXPECT_EQ(d.Value->Text(), "127");
    EXPECT_EQ(d.DaLabel->Alignment(), gui::taRightJustify);
    EXPECT_TRUE(d.YPushButton1->Default());
    EXPECT_TRUE(d.YPushButton2->Cancel);
    // One entry per note number, twelve to an octave from C-2 up. 127 is 10 * 12 + 7: seven
    // semitones above C is G, and ten octaves above -2 is 8.
    ASSERT_EQ(d.Note->Items().size(), 128u);
    EXPECT_EQ(d.Note->Items()[0], "C-2");
    EXPECT_EQ(d.Note->Items()[1], "C#-2");
    EXPECT_EQ(d.Note->Items()[127], "G8");
    clickWhenShown(&d, d.YPushButton1, "melwix_set_value");
    EXPECT_EQ(d.Execute("Set To Pattern", "Which pattern:", false), 1);
    EXPECT_EQ(d.NewValue, 127);
    EXPECT_EQ(d.Caption(), "Set To Pattern");
    // In note mode the item's index is the value. NewValue takes 60 even though the dialog is
    // closed by the cancelling button and returns 2.
    d.Note->setItemIndex(60);
    clickWhenShown(&d, d.YPushButton2, "melwix_set_value_note");
    EXPECT_EQ(d.Execute("Set Note", "Note:", true), 2);
    EXPECT_EQ(d.NewValue, 60);
    // The dialog is closed by now, so isVisible would be false for any of its controls; isHidden
    // tells that the number edit itself was hidden.
    EXPECT_TRUE(d.Value->isHidden());
}

}  // namespace
