// The song editor's main form on the real engine: start and end, the notifications, the start
// and end controls, the modes, balloon help and help, cell editing and the INI placement.
#include "song_editor/melwix_form.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QUrl>
#include <fstream>
#include <string>
#include <vector>

#include "client/engine_binding.h"
#include "controls/bevel.h"
#include "controls/color_string_grid.h"
#include "controls/led_check_button.h"
#include "controls/panel.h"
#include "platform/gui/application.h"
#include "platform/gui/edit.h"
#include "platform/gui/help.h"
#include "platform/gui/menu.h"
#include "platform/gui/placement.h"
#include "platform/gui/spin_button.h"
#include "platform/gui/testing/qt_test_env.h"
#include "song_editor/tests/support/editor_fixture.h"
#include "song_editor/tests/support/live_engine.h"

using namespace vn;
using namespace vn::client;
using namespace vn::song_editor;
using namespace vn::song_editor::test;

namespace {

// Edit mode needs both flags: a masked result equal to kEditModes means both are on, and 0 means
// both are off.
constexpr gui::TGridOptions kEditModes = gui::goEditing | gui::goAlwaysShowEditor;

// Null while the grid has no editor open, so callers check the result before using it.
QLineEdit* cellEditor(TMelwixit& f) { return f.SongGrid->viewport()->findChild<QLineEdit*>(); }

// Reads the image the grid has painted into, not the screen, so a change shows up here only after
// the cell has been drawn again.
gui::TColor pixel(TMelwixit& f, int x, int y) {
    return gui::FromPixel(f.SongGrid->Canvas().Target()->pixel(x, y));
}
// The colour inside a header cell, away from its number.
gui::TColor headerFill(TMelwixit& f, int col) {
    const gui::TRect r = f.SongGrid->CellRect(col, 0);
    return pixel(f, r.Left + 2, r.Bottom - 3);
}

// Starts each test with the editor open on a live engine at song position 7, whose header is
// column 8. Tests change the engine directly, then either drain the notifications, which keeps
// them from the form, or post or pump them so that the form acts on them.
class MelwixForm : public EditorFixture {
  protected:
    void SetUp() override {
        EditorFixture::SetUp();
        // A fatal assertion in the base SetUp returns only from that function, so the failure has
        // to be asked for here before the engine is used.
        if (HasFatalFailure()) return;
        vnSetSongPos(7);
        // Discards the notification of the position just set, so that the form does not find it
        // waiting when it starts.
        drain();
        ASSERT_TRUE(startEditor());
    }
    // Counts the cells drawn from now on (the grid's drawing and ColorCell alike).
    int* countDraws() {
        auto counter = std::make_shared<int>(0);
        // The form's handler is kept and called from the counting one, so cells still come out as
        // usual and pixel checks stay meaningful while counting.
        auto inner = form().SongGrid->OnDrawCell;
        form().SongGrid->OnDrawCell = [counter, inner](gui::TStringGrid* g, int c, int r,
                                                       const gui::TRect& rect,
                                                       gui::TGridDrawState s) {
            ++*counter;
            inner(g, c, r, rect, s);
        };
        // The fixture shares ownership of the counter, so the returned pointer stays valid for the
        // whole test even if the editor, and the handler with it, is destroyed.
        counters_.push_back(counter);
        return counter.get();
    }

