#pragma once
// Numbers typed into the song editor's fields go to the engine as 16-bit values: text outside
// -32768..32767 is refused like text that is no number, instead of being cut to its low bits.
#include <cstdint>
#include <string>

namespace vn::song_editor {

// The integer in text; raises gui::EConvertError "'<text>' is not a valid integer value" when
// text is no integer or lies outside the 16-bit range.
int16_t StrToInt16(const std::string& text);

}  // namespace vn::song_editor
