#include "song_editor/dialog_parts.h"

#include "controls/bevel.h"
#include "controls/panel.h"
#include "controls/push_buttons.h"

namespace vn::song_editor {

gui::TFont BoldFont(gui::TColor colour, const char* name) {
    gui::TFont f;
    f.Name = name;
    f.Height = -11;
    f.Style = gui::fsBold;
    f.Color = colour;
    return f;
}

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

void NumberKeyFilter(char& key) {
    if (key == 8 || key == 13 || (key >= '0' && key <= '9')) return;
    key = 0;
}

}  // namespace vn::song_editor
