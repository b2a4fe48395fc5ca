#pragma once
// What every loader fuzz target shares: one engine in a session of its own with loopback
// MIDI, a scratch folder for the inputs, and clean-up at exit.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/short_string.h"

namespace vn::fuzz {

// Names a fresh session, sets loopback MIDI and runs vnInitMidi once; the session's shared
// objects and the scratch folder are removed at exit. Aborts when the engine does not start.
void startEngine(std::string_view target);

// Writes the input to the scratch file of that name and returns its path.
std::string writeInput(std::string_view name, const uint8_t* data, std::size_t size);

// Path of another scratch file.
std::string scratchFile(std::string_view name);

std::vector<uint8_t> readFile(const std::string& path);

inline platform::ShortString pathArg(const std::string& path) {
    return platform::ShortString(path);
}

// Stops the run with a crash that libFuzzer records: a property of the loader failed.
[[noreturn]] void fail(const char* what);

}  // namespace vn::fuzz
