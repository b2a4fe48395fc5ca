/*
 * Works out a note's name from its number and keeps the full list in a table built on first use.
 */
#include "controls/note_names.h"

namespace vn::controls {

std::string NoteName(int note) {
    static const char* const kNames[12] = {"C",  "C#", "D",  "D#", "E",  "F",
                                           "F#", "G",  "G#", "A",  "A#", "B"};
    if (note < 0 || note > 127) return {};
    // Note 61 gives 61 % 12 = 1 and 61 / 12 - 2 = 3, so "C#3".
    return std::string(kNames[note % 12]) + std::to_string(note / 12 - 2);
}

const std::vector<std::string>& NoteNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (int i = 0; i < 128; ++i) n.push_back(NoteName(i));
        return n;
    }();
    return names;
}

}  // namespace vn::controls
