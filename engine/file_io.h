#pragma once
// Whole-file reads and all-or-nothing saves for the engine's files (songs, templates, command
// maps). Every failure raises platform::IoError with the system's error and the path.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vn::engine {

using Bytes = std::vector<uint8_t>;

// The largest file a loader reads: far above anything the engine writes, small enough that a
// foreign file cannot exhaust memory.
constexpr std::size_t kMaxFileSize = std::size_t{256} << 20;

// A path passed across the engine boundary. A NUL byte inside it would silently name another
// file, so such a path is refused with IoError (EINVAL).
std::string filePath(std::string_view text);

// The whole content of the regular file at path; nullopt when no file exists there. Anything
// else that is not a readable regular file (a directory, a FIFO, a device, no access, a read
// error, a file above kMaxFileSize) raises IoError.
std::optional<Bytes> readFileIfExists(const std::string& path);

// As readFileIfExists, but a missing file raises IoError (ENOENT) too.
Bytes readWholeFile(const std::string& path);

// Replaces the file at path by bytes, all or nothing (platform::saveAtomically): on failure
// the old file stays as it was and no temporary file is left. An existing target keeps its
// permission bits; a symbolic link is followed, so the file it names is replaced and the link
// stays, except a link of another user in a folder that others may write, which is refused.
void saveWholeFile(const std::string& path, std::span<const uint8_t> bytes);

// True when bytes begin with the four characters of magic.
bool hasMagic(std::span<const uint8_t> bytes, std::string_view magic);

}  // namespace vn::engine
