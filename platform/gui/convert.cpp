/*
 * Converts between text and integers and does small text jobs for messages. StrToInt and
 * StrToIntDef share one parser and differ only on bad input: the first throws EConvertError, the
 * second returns the fallback.
 */
#include <cstdint>
#include <limits>

#include "platform/gui/exceptions.h"

namespace vn::gui {
namespace {

// Takes leading spaces, one sign, then decimal digits or $ and hex digits; trailing spaces, an
// empty text and a lone "$" fail. On failure out is left alone.
bool parse(const std::string& text, int32_t& out) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    int base = 10;
    if (i < text.size() && text[i] == '$') {
        base = 16;
        ++i;
    }
    if (i >= text.size()) return false;
    int64_t v = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return false;
        v = v * base + d;
        // Checked after each digit, so v stays far below the 64-bit limit however long the text
        // is.
        if (v > (int64_t{1} << 32)) return false;
    }
    if (negative) v = -v;
    // Unsigned hex may use all 32 bits and wraps: "$FFFFFFFF" gives -1, while decimal "4294967295"
    // is refused below.
    if (base == 16 && !negative && v <= std::numeric_limits<uint32_t>::max()) {
        out = static_cast<int32_t>(static_cast<uint32_t>(v));
        return true;
    }
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
        return false;
    out = static_cast<int32_t>(v);
    return true;
}

}  // namespace

int32_t StrToInt(const std::string& text) {
    int32_t v = 0;
    if (!parse(text, v)) throw EConvertError(FormatS("'%s' is not a valid integer value", text));
    return v;
}

int32_t StrToIntDef(const std::string& text, int32_t fallback) {
    int32_t v = 0;
    return parse(text, v) ? v : fallback;
}

std::string IntToStr(int64_t value) { return std::to_string(value); }

// Changes ASCII letters only; the bytes of UTF-8 characters pass through unchanged.
std::string UpperCase(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// Fills the first %s only, and a %s inside arg is not expanded.
std::string FormatS(const std::string& format, const std::string& arg) {
    const size_t p = format.find("%s");
    if (p == std::string::npos) return format;
    return format.substr(0, p) + arg + format.substr(p + 2);
}

}  // namespace vn::gui
