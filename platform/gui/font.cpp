/*
 * Turns a TFont into a QFont in two steps: the name becomes a family, then Height becomes a pixel
 * size. Known names go through a fixed table, other names are used when installed, and the rest
 * fall back to a generic family. Resolved names are cached by their exact spelling, once a GUI
 * application exists.
 */
#include "platform/gui/font.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <cctype>
#include <cmath>
#include <map>

namespace vn::gui {
namespace {

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// QFontDatabase needs a QGuiApplication, so without one every family counts as missing.
bool haveFamily(const QString& family) {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return false;
    return QFontDatabase::families().contains(family, Qt::CaseInsensitive);
}

}  // namespace

// At 96 pixels per inch, Height -11 is 8.25 points and gives 8; SetSize(8) computes 10.67 and goes
// back to -11.
int TFont::Size() const { return static_cast<int>(std::lround(-Height * 72.0 / PixelsPerInch)); }

void TFont::SetSize(int points) {
    Height = -static_cast<int>(std::lround(points * PixelsPerInch / 72.0));
}

bool HaveLiberationSans() { return haveFamily("Liberation Sans"); }

namespace {
QString resolveUncached(const std::string& name);
}

// Cached: listing the installed families is slow. Only the user-interface thread draws.
QString ResolveFamily(const std::string& name) {
    static std::map<std::string, QString> cache;
    auto it = cache.find(name);
    if (it != cache.end()) return it->second;
    QString family = resolveUncached(name);
    // Without an application no family is found; caching that answer would keep the fallback even
    // after the fonts become available.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr)
        cache.emplace(name, family);
    return family;
}

namespace {
QString resolveUncached(const std::string& name) {
    const std::string n = lower(name);
    struct Map {
        const char* from;
        const char* to;
        const char* generic;
    };
    static const Map kMap[] = {
        {"arial", "Liberation Sans", "sans-serif"},
        {"helvetica", "Liberation Sans", "sans-serif"},
        {"ms sans serif", "Liberation Sans", "sans-serif"},
        {"ms shell dlg", "Liberation Sans", "sans-serif"},
        {"system", "Liberation Sans", "sans-serif"},
        {"courier", "Liberation Mono", "monospace"},
        {"courier new", "Liberation Mono", "monospace"},
        {"times new roman", "Liberation Serif", "serif"},
        {"ms serif", "Liberation Serif", "serif"},
    };
    for (const Map& m : kMap) {
        if (n == m.from) return haveFamily(m.to) ? QString(m.to) : QString(m.generic);
    }
    const QString q = QString::fromStdString(name);
    // An empty name passes through and leaves the choice to Qt.
    return haveFamily(q) || name.empty() ? q : QString("sans-serif");
}
}  // namespace

QFont ToQFont(const TFont& font) {
    QFont f(ResolveFamily(font.Name));
    f.setStyleHint(QFont::SansSerif);
    f.setHintingPreference(QFont::PreferFullHinting);
    int px = std::abs(font.Height);
    if (px == 0) px = 13;
    f.setPixelSize(px);
    if (font.Height > 0) {
        // A cell height: shrink the em so that ascent + descent match it.
        const int cell = QFontMetrics(f).height();
        // If 16 pixels measure a cell of 18, the em becomes 16 * 16 / 18, rounded to 14. The lower
        // bound of 1 is there because Qt rejects a pixel size of 0.
        if (cell > 0 && cell != px)
            f.setPixelSize(std::max(1, static_cast<int>(std::lround(px * double(px) / cell))));
    }
    f.setBold((font.Style & fsBold) != 0);
    f.setItalic((font.Style & fsItalic) != 0);
    f.setUnderline((font.Style & fsUnderline) != 0);
    f.setStrikeOut((font.Style & fsStrikeOut) != 0);
    return f;
}

}  // namespace vn::gui
