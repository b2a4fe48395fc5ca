/*
 * Builds a dialog with a number field and a note list in the same spot, of which one is visible
 * per call. Execute sets the texts and the visible control, waits in ShowModal, and then converts
 * the answer into NewValue. The controls are built once and kept, so a typed number is still there
 * at the next call.
 */
#include "song_editor/set_value_dialog.h"

#include <algorithm>

#include "controls/note_names.h"
#include "controls/panel.h"
#include "controls/push_buttons.h"
#include "platform/gui/combo_box.h"
#include "platform/gui/edit.h"
#include "platform/gui/label.h"
#include "song_editor/dialog_parts.h"
#include "song_editor/int16_text.h"

namespace vn::song_editor {

using namespace vn::controls;

namespace {
constexpr int kLabelWidth = 67, kLabelRight = 24 + 67;
}  // namespace

TSetValueDlg::TSetValueDlg(QWidget* parent) : gui::TForm(parent) {
    SetUpDialog(*this, "Set Value", 166, 61);
    setFont(BoldFont(gui::clGray));
    const gui::TFont font = BoldFont(gui::clBlack);

    Panel2 = DialogPanel(*this, font);

    DaLabel = new gui::TLabel(Panel2);
    DaLabel->setFont(font);
    DaLabel->setCaption("Set value to:");
    DaLabel->setAlignment(gui::taRightJustify);
    DaLabel->setBounds(24, 8, 67, 14);

    Value = new gui::TEdit(Panel2);
    Value->setColor(gui::clBtnFace);
    Value->setFont(font);
    Value->setBounds(96, 6, 61, 21);
    Value->setText("127");
    Value->OnKeyPress = [](gui::TEdit*, char& key) { NumberKeyFilter(key); };

    YPushButton1 = DialogButton(Panel2, "OK", 36, 32, 61, font, gui::mrOk);
    YPushButton1->setDefault(true);
    YPushButton2 = DialogButton(Panel2, "Cancel", 98, 32, 61, font, gui::mrCancel);
    YPushButton2->Cancel = true;

    Note = new gui::TComboBox(Panel2);
    Note->setColor(gui::clBtnFace);
    Note->setFont(font);
    Note->setBounds(96, 4, 61, 22);
    Note->setItemHeight(14);
    Note->setItems(NoteNames());
    Note->hide();
}

TSetValueDlg::~TSetValueDlg() = default;

int TSetValueDlg::Execute(const std::string& caption, const std::string& prompt, bool useNote) {
    setCaption(caption);
    DaLabel->setCaption(prompt);
    // A right-aligned label that fits its text keeps its right edge beside the field.
    const int width = std::max(
        kLabelWidth, DaLabel->fontMetrics().horizontalAdvance(QString::fromStdString(prompt)));
    // The right edge stays at 91, five pixels before the field. A prompt 80 pixels wide starts at
    // 11; one of 50 pixels gets the minimum width of 67 and starts at 24.
    DaLabel->setBounds(kLabelRight - width, 8, width, 14);
    Note->setVisible(useNote);
    Value->setVisible(!useNote);
    const int result = ShowModal();
    // Runs after Cancel too, so callers must look at the returned result before they use NewValue.
    NewValue = useNote ? static_cast<int16_t>(Note->ItemIndex()) : StrToInt16(Value->Text());
    return result;
}

}  // namespace vn::song_editor
