#pragma once
// engine/api/ is what a program of the engine may include: the exports, one header per family,
// with the values and records they take. What the engine's own code shares beside them (the
// same work without the lock, for callers that hold it) lies in its internal headers,
// engine/<family>.h, which only the engine and its tests include.
//
// Declares an engine export: a C function exported under its upper-case name, while the code
// keeps the name it has in the engine's interface tables.
//   uint8_t vnNewTrk() VN_API(VNNEWTRK);
#include <cstdint>

#include "platform/core/short_string.h"

#define VN_API(exported) __asm__(#exported) __attribute__((visibility("default")))

using vn::platform::ShortString;
