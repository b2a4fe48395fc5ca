#pragma once
// Length-prefixed string of at most 255 bytes: the form in which every string crosses
// the engine boundary (track names, file paths, device names).
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace vn::platform {

struct ShortString {
    uint8_t len = 0;
    char text[255] = {};

    ShortString() = default;
    explicit ShortString(std::string_view s) { assign(s); }

    void assign(std::string_view s) {
        len = static_cast<uint8_t>(s.size() > 255 ? 255 : s.size());
        if (len) std::memcpy(text, s.data(), len);
    }
    std::string_view view() const { return {text, len}; }
    std::string str() const { return std::string(view()); }
};
static_assert(sizeof(ShortString) == 256);

// A possibly null argument read as text: null is the empty string.
inline std::string_view viewOf(const ShortString* s) { return s ? s->view() : std::string_view{}; }

// Writes into a possibly null result: null means there is nowhere to write.
inline void assignTo(ShortString* result, std::string_view s) {
    if (result) result->assign(s);
}

}  // namespace vn::platform
