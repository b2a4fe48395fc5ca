/*
 * Drives the installer form with simulated mouse and key events and checks what it shows, asks and
 * installs. Wizard gives each test a temporary home, a folder of fixture files and a visible form
 * whose program group commands go to a recording transport. Dialogs answers the message boxes in
 * place of a user, so a run goes through to its end inside one click on the start button. The
 * first tests pin down the design: places, captions, colours and pictures. The later ones walk the
 * pages and run whole installs that succeed, skip a file, are declined, or meet an input/output
 * error.
 */
#include "installer/wizard_form.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTest>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "installer/tests/install_fakes.h"
#include "platform/gui/application.h"
#include "platform/gui/testing/qt_test_env.h"
#include "platform/tests/support/test_env.h"

namespace vn::installer {
namespace {

using namespace vn::gui;
using namespace vn::installer::test;
namespace fs = std::filesystem;

// Every message box is answered from a script (Yes, then OK, once it is done) and kept.
class Dialogs {
  public:
    // The responder keeps a pointer to this object, so the object must stay where it is until the
    // destructor takes the responder away again.
    Dialogs() {
        SetDialogResponder([this](const DialogRequest& r) {
            asked.push_back(r);
            // Runs after the request is stored and before an answer is chosen, while the code that
            // asked is still waiting. A test can therefore look at the form in the middle of a
            // run, or still add to answers.
            if (onAsk) onAsk(r);
            if (!answers.empty()) {
                const int a = answers.front();
                answers.pop_front();
                return a;
            }
            return (r.buttons & mbYes) ? int(mrYes) : int(mrOk);
        });
    }
    // Without this a later message box would call into a destroyed object.
    ~Dialogs() { SetDialogResponder(nullptr); }
    std::deque<int> answers;
    std::vector<DialogRequest> asked;
    std::function<void(const DialogRequest&)> onAsk;
};

// A home, a source folder of fixtures and a form that installs from it into ~/VNUK2.
class Wizard {
  public:
    // The form is built last, whatever the order written here, because it is declared last among
    // the members.
    Wizard() : form(std::make_unique<RecordingTransport>()) {
        Application()->setTitle(kInstallerTitle);
        fs::create_directory(source());
        makeSource(source());
        // The slash at the end belongs to the setting; source() itself returns the path without
        // one.
        form.SourceFolder = source() + "/";
        form.show();
        // Clicks and grabbed pictures need a window that is really on screen. ASSERT macros return
        // from the function and cannot be used in a constructor, so the failure is only recorded.
        if (!QTest::qWaitForWindowExposed(&form)) ADD_FAILURE() << "the form never showed";
    }
    std::string source() const { return scratch.file("src"); }
    std::string target() const { return scratch.file("VNUK2"); }
    std::vector<std::string> commands() {
        // Holds because the constructor gives the form a RecordingTransport; the cast itself
        // checks nothing.
        return static_cast<RecordingTransport&>(form.ProgMan1.Transport()).Texts();
    }
    void click(QWidget& w) { QTest::mouseClick(&w, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5)); }
    // Must start from the Splash page: the three buttons lead to Agreement, Install and Status in
    // turn. The folder and the component boxes keep their initial values.
    void goToStatus() {
        click(form.YPushButton2);
        click(form.YPushButton4);
        click(form.YPushButton6);
    }

    // The order of these members matters. The temporary home must exist before the form, whose
    // initial target folder lies in it, and the responder must be in place before the form can ask
    // anything. Destruction runs the other way, so the form goes first and the home last.
    TemporaryHome scratch{"vn-wizard"};

