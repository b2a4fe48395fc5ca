#pragma once
// The step painter's two modal dialogs, made once at start and kept for the whole run, so each
// shows the inputs of its last use: TSetValueDlg asks for one value (a number or a note),
// TSetRandomDlg for a minimum and a maximum. Execute converts the inputs into the public
// fields whichever button closed the dialog and returns the modal result (1 OK, 2 Cancel); a
// number edit that does not convert raises "'%s' is not a valid integer value" out of Execute
// and its field keeps the old value.
#include <cstdint>
#include <string>

#include "controls/panel.h"
#include "controls/push_buttons.h"
#include "platform/gui/combo_box.h"
#include "platform/gui/edit.h"
#include "platform/gui/form.h"
#include "platform/gui/label.h"

namespace vn::step_painter {

// A preset of Execute that leaves the edit or the list as the last use left it.
constexpr int16_t kNoPreset = -666;

// Arial bold, 11 pixels high, in the button text colour: the painter's forms' font.
gui::TFont PainterFont();

// The key filter of the number edits: digits, Backspace and Enter; any other character
// becomes 0 (Esc, which types nothing, goes on to the cancel button).
void NumberKeyPress(char& key);
// Digits only, for what is pasted or dropped into a number edit.
bool IsDigit(char32_t ch);

class TSetValueDlg : public gui::TForm {
    Q_OBJECT
  public:
    explicit TSetValueDlg(QWidget* parent = nullptr);

    int16_t NewValue = 0;
    int Execute(const std::string& caption, const std::string& prompt, bool useNote,
                int16_t preset);

    controls::TRadPanel* Panel2;
    gui::TLabel* DaLabel;
    gui::TEdit* Value;
    gui::TComboBox* Note;
    controls::TYPushButton* YPushButton1;
    controls::TYPushButton* YPushButton2;
};

class TSetRandomDlg : public gui::TForm {
    Q_OBJECT
  public:
    explicit TSetRandomDlg(QWidget* parent = nullptr);

    int16_t RandMin = 0;
    int16_t RandMax = 0;
    int Execute(bool noteMode);

    controls::TRadPanel* Panel2;
    gui::TLabel* Label3;
    gui::TLabel* Label4;
    gui::TEdit* Value1;
    gui::TEdit* Value2;
    gui::TComboBox* Note1;
    gui::TComboBox* Note2;
    controls::TYPushButton* YPushButton1;
    controls::TYPushButton* YPushButton2;
};

}  // namespace vn::step_painter