  private:
    std::vector<std::shared_ptr<int>> counters_;
};

TEST_F(MelwixForm, StartShowsTracksHeaderPositionsAndHighlight) {
    TMelwixit& f = form();
    EXPECT_EQ(f.Caption(), "Song Editor");
    EXPECT_EQ(f.SongGrid->RowCount(), kTracks + 1);
    EXPECT_EQ(f.SongGrid->ColCount(), 2001);
    EXPECT_EQ(f.SongGrid->FixedRows(), 1);
    EXPECT_EQ(f.SongGrid->FixedCols(), 1);
    for (int t = 0; t < kTracks; ++t)
        EXPECT_EQ(f.SongGrid->Cells(0, t + 1), "Track " + std::to_string(t));
    EXPECT_EQ(f.SongGrid->Cells(0, 0), "Track");
    EXPECT_EQ(f.SongGrid->Cells(1, 0), "0");
    EXPECT_EQ(f.SongGrid->Cells(2000, 0), "1999");
    EXPECT_EQ(f.StartEdit->Text(), "0");
    EXPECT_EQ(f.EndEdit->Text(), "1999");
    EXPECT_EQ(f.LastSongPos, 7);
    // Position 7 lies in column 8, because column 0 holds the track names.
    EXPECT_EQ(headerFill(f, 8), gui::clBlue);
    EXPECT_EQ(gui::Application()->HelpFile, EngineFolder() + "VEXLOR.HLP");
    EXPECT_TRUE(f.BalloonHelp1->Checked());
    EXPECT_TRUE(f.IdiotHelp.Active());
    EXPECT_TRUE(f.VexlorChk2->Checked());
    EXPECT_FALSE(f.VexlorChk1->Checked());
    EXPECT_EQ(f.SongGrid->Options() & kEditModes, kEditModes);
    EXPECT_FALSE(f.SongGrid->Options() & gui::goRowMoving);
    EXPECT_TRUE(errors.empty());
    gui::testing::SaveImage("melwix_start", f.grab().toImage());
}

TEST_F(MelwixForm, ControlsMenuAndBalloonAsDesigned) {
    TMelwixit& f = form();
    EXPECT_EQ(f.ClientWidth(), 569);
    EXPECT_EQ(f.RadPanel1->height(), 39);
    EXPECT_EQ(f.RadPanel1->BevelWidth(), 2);
    EXPECT_EQ(f.RadPanel1->HiliteColor(), gui::clBtnHighlight);
    EXPECT_EQ(f.RadPanel1->ShadowColor(), gui::clBtnShadow);
    EXPECT_EQ(f.StartEdit->geometry(), QRect(46, 12, 29, 17));
    EXPECT_EQ(f.EndEdit->geometry(), QRect(130, 12, 29, 17));
    EXPECT_EQ(f.StartEdit->BorderStyle(), gui::bsNone);
    EXPECT_EQ(f.StartEdit->Color(), gui::clBtnFace);
    EXPECT_EQ(f.LengthSpin->geometry(), QRect(76, 8, 15, 24));
    EXPECT_FALSE(f.LengthSpin->Ctl3D());
    EXPECT_EQ(f.SpinButton1->geometry(), QRect(160, 8, 15, 24));
    EXPECT_EQ(f.RadBevel1->geometry(), QRect(42, 8, 35, 23));
    EXPECT_EQ(f.RadBevel4->Shape(), controls::bsCenterVertLine);
    EXPECT_EQ(f.VexlorChk1->geometry(), QRect(198, 6, 101, 27));
    EXPECT_EQ(f.VexlorChk2->geometry(), QRect(300, 6, 101, 27));
    // Both buttons belong to group 1, which is what makes them exclude each other, and they must
    // have the same colours.
    for (controls::TVexlorChk* b : {f.VexlorChk1, f.VexlorChk2}) {
        EXPECT_EQ(b->GroupIndex(), 1);
        EXPECT_EQ(b->UnlitColor(), gui::clMaroon);
        EXPECT_EQ(b->LitColor(), gui::clRed);
        EXPECT_EQ(b->UnlitHilite(), gui::clRed);
        EXPECT_EQ(b->LitHilite(), gui::clWhite);
        EXPECT_EQ(b->UnliteShadow(), gui::clBlack);
        EXPECT_EQ(b->LitShadow(), gui::clMaroon);
        EXPECT_EQ(b->ColorFace(), gui::clBtnFace);
        EXPECT_EQ(b->ColorHilite(), gui::clBtnHighlight);
        EXPECT_EQ(b->ColorShadow(), gui::clBtnShadow);
    }
    EXPECT_EQ(f.VexlorChk1->Caption(), "Select Range");
    EXPECT_EQ(f.VexlorChk2->Caption(), "Edit Song");
    EXPECT_EQ(f.StartEdit->toolTip().toStdString(),
              "Edits the starting position of the song for playback");
    EXPECT_EQ(f.EndEdit->toolTip().toStdString(),
              "Edits the ending position of the song for playback");
    EXPECT_EQ(f.VexlorChk1->Hint(),
              "Allows you to select a range of data in the song editor to perform copies and other "
              "functions");
    EXPECT_EQ(f.VexlorChk2->Hint(),
              "Allows you to edit the song data, specifying which patterns play on which tracks at "
              "a particular song position");
    EXPECT_EQ(f.SongGrid->toolTip().toStdString(),
              "Allows you to edit the song data.  By making a selection and then right clicking "
              "with the mouse, you can copy blocks of data.  Each cell contains the pattern number "
              "to be played back on the particular track during SONG mode playback.");
    EXPECT_EQ(f.SongGrid->ColWidths(0), 134);
    EXPECT_EQ(f.SongGrid->ColWidths(1), 26);
    EXPECT_EQ(f.SongGrid->RowHeights(1), 18);
    EXPECT_EQ(f.SongGrid->Color(), gui::clBtnShadow);
    EXPECT_EQ(f.SongGrid->FixedColor(), gui::clSilver);
    EXPECT_EQ(f.SongGrid->Font().Name, "Arial");
    // A negative height gives the character height in pixels, so this is an 11 pixel font.
    EXPECT_EQ(f.SongGrid->Font().Height, -11);
    EXPECT_EQ(f.Edit2->Caption(), "&Edit");
    EXPECT_EQ(f.InsertSelection1->Caption(), "Insert Pattern ...");
    EXPECT_EQ(f.InsertSelection1->ShortCut(), "Ins");
    EXPECT_EQ(f.DeleteSelection1->Caption(), "Delete Selection ...");
    EXPECT_EQ(f.DeleteSelection1->ShortCut(), "Del");
    EXPECT_EQ(f.Settopattern1->Caption(), "Set to pattern ...");
    EXPECT_EQ(f.Settopattern1->ShortCut(), "Ctrl+S");
    EXPECT_EQ(f.Help1->Caption(), "&Help");
    EXPECT_EQ(f.Help1->Count(), 4);  // and the separator
    EXPECT_EQ(f.BalloonHelp1->Caption(), "Balloon Help");
    EXPECT_EQ(f.IdiotHelp.BorderColor(), gui::clGray);
    EXPECT_EQ(f.IdiotHelp.Color(), gui::clSilver);
    EXPECT_EQ(f.IdiotHelp.Font().Color, gui::clBlack);
    EXPECT_EQ(f.IdiotHelp.MaxWidth(), -4);
    EXPECT_EQ(f.IdiotHelp.Operation(), controls::boNoShowMouseDown);
    EXPECT_EQ(f.IdiotHelp.Position(), controls::bpAboveRight);
    EXPECT_EQ(f.IdiotHelp.ShadowDepth(), 8);
    EXPECT_EQ(f.IdiotHelp.Shape(), controls::bsRoundRect);
    EXPECT_EQ(f.IdiotHelp.Style(), controls::hsCustom);
    // The section name is also what the placement tests look for in the INI file, so the two have
    // to change together.
    EXPECT_EQ(f.SongPrefz.IniFile, "vexlor2.ini");
    EXPECT_EQ(f.SongPrefz.IniSect, "MELWIXIT.EXE");
}

// Del is also the shortcut of "Delete Selection ...". While a text field has the focus, the key
// has to reach the text and must not run the menu command.
TEST_F(MelwixForm, DelInTheEditorsEditsTextAndDeletesNoPositions) {
    TMelwixit& f = form();
    QLineEdit* e = cellEditor(f);
    ASSERT_NE(e, nullptr);
    e->setFocus();
    e->setText("123");
    e->setCursorPosition(0);
    QTest::keyClick(e, Qt::Key_Delete);
    EXPECT_EQ(e->text(), "23");
    // The cell follows the text without Enter: removing the first character of "123" leaves 23 in
    // the engine at once.
    EXPECT_EQ(vnGetSongCell(0, 0), 23);
    f.StartEdit->setFocus();
    f.StartEdit->setText("15");
    f.StartEdit->setCursorPosition(0);
    QTest::keyClick(f.StartEdit, Qt::Key_Delete);
    EXPECT_EQ(f.StartEdit->Text(), "5");
    // Position 0 was changed by the typing, so position 1 is compared: a deleted position would
    // have pulled the following cells forward into it.
    for (int t = 0; t < kTracks; ++t) EXPECT_EQ(vnGetSongCell(t, 1), StartValue(t, 1));
}

// The editor opens on the cell of track 0 at position 0, and moving to a cell normally moves the
// song there. Opening at start must not do so, and the engine stays at 7.
TEST_F(MelwixForm, StartingLeavesTheSongPositionWhereItWas) {
    EXPECT_EQ(vnGetSongPos(), 7);
    ASSERT_NE(cellEditor(form()), nullptr);
    EXPECT_TRUE(cellEditor(form())->isVisible());
    EXPECT_EQ(cellEditor(form())->text().toStdString(), std::to_string(StartValue(0, 0)));
}

TEST_F(MelwixForm, StartAsksTheOtherProgramsForTheBalloonHelpState) {
    // The form's own window gets what it posted to every registered window.
    editor.reset();
    // Destroying the editor unloads the engine, so it has to be started again before a second
    // editor can be made.
    StartLiveEngine();
    drain();
    editor = std::make_unique<TSongEditor>(EngineFolder());
    editor->Start();
    std::vector<uint16_t> got;
    for (const platform::Message& m : drain()) got.push_back(m.message);
    // Looks for the query among all messages collected, since starting may post others too.
    EXPECT_NE(std::find(got.begin(), got.end(), vnm_HELPQUERY), got.end());
}

// ---- notifications ----

struct TrackMessage {
    const char* name;
    // A pointer, because the ids are variables and the parameter list is built before the tests
    // run; the value is read when the message is posted.
    uint16_t* id;
};
// Lets GoogleTest show the case's name in its output in place of the bytes of the struct.
void PrintTo(const TrackMessage& m, std::ostream* os) { *os << m.name; }

class TrackMessages : public MelwixForm, public testing::WithParamInterface<TrackMessage> {};

TEST_P(TrackMessages, RebuildRowsAndNames) {
    vnNewTrk();
    const platform::ShortString name("Bass");
    vnSetTrkName(0, &name);
    // Keeps the notifications of the new track and its name from the form. The unchanged row count
    // checked next shows that the grid learns of them from the posted message alone.
    drain();
    EXPECT_EQ(form().SongGrid->RowCount(), kTracks + 1);
    // Whichever message arrives, rows and names are both rebuilt: even a name change brings in the
    // track added above.
    post(*GetParam().id);
    EXPECT_EQ(form().SongGrid->RowCount(), kTracks + 2);
    EXPECT_EQ(form().SongGrid->Cells(0, 1), "Bass");
}

INSTANTIATE_TEST_SUITE_P(Notifications, TrackMessages,
                         testing::Values(TrackMessage{"NewTrack", &vnm_NEWTRACK},
                                         TrackMessage{"LoadSong", &vnm_LOADSONG},
                                         TrackMessage{"DeleteTrack", &vnm_DELETETRACK},
                                         TrackMessage{"MoveTrack", &vnm_MOVETRACK},
                                         TrackMessage{"DupeTrack", &vnm_DUPETRACK},
                                         TrackMessage{"SetTrackName", &vnm_SETTRACKNAME}),
                         [](const auto& info) { return std::string(info.param.name); });

// With one track left the grid has two rows, one of them fixed. That is the smallest grid in which
// the header row can stay fixed, and adding a track must not lose it.
TEST_F(MelwixForm, OneTrackKeepsTheFixedRowAndColumn) {
    while (vnTrkCount() > 1) vnDeleteTrk(0);  // the engine keeps its last track
    pump();
    EXPECT_EQ(form().SongGrid->RowCount(), 2);
    EXPECT_EQ(form().SongGrid->FixedRows(), 1);
    EXPECT_EQ(form().SongGrid->FixedCols(), 1);
    vnNewTrk();
    pump();
    EXPECT_EQ(form().SongGrid->RowCount(), 3);
    EXPECT_EQ(form().SongGrid->FixedRows(), 1);
    // Track 0 was deleted each time, so the survivor is the last of the original tracks; the new
    // one goes below it and row 1 keeps its name.
    EXPECT_EQ(form().SongGrid->Cells(0, 1), "Track 2");
}

TEST_F(MelwixForm, SongLengthMessageSetsBothEditsFromTheEngine) {
    vnSetSongStart(4);
    vnSetSongEnd(90);
    // Dropping the engine's own notifications leaves the edit at "0", so the later change can be
    // put down to the single message posted, which updates both fields.
    drain();
    EXPECT_EQ(form().StartEdit->Text(), "0");
    post(vnm_SETSONGLEN);
    EXPECT_EQ(form().StartEdit->Text(), "4");
    EXPECT_EQ(form().EndEdit->Text(), "90");
}

struct PositionMessage {
    const char* name;
    uint16_t* id;
};
void PrintTo(const PositionMessage& m, std::ostream* os) { *os << m.name; }
class PositionMessages : public MelwixForm, public testing::WithParamInterface<PositionMessage> {};

TEST_P(PositionMessages, MoveTheHighlightDrawingTwoCells) {
    TMelwixit& f = form();
    // Finishes any outstanding painting first, so that the count covers only what the message
    // causes.
    f.SongGrid->PaintCells();
    vnSetSongPos(3);
    drain();
    int* draws = countDraws();
    post(*GetParam().id);
    // One draw takes the highlight off the old header cell, column 8, and one puts it on the new
    // one, column 4. Repainting the whole grid would give a far higher count.
    EXPECT_EQ(*draws, 2);
    EXPECT_EQ(f.LastSongPos, 3);
    EXPECT_EQ(headerFill(f, 4), gui::clBlue);
    EXPECT_EQ(headerFill(f, 8), gui::clSilver);
    const gui::TRect r = f.SongGrid->CellRect(4, 0);
    bool white = false, black = false;
    // Searches the inside of the cell, two pixels from its edges, for the colour of the number:
    // white on the highlighted header, with no black left from the earlier drawing.
    for (int x = r.Left + 2; x < r.Right - 2; ++x)
        for (int y = r.Top + 2; y < r.Bottom - 2; ++y) {
            white |= pixel(f, x, y) == gui::clWhite;
            black |= pixel(f, x, y) == gui::clBlack;
        }
    EXPECT_TRUE(white);
    EXPECT_FALSE(black);
    gui::testing::SaveImage("melwix_highlight", f.SongGrid->Canvas().Target()->copy());
}

INSTANTIATE_TEST_SUITE_P(Notifications, PositionMessages,
                         testing::Values(PositionMessage{"SetSongPos", &vnm_SETSONGPOS},
                                         PositionMessage{"PatternChange", &vnm_PATTERNCHANGE}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MelwixForm, OtherMessagesChangeAndPaintNothing) {
    TMelwixit& f = form();
    f.SongGrid->PaintCells();
    // A deep copy, since the grid goes on painting into the same image and a shared one could not
    // show a difference.
    const QImage before = f.SongGrid->Canvas().Target()->copy();
    // Position and start are changed behind the form's back. If one of the messages below made it
    // read the engine again, LastSongPos would become 3 or the start field "5".
    vnSetSongPos(3);
    vnSetSongStart(5);
    drain();
    int* draws = countDraws();
    for (uint16_t id : {vnm_SETSONGCELL, vnm_HELPQUERY, vnm_STARTPLAY, vnm_PLAYEDSTEP, vnm_SETTEMPO,
                        vnm_SETDATAMODE, vnm_TRACKCHANGE})
        post(id);
    EXPECT_EQ(*draws, 0);
    EXPECT_EQ(*f.SongGrid->Canvas().Target(), before);
    EXPECT_EQ(f.LastSongPos, 7);
    EXPECT_EQ(f.StartEdit->Text(), "0");
    EXPECT_TRUE(f.BalloonHelp1->Checked());
}

// The messages stand for a switch made in another program. The menu check, the balloon component
// and the form's hint property have to change together, or the menu would show a state that is not
// in force.
TEST_F(MelwixForm, HelpOffAndOnFromAnotherProgram) {
    TMelwixit& f = form();
    post(vnm_HELPOFF);
    EXPECT_FALSE(f.BalloonHelp1->Checked());
    EXPECT_FALSE(f.IdiotHelp.Active());
    EXPECT_FALSE(f.property("vnShowHint").toBool());
    post(vnm_HELPON);
    EXPECT_TRUE(f.BalloonHelp1->Checked());
    EXPECT_TRUE(f.IdiotHelp.Active());
    EXPECT_TRUE(f.property("vnShowHint").toBool());
}

TEST_F(MelwixForm, ShutDownClosesTheFormAndWritesThePlacement) {
    form().setGeometry(100, 120, 600, 380);
    pump();
    post(vnm_SHUTDOWN);
    EXPECT_FALSE(form().isVisible());
    EXPECT_FALSE(form().EngineReady());
    // The file is read after the editor is gone, so the placement has been written whether closing
    // or destroying does it.
    editor.reset();
    const std::string ini = readIni();
    EXPECT_NE(ini.find("[MELWIXIT.EXE]"), std::string::npos) << ini;
    EXPECT_NE(ini.find("MELWIXWINDOW="), std::string::npos) << ini;
}

// The shutdown arrives inside the nested loop of an open dialog, so the code that opened it
// resumes with the engine already let go. It has to notice this and leave the song as it was.
TEST_F(MelwixForm, ShutDownWithADialogOpenDropsItsOperation) {
    TMelwixit& f = form();
    // The left click remembers a selection; the right click at another cell then asks how to copy
    // it, which is the dialog that answer stands in for.
    click(Qt::LeftButton, 3, 1);
    ASSERT_TRUE(f.SavedSelection.Remembered());
    answer = [this](gui::TForm*) {
        client::vnSndCustomMsg(vnm_SHUTDOWN, 0, 0);
        pump();  // the notification arrives while the question is open
        return 2;
    };
    click(Qt::RightButton, 5, 2);
    ASSERT_EQ(modals.size(), 1u);
    EXPECT_FALSE(f.EngineReady());
    EXPECT_FALSE(f.isVisible());
    // A different answer is set for the menu commands, but it should not be asked for: the count
    // of dialogs stays at 1 because the commands do nothing after the shutdown.
    answer = [](gui::TForm*) { return 1; };
    f.Settopattern1->Click();
    f.InsertSelection1->Click();
    f.DeleteSelection1->Click();
    EXPECT_EQ(modals.size(), 1u);
    // Compares every position, so that even a partly done copy is found, and ASSERT stops at the
    // first wrong cell instead of reporting thousands.
    for (int t = 0; t < kTracks; ++t)
        for (int p = 0; p < 2000; p += 1)
            ASSERT_EQ(vnGetSongCell(t, p), StartValue(t, p)) << t << "," << p;
}

// ---- start and end, modes, balloon help, help ----

void clickArrow(gui::TSpinButton* spin, bool up) {
    // The spin buttons are 15 by 24 pixels, so y = 4 falls on the upper arrow and y = 20 on the
    // lower one.
    QTest::mousePress(spin, Qt::LeftButton, Qt::NoModifier, QPoint(7, up ? 4 : 20));
    QTest::mouseRelease(spin, Qt::LeftButton, Qt::NoModifier, QPoint(7, up ? 4 : 20));
}

// An arrow changes the engine at once, but the field changes when the engine's notification is
// handled. The path is arrow, engine, message, field, so the field shows what the engine accepted.
TEST_F(MelwixForm, SpinArrowsSendOneStepAndTheEditsFollowTheEngine) {
    TMelwixit& f = form();
    clickArrow(f.LengthSpin, true);
    EXPECT_EQ(vnGetSongStart(), 1);
    EXPECT_EQ(f.StartEdit->Text(), "0");  // not before the engine says so
    pump();
    EXPECT_EQ(f.StartEdit->Text(), "1");
    clickArrow(f.SpinButton1, false);
    EXPECT_EQ(vnGetSongEnd(), 1998);
    pump();
    EXPECT_EQ(f.EndEdit->Text(), "1998");
    clickArrow(f.LengthSpin, false);
    pump();
    EXPECT_EQ(f.StartEdit->Text(), "0");
    // With the end at 0, a further step down has to stop there and not reach -1.
    vnSetSongEnd(0);
    pump();
    clickArrow(f.SpinButton1, false);
    pump();
    EXPECT_EQ(vnGetSongEnd(), 0);
    EXPECT_EQ(f.EndEdit->Text(), "0");
}

// Letters are swallowed as they are typed, so "a1b2" leaves "12". Both Return and the keypad's
// Enter send the number to the engine.
TEST_F(MelwixForm, EditsTakeDigitsAndSendOnEnter) {
    TMelwixit& f = form();
    f.StartEdit->clear();
    QTest::keyClicks(f.StartEdit, "a1b2");
    EXPECT_EQ(f.StartEdit->Text(), "12");
    QTest::keyClick(f.StartEdit, Qt::Key_Return);
    EXPECT_EQ(vnGetSongStart(), 12);
    f.EndEdit->clear();
    QTest::keyClicks(f.EndEdit, "300");
    QTest::keyClick(f.EndEdit, Qt::Key_Enter);
    EXPECT_EQ(vnGetSongEnd(), 300);
    EXPECT_TRUE(errors.empty());
}

TEST_F(MelwixForm, EditsRefuseEmptyAndOutOfRangeText) {
    TMelwixit& f = form();
    struct Case {
        const char* text;
        const char* error;
    };
    // Cut to 16 bits, 65541 would become 65541 - 65536 = 5 and look like a valid start. It has to
    // be refused with the start still at 0, just like empty text.
    for (const Case& c : {Case{"", "'' is not a valid integer value"},
                          Case{"65541", "'65541' is not a valid integer value"}}) {
        // Cleared for each text, so that the single error checked below belongs to this case.
        errors.clear();
        f.StartEdit->setText(c.text);
        QTest::keyClick(f.StartEdit, Qt::Key_Return);
        EXPECT_EQ(vnGetSongStart(), 0) << c.text;
        ASSERT_EQ(errors.size(), 1u) << c.text;
        EXPECT_EQ(errors[0], c.error);
    }
    drain();
}

// Each button is clicked twice in a row. The second click on a lit button must keep its mode and
// not toggle it, since one of the two modes is always in force.
TEST_F(MelwixForm, ModeButtonsSetTheirOwnModeOnEveryClick) {
    TMelwixit& f = form();
    auto clickLed = [&](controls::TVexlorChk* b) {
        QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, QPoint(20, 13));
        pump();
    };
    clickLed(f.VexlorChk1);
    EXPECT_EQ(f.SongGrid->Options() & kEditModes, 0u);
    EXPECT_TRUE(f.VexlorChk1->Checked());
    EXPECT_FALSE(f.VexlorChk2->Checked());
    clickLed(f.VexlorChk1);
    EXPECT_EQ(f.SongGrid->Options() & kEditModes, 0u);
    clickLed(f.VexlorChk2);
    EXPECT_EQ(f.SongGrid->Options() & kEditModes, kEditModes);
    clickLed(f.VexlorChk2);
    EXPECT_EQ(f.SongGrid->Options() & kEditModes, kEditModes);
    EXPECT_FALSE(f.SongGrid->Options() & gui::goRowMoving);
}

TEST_F(MelwixForm, BalloonHelpSwitchesHereAndTellsEveryProgram) {
    TMelwixit& f = form();
    struct Step {
        bool on;
        uint16_t* posted;
    };
    // Help is on after the start, so the first click turns it off and the second turns it on
    // again.
    for (const Step& s : {Step{false, &vnm_HELPOFF}, Step{true, &vnm_HELPON}}) {
        f.BalloonHelp1->Click();
        EXPECT_EQ(f.BalloonHelp1->Checked(), s.on);
        EXPECT_EQ(f.IdiotHelp.Active(), s.on);
        EXPECT_EQ(f.property("vnShowHint").toBool(), s.on);
        std::vector<uint16_t> got;
        for (const platform::Message& m : drain()) got.push_back(m.message);
        // Comparing the whole list checks that a click posts exactly one message, with no repeat
        // and nothing else beside it.
        EXPECT_EQ(got, std::vector<uint16_t>{*s.posted});
    }
}

TEST_F(MelwixForm, HelpOpensTheDocumentAtContextContentsAndIndex) {
    std::vector<QUrl> opened;
    // The opener records the address and reports success, so no browser is started during the
    // test.
    gui::SetHelpOpener([&](const QUrl& u) {
        opened.push_back(u);
        return true;
    });
    form().Help2->Click();
    form().Contents1->Click();
    form().Index1->Click();
    // Taken out before the first assertion: ASSERT_EQ returns on failure, and an opener left
    // behind would refer to the local list after its end.
    gui::SetHelpOpener(nullptr);
    ASSERT_EQ(opened.size(), 3u) << (boxes.empty() ? "" : boxes[0].text);
    // HelpFile names VEXLOR.HLP, yet what is opened is the HTML document of the same base name in
    // the engine's folder.
    for (const QUrl& u : opened)
        EXPECT_EQ(u.toLocalFile().toStdString(), EngineFolder() + "VEXLOR.html");
    // The fragment selects the place in the document: the form's help context, no fragment for the
    // contents, and the index.
    EXPECT_EQ(opened[0].fragment(), "context-79");
    EXPECT_EQ(opened[1].fragment(), "");
    EXPECT_EQ(opened[2].fragment(), "index");
    EXPECT_EQ(form().Help2->ShortCut(), "Shift+F1");
    EXPECT_EQ(form().Contents1->ShortCut(), "Shift+F2");
    EXPECT_EQ(form().Index1->ShortCut(), "Shift+F3");
}

// Checks the other end of the link that Help2 opens. If the file cannot be read, the text is empty
// and the test fails as well.
TEST_F(MelwixForm, TheHelpDocumentHasTheSongEditorsSection) {
    std::ifstream in(EngineFolder() + "VEXLOR.html");
    const std::string doc((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(doc.find("id=\"context-79\""), std::string::npos);
}

// ---- cell editing ----

struct TypedCase {
    const char* name;
    const char* typed;  // keys typed into the editor after clearing it ("" clears only)
    int16_t cell;       // what the cell holds afterwards
    bool error;
};
void PrintTo(const TypedCase& c, std::ostream* os) { *os << c.name; }
class Typing : public MelwixForm, public testing::WithParamInterface<TypedCase> {};

TEST_P(Typing, WritesWhatIsANumberThatFits) {
    const TypedCase& k = GetParam();
    TMelwixit& f = form();
    QLineEdit* e = cellEditor(f);
    ASSERT_NE(e, nullptr);
    e->setFocus();
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Backspace);
    // The cell is written after each key, so a refused key leaves the last value that fitted.
    // "40000" writes 4, 40, 400 and 4000 before the final zero is refused; "1a" stays at 1.
    // Clearing the text, or typing a lone minus, gives 0 without an error.
    QTest::keyClicks(e, k.typed);
    pump();
    EXPECT_EQ(vnGetSongCell(0, 0), k.cell);
    EXPECT_EQ(!errors.empty(), k.error) << (errors.empty() ? "" : errors[0]);
    if (k.cell == 255) {
        const QImage img = f.SongGrid->Snapshot();
        const gui::TRect r = f.SongGrid->CellRect(2, 1);  // the next cell: the editor covers (1, 1)
        // Selecting column 2 takes the editor off cell (1, 1), so that the cell's own grey drawing
        // can be sampled there.
        f.SongGrid->setCol(2);
        pump();
        const QImage after = f.SongGrid->Snapshot();
        const gui::TRect c = f.SongGrid->CellRect(1, 1);
        EXPECT_EQ(gui::FromPixel(after.pixel(c.Left + 3, c.Top + 3)), gui::clGray);
        (void)img;
        (void)r;
    }
}

INSTANTIATE_TEST_SUITE_P(Editing, Typing,
                         testing::Values(TypedCase{"Empty", "", 0, false},
                                         TypedCase{"Minus", "-", 0, false},
                                         TypedCase{"EmptyCell", "255", 255, false},
                                         TypedCase{"NotANumber", "1a", 1, true},
                                         TypedCase{"Largest", "32767", 32767, false},
                                         TypedCase{"TooLarge", "40000", 4000, true},
                                         TypedCase{"MinusOne", "-1", -1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Moving the selection sideways sends the song to the selected column's position, with one
// notification per move; a second one would mean that the position was set twice.
TEST_F(MelwixForm, ArrowsMoveTheSongPositionOncePerMove) {
    TMelwixit& f = form();
    QLineEdit* e = cellEditor(f);
    ASSERT_NE(e, nullptr);
    e->setFocus();
    drain();
    for (int move = 1; move <= 3; ++move) {
        QTest::keyClick(f.SongGrid, Qt::Key_Right);
        std::vector<platform::Message> got = drain();
        int moves = 0;
        for (const auto& m : got) moves += m.message == vnm_SETSONGPOS;
        EXPECT_EQ(moves, 1) << move;
        // The position comes from the column and is not counted on from the engine's earlier 7:
        // the first Right goes from column 1 to column 2, which is position 1.
        EXPECT_EQ(vnGetSongPos(), move);
        e = cellEditor(f);
    }
    QTest::keyClick(f.SongGrid, Qt::Key_Down);
    EXPECT_EQ(vnGetSongPos(), 3);  // the same position on another track
    EXPECT_TRUE(drain().empty());
    // The loop's drains kept the position messages from the form, so its highlight moves only with
    // this one, to column 4 for position 3.
    post(vnm_SETSONGPOS);
    EXPECT_EQ(headerFill(f, 4), gui::clBlue);
}

// ---- pixels of the form's grid ----

TEST_F(MelwixForm, GridDrawsTheEnginesRunsAndTheHeaderFontColours) {
    // On track 1, which is row 2, these give a run of three in columns 1 to 3, a single block in
    // column 4 and an empty cell in column 5.
    const int16_t cells[] = {7, 7, 7, 2, 255};
    for (int p = 0; p < 5; ++p) vnSetSongCell(1, p, cells[p]);
    TMelwixit& f = form();
    f.SongGrid->setCol(10);  // the editor elsewhere
    pump();
    const QImage img = f.SongGrid->Snapshot();
    // A negative dx counts from the right edge, which lies just outside the cell, so -1 is its
    // last pixel column.
    auto at = [&](int col, int row, int dx, int dy) {
        const gui::TRect r = f.SongGrid->CellRect(col, row);
        return gui::FromPixel(img.pixel(dx >= 0 ? r.Left + dx : r.Right + dx, r.Top + dy));
    };
    EXPECT_EQ(at(1, 2, 1, 2), gui::clLime);    // start: light left edge
    EXPECT_EQ(at(2, 2, 1, 2), gui::clGreen);   // middle
    EXPECT_EQ(at(3, 2, -1, 2), gui::clBlack);  // end: dark right edge
    EXPECT_EQ(at(4, 2, 1, 2), gui::clLime);    // single
    EXPECT_EQ(at(4, 2, -1, 2), gui::clBlack);
    EXPECT_EQ(at(5, 2, 1, 2), gui::clGray);  // empty
    // Header numbers: white at the song position, black elsewhere.
    auto hasColour = [&](int col, gui::TColor c) {
        const gui::TRect r = f.SongGrid->CellRect(col, 0);
        for (int x = r.Left + 1; x < r.Right - 1; ++x)
            for (int y = r.Top + 1; y < r.Bottom - 1; ++y)
                if (gui::FromPixel(img.pixel(x, y)) == c) return true;
        return false;
    };
    // Column 10 is position 9, and adding the 1 for the names column gives the header to look at.
    const int pos = vnGetSongPos() + 1;  // the editor's column: opening it there moved the song
    EXPECT_EQ(pos, 10);
    EXPECT_TRUE(hasColour(pos, gui::clWhite));
    EXPECT_FALSE(hasColour(pos + 1, gui::clWhite));
    EXPECT_TRUE(hasColour(pos + 1, gui::clBlack));
    gui::testing::SaveImage("melwix_edit_song", f.grab().toImage());
}

TEST_F(MelwixForm, ManyTracksNearTheEnd) {
    editor.reset();
    StartLiveEngine();
    ResetSong(255);
    // Fills the last 40 positions with runs of four equal numbers below 40, shifted by one per
    // track. On track 0, positions 1960 to 1963 hold 490 % 40 = 10 and the next four hold 11.
    for (int t = 0; t < 255; ++t)
        for (int p = 1960; p < 2000; ++p)
            vnSetSongCell(t, p, static_cast<int16_t>((p / 4 + t) % 40));
    vnSetSongPos(1990);
    drain();
    ASSERT_TRUE(startEditor());
    TMelwixit& f = form();
    f.resize(1000, 600);
    // Scrolls the highlighted header, column 1991 for position 1990, into view; its colour can be
    // read only where it has been painted.
    f.SongGrid->setLeftCol(1975);
    f.SongGrid->setTopRow(200);
    pump();
    EXPECT_EQ(f.SongGrid->RowCount(), 256);
    EXPECT_EQ(headerFill(f, 1991), gui::clBlue);
    gui::testing::SaveImage("melwix_255_tracks_at_1990", f.grab().toImage());
}

// ---- placement ----

TEST_F(MelwixForm, PlacementRoundTrip) {
    form().setGeometry(140, 90, 700, 420);
    pump();
    gui::TWindowPlacement stored;
    ASSERT_TRUE(gui::GetWindowPlacement(&form(), stored));
    editor.reset();
    // The first editor took the engine down with it, so it is started again before the second
    // editor reads the placement.
    StartLiveEngine();
    EXPECT_NE(readIni().find("MELWIXWINDOW="), std::string::npos);
    ASSERT_TRUE(startEditor());
    gui::TWindowPlacement restored;
    ASSERT_TRUE(gui::GetWindowPlacement(&form(), restored));
    // Width and height have to survive the round trip; left and top are not compared.
    EXPECT_EQ(restored.right - restored.left, stored.right - stored.left);
    EXPECT_EQ(restored.bottom - restored.top, stored.bottom - stored.top);
}

TEST_F(MelwixForm, ABadPlacementIsShownAndTheStartGoesOn) {
    editor.reset();
    StartLiveEngine();
    // Replaces the INI written by the editor just destroyed. The temporary stream closes at the
    // end of the statement, so the text is on disk before the next start reads it.
    std::ofstream(iniPath()) << "[MELWIXIT.EXE]\nMELWIXWINDOW=not,a,placement\n";
    errors.clear();
    ASSERT_TRUE(startEditor());
    // The unreadable placement is reported exactly once, and the rest of the start still runs: the
    // engine is ready and the rows are filled.
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_TRUE(form().EngineReady());
    EXPECT_EQ(form().SongGrid->RowCount(), kTracks + 1);
}

TEST_F(MelwixForm, DraggingInTheNamesColumnMovesNoTrack) {
    TMelwixit& f = form();
    QWidget* v = f.SongGrid->viewport();
    QTest::mousePress(v, Qt::LeftButton, Qt::NoModifier, cellPoint(0, 1));
    // Built by hand so that the move carries the held left button, which makes it a drag from row
    // 1 to row 3.
    QMouseEvent move(QEvent::MouseMove, cellPoint(0, 3), v->mapToGlobal(cellPoint(0, 3)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(v, &move);
    QTest::mouseRelease(v, Qt::LeftButton, Qt::NoModifier, cellPoint(0, 3));
    pump();
    for (int t = 0; t < kTracks; ++t) {
        EXPECT_EQ(f.SongGrid->Cells(0, t + 1), "Track " + std::to_string(t));
        // A moved track would take its cells along, so a cell is compared as well as the name;
        // position 5 stands for the rest of the track.
        EXPECT_EQ(test::Column(t)[5], StartValue(t, 5));
    }
}

}  // namespace