    Dialogs dialogs;
    TSDIAppForm form;
};

QImage picture(QWidget& w) { return w.grab().toImage(); }

TEST(WizardForm, IsAFixedCentredWindowWithNoBoxes) {
    Wizard w;
    EXPECT_EQ(w.form.Caption(), "vexlorNUK 2.5 Installer");
    EXPECT_EQ(w.form.ClientWidth(), 632);
    EXPECT_EQ(w.form.ClientHeight(), 453);
    // Equal minimum and maximum sizes are what keep the window from being resized.
    EXPECT_EQ(w.form.minimumSize(), w.form.maximumSize());
    EXPECT_EQ(w.form.Position(), poScreenCenter);
    const Qt::WindowFlags flags = w.form.windowFlags();
    EXPECT_TRUE(flags & Qt::WindowTitleHint);
    EXPECT_FALSE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(w.form.Font().Name, "System");
    EXPECT_EQ(w.form.Font().Height, -13);
    EXPECT_EQ(w.form.FountainFill1.FromColor(), clRed);
    EXPECT_EQ(w.form.FountainFill1.ToColor(), clNavy);
    EXPECT_EQ(w.form.FountainFill1.Steps(), 128);
    // The same size as the client area, so the fill covers the whole window behind the panel.
    EXPECT_EQ(w.form.FountainFill1.geometry(), QRect(0, 0, 632, 453));
    EXPECT_EQ(w.form.RadPanel1.HiliteColor(), clMaroon);
    EXPECT_EQ(w.form.RadPanel1.ShadowColor(), clBlue);
    EXPECT_EQ(w.form.RadPanel1.BevelWidth(), 3);
    EXPECT_EQ(w.form.WizBook.Color(), clNavy);
    EXPECT_EQ(w.form.WizBook.Pages(),
              (std::vector<std::string>{"Splash", "Agreement", "Install", "Status", "Finished"}));
    EXPECT_EQ(w.form.WizBook.PageIndex(), 0);
    EXPECT_EQ(w.form.ProgMan1.ShowGroup, activateNormalSize);
}

// The parent is kept with the bounds because a widget's geometry is relative to its parent.
struct Placed {
    const char* name;
    QWidget* control;
    QWidget* parent;
    QRect bounds;
};

// Every control at its place and size, page by page in stacking order (later ones on top).
std::vector<Placed> design(TSDIAppForm& f) {
    // The order of the rows is part of the design, so a new control must go in at its stacking
    // position. Bounds follow from their parents: RadPanel1 is 506 by 415 with a bevel of 3, so
    // WizBook sits at 3, 3 and measures 500 by 409.
    return {
        {"FountainFill1", &f.FountainFill1, &f, {0, 0, 632, 453}},
        {"RadPanel1", &f.RadPanel1, &f, {66, 19, 506, 415}},
        {"WizBook", &f.WizBook, &f.RadPanel1, {3, 3, 500, 409}},
        {"Image1", &f.Image1, f.SplashPage, {0, 0, 500, 375}},
        {"YPushButton1", &f.YPushButton1, f.SplashPage, {121, 379, 123, 25}},
        {"YPushButton2", &f.YPushButton2, f.SplashPage, {255, 379, 123, 25}},
        {"RadBevel1", &f.RadBevel1, f.AgreementPage, {5, 6, 491, 363}},
        {"Memo1", &f.Memo1, f.AgreementPage, {6, 7, 489, 360}},
        {"YPushButton3", &f.YPushButton3, f.AgreementPage, {120, 376, 123, 25}},
        {"YPushButton4", &f.YPushButton4, f.AgreementPage, {256, 376, 123, 25}},
        {"RadBevel7", &f.RadBevel7, f.InstallPage, {20, 17, 460, 159}},
        {"RadBevel2", &f.RadBevel2, f.InstallPage, {9, 198, 203, 167}},
        {"Label1", &f.Label1, f.InstallPage, {17, 192, 160, 14}},
        {"RadBevel3", &f.RadBevel3, f.InstallPage, {18, 238, 184, 97}},
        {"RadBevel4", &f.RadBevel4, f.InstallPage, {18, 337, 184, 22}},
        {"RadBevel5", &f.RadBevel5, f.InstallPage, {18, 213, 184, 23}},
        {"RadBevel6", &f.RadBevel6, f.InstallPage, {217, 198, 275, 167}},
        {"Label2", &f.Label2, f.InstallPage, {225, 192, 157, 14}},
        {"Image2", &f.Image2, f.InstallPage, {21, 18, 458, 157}},
        {"TrackEditor", &f.TrackEditor, f.InstallPage, {221, 210, 99, 25}},
        {"Plonka", &f.Plonka, f.InstallPage, {221, 230, 99, 25}},
        {"MuteControls", &f.MuteControls, f.InstallPage, {221, 250, 107, 25}},
        {"PhraseEditor", &f.PhraseEditor, f.InstallPage, {221, 270, 99, 25}},
        {"Melwixitor", &f.Melwixitor, f.InstallPage, {221, 288, 99, 25}},
        {"Playback", &f.Playback, f.InstallPage, {221, 308, 127, 25}},
        {"QuibboScrimbo", &f.QuibboScrimbo, f.InstallPage, {221, 328, 123, 25}},
        {"HelpFiles", &f.HelpFiles, f.InstallPage, {363, 210, 99, 25}},
        {"SampleFiles", &f.SampleFiles, f.InstallPage, {363, 230, 99, 25}},
        {"DirectoryListBox1", &f.DirectoryListBox1, f.InstallPage, {19, 238, 181, 96}},
        {"DriveComboBox1", &f.DriveComboBox1, f.InstallPage, {19, 338, 181, 20}},
        {"DirEdit", &f.DirEdit, f.InstallPage, {19, 214, 181, 21}},
        {"YPushButton5", &f.YPushButton5, f.InstallPage, {120, 374, 123, 25}},
        {"YPushButton6", &f.YPushButton6, f.InstallPage, {256, 374, 123, 25}},
        {"RadBevel10", &f.RadBevel10, f.StatusPage, {20, 206, 461, 105}},
        {"RadBevel11", &f.RadBevel11, f.StatusPage, {23, 209, 98, 98}},
        {"Image4", &f.Image4, f.StatusPage, {21, 18, 458, 157}},
        {"RadBevel9", &f.RadBevel9, f.StatusPage, {20, 17, 460, 159}},
        {"CubeAnim", &f.CubeAnim, f.StatusPage, {24, 210, 96, 96}},
        {"StatusLabel", &f.StatusLabel, f.StatusPage, {136, 244, 329, 24}},
        {"StartBtn", &f.StartBtn, f.StatusPage, {150, 340, 211, 43}},
        {"Memo2", &f.Memo2, f.FinishedPage, {17, 70, 467, 183}},
        {"YPushButton7", &f.YPushButton7, f.FinishedPage, {145, 308, 211, 43}},
    };
}

TEST(WizardForm, EveryControlSitsAtItsPlaceInStackingOrder) {
    Wizard w;
    // The table's controls grouped by parent, each group in table order, to compare with the order
    // Qt holds.
    std::map<QWidget*, std::vector<QWidget*>> stacking;
    for (const Placed& p : design(w.form)) {
        EXPECT_EQ(p.control->parentWidget(), p.parent) << p.name;
        EXPECT_EQ(p.control->geometry(), p.bounds) << p.name;
        stacking[p.parent].push_back(p.control);
    }
    // Qt keeps child widgets in stacking order, the topmost last. Comparing whole lists also finds
    // a control that is on a page but missing from the table. The form and the panel themselves
    // are left out of this comparison.
    for (QWidget* page : {w.form.SplashPage, w.form.AgreementPage, w.form.InstallPage,
                          w.form.StatusPage, w.form.FinishedPage}) {
        std::vector<QWidget*> children;
        for (QObject* o : page->children())
            if (auto* c = qobject_cast<QWidget*>(o)) children.push_back(c);
        EXPECT_EQ(children, stacking[page]) << page->objectName().toStdString();
    }
}

TEST(WizardForm, ButtonsHaveTheSharedLookAndTheirCaptions) {
    Wizard w;
    struct Case {
        controls::TYPushButton* button;
        const char* caption;
        int height;
        TColor color;
        TFontStyles style;
    } cases[] = {{&w.form.YPushButton1, "Exit", -11, clAqua, fsBold},
                 {&w.form.YPushButton2, "Continue", -11, clAqua, fsBold},
                 {&w.form.YPushButton3, "I Disagree", -11, clAqua, fsBold},
                 {&w.form.YPushButton4, "I Agree", -11, clAqua, fsBold},
                 {&w.form.YPushButton5, "Exit", -11, clAqua, fsBold},
                 {&w.form.YPushButton6, "Continue", -11, clAqua, fsBold},
                 {&w.form.StartBtn, "START!", -21, clRed, fsBold | fsItalic},
                 {&w.form.YPushButton7, "Exit", -21, clAqua, fsBold}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.button->Caption(), c.caption);
        EXPECT_EQ(c.button->Font().Name, "Arial") << c.caption;
        EXPECT_EQ(c.button->Font().Height, c.height) << c.caption;
        EXPECT_EQ(c.button->Font().Color, c.color) << c.caption;
        EXPECT_EQ(c.button->Font().Style, c.style) << c.caption;
        EXPECT_EQ(c.button->ColorFace(), clNavy) << c.caption;
        EXPECT_EQ(c.button->ColorHighlight(), clBlue) << c.caption;
        EXPECT_EQ(c.button->ColorShadow(), clBlack) << c.caption;
    }
    // The numbering goes from 7 to 9; the table of places has no RadBevel8 either.
    for (controls::TRadBevel* b :
         {&w.form.RadBevel1, &w.form.RadBevel2, &w.form.RadBevel3, &w.form.RadBevel4,
          &w.form.RadBevel5, &w.form.RadBevel6, &w.form.RadBevel7, &w.form.RadBevel9,
          &w.form.RadBevel10, &w.form.RadBevel11}) {
        EXPECT_EQ(b->ShadowColor(), clBlack);
        EXPECT_EQ(b->HiliteColor(), clBlue);
    }
}

