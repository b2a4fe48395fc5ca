#pragma once
// TSDIAppForm, the step painter's window "Quibbo Scrimbo": the 32 steps of the engine's current
// track and pattern as bars, the command buttons above them, the parameter tabs and the
// pattern and track choosers below, and the four arrow buttons beside them. It follows the
// engine through its notifications and writes every change straight into it.
#include <memory>
#include <string>

#include "controls/bevel.h"
#include "controls/panel.h"
#include "controls/push_buttons.h"
#include "platform/gui/edit.h"
#include "platform/gui/form.h"
#include "platform/gui/label.h"
#include "platform/gui/spin_button.h"
#include "platform/gui/tab_set.h"
#include "platform/messages/messages.h"
#include "step_painter/bar_editor.h"
#include "step_painter/round_button.h"
#include "step_painter/step_editor.h"
#include "step_painter/value_dialogs.h"

namespace vn::step_painter {

inline constexpr const char* kPainterTitle = "Quibbo Scrimbo";
inline constexpr int kHelpContext = 52;

class TSDIAppForm : public gui::TForm {
    Q_OBJECT
  public:
    explicit TSDIAppForm(QWidget* parent = nullptr);
    ~TSDIAppForm() override;

    // The dialogs that Set To and Random run; the program makes them once, after the form.
    void UseDialogs(TSetValueDlg* setValue, TSetRandomDlg* setRandom);
    // The folder FormCreate loads the engine from and finds the help in: the program's own
    // until set (before Create).
    const std::string& ProgramFolder() const { return folder_; }
    void setProgramFolder(const std::string& folder) { folder_ = folder; }
    // False when FormCreate found no initialised engine (the program then ends with 1).
    bool EngineLoaded() const { return engineLoaded_; }
    StepEditor& Editor() { return *editor_; }

    // Handlers
    void FormCreate();
    void FormDestroy();
    void YPushButton7Click();  // Set To
    void YPushButton6Click();  // Random
    void AliasBtnClick();
    void YPushButton3Click();  // Undo
    void YPushButton1Click();  // Help
    void RoundBtn3MouseUp();   // rotate left
    void RoundBtn4MouseUp();   // rotate right
    void RoundBtn6MouseUp();   // up
    void RoundBtn7MouseUp();   // down
    void TabSet1Click();
    void PatEditKeyPress(char& key);
    void TrackEditKeyPress(char& key);
    void LengthSpinDownClick();
    void LengthSpinUpClick();
    void SpinButton1DownClick();
    void SpinButton1UpClick();
    // The application's message hook: reacts to the engine's notifications, never handles.
    bool EngineMessage(const platform::Message& msg);
    void ShowPatternAndTrack();

    controls::TRadPanel* Panel1;
    controls::TYPushButton* YPushButton7;
    controls::TYPushButton* YPushButton6;
    controls::TYPushButton* YPushButton2;
    controls::TYPushButton* YPushButton3;
    controls::TYPushButton* YPushButton1;
    controls::TRadPanel* RadPanel1;
    controls::TRadBevel* RadBevel1;
    TDrawBox* DrawBox1;
    gui::TTabSet* TabSet1;
    controls::TRadPanel* Panel2;
    gui::TLabel* Label1;
    controls::TRadBevel* RadBevel2;
    gui::TEdit* PatEdit;
    gui::TSpinButton* LengthSpin;
    gui::TLabel* Label2;
    controls::TRadBevel* RadBevel4;
    gui::TEdit* TrackEdit;
    gui::TSpinButton* SpinButton1;
    controls::TRadPanel* RadPanel2;
    controls::TRadBevel* RadBevel3;
    TRoundBtn* RoundBtn6;
    TRoundBtn* RoundBtn3;
    TRoundBtn* RoundBtn4;
    TRoundBtn* RoundBtn7;

  private:
    void buildCommandStrip();
    void buildBarsPanel();
    void buildChoosers();
    void buildArrows();
    void shutDown();
    // Runs a dialog; a conversion error raised by a dialog that the engine's shutdown ended
    // is dropped, as the command is not carried out anyway.
    int runDialog(const std::function<int()>& execute);

    std::unique_ptr<StepEditor> editor_;  // over DrawBox1
    TSetValueDlg* setValueDlg_ = nullptr;
    TSetRandomDlg* setRandomDlg_ = nullptr;
    std::string folder_;
    bool engineLoaded_ = false;
    bool shuttingDown_ = false;
};

}  // namespace vn::step_painter
