#pragma once
// The drum map editor's one form: the 128 rows of a drum description file in a list, a note
// chooser, the chosen row's number and an edit for its text, and the File menu that opens,
// saves, resets the list and records the default drum description file.
#include <string>

#include "controls/bag.h"
#include "controls/bevel.h"
#include "controls/panel.h"
#include "drum_editor/drum_file.h"
#include "platform/gui/combo_box.h"
#include "platform/gui/edit.h"
#include "platform/gui/file_dialogs.h"
#include "platform/gui/form.h"
#include "platform/gui/label.h"
#include "platform/gui/list_box.h"
#include "platform/gui/menu.h"

namespace vn::drum_editor {

class TSDIAppForm : public gui::TForm {
    Q_OBJECT
  public:
    // Builds the designed form and runs FormCreate.
    explicit TSDIAppForm(QWidget* parent = nullptr);
    ~TSDIAppForm() override;

    // The designed controls; the form owns them.
    controls::TRadPanel* RadPanel1;
    controls::TRadBevel* RadBevel1;
    gui::TLabel* FileLabel;
    gui::TComboBox* Note;
    controls::TRadBevel* RadBevel3;
    gui::TLabel* NoteNum;
    controls::TRadBevel* RadBevel2;
    gui::TEdit* DrumName;
    gui::TListBox* ListBox1;
    gui::TMenuItem* File1;
    gui::TMenuItem* Open1;
    gui::TMenuItem* Save1;
    gui::TMenuItem* MakeDefault1;
    gui::TMenuItem* ResetList1;
    gui::TMenuItem* Exit1;
    gui::TOpenDialog OpenDialog1;
    gui::TSaveDialog SaveDialog1;
    controls::TBag KorbelPrefz;
    controls::TBag MachinePrefz;

    // The designed lines of the list, copied when the form was created.
    const DrumRows& DefaultList() const { return defaultList_; }

    void FormCreate(gui::TForm* sender);
    void FormClose(gui::TForm* sender, gui::TCloseAction& action);
    void Open1Click(gui::TMenuItem* sender);
    void Save1Click(gui::TMenuItem* sender);
    void MakeDefault1Click(gui::TMenuItem* sender);
    void ResetList1Click(gui::TMenuItem* sender);
    void Exit1Click(gui::TMenuItem* sender);
    void ListBox1Click(gui::TListBox* sender);
    void NoteChange(gui::TComboBox* sender);
    void DrumNameKeyPress(gui::TEdit* sender, char& key);

  private:
    void buildControls();
    void buildMenu();
    void showRow(int row);

    DrumRows defaultList_;
};

}  // namespace vn::drum_editor
