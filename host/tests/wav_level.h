#pragma once
// Loudness of a WAV file, for telling sound from silence.
#include <optional>
#include <string>

namespace vn::test {

// Root mean square of every sample of the file, 1.0 being full scale; nothing when the file
// is missing or not a PCM (8, 16, 24, 32-bit integer) or 32-bit float WAV.
std::optional<double> wavRmsLevel(const std::string& path);

}  // namespace vn::test
