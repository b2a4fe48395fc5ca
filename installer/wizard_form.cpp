/*
 * Builds the installer's window in code and leads the user through its five pages: splash,
 * licence, choices, progress and finish. The constructor lays out the pages, connects the handlers
 * and shows page 0; after that the buttons move WizBook by page index or close the form. The start
 * button runs an InstallSequence, which reads the chosen folder and the component boxes and
 * reports back through Bridge. ProgMan1 is handed to the sequence for the menu group. Page order
 * and the order in which controls are placed both carry meaning, so calls should not be moved
 * around lightly.
 */
#include "installer/wizard_form.h"

#include <QDir>

#include "installer/art.h"
#include "platform/gui/application.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/exception_handler.h"

namespace vn::installer {

using namespace vn::gui;
using controls::TRadBevel;
using controls::TVexlorChk;
using controls::TYPushButton;

namespace {

// The height is handed over as a negative number, and bold is always set; more adds further
// styles, as fsItalic does for the start button.
TFont arialBold(int pixels, TColor color, TFontStyles more = 0) {
    TFont f;
    f.Name = "Arial";
    f.Height = -pixels;
    f.Style = fsBold | more;
    f.Color = color;
    return f;
}

// A control goes onto its parent above the ones placed before it.
template <typename Control>
Control& place(Control& control, QWidget* parent, int left, int top, int width, int height) {
    // Qt hides a widget when its parent changes, so show() has to come after this call.
    control.setParent(parent);
    control.setBounds(left, top, width, height);
    control.show();
    return control;
}

// Gives the buttons of all pages the same navy face and edges; position, caption and font are left
// to the caller.
void button(TYPushButton& b, QWidget* page, int left, int top, int width, int height,
            const char* caption, const TFont& font) {
    place(b, page, left, top, width, height);
    b.setCaption(caption);
    b.setFont(font);
    b.setColorFace(clNavy);
    b.setColorHighlight(clBlue);
    b.setColorShadow(clBlack);
}

// A frame has to be placed before the controls it surrounds, or it would lie on top of them.
void bevel(TRadBevel& b, QWidget* page, int left, int top, int width, int height) {
    place(b, page, left, top, width, height);
    b.setShadowColor(clBlack);
    b.setHiliteColor(clBlue);
}

// Sets up one component box, ticked from the start, so an untouched page installs everything. The
// height is fixed at 25 while most rows are 20 apart, so a box reaches a few pixels into the next
// one, which lies above it.
void component(TVexlorChk& c, QWidget* page, int left, int top, int width, const char* caption,
               int16_t group) {
    place(c, page, left, top, width, 25);
    c.setCaptionMargin(6);
    c.setLedWidth(12);
    c.setLedHeight(12);
    c.setBevelWidth(2);
    c.setLedBevel(1);
    c.setDrawButton(false);
    c.setUnlitColor(clTeal);
    c.setLitColor(clAqua);
    c.setUnlitHilite(clAqua);
    c.setLitHilite(clWhite);
    c.setUnliteShadow(clBlack);
    c.setLitShadow(clTeal);
    c.setColorFace(clGray);
    c.setColorHilite(clBlue);
    c.setColorShadow(clBlack);
    c.setColor(clNavy);  // the page shows through as the box's background
    c.setFont(arialBold(11, clAqua));
    c.setCaption(caption);
    // The callers pass a different number for each box, so no two boxes share a group.
    c.setGroupIndex(group);
    c.setChecked(true);
}

// The size comes from the picture itself, so a picture of another size changes the layout without
// a change here.
void image(TImage& i, QWidget* page, int left, int top, const QImage& picture) {
    place(i, page, left, top, picture.width(), picture.height());
    i.setAutoSize(true);
    i.setPicture(picture);
}

void label(TLabel& l, QWidget* page, int left, int top, int width, int height,
           const std::string& caption, const TFont& font) {
    place(l, page, left, top, width, height);
    l.setFont(font);
    l.setColor(clNavy);  // drawn over the frame it names, as a caption is
    l.setCaption(caption);
}

}  // namespace

const std::vector<std::string>& LicenceLines() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for callers.
    static const std::vector<std::string> lines = {
        "vexlorNUK 2.5",
        "Licence Agreement",
        "",
        "Please read this agreement before you install.",
        "",
        "vexlorNUK is given to you as it is, without",
        "warranty of any kind. It may not suit your music,",
        "your computer or your taste, and no one who made it",
        "is liable for what it does or fails to do.",
        "",
        "You may install it on every computer you use,",
        "keep copies for yourself, and give unchanged",
        "copies to others free of charge.",
        "",
        "The songs, drum maps and command maps you make",
        "with it are yours.",
        "",
        "Do not sell vexlorNUK, and do not pass it on",
        "without this agreement.",
        "",
        "Choose \"I Agree\" to accept these terms and go on,",
        "or \"I Disagree\" to leave the installer."};
    return lines;
}

