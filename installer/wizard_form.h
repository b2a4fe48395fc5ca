#pragma once
// TSDIAppForm: the installer's one window, a wizard of five pages on a notebook over a
// red-to-navy gradient: the splash, the licence agreement, the choice of folder and
// components, the status page with the START! button, and the closing text. START! runs the
// install sequence at once, repainting only the status line and the cube while it copies.
#include <memory>
#include <string>

#include "controls/bevel.h"
#include "controls/led_check_button.h"
#include "controls/panel.h"
#include "controls/push_buttons.h"
#include "installer/animation.h"
#include "installer/gradient.h"
#include "installer/install_sequence.h"
#include "installer/progman.h"
#include "platform/gui/directory_list_box.h"
#include "platform/gui/drive_combo_box.h"
#include "platform/gui/edit.h"
#include "platform/gui/form.h"
#include "platform/gui/image.h"
#include "platform/gui/label.h"
#include "platform/gui/memo.h"
#include "platform/gui/notebook.h"

namespace vn::installer {

inline constexpr char kInstallerTitle[] = "VexlorNUK 2.5 Installer";

class TSDIAppForm : public gui::TForm {
    Q_OBJECT
  public:
    // The group goes through the transport given (the XDG menu files when none is).
    explicit TSDIAppForm(std::unique_ptr<GroupTransport> transport = nullptr);
    ~TSDIAppForm() override;

    // Layer 1 and 2: the background and the panel that holds the notebook.
    TFountainFill FountainFill1;
    controls::TRadPanel RadPanel1;
    gui::TNotebook WizBook;
    // The notebook's pages, in order.
    QWidget* SplashPage;
    QWidget* AgreementPage;
    QWidget* InstallPage;
    QWidget* StatusPage;
    QWidget* FinishedPage;

    // "Splash"
    gui::TImage Image1;
    controls::TYPushButton YPushButton1, YPushButton2;
    // "Agreement"
    controls::TRadBevel RadBevel1;
    gui::TMemo Memo1;
    controls::TYPushButton YPushButton3, YPushButton4;
    // "Install"
    controls::TRadBevel RadBevel7, RadBevel2;
    gui::TLabel Label1;
    controls::TRadBevel RadBevel3, RadBevel4, RadBevel5, RadBevel6;
    gui::TLabel Label2;
    gui::TImage Image2;
    controls::TVexlorChk TrackEditor, Plonka, MuteControls, PhraseEditor, Melwixitor, Playback,
        QuibboScrimbo, HelpFiles, SampleFiles;
    gui::TDirectoryListBox DirectoryListBox1;
    gui::TDriveComboBox DriveComboBox1;
    gui::TEdit DirEdit;
    controls::TYPushButton YPushButton5, YPushButton6;
    // "Status"
    controls::TRadBevel RadBevel10, RadBevel11;
    gui::TImage Image4;
    controls::TRadBevel RadBevel9;
    TAnimated CubeAnim;
    gui::TLabel StatusLabel;
    controls::TYPushButton StartBtn;
    // "Finished"
    gui::TMemo Memo2;
    controls::TYPushButton YPushButton7;

    TProgMan ProgMan1;
    // The folder copied from, with its trailing "/": the installer's own.
    std::string SourceFolder;

    // The check button of a component.
    controls::TVexlorChk& Box(Component component);

    void YPushButton1Click();
    void YPushButton2Click();
    void YPushButton3Click();
    void YPushButton4Click();
    void DirectoryListBox1Change();
    void YPushButton6Click();
    void StartBtnClick();
    void YPushButton7Click();
    bool DoInstall();

  private:
    class Bridge;

    void designPages();
    void designSplash();
    void designAgreement();
    void designInstall();
    void designStatus();
    void designFinished();
    void connectHandlers();
};

// The licence text of the agreement page, line by line.
const std::vector<std::string>& LicenceLines();
// The closing text of the last page.
const std::vector<std::string>& FinishedLines();

}  // namespace vn::installer
