#pragma once
// Libraries loaded by name. A path naming "NAME.DLL" (any case) opens "libname.so" in the same
// folder. Handles of 32 or less are loading errors.
#include <cstdint>
#include <string>

namespace vn::platform {

using ModuleHandle = uint32_t;

constexpr ModuleHandle kModuleFileNotFound = 2;

// Loads the library; the same library loaded twice gives one instance.
ModuleHandle loadModule(const char* path);
// Looks up an export by name, ignoring case; null when absent.
void* moduleSymbol(ModuleHandle module, const char* name);
// Looks up an export by ordinal through the library's exported ordinal table; null when absent.
void* moduleOrdinal(ModuleHandle module, uint16_t ordinal);
void freeModule(ModuleHandle module);
// The file loadModule opens for a path: "DIR/NAME.DLL" gives "DIR/libname.so".
std::string modulePathFor(const std::string& path);

// The table a library exports (symbol "vnOrdinalTable", ended by an entry with ordinal 0)
// to be reachable by ordinal.
struct OrdinalEntry {
    uint16_t ordinal;
    const char* name;  // null for an export without a name
    void* address;
};

}  // namespace vn::platform