const std::vector<std::string>& FinishedLines() {
    // The spaces at the ends of some lines are part of the text that the memo is given.
    static const std::vector<std::string> lines = {
        "VexlorNUK is finished installing.",
        "",
        "Be sure to familiarize yourself with the on-line ",
        "help to learn about some hidden tricks and ",
        "other tips on using the NUK to it's fullest.",
        "",
        "We hope you enjoy the software!"};
    return lines;
}

// The form as the install sequence sees it: boxes, status line, cube and window.
class TSDIAppForm::Bridge : public InstallQuestions, public InstallStatus, public InstallAnimation {
  public:
    // Holds the form by reference and owns nothing, so a Bridge must not outlive its form.
    // DoInstall keeps it as a local for that reason.
    explicit Bridge(TSDIAppForm& form) : form_(form) {}
    int Ask(const std::string& text, const std::string& caption, unsigned flags) override {
        // Hands back the answer of the message box as it is; what it means for the install is
        // decided by the caller.
        return MessageBox(text, caption, flags);
    }
    // Painted at once: the run handles no events until it is done.
    void ShowStatus(const std::string& text) override {
        form_.StatusLabel.setCaption(text);
        form_.StatusLabel.repaint();
    }
    void BringToFront() override {
        form_.raise();
        form_.activateWindow();
    }
    void StepFrame() override {
        // Moves the cube by hand, one frame per call, and paints it at once. Since no events are
        // handled during the run, a timer could not move it.
        form_.CubeAnim.setFrame(form_.CubeAnim.Frame() + 1);
        form_.CubeAnim.repaint();
    }
    void Stop() override { form_.CubeAnim.setPlay(false); }

  private:
    TSDIAppForm& form_;
};

// Takes over the given transport, or makes an XdgMenuTransport when it is null. A caller can thus
// put another transport in the place of the real menu.
TSDIAppForm::TSDIAppForm(std::unique_ptr<GroupTransport> transport)
    : ProgMan1(transport ? std::move(transport) : std::make_unique<XdgMenuTransport>()),
      SourceFolder(TApplication::ExeFolder() + "/") {
    setObjectName("SDIAppForm");
    setCaption("vexlorNUK 2.5 Installer");
    setBorderStyle(bsSingle);
    setBorderIcons(0);  // a title bar with no boxes
    setPosition(poScreenCenter);
    setLeftTop(93, 64);
    setClientSize(632, 453);
    TFont systemFont;
    systemFont.Name = "System";
    systemFont.Height = -13;
    setFont(systemFont);

    // The gradient fills the client area and is placed first, so the panel and its pages lie above
    // it.
    FountainFill1.setParent(this);
    FountainFill1.setFromColor(clRed);
    FountainFill1.setToColor(clNavy);
    FountainFill1.setSteps(128);
    FountainFill1.setAlign(alClient);
    FountainFill1.show();
    place(RadPanel1, this, 66, 19, 506, 415);
    RadPanel1.setHiliteColor(clMaroon);
    RadPanel1.setShadowColor(clBlue);
    RadPanel1.setBevelWidth(3);
    WizBook.setParent(&RadPanel1);
    // The book sits inside the panel's bevel of 3 pixels: 506 less 3 on both sides is 500, and 415
    // less 6 is 409. A change of the bevel width or the panel size has to be followed here.
    WizBook.setBounds(3, 3, 500, 409);
    WizBook.setColor(clNavy);
    WizBook.show();
    // The pages must exist before setPageIndex below can choose one, and before the design methods
    // use them as parents.
    designPages();
    // Connected after the pages are filled, so setting the first folder and the drive list does
    // not run the form's own handlers.
    connectHandlers();
    ProgMan1.ShowGroup = activateNormalSize;
    WizBook.setPageIndex(0);
}

