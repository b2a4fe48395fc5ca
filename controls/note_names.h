#pragma once
// The names of the 128 MIDI notes as the programs show them: octave -2 to 8, sharps only,
// "C-2" for note 0, "C3" for 60 and "G8" for 127.
#include <string>
#include <vector>

namespace vn::controls {

// "" outside 0..127.
std::string NoteName(int note);
// All 128 names, note 0 first.
const std::vector<std::string>& NoteNames();

}  // namespace vn::controls