TEST(WizardForm, TheComponentBoxesAreNineGroupsAllOn) {
    Wizard w;
    // All nine group numbers differ, in keeping with the boxes toggling independently of each
    // other, which a later test checks by clicking.
    struct Case {
        Component component;
        const char* caption;
        int group;
    } cases[] = {{Component::TrackEditor, "Track Editor", 666},
                 {Component::StepGrid, "Step Grid", 1},
                 {Component::MuteControls, "Mute Controls", 2},
                 {Component::PhraseEditor, "Phrase Editor", 3},
                 {Component::SongEditor, "Song Editor", 4},
                 {Component::PlaybackControls, "Playback Controls", 5},
                 {Component::QuibboScrimbo, "Quibbo Scrimbo", 6},
                 {Component::HelpFiles, "Help Files", 7},
                 {Component::SampleFiles, "Sample Files", 8}};
    for (const Case& c : cases) {
        controls::TVexlorChk& b = w.form.Box(c.component);
        EXPECT_EQ(b.Caption(), c.caption);
        EXPECT_EQ(b.GroupIndex(), c.group) << c.caption;
        EXPECT_TRUE(b.Checked()) << c.caption;
        EXPECT_FALSE(b.DrawButton()) << c.caption;
        EXPECT_EQ(b.UnlitColor(), clTeal);
        EXPECT_EQ(b.LitColor(), clAqua);
        EXPECT_EQ(b.UnlitHilite(), clAqua);
        EXPECT_EQ(b.LitHilite(), clWhite);
        EXPECT_EQ(b.UnliteShadow(), clBlack);
        EXPECT_EQ(b.LitShadow(), clTeal);
        EXPECT_EQ(b.ColorHilite(), clBlue);
        EXPECT_EQ(b.Font().Height, -11);
        EXPECT_EQ(b.Font().Color, clAqua);
    }
}

