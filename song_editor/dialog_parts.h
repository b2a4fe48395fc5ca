#pragma once
// What the song editor's forms share: the fonts and the button-colour looks of the shared
// controls, the frame, panel and buttons of its dialogs, and the key filter of the number
// fields.
#include "platform/gui/font.h"

class QWidget;
namespace vn::gui {
class TForm;
}  // namespace vn::gui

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

// A dialog's frame: the caption, a dialog border, centred on the screen, the client size.
void SetUpDialog(gui::TForm& dialog, const char* caption, int width, int height);
// The panel that fills a dialog, in the button colours and the font.
controls::TRadPanel* DialogPanel(gui::TForm& dialog, const gui::TFont& font);
// A push button of a dialog in the button colours; a click ends the dialog with modalResult.
controls::TYPushButton* DialogButton(QWidget* parent, const char* caption, int left, int top,
                                     int width, const gui::TFont& font, int modalResult);

// The number fields take Backspace, Enter and the digits; every other key is swallowed.
void NumberKeyFilter(char& key);

}  // namespace vn::song_editor