TSDIAppForm::~TSDIAppForm() = default;

// The order of the AddPage calls fixes the page numbers 0 to 4. The click handlers use 1 and 2
// directly and otherwise step by one, so a new page in between changes where they lead.
void TSDIAppForm::designPages() {
    SplashPage = WizBook.AddPage("Splash");
    AgreementPage = WizBook.AddPage("Agreement");
    InstallPage = WizBook.AddPage("Install");
    StatusPage = WizBook.AddPage("Status");
    FinishedPage = WizBook.AddPage("Finished");
    designSplash();
    designAgreement();
    designInstall();
    designStatus();
    designFinished();
}

void TSDIAppForm::designSplash() {
    // Placed before the buttons, which would otherwise disappear behind it wherever they overlap.
    image(Image1, SplashPage, 0, 0, SplashPicture());
    button(YPushButton1, SplashPage, 121, 379, 123, 25, "Exit", arialBold(11, clAqua));
    button(YPushButton2, SplashPage, 255, 379, 123, 25, "Continue", arialBold(11, clAqua));
}

void TSDIAppForm::designAgreement() {
    // The frame starts one pixel left of and above the memo and ends a little beyond it, so a thin
    // edge stays visible around the text.
    bevel(RadBevel1, AgreementPage, 5, 6, 491, 363);
    place(Memo1, AgreementPage, 6, 7, 489, 360);
    Memo1.setAlignment(taCenter);
    Memo1.setBorderStyle(bsNone);
    Memo1.setColor(clSilver);
    Memo1.setFont(arialBold(11, clBlack));
    // The text can be scrolled and read but not changed.
    Memo1.setReadOnly(true);
    Memo1.setScrollBars(ssVertical);
    Memo1.setLines(LicenceLines());
    button(YPushButton3, AgreementPage, 120, 376, 123, 25, "I Disagree", arialBold(11, clAqua));
    button(YPushButton4, AgreementPage, 256, 376, 123, 25, "I Agree", arialBold(11, clAqua));
}

