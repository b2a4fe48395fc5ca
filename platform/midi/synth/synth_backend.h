#pragma once
// The built-in synthesizer's choices of files, apart so that tests can check them.
#include <string>

namespace vn::platform::midi::synth {

inline constexpr const char* kSynthName = "vexlorNUK Synth";

// VEXLOR_SOUNDFONT when set, else the General MIDI font that Debian's timgm6mb-soundfont
// installs; empty when that file is not a readable sound font.
std::string findSoundFont();

// The file named by VEXLOR_SYNTH_WAV, which makes the synthesizer render there even where the
// machine has sound; empty when unset.
std::string environmentWavPath();

// Where the synthesizer renders when VEXLOR_SYNTH_WAV names no file: "vexlornuk-synth-<pid>.wav"
// in $XDG_RUNTIME_DIR, or in /tmp without one.
std::string defaultWavPath();

}  // namespace vn::platform::midi::synth
