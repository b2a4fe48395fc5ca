#pragma once
// The 128 lines the editor's list holds when it starts: the note number in three digits, a
// blank, and the drum's name or "--".
#include "drum_editor/drum_file.h"

namespace vn::drum_editor {

DrumRows DesignedDrumLines();

}  // namespace vn::drum_editor
