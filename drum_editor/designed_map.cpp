/*
 * Builds the starting rows by counting through notes 0 to 127 and looking each one up in a table
 * of names. The table covers one unbroken run of notes, and those below or above it get the
 * placeholder. No note is skipped, so the index of a row equals its note number, which the editor
 * form relies on when it matches notes to list rows.
 */
#include "drum_editor/designed_map.h"

#include <cstdio>

namespace vn::drum_editor {
namespace {

constexpr int kFirstNamed = 35;
// Ordered by note without gaps: the name of a note is found by subtracting kFirstNamed, so an
// entry put in or taken out shifts all names after it.
constexpr const char* kNames[] = {"Acoustic Bass Drum",
                                  "Bass Drum 1",
                                  "Side Stick",
                                  "Acoustic Snare",
                                  "Hand Clap",
                                  "Electric Snare",
                                  "Low Floor Tom",
                                  "Closed Hi Hat",
                                  "High Floor Tom",
                                  "Pedal Hi-Hat",
                                  "Low Tom",
                                  "Open Hi-Hat",
                                  "Low-Mid Tom",
                                  "Hi Mid Tom",
                                  "Crash Cymbal 1",
                                  "High Tom",
                                  "Ride Cymbal 1",
                                  "Chinese Cymbal",
                                  "Ride Bell",
                                  "Tambourine",
                                  "Splash Cymbal",
                                  "Cowbell",
                                  "Crash Cymbal 2",
                                  "Vibraslap",
                                  "Ride Cymbal 2",
                                  "Hi Bongo",
                                  "Low Bongo",
                                  "Mute Hi Conga",
                                  "Open Hi Conga",
                                  "Low Conga",
                                  "High Timbale",
                                  "Low Timbale",
                                  "High Agogo",
                                  "Low Agogo",
                                  "Cabasa",
                                  "Maracas",
                                  "Short Whistle",
                                  "Long Whistle",
                                  "Short Guiro",
                                  "Long Guiro",
                                  "Claves",
                                  "Hi Wood Block",
                                  "Low Wood Block",
                                  "Mute Cuica",
                                  "Open Cuica",
                                  "Mute Triangle",
                                  "Open Triangle"};
constexpr int kNamed = static_cast<int>(std::size(kNames));
// 35 + 47 - 1 = 81. This catches a missing or extra name, but not two names that have changed
// places.
static_assert(kFirstNamed + kNamed - 1 == 81);

}  // namespace

DrumRows DesignedDrumLines() {
    DrumRows rows;
    rows.reserve(128);
    for (int note = 0; note < 128; ++note) {
        char number[8];
        // Three digits, the blank and the ending zero take 5 of the 8 bytes.
        std::snprintf(number, sizeof number, "%03d ", note);
        // Note 38 takes kNames[3] and becomes "038 Acoustic Snare"; notes 34 and 82 lie just
        // outside and become "034 --" and "082 --".
        const bool named = note >= kFirstNamed && note < kFirstNamed + kNamed;
        rows.push_back(std::string(number) + (named ? kNames[note - kFirstNamed] : "--"));
    }
    return rows;
}

}  // namespace vn::drum_editor
