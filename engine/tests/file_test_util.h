/*
 * Lets a test build a file byte by byte, hand its path to an engine export and look at the bytes
 * that come back. The put helpers overwrite bytes at a given offset, so the buffer must be large
 * enough beforehand; the append helpers make it grow. ScratchFolder owns the directory in which
 * the files live and removes it when the test ends.
 */
#pragma once
// Real files for the song-file and template tests: a scratch folder per test, whole-file
// reads and writes, little-endian builders and the ShortString form of a path.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/short_string.h"

namespace vn::engine::test {

using Bytes = std::vector<uint8_t>;

class ScratchFolder {
  public:
    ScratchFolder() {
        const char* tmp = std::getenv("TMPDIR");
        // mkdtemp replaces the six X in place, so the string must be writable, and path_ is taken
        // only after the call. An unset or empty TMPDIR falls back to /tmp.
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vnfiles-XXXXXX";
        if (!::mkdtemp(pattern.data())) ADD_FAILURE() << "mkdtemp failed";
        path_ = pattern;
    }
    ~ScratchFolder() {
        // The overload with an error code is used so that a failed removal does not throw from the
        // destructor.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    // A copy would remove the folder while the other object still uses it.
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::string file(std::string_view name) const { return path_ + "/" + std::string(name); }
    const std::string& path() const { return path_; }
    // Names of the entries in the folder, sorted.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(path_))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

  private:
    std::string path_;
};

// A file that cannot be opened gives an empty vector, the same as an empty file.
inline Bytes readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

inline platform::ShortString ss(std::string_view text) { return platform::ShortString(text); }

// Low byte first: 40000 is 0x9C40 and is stored as 0x40, 0x9C.
inline void putU16(Bytes& out, std::size_t at, uint16_t v) {
    out[at] = static_cast<uint8_t>(v);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
}

inline uint16_t u16At(const Bytes& b, std::size_t at) {
    return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

// A length byte, then the characters. Passing lengthByte stores a length that differs from the
// text, for building damaged records; the default of -1 stores the real one.
inline void putName(Bytes& out, std::size_t at, std::string_view name, int lengthByte = -1) {
    out[at] = static_cast<uint8_t>(lengthByte >= 0 ? lengthByte : static_cast<int>(name.size()));
    for (std::size_t i = 0; i < name.size(); ++i) out[at + 1 + i] = static_cast<uint8_t>(name[i]);
}

inline void append(Bytes& out, std::string_view text) {
    out.insert(out.end(), text.begin(), text.end());
}
inline void append(Bytes& out, const Bytes& more) {
    out.insert(out.end(), more.begin(), more.end());
}

}  // namespace vn::engine::test