// Lays out the banner, the folder choice on the left and the component boxes on the right. Frames
// come before their contents throughout, because later controls cover earlier ones.
void TSDIAppForm::designInstall() {
    QWidget* page = InstallPage;
    bevel(RadBevel7, page, 20, 17, 460, 159);
    bevel(RadBevel2, page, 9, 198, 203, 167);
    // The label spans 192 to 206 and the frame's top edge is at 198, so the caption interrupts the
    // edge like the title of a group box. It must be placed after the frame.
    label(Label1, page, 17, 192, 160, 14, "Select a directory to install to",
          arialBold(11, clAqua));
    bevel(RadBevel3, page, 18, 238, 184, 97);
    bevel(RadBevel4, page, 18, 337, 184, 22);
    bevel(RadBevel5, page, 18, 213, 184, 23);
    bevel(RadBevel6, page, 217, 198, 275, 167);
    label(Label2, page, 225, 192, 157, 14, "Select components to install", arialBold(11, clAqua));
    image(Image2, page, 21, 18, BannerPicture());
    // The captions here and the cases in Box must agree, since some members are named differently
    // from what they show: Plonka is the Step Grid and Melwixitor the Song Editor.
    component(TrackEditor, page, 221, 210, 99, "Track Editor", 666);
    component(Plonka, page, 221, 230, 99, "Step Grid", 1);
    component(MuteControls, page, 221, 250, 107, "Mute Controls", 2);
    component(PhraseEditor, page, 221, 270, 99, "Phrase Editor", 3);
    component(Melwixitor, page, 221, 288, 99, "Song Editor", 4);
    component(Playback, page, 221, 308, 127, "Playback Controls", 5);
    component(QuibboScrimbo, page, 221, 328, 123, "Quibbo Scrimbo", 6);
    component(HelpFiles, page, 363, 210, 99, "Help Files", 7);
    component(SampleFiles, page, 363, 230, 99, "Sample Files", 8);

    const std::string home = QDir::homePath().toStdString();
    place(DirectoryListBox1, page, 19, 238, 181, 96);
    DirectoryListBox1.setBorderStyle(bsSingle);
    DirectoryListBox1.setFont(arialBold(11, clBlack));
    DirectoryListBox1.setItemHeight(16);
    DirectoryListBox1.setDirectory(home);  // from code: DirEdit keeps its text
    place(DriveComboBox1, page, 19, 338, 181, 20);
    DriveComboBox1.setFont(arialBold(11, clBlack));
    // Ties the drive box to the folder list, so the list has to be set up first.
    DriveComboBox1.setDirList(&DirectoryListBox1);
    place(DirEdit, page, 19, 214, 181, 21);
    DirEdit.setBorderStyle(bsSingle);
    DirEdit.setFont(arialBold(11, clWindowText));
    // A home of / would give a double slash, so it is handled apart: /home/user gives
    // /home/user/VNUK2, and / gives /VNUK2.
    DirEdit.setText(home == "/" ? "/VNUK2" : home + "/VNUK2");
    button(YPushButton5, page, 120, 374, 123, 25, "Exit", arialBold(11, clAqua));
    button(YPushButton6, page, 256, 374, 123, 25, "Continue", arialBold(11, clAqua));
}

void TSDIAppForm::designStatus() {
    QWidget* page = StatusPage;
    bevel(RadBevel10, page, 20, 206, 461, 105);
    bevel(RadBevel11, page, 23, 209, 98, 98);
    image(Image4, page, 21, 18, BannerPicture());
    // Placed after the banner here, so the frame lies over the picture; on the install page the
    // order is the other way round.
    bevel(RadBevel9, page, 20, 17, 460, 159);
    // 96 pixels square, one pixel inside the 98 pixel frame at 23, 209.
    place(CubeAnim, page, 24, 210, 96, 96);
    CubeAnim.setInterval(100);
    CubeAnim.FrameCount = kCubeFrames;
    CubeAnim.setFrame(0);
    // The cube stands still at first; Bridge::StepFrame moves it while the install runs.
    CubeAnim.setPlay(false);
    CubeAnim.Reverse = false;
    CubeAnim.setTransparentColor(clBackground);  // a system colour: the frames are opaque
    CubeAnim.setBitMap(CubeStrip());
    // Empty until the run sends its first text through Bridge::ShowStatus.
    label(StatusLabel, page, 136, 244, 329, 24, "", arialBold(21, clAqua));
    StatusLabel.setAlignment(taCenter);
    button(StartBtn, page, 150, 340, 211, 43, "START!", arialBold(21, clRed, fsItalic));
}

void TSDIAppForm::designFinished() {
    place(Memo2, FinishedPage, 17, 70, 467, 183);
    Memo2.setAlignment(taCenter);
    Memo2.setBorderStyle(bsNone);
    Memo2.setColor(clNavy);
    Memo2.setFont(arialBold(21, clAqua));
    Memo2.setLines(FinishedLines());
    // Disabled as well as uneditable in effect: it takes neither focus nor input, so it behaves
    // like a plain text on the page.
    Memo2.setEnabled(false);
    button(YPushButton7, FinishedPage, 145, 308, 211, 43, "Exit", arialBold(21, clAqua));
}