TEST(WizardForm, TheOtherControlsHaveTheirDesignedProperties) {
    Wizard w;
    TSDIAppForm& f = w.form;
    EXPECT_EQ(f.Memo1.Alignment(), taCenter);
    EXPECT_EQ(f.Memo1.BorderStyle(), bsNone);
    EXPECT_EQ(f.Memo1.Color(), clSilver);
    EXPECT_TRUE(f.Memo1.ReadOnly());
    EXPECT_EQ(f.Memo1.ScrollBars(), ssVertical);
    // Compared with the shared list of licence lines, so this shows that the memo is filled from
    // it and says nothing about the wording.
    EXPECT_EQ(f.Memo1.Lines(), LicenceLines());
    EXPECT_EQ(f.Label1.Caption(), "Select a directory to install to");
    EXPECT_EQ(f.Label2.Caption(), "Select components to install");
    EXPECT_EQ(f.StatusLabel.Caption(), "");
    EXPECT_EQ(f.StatusLabel.Alignment(), taCenter);
    EXPECT_FALSE(f.StatusLabel.AutoSize());
    EXPECT_EQ(f.StatusLabel.Font().Height, -21);
    EXPECT_EQ(f.DirectoryListBox1.ItemHeight(), 16);
    EXPECT_EQ(f.DriveComboBox1.DirList(), &f.DirectoryListBox1);
    EXPECT_EQ(f.CubeAnim.Interval(), 100);
    // Frames run from 0 to 14 and then start over; the test of a successful run counts on this
    // when it takes its total modulo 15.
    EXPECT_EQ(f.CubeAnim.FrameCount, 15);
    EXPECT_EQ(f.CubeAnim.Frame(), 0);
    EXPECT_FALSE(f.CubeAnim.Play());
    EXPECT_EQ(f.CubeAnim.TransparentColor(), clBackground);
    EXPECT_EQ(f.CubeAnim.BitMap().size(), QSize(1536, 96));
    EXPECT_FALSE(f.Memo2.isEnabled());
    EXPECT_EQ(f.Memo2.Color(), clNavy);
    // Compared character by character, including the blanks at the end of some lines.
    EXPECT_EQ(f.Memo2.Lines(),
              (std::vector<std::string>{"VexlorNUK is finished installing.", "",
                                        "Be sure to familiarize yourself with the on-line ",
                                        "help to learn about some hidden tricks and ",
                                        "other tips on using the NUK to it's fullest.", "",
                                        "We hope you enjoy the software!"}));
    EXPECT_EQ(f.Image1.Picture().size(), QSize(500, 375));
    // The Install and Status pages show the same picture, at the same place and size.
    EXPECT_EQ(f.Image2.Picture(), f.Image4.Picture());
}

