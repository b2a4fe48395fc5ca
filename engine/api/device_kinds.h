#pragma once
// The device kinds of vnOpenDev, vnCloseDev and vnIsDevOpened.
#include <cstdint>

namespace vn::engine {

enum DeviceKind : uint8_t {
    kInputKind = 0,
    kOutputKind = 1,
};

}  // namespace vn::engine
