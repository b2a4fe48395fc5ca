// The drum map editor's form: its designed start, the handlers driven with the mouse and the
// keyboard, the menu, the INI file, and opens and saves that fail without losing anything.
#include "drum_editor/sdi_app_form.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "controls/note_names.h"
#include "drum_editor/designed_map.h"
#include "drum_editor/drum_name_filter.h"
#include "platform/gui/ansi.h"
#include "platform/gui/application.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/ini_file.h"
#include "platform/gui/testing/qt_test_env.h"
#include "platform/tests/support/test_env.h"
#include "tests/support/file_bytes.h"
#include "tests/support/test_session.h"

namespace vn::drum_editor {
namespace {

using namespace vn::gui;
using platform::test::TempFolder;
using vn::test::readFileBytes;
using vn::test::writeFileBytes;

// The designed font. The form and the name edit use it in white, the note chooser and the list in
// black on silver.
TFont arialBold(TColor color) {
    TFont f;
    f.Name = "Arial";
    f.Height = -11;
    f.Style = fsBold;
    f.Color = color;
    return f;
}

// The row is scrolled into view first, because a row outside the viewport has a rectangle the
// click would miss. The viewport, not the list widget, is what receives mouse events in an item
// view.
void clickRow(TListBox* list, int row) {
    const QModelIndex index = list->model()->index(row, 0);
    list->scrollTo(index);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list->visualRect(index).center());
}

// Types text as key presses that carry it, whatever the keyboard layout.
void typeText(QWidget* widget, const QString& text) {
    // The key code is unknown and the character travels only as the event's text, so control
    // characters and letters outside the layout arrive too. It sends one event per UTF-16 unit.
    for (QChar c : text) QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), {});
}

// Each test has its own INI folder and file folder; dialogs and message boxes are answered.
class KorbelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Must come before the first form, which reads its placement from the INI file in this
        // folder as it is built.
        setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1);
        Application()->setTitle("Drum Machine Editor");
        // Records every message box and answers OK at once; a real box would wait for a user and
        // stall the test.
        SetDialogResponder([this](const DialogRequest& r) {
            boxes_.push_back(r);
            return mrOk;
        });
        // Answers file dialogs from the front of answers_, each answer once. With the queue empty
        // the dialog counts as cancelled, so a bare click on Open or Save tests Cancel.
        SetFileDialogResponder([this](const FileDialogRequest& r) -> std::optional<std::string> {
            dialogs_.push_back(r);
            if (answers_.empty()) return std::nullopt;  // Cancel
            const std::string answer = answers_.front();
            answers_.erase(answers_.begin());
            return answer;
        });
    }
    // The form goes first, while the responders still catch whatever its end may raise. They are
    // then removed because both capture this fixture, which is about to be destroyed.
    void TearDown() override {
        form_.reset();
        SetFileDialogResponder(nullptr);
        SetDialogResponder(nullptr);
    }

    // Builds the form on first use, so a test can write the INI file beforehand. It waits for the
    // window to become active because the keyboard tests rely on focus.
    TSDIAppForm& form() {
        if (!form_) {
            form_ = std::make_unique<TSDIAppForm>();
            form_->show();
            EXPECT_TRUE(QTest::qWaitForWindowActive(form_.get()));
        }
        return *form_;
    }
    // Destroys the current form and builds another. References taken from form() earlier dangle
    // after this, which is why the loops fetch theirs again.
    void newForm() {
        form_.reset();
        form();
    }
    // The answer is queued before the click, since the dialog asks for it while the click is being
    // handled.
    void open(const std::string& path) {
        answers_.push_back(path);
        form().Open1->Click();
    }
    void save(const std::string& path) {
        answers_.push_back(path);
        form().Save1->Click();
    }
    // The texts of all boxes so far, in order. Comparing the whole list also catches a box that
    // nobody expected.
    std::vector<std::string> errors() const {
        std::vector<std::string> texts;
        for (const DialogRequest& r : boxes_) texts.push_back(r.text);
        return texts;
    }
    std::string ini() const { return readFileBytes(config_.file("vexlor2.ini")); }

    // Declared before form_, so that both folders outlive the form when the fixture's members are
    // destroyed.
    TempFolder config_{"vn-korbel-ini"};
    TempFolder files_{"vn-korbel"};
    std::unique_ptr<TSDIAppForm> form_;
    std::vector<DialogRequest> boxes_;
    std::vector<FileDialogRequest> dialogs_;
    // Paths still to be given to file dialogs, the next one in front.
    std::vector<std::string> answers_;
};

