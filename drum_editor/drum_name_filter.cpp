/*
 * Refuses NUL, CR, LF and Ctrl-Z first, because Windows1252Byte() would accept all four.
 */
#include "drum_editor/drum_name_filter.h"

#include "drum_editor/drum_file.h"

namespace vn::drum_editor {

bool DrumNameTakes(char32_t c) {
    if (c == U'\0' || c == U'\r' || c == U'\n' || c == U'\x1A') return false;
    return Windows1252Byte(c).has_value();
}

}  // namespace vn::drum_editor
