/*
 * Parses at 32 bits and narrows only after the range check, so "40000" raises the error instead of
 * wrapping to -25536.
 */
#include "song_editor/int16_text.h"

#include <limits>

#include "platform/gui/exceptions.h"

namespace vn::song_editor {

int16_t StrToInt16(const std::string& text) {
    const int32_t value = gui::StrToInt(text);
    if (value < std::numeric_limits<int16_t>::min() || value > std::numeric_limits<int16_t>::max())
        throw gui::EConvertError(gui::FormatS("'%s' is not a valid integer value", text));
    return static_cast<int16_t>(value);
}

}  // namespace vn::song_editor
