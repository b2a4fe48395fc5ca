#pragma once
// Whole files as bytes, for the tests.
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

namespace vn::test {

// The file's bytes; empty when it cannot be read.
inline std::string readFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces the file's bytes; with a mode the file gets those permission bits.
inline void writeFileBytes(const std::string& path, std::string_view bytes,
                           std::optional<mode_t> mode = std::nullopt) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (mode) ::chmod(path.c_str(), *mode);
}

}  // namespace vn::test
