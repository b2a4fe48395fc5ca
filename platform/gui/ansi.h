#pragma once
// The Windows-1252 character set that the programs' files and typed keys use: every byte
// stands for one character (0x81, 0x8D, 0x8F, 0x90 and 0x9D for the control characters of
// the same numbers), so every byte value round-trips.
#include <cstdint>

namespace vn::gui {

char32_t CharFromAnsi(uint8_t byte);
// The byte of a character; false when Windows-1252 has none for it.
bool AnsiFromChar(char32_t ch, uint8_t& byte);

}  // namespace vn::gui