TEST(WizardForm, ThePagesGoForwardByTheirButtons) {
    Wizard w;
    const char* names[] = {"installer_page_splash", "installer_page_agreement",
                           "installer_page_install", "installer_page_status"};
    controls::TYPushButton* forward[] = {&w.form.YPushButton2, &w.form.YPushButton4,
                                         &w.form.YPushButton6};
    // Four pages but three clicks: the page is checked and saved before its button is pressed, and
    // the loop stops at Status, where the next button would start the install.
    for (int page = 0; page < 4; ++page) {
        EXPECT_EQ(w.form.WizBook.PageIndex(), page);
        testing::SaveImage(names[page], picture(w.form));
        if (page < 3) w.click(*forward[page]);
    }
    EXPECT_TRUE(w.form.isVisible());
}

TEST(WizardForm, TheClosingButtonsCloseTheForm) {
    struct Case {
        const char* name;
        int page;
        // A pointer to member, since every case makes its own form and no button exists yet when
        // the table is built.
        controls::TYPushButton TSDIAppForm::*button;
    } cases[] = {{"Exit on Splash", 0, &TSDIAppForm::YPushButton1},
                 {"I Disagree", 1, &TSDIAppForm::YPushButton3},
                 {"Exit on Install", 2, &TSDIAppForm::YPushButton5},
                 {"Exit on Finished", 4, &TSDIAppForm::YPushButton7}};
    for (const Case& c : cases) {
        Wizard w;
        // Jumps straight to the page. Finished would otherwise take a complete install to reach.
        w.form.WizBook.setPageIndex(c.page);
        w.click(w.form.*c.button);
        EXPECT_FALSE(w.form.isVisible()) << c.name;
        // Leaving asks for no confirmation on any of these pages.
        EXPECT_TRUE(w.dialogs.asked.empty()) << c.name;
    }
}

