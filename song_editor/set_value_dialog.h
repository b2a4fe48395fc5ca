#pragma once
// "Set Value": asks for one number (or, in the programs that want one, a note name); the song
// editor asks it for the pattern that fills the remembered block.
#include <cstdint>
#include <string>

#include "platform/gui/form.h"

namespace vn::controls {
class TRadPanel;
class TYPushButton;
}  // namespace vn::controls
namespace vn::gui {
class TComboBox;
class TEdit;
class TLabel;
}  // namespace vn::gui

namespace vn::song_editor {

class TSetValueDlg : public gui::TForm {
    Q_OBJECT
  public:
    explicit TSetValueDlg(QWidget* parent = nullptr);
    ~TSetValueDlg() override;

    // Shows the dialog with the caption and prompt, asking for a number (useNote false) or a
    // note name; then, whichever button closed it, stores the answer in NewValue (the note's
    // index, or the 16-bit number in Value, raising the conversion error when there is none)
    // and returns the modal result (1 "OK", 2 "Cancel").
    int Execute(const std::string& caption, const std::string& prompt, bool useNote);

    int16_t NewValue = 0;

    controls::TRadPanel* Panel2;
    gui::TLabel* DaLabel;
    gui::TEdit* Value;
    controls::TYPushButton* YPushButton1;  // "OK"
    controls::TYPushButton* YPushButton2;  // "Cancel"
    gui::TComboBox* Note;
};

}  // namespace vn::song_editor
