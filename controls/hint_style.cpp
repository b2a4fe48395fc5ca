/*
 * Supplies the hint fonts and tooltip colours, and the two switches for optional desktop
 * facilities. The switches are set once, on first access or by InitHintsys. GetSystemHintFont
 * takes a font record from the installed reader, or else from the Qt theme, and converts it to a
 * pixel height.
 */
#include "controls/hint_style.h"

#include <QApplication>
#include <QFont>
#include <QGuiApplication>

namespace vn::controls {
namespace {

bool gInited = false;
bool gRegQuery = false;
bool gSetRgn = false;

StatusFontReader& reader() {
    static StatusFontReader r;
    return r;
}

// The desktop theme's tooltip font as the record the desktop stores.
bool themeStatusFont(LogFontRecord& rec) {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return false;
    const QFont f = QApplication::font("QTipLabel");
    // pointSize is -1 for a font sized in pixels; 8 points stand in then.
    const int points = f.pointSize() > 0 ? f.pointSize() : 8;
    rec.height = static_cast<int16_t>(-points);
    rec.weight = f.bold() ? 700 : 400;
    rec.italic = f.italic();
    rec.faceName = f.family().toStdString();
    return true;
}

}  // namespace

void InitHintsys() {
    if (gInited) return;
    gInited = true;
    gRegQuery = true;
    gSetRgn = true;
}

bool& RegQueryValueExProc() {
    // Initialising before the reference is handed out keeps a later InitHintsys from overwriting
    // what the caller stores.
    InitHintsys();
    return gRegQuery;
}

bool& SetWindowRgnProc() {
    InitHintsys();
    return gSetRgn;
}

const gui::TFont& DefaultHintFont() {
    static const gui::TFont font = [] {
        gui::TFont f;
        f.Name = "MS Sans Serif";
        f.SetSize(8);
        f.Color = gui::clWindowText;
        return f;
    }();
    return font;
}

void SetStatusFontReader(StatusFontReader r) { reader() = std::move(r); }

bool GetSystemHintFont(int pixelsPerInch, gui::TFont& font, gui::TColor& background,
                       gui::TColor& text) {
    LogFontRecord rec;
    const bool read = reader() ? reader()(rec) : themeStatusFont(rec);
    if (read) {
        // A record height of -12 at 96 pixels per inch gives 1152, then 1152 / 72 = 16.
        const int16_t product = static_cast<int16_t>(-rec.height * pixelsPerInch);
        font.Name = rec.faceName;
        font.Height = static_cast<int16_t>(product / 72);
        font.Style = (rec.weight >= 600 ? gui::fsBold : 0u) | (rec.italic ? gui::fsItalic : 0u);
    }
    // The colours are filled in even when no font was read.
    text = gui::GetSysColor(gui::COLOR_INFOTEXT);
    background = gui::GetSysColor(gui::COLOR_INFOBK);
    return read;
}

}  // namespace vn::controls
