#pragma once
// Declares an engine export: a C function exported under its upper-case name, while the code
// keeps the name it has in the engine's interface tables.
//   uint8_t vnNewTrk() VN_API(VNNEWTRK);
#include <cstdint>

#include "platform/core/short_string.h"

#define VN_API(exported) __asm__(#exported) __attribute__((visibility("default")))

using vn::platform::ShortString;