TEST(WizardForm, TheFolderListStartsAtHomeAndSetsTheEditWhenOpened) {
    Wizard w;
    // The list reports paths with symbolic links resolved, and a temporary folder may well lie
    // behind one. The edit starts with the unresolved path, which is why the first check uses
    // scratch.path() instead.
    const std::string home =
        QDir(QString::fromStdString(w.scratch.path())).canonicalPath().toStdString();
    fs::create_directory(home + "/songs");
    fs::create_directory(home + "/tools");
    TDirectoryListBox& list = w.form.DirectoryListBox1;
    list.setDirectory(home);  // shows the new folders; still no change of the edit
    EXPECT_EQ(w.form.DirEdit.Text(), w.scratch.path() + "/VNUK2");
    // The list has to be on the visible page before it can be clicked.
    w.form.WizBook.setPageIndex(2);
    int songs = -1;
    for (int i = 0; i < list.Count(); ++i)
        if (list.PathAt(i) == home + "/songs") songs = i;
    // Stops here if the folder is not listed, as -1 is no row to click on.
    ASSERT_GE(songs, 0);
    // Item views take mouse events on their viewport, and visualRect gives its answer in viewport
    // coordinates. The key press further down goes to the list itself.
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, Qt::NoModifier,
                       list.visualRect(list.model()->index(songs, 0)).center());
    // The opened folder replaces the whole text; no "/VNUK2" is added to it.
    EXPECT_EQ(w.form.DirEdit.Text(), home + "/songs");
    // Enter on the line of the folder above goes back up.
    for (int i = 0; i < list.Count(); ++i)
        if (list.PathAt(i) == home) list.setItemIndex(i);
    QTest::keyClick(&list, Qt::Key_Return);
    EXPECT_EQ(w.form.DirEdit.Text(), home);
}

TEST(WizardForm, EachComponentBoxTogglesOnItsOwn) {
    Wizard w;
    w.form.WizBook.setPageIndex(2);
    const Component all[] = {
        Component::TrackEditor,   Component::StepGrid,   Component::MuteControls,
        Component::PhraseEditor,  Component::SongEditor, Component::PlaybackControls,
        Component::QuibboScrimbo, Component::HelpFiles,  Component::SampleFiles};
    for (Component c : all) {
        // Turns one box off, and the second click turns it on again, so every round begins with
        // all nine on. The inner loop expects exactly the clicked box to be off.
        w.click(w.form.Box(c));
        for (Component other : all)
            EXPECT_EQ(w.form.Box(other).Checked(), other != c) << int(c) << " " << int(other);
        w.click(w.form.Box(c));
        EXPECT_TRUE(w.form.Box(c).Checked());
    }
    w.click(w.form.Box(Component::MuteControls));
    w.click(w.form.Box(Component::HelpFiles));
    testing::SaveImage("installer_page_install_some_boxes_off", picture(w.form));
}

TEST(WizardForm, ASuccessfulRunShowsTheFinishedPage) {
    Wizard w;
    // With the target folder in place the run has nothing to ask.
    fs::create_directory(w.target());
    w.goToStatus();
    w.click(w.form.StartBtn);
    EXPECT_TRUE(w.dialogs.asked.empty());
    EXPECT_EQ(w.form.WizBook.ActivePage(), "Finished");
    // The label is not cleared at the end and keeps the text of the last step.
    EXPECT_EQ(w.form.StatusLabel.Caption(), "Creating Program Manager Groups ...");
    // CreateGroup, ShowGroup and four AddItem commands.
    EXPECT_EQ(w.commands().size(), 6u);
    // All components are on by default, so the target must end up with the same contents as the
    // source.
    EXPECT_EQ(contentsOf(w.target()), contentsOf(w.source()));
    int frames = 0;
    // Each file is expected to advance the cube once per block, rounded up, and once more. A file
    // of exactly kBlockSize bytes gives 1 + 1 = 2, one byte more gives 2 + 1 = 3, and an empty
    // file gives 1.
    for (const Fixture& f : tableFixtures())
        frames += static_cast<int>((f.size + kBlockSize - 1) / kBlockSize) + 1;
    // The count starts at frame 0 and must match exactly, so frames have to come from the copying
    // and not from the clock.
    EXPECT_EQ(w.form.CubeAnim.Frame(), frames % 15);
    EXPECT_FALSE(w.form.CubeAnim.Play());
    testing::SaveImage("installer_page_finished", picture(w.form));
}

