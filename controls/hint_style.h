#pragma once
// Hint styles: the default hint font, the desktop's own hint font and colours, and the two
// facilities that not every desktop offers (reading the desktop's font setting and shaping
// windows), found once at start so that the balloon works with or without them.
#include <functional>

#include "platform/gui/font.h"

namespace vn::controls {

enum THintStyle { hsDefault, hsCustom, hsSystem };

// Set by InitHintsys. Window regions are QWidget masks (every Qt platform with windows);
// the desktop settings are those of Qt's platform theme. Tests may switch them off.
bool& RegQueryValueExProc();  // the desktop's font setting can be read
bool& SetWindowRgnProc();     // windows can be shaped

// "MS Sans Serif", 8 points (shown in its metric stand-in).
const gui::TFont& DefaultHintFont();

// Reads the desktop's status font record: its height in points as a negative number, as the
// record holds it, and its name. Replaceable for tests; false when there is no setting.
struct LogFontRecord {
    int16_t height = 0;
    int16_t weight = 400;
    bool italic = false;
    std::string faceName;
};
using StatusFontReader = std::function<bool(LogFontRecord&)>;
void SetStatusFontReader(StatusFontReader reader);

// The system hint font for the given pixels per inch (height (-h x ppi) div 72 in 16-bit
// arithmetic) and the tooltip colours. Returns whether a font was made; font is left alone
// when not.
bool GetSystemHintFont(int pixelsPerInch, gui::TFont& font, gui::TColor& background,
                       gui::TColor& text);

// Unit start (done on first use as well).
void InitHintsys();

}  // namespace vn::controls
