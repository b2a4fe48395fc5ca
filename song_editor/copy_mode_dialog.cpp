/*
 * Builds a fixed-size dialog with two buttons and reduces its modal result to two answers.
 */
#include "song_editor/copy_mode_dialog.h"

#include "controls/bevel.h"
#include "controls/panel.h"
#include "song_editor/dialog_parts.h"

namespace vn::song_editor {

using namespace vn::controls;

TCopyModeDlg::TCopyModeDlg(QWidget* parent) : gui::TForm(parent) {
    SetUpDialog(*this, "Copy Mode", 167, 49);
    setFont(BoldFont(gui::clBlack, "MS Sans Serif"));
    const gui::TFont font = BoldFont(gui::clBlack);

    Panel1 = DialogPanel(*this, font);
    Bevel1 = new TRadBevel(Panel1);
    ButtonColours(*Bevel1);
    Bevel1->setShape(bsFrame);
    Bevel1->setBounds(4, 6, 159, 37);
    // "Insert" shares its result with a cancelled dialog, so callers cannot tell the two apart.
    YPushButton1 = DialogButton(Panel1, "Insert", 11, 12, 72, font, gui::mrCancel);
    YPushButton2 = DialogButton(Panel1, "Replace", 83, 12, 72, font, gui::mrOk);
}

TCopyModeDlg::~TCopyModeDlg() = default;

// Folds every result other than mrOk into mrCancel, so callers have just two cases to handle.
int TCopyModeDlg::Execute() { return ShowModal() == gui::mrOk ? gui::mrOk : gui::mrCancel; }

}  // namespace vn::song_editor