TEST(WizardForm, AFailedRunShowsTheFailureBoxAndCloses) {
    Wizard w;
    fs::create_directory(w.target());
    // Makes the run stop and ask about this file. No answers are scripted, so the question gets
    // Yes and the file is skipped.
    fs::remove(w.source() + "/pavlet.txt");
    w.goToStatus();
    // Caught in the middle of the run, at the question about the missing file.
    w.dialogs.onAsk = [&](const DialogRequest& r) {
        // The handler is called for the failure box too, whose text does not name the file. By
        // then the label has moved on, so the checks below would not fit.
        if (r.text.find("pavlet.txt") == std::string::npos) return;
        testing::SaveImage("installer_page_status_mid_run", picture(w.form));
        EXPECT_EQ(w.form.StatusLabel.Caption(), "Copying Track Editor ... ");
        // Something was already copied before this question came up.
        EXPECT_NE(w.form.CubeAnim.Frame(), 0);
    };
    w.click(w.form.StartBtn);
    // Skipping does not end the run: the other steps are carried out, and the failure is told
    // once, after them.
    ASSERT_EQ(w.dialogs.asked.size(), 2u);
    EXPECT_EQ(w.dialogs.asked[0].text,
              "File " + w.source() + "/pavlet.txt doesn't seem to exist.  Skip it?");
    EXPECT_EQ(w.dialogs.asked[1].text,
              "An error occured during installation.  Check archive and install again!");
    EXPECT_EQ(w.dialogs.asked[1].caption, "Error");
    EXPECT_EQ(w.dialogs.asked[1].type, mtError);
    EXPECT_EQ(w.dialogs.asked[1].buttons, unsigned(mbOK));
    EXPECT_FALSE(w.form.isVisible());
    EXPECT_EQ(w.commands().size(), 6u);  // the skipped file's group was made
}

TEST(WizardForm, DecliningToCreateTheFolderFailsAndCloses) {
    Wizard w;
    // Answers only the first question. The failure box that follows finds the script empty and
    // gets OK.
    w.dialogs.answers = {mrNo};
    w.goToStatus();
    w.click(w.form.StartBtn);
    ASSERT_EQ(w.dialogs.asked.size(), 2u);
    EXPECT_EQ(w.dialogs.asked[0].text, "Target directory doesn't exist!  Create it?");
    EXPECT_EQ(w.dialogs.asked[1].text, kFailureText);
    EXPECT_FALSE(w.form.isVisible());
    // After the refusal not even an empty target folder may be left behind.
    EXPECT_FALSE(fs::exists(w.target()));
}

TEST(WizardForm, AnInputOutputErrorKeepsTheStatusPageAndStartWorksAgain) {
    Wizard w;
    // Creates the target folder as well, so the run does not ask about it and gets as far as
    // copying onto the folder named korbel.
    fs::create_directories(w.target() + "/korbel");  // nothing can replace a folder
    w.goToStatus();
    w.click(w.form.StartBtn);
    ASSERT_EQ(w.dialogs.asked.size(), 1u);
    EXPECT_EQ(w.dialogs.asked[0].text, w.target() + "/korbel: Is a directory");
    EXPECT_EQ(w.dialogs.asked[0].caption, "VexlorNUK 2.5 Installer");
    EXPECT_EQ(w.dialogs.asked[0].type, mtError);
    // Unlike a skipped file or a declined folder, this error leaves the form open for another try.
    // The label still names the step that failed.
    EXPECT_TRUE(w.form.isVisible());
    EXPECT_EQ(w.form.WizBook.ActivePage(), "Status");
    EXPECT_EQ(w.form.StatusLabel.Caption(), "Copying Drum Config Editor ... ");
    // The groups are made only after the copying, so nothing has been sent yet.
    EXPECT_TRUE(w.commands().empty());

    // remove takes away only an empty folder, so this also needs the failed copy to have put
    // nothing into it.
    fs::remove(w.target() + "/korbel");
    w.click(w.form.StartBtn);
    // The list of requests is not cleared between runs, so a count still at 1 means that the
    // second run asked nothing.
    EXPECT_EQ(w.dialogs.asked.size(), 1u);
    EXPECT_EQ(w.form.WizBook.ActivePage(), "Finished");
    EXPECT_EQ(w.commands().size(), 6u);  // no item twice
}

}  // namespace
}  // namespace vn::installer