TEST_F(KorbelTest, StartsAsDesigned) {
    TSDIAppForm& f = form();
    EXPECT_EQ(f.Caption(), "Drum Machine Editor");
    EXPECT_EQ(f.ClientWidth(), 230);
    EXPECT_EQ(f.ClientHeight(), 358);
    EXPECT_EQ(f.pos(), QPoint(243, 28));
    // Equal minimum and maximum sizes are what keep the user from resizing the window.
    EXPECT_EQ(f.minimumSize(), f.maximumSize());
    EXPECT_EQ(f.BorderStyle(), bsSingle);
    EXPECT_TRUE(f.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(f.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(f.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(f.Color(), clGray);
    EXPECT_EQ(f.Font(), arialBold(clWhite));

    // The menu bar lies inside the form's widget, so the panel begins below it and the client
    // height of 358 does not include it.
    EXPECT_EQ(f.RadPanel1->geometry(), QRect(0, f.MenuHeight(), 230, 358));
    EXPECT_EQ(f.RadPanel1->Align(), alClient);
    EXPECT_EQ(f.RadPanel1->HiliteColor(), clSilver);
    EXPECT_EQ(f.RadPanel1->ShadowColor(), clBlack);
    EXPECT_EQ(f.RadPanel1->BevelWidth(), 2);
    EXPECT_EQ(f.RadPanel1->Color(), clGray);
    // Places are relative to RadPanel1, the parent of all eight controls, so the height of the
    // menu bar does not enter into them.
    const struct {
        QWidget* control;
        QRect place;
    } places[] = {
        {f.RadBevel1, {10, 8, 209, 21}},  {f.RadBevel3, {66, 32, 25, 23}},
        {f.RadBevel2, {94, 32, 125, 23}}, {f.FileLabel, {14, 10, 201, 16}},
        {f.Note, {10, 32, 51, 21}},       {f.NoteNum, {68, 36, 21, 14}},
        {f.DrumName, {96, 36, 121, 17}},  {f.ListBox1, {10, 60, 209, 289}},
    };
    for (const auto& p : places) {
        EXPECT_EQ(p.control->parentWidget(), f.RadPanel1) << p.control->metaObject()->className();
        EXPECT_EQ(p.control->geometry(), p.place) << p.control->metaObject()->className();
    }
    for (controls::TRadBevel* b : {f.RadBevel1, f.RadBevel2, f.RadBevel3}) {
        EXPECT_EQ(b->ShadowColor(), clBlack);
        EXPECT_EQ(b->HiliteColor(), clSilver);
        EXPECT_EQ(b->Style(), controls::bsLowered);
        EXPECT_EQ(b->Shape(), controls::bsBox);
    }

    EXPECT_EQ(f.FileLabel->Caption(), "");
    EXPECT_FALSE(f.FileLabel->AutoSize());
    EXPECT_EQ(f.Note->Items(), controls::NoteNames());
    EXPECT_EQ(f.Note->ItemIndex(), -1);
    EXPECT_EQ(f.Note->Color(), clSilver);
    EXPECT_EQ(f.Note->Font(), arialBold(clBlack));
    EXPECT_EQ(f.Note->ItemHeight(), 14);
    // The number reads 0 before anything is chosen, although the list and the chooser both stand
    // at -1.
    EXPECT_EQ(f.NoteNum->Caption(), "0");
    EXPECT_EQ(f.NoteNum->Alignment(), taCenter);
    EXPECT_FALSE(f.NoteNum->AutoSize());
    EXPECT_EQ(f.DrumName->Text(), "");
    EXPECT_EQ(f.DrumName->BorderStyle(), bsNone);
    EXPECT_EQ(f.DrumName->Color(), clGray);
    EXPECT_EQ(f.DrumName->Font(), f.Font());
    EXPECT_EQ(f.DrumName->MaxLength(), 255);
    EXPECT_EQ(f.ListBox1->Items(), DesignedDrumLines());
    EXPECT_EQ(f.ListBox1->ItemIndex(), -1);
    EXPECT_EQ(f.ListBox1->Color(), clSilver);
    EXPECT_EQ(f.ListBox1->Font(), arialBold(clBlack));
    EXPECT_EQ(f.ListBox1->ItemHeight(), 14);
    EXPECT_EQ(f.DefaultList(), DesignedDrumLines());

    EXPECT_EQ(f.File1->Caption(), "&File");
    // Separators have no text of their own, so they are written as "-" to check their places as
    // well.
    QStringList shown;
    for (QAction* a : f.File1->Menu()->actions()) shown << (a->isSeparator() ? "-" : a->text());
    EXPECT_EQ(shown, QStringList({"&Open ...", "&Save ...", "-", "Make Default", "-", "Reset List",
                                  "-", "Exit"}));
    EXPECT_EQ(f.Exit1->ShortCut(), "Alt+F4");

    EXPECT_EQ(f.KorbelPrefz.IniFile, "vexlor2.ini");
    EXPECT_EQ(f.KorbelPrefz.IniSect, "KORBEL.EXE");
    EXPECT_EQ(f.MachinePrefz.IniFile, "vexlor2.ini");
    EXPECT_EQ(f.MachinePrefz.IniSect, "Drum Machine");
    EXPECT_EQ(f.MachinePrefz.ItemCount(), 0);  // never loaded
    testing::SaveImage("korbel_start", f.grab().toImage());
}

// Both ways of choosing a row must lead to the same state in the list, the note chooser, the
// number and the edit.
TEST_F(KorbelTest, RowThirtyEightByMouseOrKeyboardShowsItsNoteAndText) {
    const struct {
        const char* how;
        std::function<void(TSDIAppForm&)> choose;
    } cases[] = {
        {"mouse", [](TSDIAppForm& f) { clickRow(f.ListBox1, 38); }},
        {"keyboard",
         [](TSDIAppForm& f) {
             // Starts one row above, so that the Down key alone makes the move to 38 and its
             // effect can be told from the click's.
             clickRow(f.ListBox1, 37);
             EXPECT_EQ(f.NoteNum->Caption(), "37");
             QTest::keyClick(f.ListBox1, Qt::Key_Down);
         }},
    };
    for (const auto& c : cases) {
        // A fresh form for each way, or the second would start with row 38 already shown.
        newForm();
        TSDIAppForm& f = form();
        c.choose(f);
        EXPECT_EQ(f.ListBox1->ItemIndex(), 38) << c.how;
        EXPECT_EQ(f.Note->ItemIndex(), 38) << c.how;
        // Octaves are counted from -2: 38 is 3 * 12 + 2, a D in octave 3 - 2 = 1. In the same way
        // 127 is 10 * 12 + 7, the G8 of the short file test.
        EXPECT_EQ(f.Note->Text(), "D1") << c.how;
        EXPECT_EQ(f.NoteNum->Caption(), "38") << c.how;
        EXPECT_EQ(f.DrumName->Text(), "038 Acoustic Snare") << c.how;
        if (std::string(c.how) == "mouse") testing::SaveImage("korbel_row38", f.grab().toImage());
    }
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(KorbelTest, AUsersNoteChoiceSelectsTheRowAndCodeFiresNothing) {
    TSDIAppForm& f = form();
    // Setting the index from code must not run the change handler; if it did, row 50 would be
    // selected and its number shown. Going back to -1 makes the Down key below land on entry 0.
    f.Note->setItemIndex(50);
    f.Note->setItemIndex(-1);
    EXPECT_EQ(f.ListBox1->ItemIndex(), -1);
    EXPECT_EQ(f.NoteNum->Caption(), "0");
    EXPECT_EQ(f.DrumName->Text(), "");

    f.Note->setFocus();
    QTest::keyClick(f.Note, Qt::Key_Down);  // on the closed box
    EXPECT_EQ(f.Note->ItemIndex(), 0);
    EXPECT_EQ(f.ListBox1->ItemIndex(), 0);
    EXPECT_EQ(f.DrumName->Text(), "000 --");
    // The two keys must join into one search text; the choice then passes through the same handler
    // as the Down key.
    QTest::keyClicks(f.Note, "D1");  // typed search
    EXPECT_EQ(f.Note->ItemIndex(), 38);
    EXPECT_EQ(f.ListBox1->ItemIndex(), 38);
    EXPECT_EQ(f.NoteNum->Caption(), "38");
    EXPECT_EQ(f.DrumName->Text(), "038 Acoustic Snare");
}

TEST_F(KorbelTest, ANoteBeyondAShortFileSelectsNoRowAndSaysNothing) {
    std::string bytes;
    // 100 rows, 0 to 99, fewer than the chooser's 128 notes. A file may be this short, so a note
    // need not have a row.
    for (int i = 0; i < 100; ++i) bytes += "Row " + std::to_string(i) + "\r\n";
    const std::string path = files_.file("SHORT.DRM");
    writeFileBytes(path, bytes);
    open(path);
    TSDIAppForm& f = form();
    ASSERT_EQ(f.ListBox1->Count(), 100);
    // Chosen first so that the clearing below can be seen: the index goes from 5 to -1 and the
    // text from "Row 5" to nothing.
    clickRow(f.ListBox1, 5);
    EXPECT_EQ(f.DrumName->Text(), "Row 5");

    f.Note->setFocus();
    QTest::keyClick(f.Note, Qt::Key_End);  // note 127
    EXPECT_EQ(f.Note->ItemIndex(), 127);
    EXPECT_EQ(f.Note->Text(), "G8");
    EXPECT_EQ(f.ListBox1->ItemIndex(), -1);
    EXPECT_EQ(f.NoteNum->Caption(), "127");
    EXPECT_EQ(f.DrumName->Text(), "");
    EXPECT_TRUE(boxes_.empty());

    f.DrumName->setFocus();
    typeText(f.DrumName, "lost");
    // The number still shows 127, but Enter works on the list's chosen row. There is none, so the
    // text is reported and dropped rather than stored or appended.
    QTest::keyClick(f.DrumName, Qt::Key_Return);
    EXPECT_EQ(errors(), std::vector<std::string>{"List index out of bounds"});
    EXPECT_EQ(f.ListBox1->Items(), ParseDrumText(bytes));
}

TEST_F(KorbelTest, EnterReplacesTheChosenRowWithTheTypedTextAndKeepsItChosen) {
    TSDIAppForm& f = form();
    clickRow(f.ListBox1, 38);
    f.DrumName->setFocus();
    f.DrumName->selectAll();
    // The trailing space is part of the text and must reach the row untrimmed.
    typeText(f.DrumName, "038 Snare 2 ");
    QTest::keyClick(f.DrumName, Qt::Key_Return);
    DrumRows want = DesignedDrumLines();
    want[38] = "038 Snare 2 ";
    EXPECT_EQ(f.ListBox1->Items(), want);
    EXPECT_EQ(f.ListBox1->ItemIndex(), 38);

    f.DrumName->selectAll();
    typeText(f.DrumName, "Snare 3");  // the number is the user's to keep
    // The keypad's Enter has its own key code in Qt, apart from Return, and has to store the text
    // as well.
    QTest::keyClick(f.DrumName, Qt::Key_Enter, Qt::KeypadModifier);
    want[38] = "Snare 3";
    EXPECT_EQ(f.ListBox1->Items(), want);
    EXPECT_EQ(f.ListBox1->ItemIndex(), 38);
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(KorbelTest, EnterWithNoRowChosenChangesNothing) {
    TSDIAppForm& f = form();
    f.DrumName->setFocus();
    typeText(f.DrumName, "abc");
    QTest::keyClick(f.DrumName, Qt::Key_Return);
    // Exactly one box, and the edit keeps what was typed, so the user can choose a row and press
    // Enter again.
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, "List index out of bounds");
    EXPECT_EQ(boxes_[0].caption, "Drum Machine Editor");
    EXPECT_EQ(boxes_[0].type, mtError);
    EXPECT_EQ(boxes_[0].buttons, mbOK);
    EXPECT_EQ(f.ListBox1->Items(), DesignedDrumLines());
    EXPECT_EQ(f.ListBox1->ItemIndex(), -1);
    EXPECT_EQ(f.DrumName->Text(), "abc");
}

TEST_F(KorbelTest, OpenReplacesTheRowsAndResetKeepsTheFileLabel) {
    const std::string path = vn::test::binDir() + "/DK200.DRM";
    open(path);
    TSDIAppForm& f = form();
    ASSERT_EQ(dialogs_.size(), 1u);
    EXPECT_FALSE(dialogs_[0].save);
    EXPECT_EQ(dialogs_[0].title, "Open Drum Machine File");
    EXPECT_EQ(dialogs_[0].nameFilters,
              std::vector<std::string>{"MIDI Drum Descriptions (*.DRM *.drm)"});
    EXPECT_EQ(f.ListBox1->Items(), ReadDrumFile(path));
    // The list holds UTF-8, so the u umlaut shows here as a character and not as the file's single
    // byte.
    EXPECT_EQ(f.ListBox1->Item(57), "057 G\u00FCiro Short");
    EXPECT_EQ(f.FileLabel->Caption(), path);
    // Gives the reset a selection to clear; without it the -1 below would prove nothing.
    clickRow(f.ListBox1, 57);
    testing::SaveImage("korbel_dk200", f.grab().toImage());

    f.ResetList1->Click();
    EXPECT_EQ(f.ListBox1->Items(), DesignedDrumLines());
    EXPECT_EQ(f.ListBox1->ItemIndex(), -1);
    // Reset replaces the rows but not the label, and Make Default takes its path from the label.
    EXPECT_EQ(f.FileLabel->Caption(), path);
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(KorbelTest, SaveWritesTheRowsAndAddsTheSuffix) {
    TSDIAppForm& f = form();
    // Given without a suffix. The file written and the label must both carry ".DRM", so the label
    // names a file that exists.
    save(files_.file("mymap"));
    ASSERT_EQ(dialogs_.size(), 1u);
    EXPECT_TRUE(dialogs_[0].save);
    EXPECT_EQ(dialogs_[0].title, "Save Drum Machine File");
    EXPECT_EQ(dialogs_[0].nameFilters,
              std::vector<std::string>{"MIDI Drum Descriptions (*.DRM *.drm)"});
    const std::string saved = files_.file("mymap.DRM");
    EXPECT_EQ(f.FileLabel->Caption(), saved);
    EXPECT_EQ(readFileBytes(saved), FormatDrumText(DesignedDrumLines()));
    EXPECT_EQ(readFileBytes(saved).size(), 1453u);
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(KorbelTest, CancelInEitherDialogChangesNothing) {
    TSDIAppForm& f = form();
    const std::string path = vn::test::binDir() + "/ZORVA.DRM";
    // The first of the three dialogs and the only one with an answer; it sets up a list and a
    // label that Cancel could damage.
    open(path);
    clickRow(f.ListBox1, 40);
    const DrumRows rows = f.ListBox1->Items();
    // No answer is queued for this click or the next, so both dialogs are cancelled.
    f.Open1->Click();
    f.Save1->Click();
    EXPECT_EQ(dialogs_.size(), 3u);
    EXPECT_EQ(f.ListBox1->Items(), rows);
    EXPECT_EQ(f.ListBox1->ItemIndex(), 40);
    EXPECT_EQ(f.FileLabel->Caption(), path);
    EXPECT_TRUE(std::filesystem::is_empty(files_.path()));
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(KorbelTest, FailedOpensAndSavesKeepTheListAndTheLabel) {
    const std::string good = vn::test::binDir() + "/ZORVA.DRM";
    const std::string tooLong = files_.file("LONG.DRM");
    // The first line is valid and the second is one byte over the 4096 limit. A form that filled
    // its list while still reading would be left with half of the new file.
    writeFileBytes(tooLong, "000 fine\r\n" + std::string(4097, 'x') + "\r\n");
    const std::string missing = files_.file("missing.DRM");
    const std::string noFolder = files_.file("nowhere/new.DRM");
    const std::string folder = files_.file("folder.DRM");
    std::filesystem::create_directory(folder);
    const struct {
        bool save;
        std::string path, error;
    } cases[] = {
        {false, missing, "Cannot open file " + missing},
        {false, folder, "Cannot open file " + folder},
        {false, tooLong, "Line too long"},
        {true, noFolder, "Cannot create file " + noFolder},
    };
    for (const auto& c : cases) {
        // Each case starts from a form with a good file open, so there are rows and a label to
        // lose.
        newForm();
        open(good);
        TSDIAppForm& f = form();
        const DrumRows rows = f.ListBox1->Items();
        // Only boxes raised by the failing step may count towards the single one expected.
        boxes_.clear();
        c.save ? save(c.path) : open(c.path);
        ASSERT_EQ(boxes_.size(), 1u) << c.path;
        EXPECT_EQ(boxes_[0].text, c.error);
        EXPECT_EQ(boxes_[0].caption, "Drum Machine Editor");
        EXPECT_EQ(boxes_[0].type, mtError);
        EXPECT_EQ(f.ListBox1->Items(), rows) << c.path;
        EXPECT_EQ(f.FileLabel->Caption(), good) << c.path;
    }
    // A save into a missing folder reports the error and does not create the folder.
    EXPECT_FALSE(std::filesystem::exists(files_.file("nowhere")));
}

TEST_F(KorbelTest, MakeDefaultWritesTheLabelsPathExactly) {
    TSDIAppForm& f = form();
    f.MakeDefault1->Click();  // an empty label: nothing happens
    EXPECT_FALSE(std::filesystem::exists(config_.file("vexlor2.ini")));
    EXPECT_TRUE(boxes_.empty());

    // An existing section with a mixed-case entry: the write must add its own key and leave the
    // other line as it is.
    writeFileBytes(config_.file("vexlor2.ini"), "[Drum Machine]\nOther=MixedCase\n");
    const std::string path = files_.file("Mixed Case.DRM");
    writeFileBytes(path, "000 a\r\n");
    open(path);
    f.ResetList1->Click();  // the label still names the opened file
    f.MakeDefault1->Click();
    // The new key goes to the end of its section, and the path keeps its case and its space.
    EXPECT_EQ(ini(), "[Drum Machine]\nOther=MixedCase\nDEFAULTDRUM=" + path + "\n");
    EXPECT_EQ(TIniFile("vexlor2.ini").ReadString("Drum Machine", "DEFAULTDRUM", ""), path);
    EXPECT_TRUE(boxes_.empty());
}

// Exit, the close box and Alt+F4 must all pass through the same closing step, the one that writes
// the placement.
TEST_F(KorbelTest, ClosingWritesThePlacementAndANewFormRestoresIt) {
    const struct {
        const char* how;
        std::function<void(TSDIAppForm&)> close;
    } cases[] = {
        {"Exit", [](TSDIAppForm& f) { f.Exit1->Click(); }},
        {"close box", [](TSDIAppForm& f) { f.close(); }},
        {"Alt+F4", [](TSDIAppForm& f) { QTest::keyClick(&f, Qt::Key_F4, Qt::AltModifier); }},
    };
    int shift = 0;
    for (const auto& c : cases) {
        newForm();
        TSDIAppForm& f = form();
        // Moves by 40, 80 and 120, so the entry left by one case cannot satisfy the next.
        shift += 40;
        f.move(243 + shift, 28 + shift);
        // Taken before closing, as the value the file and the next form are compared with.
        const QRect g = f.geometry();
        c.close(f);
        // Closing hides the form without deleting it; the fixture still owns it, so f stays valid
        // here.
        EXPECT_FALSE(f.isVisible()) << c.how;
        // The last four numbers are left, top, right and bottom. QRect's right() is the last
        // column inside, so with left 283 and width 230 it is 512, and the file gets 513.
        const std::string want = "0,1,-1,-1,-1,-1," + std::to_string(g.left()) + "," +
                                 std::to_string(g.top()) + "," + std::to_string(g.right() + 1) +
                                 "," + std::to_string(g.bottom() + 1);
        EXPECT_EQ(TIniFile("vexlor2.ini").ReadString("KORBEL.EXE", "KORBELWINDOW", ""), want)
            << c.how;
        newForm();
        EXPECT_EQ(form().geometry(), g) << c.how;
    }
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(KorbelTest, AnUnreadablePlacementIsReportedAndResetStillWorks) {
    // The seventh value, "1x", is not a number. The file has to be in place before the form is
    // built, since the placement is read then.
    writeFileBytes(config_.file("vexlor2.ini"),
                   "[KORBEL.EXE]\nKORBELWINDOW=0,1,-1,-1,-1,-1,1x,2,3,4\n");
    TSDIAppForm& f = form();
    // The value is quoted in capitals although the file has a small x, so it is upper-cased before
    // it is parsed.
    EXPECT_EQ(errors(), std::vector<std::string>{"'1X' is not a valid integer value"});
    // The default rows are there despite the failed read. If the error had stopped the form before
    // it copied them, Reset would have nothing to restore.
    EXPECT_EQ(f.DefaultList(), DesignedDrumLines());
    open(vn::test::binDir() + "/ZORVA.DRM");
    f.ResetList1->Click();
    EXPECT_EQ(f.ListBox1->Items(), DesignedDrumLines());
}

// What the drum name takes, typed or pasted.
TEST_F(KorbelTest, DrumNameRefusesWhatALineCannotHold) {
    const struct {
        const char* what;
        QString text;
        bool kept;
    } cases[] = {
        {"e acute", QString::fromUtf8("\u00E9"), true},
        {"euro", QString::fromUtf8("\u20AC"), true},
        {"o double acute", QString::fromUtf8("\u0151"), false},
        {"CR", QString("\r"), false},
        {"LF", QString("\n"), false},
        {"NUL", QString(QChar(0)), false},
        {"Ctrl-Z", QString(QChar(0x1A)), false},
    };
    TSDIAppForm& f = form();
    clickRow(f.ListBox1, 0);  // a typed CR is Enter, which needs a row
    for (const auto& c : cases) {
        // The character goes in between b and c, so a refused one leaves "abcd" and an accepted
        // one shows up in the middle.
        const QString want = c.kept ? "ab" + c.text + "cd" : "abcd";
        f.DrumName->setText("abcd");
        f.DrumName->setCursorPosition(2);
        typeText(f.DrumName, c.text);
        EXPECT_EQ(f.DrumName->text(), want) << c.what << " typed";
        // Typing and pasting reach the edit by different routes, so each starts from the same text
        // and must give the same result.
        f.DrumName->setText("abcd");
        f.DrumName->setCursorPosition(2);
        QGuiApplication::clipboard()->setText(c.text);
        f.DrumName->paste();
        EXPECT_EQ(f.DrumName->text(), want) << c.what << " pasted";
    }
    f.DrumName->setText("");
    QGuiApplication::clipboard()->setText(QString::fromUtf8("x\u0151y\nz"));
    f.DrumName->paste();
    EXPECT_EQ(f.DrumName->text(), "xyz");  // the rest of a paste goes in

    f.DrumName->setText("");
    // One place short of the limit of 255: the typed b fits and the c is refused.
    QGuiApplication::clipboard()->setText(QString(254, 'a'));
    f.DrumName->paste();
    typeText(f.DrumName, "bc");
    EXPECT_EQ(f.DrumName->text(), QString(254, 'a') + "b");
    f.DrumName->setText("");
    QGuiApplication::clipboard()->setText(QString(300, 'a'));
    f.DrumName->paste();
    // A paste that is too long is cut at the limit and not refused as a whole.
    EXPECT_EQ(f.DrumName->text().size(), 255);
    // Rows read from a file come into the edit whole.
    f.DrumName->setText(std::string("a\0b", 3));
    // The filter applies to input from the user, not to text set by code. A NUL that came from a
    // file therefore survives being shown; the explicit length 3 keeps it in the literal.
    EXPECT_EQ(f.DrumName->Text(), std::string("a\0b", 3));
    EXPECT_EQ(errors(), std::vector<std::string>{});
}

TEST(DrumNameTest, TakesExactlyTheCodePageWithoutLineEnds) {
    for (int b = 0; b < 256; ++b) {
        const char32_t c = Windows1252Char(static_cast<unsigned char>(b));
        EXPECT_EQ(c, CharFromAnsi(static_cast<uint8_t>(b))) << b;  // the layer's table agrees
        // Refuses four of the 256 characters: NUL, LF, CR and Ctrl-Z. The last three would end the
        // line or the text when the saved file is read.
        EXPECT_EQ(DrumNameTakes(c), b != 0 && b != 10 && b != 13 && b != 26) << b;
    }
    // U+0080 lies below 256 but has no byte, because the code page gives 0x80 to the euro sign.
    for (char32_t c : {U'\u0151', U'\u0080', U'\u2028', U'\U0001F941'})
        EXPECT_FALSE(DrumNameTakes(c));
}

TEST_F(KorbelTest, FileMenuOpen) {
    TSDIAppForm& f = form();
    QMenu* menu = f.File1->Menu();
    f.Menu()->Bar()->setActiveAction(f.File1->Action());
    // The menu opens through the event loop, so the test waits up to five seconds for it to show
    // before taking its picture.
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, 5000));
    QImage image = f.grab().toImage();
    // The open menu is a window of its own with a position on the screen; subtracting the form's
    // origin gives its place in the form's picture.
    const QPoint at = menu->pos() - f.mapToGlobal(QPoint(0, 0));
    const QImage dropped = menu->grab().toImage();
    // The menu may reach past the form's edges, so the canvas takes the larger extent in each
    // direction.
    QImage both(std::max(image.width(), at.x() + dropped.width()),
                std::max(image.height(), at.y() + dropped.height()), QImage::Format_RGB32);
    both.fill(Qt::white);
    QPainter p(&both);
    p.drawImage(0, 0, image);
    p.drawImage(at, dropped);
    // Ends painting before the image is used; a painter still active on it could hold up or spoil
    // the save.
    p.end();
    testing::SaveImage("korbel_file_menu", both);
    // Five commands and three separators.
    EXPECT_EQ(menu->actions().size(), 8);
    menu->hide();
}

}  // namespace
}  // namespace vn::drum_editor
