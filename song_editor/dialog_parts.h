#pragma once
// What the song editor's forms share: the fonts and the button-colour looks of the shared
// controls, and the key filter of the number fields.
#include "platform/gui/font.h"

namespace vn::controls {
class TRadBevel;
class TRadPanel;
class TYPushButton;
}  // namespace vn::controls

namespace vn::song_editor {

// Arial (or MS Sans Serif) bold, 11 pixels high, in the colour.
gui::TFont BoldFont(gui::TColor colour, const char* name = "Arial");

// Bevels, panels and push buttons of the forms draw in the button colours of the scheme.
void ButtonColours(controls::TRadBevel& bevel);
void ButtonColours(controls::TRadPanel& panel);
void ButtonColours(controls::TYPushButton& button);

// The number fields take Backspace, Enter and the digits; every other key is swallowed.
void NumberKeyFilter(char& key);

}  // namespace vn::song_editor
