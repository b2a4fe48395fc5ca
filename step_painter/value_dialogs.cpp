/*
 * Builds the two dialogs from a common set of widget helpers and turns their inputs into 16-bit
 * fields. Each constructor places an edit and a note list on the same spot with the list hidden,
 * and Execute chooses which of them shows. Execute then blocks in ShowModal and reads the shown
 * inputs only after the dialog has closed. The widgets live as long as their dialog, so what was
 * typed or chosen is still there at the next Execute unless a preset replaces it.
 */
#include "step_painter/value_dialogs.h"

#include "controls/note_names.h"
#include "platform/gui/exceptions.h"

namespace vn::step_painter {

using namespace vn::gui;
using controls::TRadPanel;
using controls::TYPushButton;

namespace {

// The low 16 bits of the converted number, taken as signed: 32768 gives -32768.
int16_t numberOf(const TEdit* edit) {
    // StrToInt raises before anything is returned, so a caller's assignment does not happen on bad
    // text. Larger numbers wrap: 70000 becomes 70000 - 65536 = 4464.
    return static_cast<int16_t>(static_cast<uint16_t>(StrToInt(edit->Text())));
}

// A plain panel filling the dialog: one raised ring in the system button colours.
TRadPanel* dialogPanel(TForm* dialog) {
    auto* p = new TRadPanel(dialog);
    p->setHiliteColor(clBtnHighlight);
    p->setShadowColor(clBtnShadow);
    p->setFont(PainterFont());
    p->setAlign(alClient);
    return p;
}

TEdit* numberEdit(QWidget* parent, int left, int top, int width, int height) {
    auto* e = new TEdit(parent);
    e->setBounds(left, top, width, height);
    e->setColor(clBtnFace);
    e->setFont(PainterFont());
    // A valid starting text, so a first run without a preset and without typing converts to 127
    // and does not raise.
    e->setText("127");
    // Typed keys and inserted text take different ways into the edit, so each has its own filter;
    // dropping one would let other characters in by that way.
    e->OnKeyPress = [](TEdit*, char& key) { NumberKeyPress(key); };
    e->CharFilter = IsDigit;
    return e;
}

TComboBox* noteList(QWidget* parent, int left, int top, int width, int height) {
    auto* c = new TComboBox(parent);
    c->setBounds(left, top, width, height);
    c->setColor(clBtnFace);
    c->setFont(PainterFont());
    c->setItemHeight(14);
    // The position in this list is the value Execute hands back, so the order of the names must
    // stay that of the note numbers.
    c->setItems(controls::NoteNames());
    // Nothing is chosen at first; Execute reports -1 if it stays so.
    c->setItemIndex(-1);
    return c;
}

TLabel* label(QWidget* parent, int left, int top, int width, int height, const char* caption) {
    auto* l = new TLabel(parent);
    l->setFont(PainterFont());
    l->setCaption(caption);
    l->setBounds(left, top, width, height);
    return l;
}

// Top and size are fixed because both dialogs have the same button row; only the left edge, the
// caption and the result differ.
TYPushButton* button(QWidget* parent, int left, const char* caption, int modalResult) {
    auto* b = new TYPushButton(parent);
    b->setBounds(left, 32, 61, 21);
    b->setCaption(caption);
    b->setFont(PainterFont());
    b->ModalResult = modalResult;
    return b;
}

void makeDialog(TForm* dialog, const char* caption, int width, int height) {
    dialog->setCaption(caption);
    dialog->setBorderStyle(bsDialog);
    dialog->setPosition(poScreenCenter);
    dialog->setFont(PainterFont());
    // This is the size inside the frame, which the panel fills, so the widgets' coordinates count
    // from the dialog's client corner.
    dialog->setClientSize(width, height);
}

// Only one of an edit and the list that shares its place shows.
void showOne(QWidget* shown, QWidget* hidden) {
    // Hiding comes first so that the two overlapping widgets are never visible together.
    hidden->hide();
    shown->show();
}

}  // namespace

TFont PainterFont() {
    TFont f;
    f.Name = "Arial";
    // A negative height gives the size of the characters themselves, without the extra leading
    // above them.
    f.Height = -11;
    f.Style = fsBold;
    f.Color = clBtnText;
    return f;
}

// Changes the key in place: '7' stays, while 'a' and '-' become 0 and are swallowed, so a negative
// number cannot be typed. Enter (13) and Esc (27) must pass to reach the default and cancel
// buttons.
void NumberKeyPress(char& key) {
    // Esc types nothing: it goes on to the cancel button.
    if ((key < '0' || key > '9') && key != 8 && key != 13 && key != 27) key = 0;
}

bool IsDigit(char32_t ch) { return ch >= U'0' && ch <= U'9'; }

TSetValueDlg::TSetValueDlg(QWidget* parent) : TForm(parent) {
    makeDialog(this, "Set Value", 166, 59);
    Panel2 = dialogPanel(this);
    DaLabel = label(Panel2, 20, 8, 67, 14, "Set value to:");
    DaLabel->setAlignment(taRightJustify);
    Value = numberEdit(Panel2, 96, 6, 61, 21);
    Note = noteList(Panel2, 94, 6, 63, 22);
    Note->hide();
    YPushButton1 = button(Panel2, 36, "OK", mrOk);
    YPushButton1->setDefault(true);
    YPushButton2 = button(Panel2, 98, "Cancel", mrCancel);
    YPushButton2->Cancel = true;
}

int TSetValueDlg::Execute(const std::string& caption, const std::string& prompt, bool useNote,
                          int16_t preset) {
    setCaption(caption);
    DaLabel->setCaption(prompt);
    if (useNote) {
        showOne(Note, Value);
        // The preset is used as a list position, so in note mode it is a note number from 0 to
        // 127.
        if (preset != kNoPreset) Note->setItemIndex(preset);
    } else {
        showOne(Value, Note);
        if (preset != kNoPreset) Value->setText(IntToStr(preset));
    }
    (useNote ? static_cast<QWidget*>(Note) : Value)->setFocus();
    const int result = ShowModal();
    // Runs for OK and Cancel alike. If the number does not convert, the error leaves Execute here,
    // NewValue is untouched and the caller gets no modal result.
    NewValue = useNote ? static_cast<int16_t>(Note->ItemIndex()) : numberOf(Value);
    return result;
}

TSetRandomDlg::TSetRandomDlg(QWidget* parent) : TForm(parent) {
    makeDialog(this, "Randomize ...", 165, 58);
    Panel2 = dialogPanel(this);
    Label3 = label(Panel2, 6, 10, 23, 14, "Min:");
    Label4 = label(Panel2, 86, 10, 25, 14, "Max:");
    Value1 = numberEdit(Panel2, 32, 6, 45, 21);
    Value2 = numberEdit(Panel2, 114, 6, 45, 21);
    Note1 = noteList(Panel2, 32, 6, 47, 22);
    Note2 = noteList(Panel2, 114, 6, 47, 22);
    Note1->hide();
    Note2->hide();
    YPushButton1 = button(Panel2, 36, "OK", mrOk);
    YPushButton1->setDefault(true);
    YPushButton2 = button(Panel2, 98, "Cancel", mrCancel);
    YPushButton2->Cancel = true;
}

// Stores the two inputs as entered, without comparing them, so RandMin can be greater than RandMax
// when this returns.
int TSetRandomDlg::Execute(bool noteMode) {
    if (noteMode) {
        showOne(Note1, Value1);
        showOne(Note2, Value2);
    } else {
        showOne(Value1, Note1);
        showOne(Value2, Note2);
    }
    (noteMode ? static_cast<QWidget*>(Note1) : Value1)->setFocus();
    const int result = ShowModal();
    // The minimum first: it is stored even when the maximum does not convert.
    if (noteMode) {
        // A list without a choice gives -1, and no error is raised in this mode.
        RandMin = static_cast<int16_t>(Note1->ItemIndex());
        RandMax = static_cast<int16_t>(Note2->ItemIndex());
    } else {
        RandMin = numberOf(Value1);
        RandMax = numberOf(Value2);
    }
    return result;
}

}  // namespace vn::step_painter
