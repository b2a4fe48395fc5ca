/*
 * Supplies the common look and construction steps of the song editor's dialogs. A form sets up its
 * frame first, then creates the panel, and passes that panel as the parent of its buttons, so
 * position and size of a button count from the panel's corner.
 */
#include "song_editor/dialog_parts.h"

#include "controls/bevel.h"
#include "controls/panel.h"
#include "controls/push_buttons.h"
#include "platform/gui/form.h"

namespace vn::song_editor {

gui::TFont BoldFont(gui::TColor colour, const char* name) {
    gui::TFont f;
    f.Name = name;
    f.Height = -11;
    f.Style = gui::fsBold;
    f.Color = colour;
    return f;
}

// The overloads exist because the setters differ by control; a bevel gets only its two edge
// colours, with no face colour.
void ButtonColours(controls::TRadBevel& bevel) {
    bevel.setHiliteColor(gui::clBtnHighlight);
    bevel.setShadowColor(gui::clBtnShadow);
}

void ButtonColours(controls::TRadPanel& panel) {
    panel.setColor(gui::clBtnFace);
    panel.setHiliteColor(gui::clBtnHighlight);
    panel.setShadowColor(gui::clBtnShadow);
}

void ButtonColours(controls::TYPushButton& button) {
    button.setColorFace(gui::clBtnFace);
    button.setColorHighlight(gui::clBtnHighlight);
    button.setColorShadow(gui::clBtnShadow);
}

void SetUpDialog(gui::TForm& dialog, const char* caption, int width, int height) {
    dialog.setCaption(caption);
    dialog.setBorderStyle(gui::bsDialog);
    dialog.setPosition(gui::poScreenCenter);
    dialog.setClientSize(width, height);
}

controls::TRadPanel* DialogPanel(gui::TForm& dialog, const gui::TFont& font) {
    auto* panel = new controls::TRadPanel(&dialog);
    ButtonColours(*panel);
    panel->setFont(font);
    panel->setAlign(gui::alClient);
    return panel;
}

controls::TYPushButton* DialogButton(QWidget* parent, const char* caption, int left, int top,
                                     int width, const gui::TFont& font, int modalResult) {
    auto* b = new controls::TYPushButton(parent);
    ButtonColours(*b);
    b->setFont(font);
    b->setCaption(caption);
    b->setBounds(left, top, width, 24);
    // Stored on the button, this is the value a dialog's ShowModal hands back after the click.
    b->ModalResult = modalResult;
    return b;
}

// Works on the caller's key in place, with 0 meaning no key. It judges single characters only: a
// minus sign is dropped, but an empty field or 99999 can still reach the number conversion.
void NumberKeyFilter(char& key) {
    if (key == 8 || key == 13 || (key >= '0' && key <= '9')) return;
    key = 0;
}

}  // namespace vn::song_editor
