#pragma once
// The engine's 70 notification messages, by their index in the order in which the engine
// registers them (engine/api/message_names.h).
#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

#include "engine/api/message_names.h"

namespace vn::engine {

#define VN_ENGINE_MESSAGE(index, name) name = index,
#define VN_CLIENT_MESSAGE(name)
enum Msg : uint8_t { VN_MESSAGE_NAMES(VN_ENGINE_MESSAGE, VN_CLIENT_MESSAGE) };
#undef VN_ENGINE_MESSAGE

#define VN_ENGINE_MESSAGE(index, name) +1
constexpr int kMsgCount = 0 VN_MESSAGE_NAMES(VN_ENGINE_MESSAGE, VN_CLIENT_MESSAGE);
#undef VN_ENGINE_MESSAGE
static_assert(kMsgCount == 70);

// Each name at its index.
inline constexpr std::array<std::string_view, kMsgCount> kMessageNames = [] {
    std::array<std::string_view, kMsgCount> names{};
#define VN_ENGINE_MESSAGE(index, name) names[index] = #name;
    VN_MESSAGE_NAMES(VN_ENGINE_MESSAGE, VN_CLIENT_MESSAGE)
#undef VN_ENGINE_MESSAGE
    return names;
}();
#undef VN_CLIENT_MESSAGE
// An index given twice leaves another without a name.
static_assert(std::find(kMessageNames.begin(), kMessageNames.end(), std::string_view{}) ==
              kMessageNames.end());

}  // namespace vn::engine