// The handlers hold this, and the controls are members of the form, so both go away together.
void TSDIAppForm::connectHandlers() {
    YPushButton1.OnClick = [this](TControl*) { YPushButton1Click(); };
    YPushButton2.OnClick = [this](TControl*) { YPushButton2Click(); };
    YPushButton3.OnClick = [this](TControl*) { YPushButton3Click(); };
    YPushButton4.OnClick = [this](TControl*) { YPushButton4Click(); };
    // Leaving from the install page does the same as refusing the licence, so the two buttons
    // share one handler.
    YPushButton5.OnClick = [this](TControl*) { YPushButton3Click(); };
    YPushButton6.OnClick = [this](TControl*) { YPushButton6Click(); };
    // An input/output error of the run goes to the application's handler; the page stays.
    StartBtn.OnClick = [this](TControl*) { Guarded([&] { StartBtnClick(); }); };
    YPushButton7.OnClick = [this](TControl*) { YPushButton7Click(); };
    DirectoryListBox1.OnChange = [this](TDirectoryListBox*) { DirectoryListBox1Change(); };
}

// Links the component a sequence asks about to the box on the install page. A new component needs
// a case here as well as a box in designInstall.
TVexlorChk& TSDIAppForm::Box(Component c) {
    switch (c) {
        case Component::TrackEditor:
            return TrackEditor;
        case Component::StepGrid:
            return Plonka;
        case Component::MuteControls:
            return MuteControls;
        case Component::PhraseEditor:
            return PhraseEditor;
        case Component::SongEditor:
            return Melwixitor;
        case Component::PlaybackControls:
            return Playback;
        case Component::QuibboScrimbo:
            return QuibboScrimbo;
        case Component::HelpFiles:
            return HelpFiles;
        case Component::SampleFiles:
            return SampleFiles;
    }
    // Reached just by a value outside the listed cases; a reference has to be returned on that
    // path too.
    return SampleFiles;
}

void TSDIAppForm::YPushButton1Click() { Close(); }
void TSDIAppForm::YPushButton2Click() { WizBook.setPageIndex(1); }
void TSDIAppForm::YPushButton3Click() { Close(); }
// The licence page is left forward through this handler alone, so agreeing is what opens the
// install page.
void TSDIAppForm::YPushButton4Click() { WizBook.setPageIndex(2); }
// Replaces the whole text with the chosen folder. A typed path is lost, and the VNUK2 of the first
// suggestion is not added again.
void TSDIAppForm::DirectoryListBox1Change() { DirEdit.setText(DirectoryListBox1.Directory()); }
// Leads from the install page, 2, to the status page, 3. Nothing is installed yet; that waits for
// the start button.
void TSDIAppForm::YPushButton6Click() { WizBook.setPageIndex(WizBook.PageIndex() + 1); }
void TSDIAppForm::YPushButton7Click() { Close(); }

// Success leads to the last page; a false result shows the failure box and closes the form. An
// exception skips both and reaches the Guarded call in connectHandlers, so the form stays open on
// this page.
void TSDIAppForm::StartBtnClick() {
    if (DoInstall()) {
        WizBook.setPageIndex(WizBook.PageIndex() + 1);
        return;
    }
    MessageBox(kFailureText, kErrorCaption, MB_OK | MB_ICONERROR);
    Close();
}

bool TSDIAppForm::DoInstall() {
    // One object fills the three roles the sequence asks for: questions, status and animation. It
    // is declared before the sequence, so it is destroyed after it.
    Bridge bridge(*this);
    InstallSequence sequence(bridge, bridge, bridge, ProgMan1);
    // The folder text is read once, at the start. The boxes are read through the callback when the
    // sequence asks, so the form must stay alive for the whole call.
    return sequence.DoInstall(SourceFolder, DirEdit.Text(),
                              [this](Component c) { return Box(c).Checked(); });
}

}  // namespace vn::installer
