/*
 * Keeps one table of loaded libraries for the process and hands out numbers for its slots.
 * loadModule turns a path into a file name, opens it and appends the result; the lookups and
 * freeModule turn the number back into the library pointer under the same mutex. A slot is emptied
 * on freeing but not reused, so an old number does not come to mean another library. The mutex
 * guards the table alone: dlopen, dlsym and dlclose run outside it.
 */
#include "platform/modules/module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cctype>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/immortal.h"

namespace vn::platform {
namespace {

constexpr ModuleHandle kFirstHandle = 33;  // 32 and below are loading errors
constexpr ModuleHandle kModuleBadFormat = 11;

// Handles are indexes into this table, offset past the error numbers.
struct Modules {
    std::mutex mutex;
    std::vector<void*> libraries;  // null where freed
};

Modules& modules() {
    static Immortal<Modules> instance;
    return *instance;
}

// Only s is lowered, so suffix must be given in lower case.
bool endsWithNoCase(const std::string& s, const std::string& suffix) {
    if (s.size() < suffix.size()) return false;
    for (std::size_t i = 0; i < suffix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[s.size() - suffix.size() + i])) != suffix[i])
            return false;
    return true;
}

}  // namespace

// "DIR/NAME.DLL" names "DIR/libname.so"; other paths are opened as they are.
std::string modulePathFor(const std::string& path) {
    if (!endsWithNoCase(path, ".dll")) return path;
    std::size_t slash = path.find_last_of('/');
    std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    // For "Data/Foo.DLL" dir is "Data/" and the name takes 12 - 5 - 4 = 3 characters, "Foo", which
    // gives "Data/libfoo.so".
    std::string name = path.substr(dir.size(), path.size() - dir.size() - 4);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // A bare name is looked up the system's way; a name with a folder stays in that folder.
    return dir + "lib" + name + ".so";
}

ModuleHandle loadModule(const char* path) {
    if (!path || !*path) return kModuleFileNotFound;
    std::string file = modulePathFor(path);
    void* library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        // Tell a missing file from one that does not load.
        bool inFolder = file.find('/') != std::string::npos;
        // A bare name leaves no single path to test, as the loader searches its own folders, so it
        // counts as not found.
        return inFolder && access(file.c_str(), F_OK) == 0 ? kModuleBadFormat : kModuleFileNotFound;
    }
    Modules& m = modules();
    std::lock_guard<std::mutex> guard(m.mutex);
    m.libraries.push_back(library);
    // The first library gets 33, the third 35.
    return kFirstHandle + static_cast<ModuleHandle>(m.libraries.size() - 1);
}

namespace {

void* libraryOf(ModuleHandle module) {
    Modules& m = modules();
    std::lock_guard<std::mutex> guard(m.mutex);
    // The lower bound is tested first: the subtraction is unsigned and would wrap for a smaller
    // number.
    if (module < kFirstHandle || module - kFirstHandle >= m.libraries.size()) return nullptr;
    return m.libraries[module - kFirstHandle];
}

}  // namespace

void* moduleSymbol(ModuleHandle module, const char* name) {
    void* library = libraryOf(module);
    if (!library || !name || !*name) return nullptr;
    std::string upper(name);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (void* address = dlsym(library, upper.c_str())) return address;
    return dlsym(library, name);
}

void* moduleOrdinal(ModuleHandle module, uint16_t ordinal) {
    void* library = libraryOf(module);
    // Ordinal 0 marks the end of the table, so it cannot be looked up.
    if (!library || ordinal == 0) return nullptr;
    const auto* table = static_cast<const OrdinalEntry*>(dlsym(library, "vnOrdinalTable"));
    for (; table && table->ordinal != 0; ++table)
        if (table->ordinal == ordinal) return table->address;
    return nullptr;
}

void freeModule(ModuleHandle module) {
    void* library = nullptr;
    {
        Modules& m = modules();
        std::lock_guard<std::mutex> guard(m.mutex);
        if (module < kFirstHandle || module - kFirstHandle >= m.libraries.size()) return;
        // The null left in the slot makes a second free of the same handle do nothing.
        std::swap(library, m.libraries[module - kFirstHandle]);
    }
    // Closed after the lock is released, because a library's finalisers may call back into these
    // functions and the mutex is not recursive.
    if (library) dlclose(library);
}

}  // namespace vn::platform
