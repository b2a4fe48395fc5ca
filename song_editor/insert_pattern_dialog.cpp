/*
 * Lays out two framed number fields in a sentence-like row and, once the dialog closes, converts
 * their texts into the public values. The fields drop unwanted keys while typing, and the range is
 * checked only at conversion.
 */
#include "song_editor/insert_pattern_dialog.h"

#include "controls/bevel.h"
#include "controls/panel.h"
#include "controls/push_buttons.h"
#include "platform/gui/edit.h"
#include "platform/gui/label.h"
#include "song_editor/dialog_parts.h"
#include "song_editor/int16_text.h"

namespace vn::song_editor {

using namespace vn::controls;

TInsertPatternDlg::TInsertPatternDlg(QWidget* parent) : gui::TForm(parent) {
    SetUpDialog(*this, "Insert Pattern ...", 235, 75);
    setColor(gui::clSilver);
    const gui::TFont font = BoldFont(gui::clBlack);
    setFont(font);

    Panel1 = DialogPanel(*this, font);
    Bevel1 = new TRadBevel(Panel1);
    ButtonColours(*Bevel1);
    Bevel1->setShape(bsFrame);
    Bevel1->setBounds(4, 4, 227, 39);

    auto label = [&](const char* caption, int left) {
        auto* l = new gui::TLabel(Panel1);
        l->setFont(font);
        l->setCaption(caption);
        l->setLeftTop(left, 16);
        return l;
    };
    // Creates the frame before the edit so that the edit lies on top. The frame pointer is passed
    // by reference, which is how RadBevel1 and RadBevel2 get set. At left 94 the frame spans
    // 94..129 and the edit 98..127.
    auto field = [&](TRadBevel*& frame, int left, const char* text) {
        frame = new TRadBevel(Panel1);
        ButtonColours(*frame);
        frame->setBounds(left, 12, 35, 23);
        auto* e = new gui::TEdit(Panel1);
        e->setBorderStyle(gui::bsNone);
        e->setColor(gui::clSilver);
        e->setFont(font);
        e->setBounds(left + 4, 16, 29, 17);
        e->setText(text);
        e->OnKeyPress = [](gui::TEdit*, char& key) { NumberKeyFilter(key); };
        return e;
    };
    Label1 = label("Insert pattern:", 12);
    PatNum = field(RadBevel1, 94, "0");
    Label2 = label("x", 134);
    NumTimes = field(RadBevel2, 144, "1");
    Label3 = label("times.", 184);

    YPushButton1 = DialogButton(Panel1, "OK", 86, 46, 72, font, gui::mrOk);
    YPushButton2 = DialogButton(Panel1, "Cancel", 158, 46, 72, font, gui::mrCancel);
    YPushButton2->Cancel = true;
}

TInsertPatternDlg::~TInsertPatternDlg() = default;

int TInsertPatternDlg::Execute() {
    const int result = ShowModal();
    // Runs after a cancel too, so the returned result decides whether the values count. If this
    // conversion throws, NumTimesValue keeps its earlier value.
    PatNumValue = StrToInt16(PatNum->Text());
    NumTimesValue = StrToInt16(NumTimes->Text());
    // The key filter lets 0 through, so the lower limit is enforced here.
    if (NumTimesValue < 1) {
        NumTimesValue = 1;
        NumTimes->setText("1");
    }
    return result;
}

}  // namespace vn::song_editor
