#pragma once
// What the drum name edit lets in: only characters that a line of a drum description file can
// hold, so that a saved name reads back as typed.
namespace vn::drum_editor {

constexpr int kMaxDrumName = 255;

// A character with a Windows-1252 byte that neither ends a line nor the text.
bool DrumNameTakes(char32_t c);

}  // namespace vn::drum_editor
