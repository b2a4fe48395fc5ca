#pragma once
// Drum description files: one text line per note, Windows-1252, every line ended by CR LF.
// Rows are UTF-8 strings; every byte value of a file decodes to a character that encodes back
// to the same byte, so a file opened and saved unchanged keeps its bytes.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gui/exceptions.h"

namespace vn::drum_editor {

// A failed open, read or save; the message is the text the user sees.
class EDrumFileError : public gui::Exception {
  public:
    using gui::Exception::Exception;
};

using DrumRows = std::vector<std::string>;

// Bytes of a line past this many are dropped when reading.
constexpr std::size_t kMaxRowBytes = 255;
// A line longer than this (line end not counted) fails with "Line too long".
constexpr std::size_t kMaxLineBytes = 4096;

// The character of a Windows-1252 byte; the five bytes the code page leaves free stand for the
// C1 controls of the same value.
char32_t Windows1252Char(unsigned char byte);
// The byte of a character, or nothing when the code page has none for it.
std::optional<unsigned char> Windows1252Byte(char32_t c);

// Windows-1252 bytes as UTF-8.
std::string DecodeWindows1252(std::string_view bytes);
// UTF-8 text as Windows-1252 bytes; nothing when a character has no byte or the text is not
// valid UTF-8.
std::optional<std::string> EncodeWindows1252(std::string_view utf8);

// The rows of a file's bytes. Raises "Line too long".
DrumRows ParseDrumText(std::string_view bytes);
// The bytes of a file for the rows. Raises "Stream write error" for a character without a
// Windows-1252 byte.
std::string FormatDrumText(const DrumRows& rows);

// Raises "Cannot open file <path>" (also for a path that is no regular file), "Stream read
// error" and "Line too long".
DrumRows ReadDrumFile(const std::string& path);
// Replaces the file whole or not at all: the old file keeps its bytes on any failure, a
// replaced file keeps its mode, and no temporary file is left. Raises "Cannot create file
// <path>" and "Stream write error".
void WriteDrumFile(const std::string& path, const DrumRows& rows);

}  // namespace vn::drum_editor
