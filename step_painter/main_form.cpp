/*
 * Builds the painter's window and passes its events on. The command buttons, tabs and arrows call
 * the StepEditor, which reads and writes the steps, while the pattern and track choosers call the
 * engine directly and wait for its notification to come back through EngineMessage. The
 * constructor makes the controls, then the editor over DrawBox1, and leaves the engine to
 * FormCreate. The two dialogs are borrowed pointers, null until UseDialogs, and a shutdown
 * notification cancels an open one before the window closes.
 */
#include "step_painter/main_form.h"

#include "client/engine_binding.h"
#include "client/engine_client_start.h"
#include "platform/gui/application.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/exceptions.h"
#include "step_painter/notifications.h"

namespace vn::step_painter {

using namespace vn::gui;
using controls::TRadBevel;
using controls::TRadPanel;
using controls::TYPushButton;

namespace {

// The Qt parent owns the new control and deletes it, so the form can keep plain pointers; the
// helpers below work the same way.
TRadPanel* panel(QWidget* parent, int left, int top, int width, int height) {
    auto* p = new TRadPanel(parent);
    p->setBounds(left, top, width, height);
    p->setHiliteColor(clBtnHighlight);
    p->setShadowColor(clBtnShadow);
    p->setFont(PainterFont());
    return p;
}

TRadBevel* bevel(QWidget* parent, int left, int top, int width, int height) {
    auto* b = new TRadBevel(parent);
    b->setBounds(left, top, width, height);
    b->setHiliteColor(clBtnHighlight);
    b->setShadowColor(clBtnShadow);
    return b;
}

TYPushButton* commandButton(QWidget* parent, int left, int width, const char* caption,
                            std::function<void()> click) {
    auto* b = new TYPushButton(parent);
    b->setBounds(left, 0, width, 17);
    b->setCaption(caption);
    b->setFont(PainterFont());
    b->OnClick = [click = std::move(click)](TControl*) { click(); };
    return b;
}

TEdit* numberEdit(QWidget* parent, int left, std::function<void(char&)> keyPress) {
    auto* e = new TEdit(parent);
    e->setBounds(left, 7, 21, 17);
    e->setBorderStyle(bsNone);
    e->setColor(clBtnFace);
    e->setFont(PainterFont());
    // Stands only until the editor's first refresh writes the real number through
    // ShowPatternAndTrack.
    e->setText("255");
    // The key goes on by reference, so the handler works on the edit's own variable and not on a
    // copy.
    e->OnKeyPress = [keyPress = std::move(keyPress)](TEdit*, char& key) { keyPress(key); };
    e->CharFilter = IsDigit;
    return e;
}

TSpinButton* spin(QWidget* parent, int left, std::function<void()> down, std::function<void()> up) {
    auto* s = new TSpinButton(parent);
    s->setBounds(left, 3, 15, 24);
    s->OnDownClick = [down = std::move(down)](TSpinButton*) { down(); };
    s->OnUpClick = [up = std::move(up)](TSpinButton*) { up(); };
    return s;
}

TLabel* label(QWidget* parent, int left, const char* caption) {
    auto* l = new TLabel(parent);
    l->setFont(PainterFont());
    l->setCaption(caption);
    l->setLeftTop(left, 8);
    return l;
}

// The arrows' symbol font lacks here: the arrow characters of DejaVu Sans stand in.
TRoundBtn* arrow(QWidget* parent, int left, int top, const char* caption,
                 std::function<void()> released) {
    auto* b = new TRoundBtn(parent);
    b->setBounds(left, top, 36, 36);
    b->setCaption(caption);
    TFont f;
    f.Name = "DejaVu Sans";
    f.Height = -27;
    f.Style = fsBold;
    f.Color = clBtnShadow;
    b->setFont(f);
    b->SetColorHilite(clBtnHighlight);
    b->SetColorShadow(clBtnShadow);
    b->SetColorFocus(clBtnHighlight);
    b->Cancel = true;
    // TRoundBtn starts outside the tab order; without this an arrow would get the focus, and with
    // it the keys, only after a mouse press.
    b->setTabStop(true);
    // Any button, and the release of Enter, Space or Esc: the position does not count.
    b->OnMouseUp = [released = std::move(released)](TControl*, TMouseButton, TShiftState, int,
                                                    int) { released(); };
    return b;
}

// Lowers the stay-on-top windows while a dialog runs, and raises them again however the
// command ends (a conversion error included).
class TopMostsNormalized {
  public:
    // With no application object there is nothing to lower, and the destructor makes the same test
    // for itself.
    TopMostsNormalized() {
        if (TApplication* app = Application()) app->NormalizeTopMosts();
    }
    ~TopMostsNormalized() {
        if (TApplication* app = Application()) app->RestoreTopMosts();
    }
    // A copy's destructor would raise the windows a second time, perhaps while the dialog still
    // runs.
    TopMostsNormalized(const TopMostsNormalized&) = delete;
    TopMostsNormalized& operator=(const TopMostsNormalized&) = delete;
};

}  // namespace

// The engine is not touched here, so the caller can still set the folder between construction and
// Create. The build steps depend on their order: the choosers are placed inside RadPanel1 and the
// arrows copy its colours, so the bars panel comes before both, and the editor needs DrawBox1.
TSDIAppForm::TSDIAppForm(QWidget* parent) : TForm(parent), folder_(client::programFolder()) {
    setCaption(kPainterTitle);
    setBorderStyle(bsSingle);
    setBorderIcons(biSystemMenu | biMinimize);
    setFormStyle(fsStayOnTop);
    setFont(PainterFont());
    setClientSize(399, 215);
    setLeftTop(103, 181);
    buildCommandStrip();
    buildBarsPanel();
    buildChoosers();
    buildArrows();
    editor_ = std::make_unique<StepEditor>(*DrawBox1);
    // Must be set before FormCreate runs: the editor's Start refreshes at once, and that refresh
    // fills the two number fields.
    editor_->OnShowPatternAndTrack = [this] { ShowPatternAndTrack(); };
    OnCreate = [this](TForm*) { FormCreate(); };
    OnDestroy = [this](TForm*) { FormDestroy(); };
}

TSDIAppForm::~TSDIAppForm() {
    // The engine goes while the controls still exist.
    if (OnDestroy) {
        OnDestroy(this);
        // Rules out a second call from the base destructor, when the members of this class are
        // already gone.
        OnDestroy = nullptr;
    }
}

void TSDIAppForm::buildCommandStrip() {
    Panel1 = panel(this, 0, 0, 399, 17);
    Panel1->setBevelOuter(controls::bvNone);
    YPushButton7 = commandButton(Panel1, 0, 80, "Set To", [this] { YPushButton7Click(); });
    YPushButton7->setAlign(alLeft);
    YPushButton6 = commandButton(Panel1, 80, 80, "Random", [this] { YPushButton6Click(); });
    YPushButton2 = commandButton(Panel1, 160, 80, "Alias", [this] { AliasBtnClick(); });
    YPushButton3 = commandButton(Panel1, 240, 80, "Undo", [this] { YPushButton3Click(); });
    // One pixel narrower than the others: 4 x 80 + 79 fills the 399 pixels of the strip.
    YPushButton1 = commandButton(Panel1, 320, 79, "Help", [this] { YPushButton1Click(); });
}

void TSDIAppForm::buildBarsPanel() {
    RadPanel1 = panel(this, 0, 17, 277, 198);
    RadPanel1->setBevelWidth(2);
    RadBevel1 = bevel(RadPanel1, 9, 9, 258, 130);
    DrawBox1 = new TDrawBox(RadPanel1);
    // 32 bars of 8 pixels take the 256 pixels of width, and the bevel of 258 x 130 at 9, 9 leaves
    // a frame of one pixel on each side.
    DrawBox1->setBounds(10, 10, 256, 128);
    DrawBox1->SetElementWidth(8);
    // Only the starting maximum; SetRangeForTrack replaces it when the current track and mode ask
    // for another.
    DrawBox1->SetMax(127);
    DrawBox1->SetMin(0);
    DrawBox1->MinRange = 0;
    DrawBox1->MaxRange = 32;
    TabSet1 = new TTabSet(RadPanel1);
    TabSet1->setBounds(2, 146, 273, 20);
    TabSet1->setFont(PainterFont());
    // The order is tied to the editor's modes, since TabSet1Click sends the tab's index plus one;
    // moving a tab changes which parameter it edits.
    TabSet1->setTabs({"Note", "Duration", "Attack", "Release"});
    TabSet1->setTabIndex(0);
    TabSet1->setUnselectedColor(clBtnShadow);
    TabSet1->OnClick = [this](TControl*) { TabSet1Click(); };
}

void TSDIAppForm::buildChoosers() {
    // Sits directly under the tabs, which end at 146 + 20 = 166.
    Panel2 = panel(RadPanel1, 2, 166, 273, 30);
    Label1 = label(Panel2, 56, "Patt:");
    RadBevel2 = bevel(Panel2, 84, 4, 27, 23);
    PatEdit = numberEdit(Panel2, 88, [this](char& key) { PatEditKeyPress(key); });
    LengthSpin = spin(
        Panel2, 110, [this] { LengthSpinDownClick(); }, [this] { LengthSpinUpClick(); });
    Label2 = label(Panel2, 139, "Track:");
    RadBevel4 = bevel(Panel2, 176, 4, 27, 23);
    TrackEdit = numberEdit(Panel2, 180, [this](char& key) { TrackEditKeyPress(key); });
    SpinButton1 = spin(
        Panel2, 202, [this] { SpinButton1DownClick(); }, [this] { SpinButton1UpClick(); });
}

void TSDIAppForm::buildArrows() {
    // The same colours as the panel beside it.
    RadPanel2 = panel(this, 277, 17, 122, 198);
    RadPanel2->setBevelWidth(2);
    RadPanel2->setColor(RadPanel1->Color());
    RadPanel2->setHiliteColor(RadPanel1->HiliteColor());
    RadPanel2->setShadowColor(RadPanel1->ShadowColor());
    // The centre is at 23 + 39 = 62 across and 60 + 39 = 99 down. The arrows are 36 wide, so up
    // and down share that column (44 + 18 = 62), and left and right share that row (81 + 18 = 99).
    RadBevel3 = bevel(RadPanel2, 23, 60, 78, 78);
    RoundBtn6 = arrow(RadPanel2, 44, 43, "\u2191", [this] { RoundBtn6MouseUp(); });
    RoundBtn3 = arrow(RadPanel2, 6, 81, "\u2190", [this] { RoundBtn3MouseUp(); });
    RoundBtn4 = arrow(RadPanel2, 82, 81, "\u2192", [this] { RoundBtn4MouseUp(); });
    RoundBtn7 = arrow(RadPanel2, 44, 119, "\u2193", [this] { RoundBtn7MouseUp(); });
    // The Tab key goes left, right, up, down, unlike the order of creation. Each call starts from
    // the button that the previous one placed, so the three calls must keep their sequence.
    QWidget::setTabOrder(RoundBtn3, RoundBtn4);
    QWidget::setTabOrder(RoundBtn4, RoundBtn6);
    QWidget::setTabOrder(RoundBtn6, RoundBtn7);
}

// The form does not own the dialogs. Null turns Set To and Random into commands that do nothing,
// and must be passed before the dialogs are destroyed, because shutDown reads the pointers as
// well.
void TSDIAppForm::UseDialogs(TSetValueDlg* setValue, TSetRandomDlg* setRandom) {
    setValueDlg_ = setValue;
    setRandomDlg_ = setRandom;
}

// Hands the client an error reporter and the message hook. The editor starts only on success, as
// Start asks the engine for the current pattern at once.
void TSDIAppForm::FormCreate() {
    engineLoaded_ = client::StartEngineClient(
        folder_, [](const std::string& text) { MessageDlg(text, mtError, mbOK); },
        [this](const platform::Message& m) { return EngineMessage(m); });
    if (engineLoaded_) editor_->Start();
    // The name is appended without a separator, so the folder must end with '/'.
    if (TApplication* app = Application()) app->HelpFile = folder_ + "VEXLOR.HLP";
}

// Ends the client only if it was started, and clears the flag so that a second call does nothing.
void TSDIAppForm::FormDestroy() {
    if (engineLoaded_) client::EndEngineClient();
    engineLoaded_ = false;
}

// Shows what the last refresh recorded, the same context that beginCommand compares with the
// engine before a command writes.
void TSDIAppForm::ShowPatternAndTrack() {
    PatEdit->setText(IntToStr(editor_->Shown().pattern));
    TrackEdit->setText(IntToStr(editor_->Shown().track));
}

void TSDIAppForm::YPushButton7Click() {
    if (!setValueDlg_) return;
    TopMostsNormalized lowered;
    const int result = runDialog(
        [this] { return setValueDlg_->Execute("Set Value", "Set Value To:", false, kNoPreset); });
    // The engine can shut down while the dialog is open, so the flag is tested after it, even when
    // the result is OK.
    if (result == mrOk && !shuttingDown_) editor_->SetAllTo(setValueDlg_->NewValue);
}

void TSDIAppForm::YPushButton6Click() {
    if (!setRandomDlg_) return;
    TopMostsNormalized lowered;
    // Every click takes a new seed, even if the dialog is then cancelled.
    editor_->Randomizer.Randomize();
    // FMode keeps its value when the current track changes, so it does not prove by itself that
    // the bars hold notes; the track's type is asked too.
    const bool noteMode = editor_->FMode == kModeNote &&
                          client::vnGetTrkType(client::vnGetCurrentTrack()) == engine::kNoteTrack;
    const int result = runDialog([&] { return setRandomDlg_->Execute(noteMode); });
    if (result == mrOk && !shuttingDown_)
        editor_->SetAllRandom(setRandomDlg_->RandMin, setRandomDlg_->RandMax);
}

int TSDIAppForm::runDialog(const std::function<int()>& execute) {
    try {
        return execute();
    } catch (const EConvertError&) {
        if (shuttingDown_) return mrCancel;
        // Outside a shutdown the error leaves the click handler before any step is written.
        throw;
    }
}

void TSDIAppForm::AliasBtnClick() { editor_->Alias(); }
void TSDIAppForm::YPushButton3Click() { editor_->Undo(); }
void TSDIAppForm::RoundBtn3MouseUp() { editor_->RotateLeft(); }
void TSDIAppForm::RoundBtn4MouseUp() { editor_->RotateRight(); }
void TSDIAppForm::RoundBtn6MouseUp() { editor_->StepUp(); }
void TSDIAppForm::RoundBtn7MouseUp() { editor_->StepDown(); }

void TSDIAppForm::YPushButton1Click() {
    if (TApplication* app = Application()) app->HelpContext(kHelpContext);
}

void TSDIAppForm::TabSet1Click() {
    // Tabs count from 0 and modes from 1: Attack, at index 2, selects mode 3.
    editor_->SelectMode(static_cast<uint8_t>(TabSet1->TabIndex() + 1));
}

// Digits, Backspace and Enter; Enter sends the number's low 8 bits. A number that does not
// convert raises the conversion error and calls nothing.
void TSDIAppForm::PatEditKeyPress(char& key) {
    NumberKeyPress(key);
    // Entering 300 sends 44, which is 300 - 256.
    if (key == 13) client::vnSetCurrentPattern(static_cast<uint8_t>(StrToInt(PatEdit->Text())));
}

void TSDIAppForm::TrackEditKeyPress(char& key) {
    NumberKeyPress(key);
    if (key == 13) client::vnSetCurrentTrack(static_cast<uint8_t>(StrToInt(TrackEdit->Text())));
}

// The display follows the engine's notification, not these calls.
void TSDIAppForm::LengthSpinDownClick() {
    // The cast wraps at both ends: below 0 comes 255, and above 255 comes 0. The three handlers
    // after this one do the same.
    client::vnSetCurrentPattern(static_cast<uint8_t>(client::vnGetCurrentPattern() - 1));
}
void TSDIAppForm::LengthSpinUpClick() {
    client::vnSetCurrentPattern(static_cast<uint8_t>(client::vnGetCurrentPattern() + 1));
}
void TSDIAppForm::SpinButton1DownClick() {
    client::vnSetCurrentTrack(static_cast<uint8_t>(client::vnGetCurrentTrack() - 1));
}
void TSDIAppForm::SpinButton1UpClick() {
    client::vnSetCurrentTrack(static_cast<uint8_t>(client::vnGetCurrentTrack() + 1));
}

bool TSDIAppForm::EngineMessage(const platform::Message& msg) {
    switch (ReactionTo(msg.message)) {
        case Reaction::Refresh:
            editor_->Refresh();
            break;
        case Reaction::TrackChange:
            // The refresh has to come first, since the next line reads the new track's type from
            // what it recorded. The tabs are then usable on a note track only.
            editor_->Refresh();
            TabSet1->setEnabled(editor_->Shown().type == engine::kNoteTrack);
            break;
        case Reaction::PatternChange:
            editor_->PatternChange();
            break;
        case Reaction::Shutdown:
            shutDown();
            break;
        case Reaction::None:
            break;
    }
    return false;
}

// An open dialog ends as Cancel and its command writes nothing; the window goes and the loop
// ends with 0. The form itself is destroyed after the loop.
void TSDIAppForm::shutDown() {
    // Set before a dialog is ended: runDialog and the click handler behind it read the flag once
    // the dialog returns, and write nothing when it is set.
    shuttingDown_ = true;
    // Either pointer may be null, and a dialog that is not running is left alone.
    for (TForm* dialog : {static_cast<TForm*>(setValueDlg_), static_cast<TForm*>(setRandomDlg_)})
        if (dialog && dialog->Modal()) dialog->setModalResult(mrCancel);
    Close();
    if (TApplication* app = Application()) app->Terminate(0);
}

}  // namespace vn::step_painter
