/*
 * Keeps named texts in two parallel vectors and moves them to and from one section of an INI file.
 * Names are cut to 255 characters and upper-cased before look-up or storage, so case does not
 * distinguish items. A window placement is stored as an ordinary item of ten comma-separated
 * numbers. IniFile and IniSect must be set before loading or saving, otherwise EBagError is
 * thrown.
 */
#include "controls/bag.h"

#include "platform/gui/ini_file.h"
#include "platform/gui/placement.h"

namespace vn::controls {
namespace {

constexpr size_t kMaxString = 255;
constexpr size_t kMaxPlacementText = 99;

std::string cut(const std::string& s, size_t n) { return s.size() > n ? s.substr(0, n) : s; }

}  // namespace

// Compares exactly, so the caller must pass a name that is already cut and upper-cased.
int TBag::indexOf(const std::string& upperName) const {
    for (size_t i = 0; i < itemNames_.size(); ++i)
        if (itemNames_[i] == upperName) return static_cast<int>(i);
    return -1;
}

// An unknown name and an item with an empty value both give an empty string; an empty name throws.
std::string TBag::GetValue(const std::string& name) const {
    if (name.empty()) throw EBagError("No item specified");
    if (itemNames_.empty()) return {};
    const int i = indexOf(gui::UpperCase(cut(name, kMaxString)));
    return i < 0 ? std::string() : itemValues_[static_cast<size_t>(i)];
}

// Replaces the value of a known name in place, so the order of first setting is kept. "Left" and
// "LEFT" are the same item.
void TBag::SetValue(const std::string& name, const std::string& value) {
    if (name.empty()) throw EBagError("No item specified");
    const std::string upper = gui::UpperCase(cut(name, kMaxString));
    const int i = indexOf(upper);
    if (i < 0) {
        itemNames_.push_back(upper);
        itemValues_.push_back(cut(value, kMaxString));
    } else {
        itemValues_[static_cast<size_t>(i)] = cut(value, kMaxString);
    }
}

void TBag::CheckIniNames() const {
    if (IniFile.empty()) throw EBagError("No INI file specified");
    if (IniSect.empty()) throw EBagError("No INI file section specified");
}

// Merges into the bag: items missing from the section stay, and a repeated key takes its last
// value. The whole line is upper-cased, so values lose their case too.
void TBag::LoadFromIni() {
    CheckIniNames();
    const gui::TIniFile ini(cut(IniFile, kMaxString));
    for (const std::string& raw : ini.ReadSectionValues(cut(IniSect, kMaxString))) {
        const std::string line = gui::UpperCase(raw);
        const size_t eq = line.find('=');
        // Splits at the first equals sign: "A=B=C" gives A the value "B=C". Lines without a sign
        // or without a name are skipped.
        if (eq == std::string::npos || eq == 0) continue;
        SetValue(line.substr(0, eq), cut(line.substr(eq + 1), kMaxString));
    }
}

void TBag::SaveToIni() const {
    CheckIniNames();
    if (itemNames_.empty()) throw EBagError("No items to write to INI file");
    gui::TIniFile ini(cut(IniFile, kMaxString));
    for (size_t i = 0; i < itemNames_.size(); ++i)
        ini.WriteString(cut(IniSect, kMaxString), itemNames_[i], itemValues_[i]);
}

void TBag::RestoreWindowPlacement(const std::string& name, QWidget* form) const {
    // The added comma ends the last field like the others. A missing item becomes "," alone, whose
    // empty first field leaves the form untouched.
    std::string text = cut(GetValue(name) + ",", kMaxPlacementText);
    int32_t fields[10];
    for (int32_t& field : fields) {
        const size_t comma = text.find(',');
        if (comma == std::string::npos || comma == 0) return;  // missing or empty field
        // Keeps the low 16 bits, which s16 later reads as signed: -8 becomes 65528 and then -8
        // again.
        field = gui::StrToInt(text.substr(0, comma)) & 0xFFFF;
        text = cut(text.substr(comma + 1), kMaxPlacementText);
    }
    gui::TWindowPlacement p;
    p.flags = static_cast<uint16_t>(fields[0]);
    p.showCmd = static_cast<uint16_t>(fields[1]);
    auto s16 = [](int32_t v) { return static_cast<int16_t>(static_cast<uint16_t>(v)); };
    p.minX = s16(fields[2]);
    p.minY = s16(fields[3]);
    p.maxX = s16(fields[4]);
    p.maxY = s16(fields[5]);
    p.left = s16(fields[6]);
    p.top = s16(fields[7]);
    p.right = s16(fields[8]);
    p.bottom = s16(fields[9]);
    if (p.right > p.left) gui::SetWindowPlacement(form, p);
}

void TBag::StoreWindowPlacement(const std::string& name, const QWidget* form) {
    gui::TWindowPlacement p;
    // On failure an earlier stored placement stays as it was.
    if (!gui::GetWindowPlacement(form, p)) return;
    std::string text = std::to_string(p.flags);
    // The order must match the field numbers in RestoreWindowPlacement.
    const int32_t rest[] = {p.showCmd, p.minX, p.minY,  p.maxX,  p.maxY,
                            p.left,    p.top,  p.right, p.bottom};
    for (int32_t v : rest) text = cut(text + "," + std::to_string(v), kMaxPlacementText);
    SetValue(name, text);
}

}  // namespace vn::controls
