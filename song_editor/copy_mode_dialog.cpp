#include "song_editor/copy_mode_dialog.h"

#include "controls/bevel.h"
#include "controls/panel.h"
#include "controls/push_buttons.h"
#include "song_editor/dialog_parts.h"

namespace vn::song_editor {

using namespace vn::controls;

TCopyModeDlg::TCopyModeDlg(QWidget* parent) : gui::TForm(parent) {
    setCaption("Copy Mode");
    setBorderStyle(gui::bsDialog);
    setPosition(gui::poScreenCenter);
    setClientSize(167, 49);
    setFont(BoldFont(gui::clBlack, "MS Sans Serif"));

    Panel1 = new TRadPanel(this);
    ButtonColours(*Panel1);
    Panel1->setAlign(gui::alClient);
    Bevel1 = new TRadBevel(Panel1);
    ButtonColours(*Bevel1);
    Bevel1->setShape(bsFrame);
    Bevel1->setBounds(4, 6, 159, 37);

    auto button = [this](const char* caption, int left, int result) {
        auto* b = new TYPushButton(Panel1);
        ButtonColours(*b);
        b->setFont(BoldFont(gui::clBlack));
        b->setCaption(caption);
        b->setBounds(left, 12, 72, 24);
        b->ModalResult = result;
        return b;
    };
    YPushButton1 = button("Insert", 11, gui::mrCancel);
    YPushButton2 = button("Replace", 83, gui::mrOk);
}

TCopyModeDlg::~TCopyModeDlg() = default;

int TCopyModeDlg::Execute() { return ShowModal() == gui::mrOk ? gui::mrOk : gui::mrCancel; }

}  // namespace vn::song_editor
