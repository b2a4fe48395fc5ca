#pragma once
// The real engine in the test process: loaded from the build's bin folder through the client
// binding and initialised in the test's session on loopback MIDI, as the host would.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vn::song_editor::test {

// Loads and initialises the engine once per process; true when it is ready.
bool StartLiveEngine();
// The folder the engine lies in, ending with '/'.
std::string EngineFolder();
// Leaves exactly n tracks (1 to 255), named "Track <i>", every cell 255, position, start 0 and end
// 1999.
void ResetSong(int tracks);
// Writes value(t, p) into tracks 0..tracks-1, positions 0..1999.
void FillSong(int tracks, const std::function<int16_t(int, int)>& value);
// The 2000 cells of a track.
std::vector<int16_t> Column(int track);

}  // namespace vn::song_editor::test
