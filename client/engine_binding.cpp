/*
 * Connects a client to the engine library through two tables built from shared macro lists, one of
 * entry objects and one of message ids. LoadEngine opens the library, then walks both tables to
 * fill in addresses and ids; UnloadEngine clears the addresses before it releases the library. The
 * handle in gLibrary tells whether a library is held. Access to that handle and to the addresses
 * has no lock, so loading and unloading must not overlap with calls through the entries.
 */
#include "client/engine_binding.h"

#include <unistd.h>

#include <array>
#include <cstdio>
#include <iterator>

#include "platform/messages/messages.h"
#include "platform/modules/module.h"

namespace vn::client {

// The macro argument becomes both the object's name and the string looked up in the library, so
// the two cannot differ.
#define VN_DEFINE_ENTRY(name, signature) Entry<signature> name{#name};
VN_ENGINE_ENTRIES(VN_DEFINE_ENTRY)
#undef VN_DEFINE_ENTRY

#define VN_DEFINE_MESSAGE(name) uint16_t name = 0;
#define VN_DEFINE_ENGINE_MESSAGE(index, name) VN_DEFINE_MESSAGE(name)
VN_MESSAGE_NAMES(VN_DEFINE_ENGINE_MESSAGE, VN_DEFINE_MESSAGE)
#undef VN_DEFINE_ENGINE_MESSAGE
#undef VN_DEFINE_MESSAGE

namespace {

constexpr const char* kLibraryName = "VNSEQ001.DLL";
constexpr std::size_t kMaxPath = 255;
// Handles up to and including 32 are error codes, as with the Windows LoadLibrary of 16-bit days;
// 0 also means nothing is loaded.
constexpr platform::ModuleHandle kLastErrorHandle = 32;

#define VN_LIST_ENTRY(name, signature) &name,
EntryBase* const kEntries[] = {VN_ENGINE_ENTRIES(VN_LIST_ENTRY)};
#undef VN_LIST_ENTRY

struct MessageSlot {
    const char* name;
    uint16_t* id;
};
#define VN_LIST_MESSAGE(name) MessageSlot{#name, &name},
#define VN_LIST_ENGINE_MESSAGE(index, name) VN_LIST_MESSAGE(name)
const MessageSlot kMessages[] = {VN_MESSAGE_NAMES(VN_LIST_ENGINE_MESSAGE, VN_LIST_MESSAGE)};
#undef VN_LIST_ENGINE_MESSAGE
#undef VN_LIST_MESSAGE

// Changing the lists means changing these counts too, or the build stops.
static_assert(std::size(kEntries) == 179);
static_assert(std::size(kMessages) == 74);

platform::ModuleHandle gLibrary = 0;

}  // namespace

void EntryBase::reportMissing() const {
    // exchange returns the previous value, so of several threads only one prints.
    if (!reported_.exchange(true))
        std::fprintf(stderr, "vexlorNUK: %s is not in the engine library; the call does nothing\n",
                     name_);
}

bool LoadEngine(const std::string& dir) {
    // A path too long for the engine's strings is refused rather than cut: a cut path could
    // name another file.
    const std::string path = dir + kLibraryName;
    // The file name takes 12 characters, so dir may have up to 243.
    if (path.size() > kMaxPath) return false;
    const platform::ModuleHandle handle = platform::loadModule(path.c_str());
    // A failed load returns before anything is changed, so an engine bound earlier stays usable.
    if (handle <= kLastErrorHandle) return false;
    // A second load keeps one hold only.
    if (gLibrary > kLastErrorHandle) platform::freeModule(gLibrary);
    gLibrary = handle;

    for (EntryBase* entry : kEntries) entry->bind(platform::moduleSymbol(handle, entry->name()));
    for (const MessageSlot& m : kMessages) *m.id = platform::registerMessage(m.name);
    return true;
}

void UnloadEngine() {
    if (gLibrary <= kLastErrorHandle) return;
    for (EntryBase* entry : kEntries) entry->bind(nullptr);
    platform::freeModule(gLibrary);
    gLibrary = 0;
}

std::string programFolder() {
    std::array<char, 4096> buffer{};
    const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (n <= 0) return "./";
    // readlink adds no terminator, so the length comes from its result.
    std::string exe(buffer.data(), static_cast<std::size_t>(n));
    return exe.substr(0, exe.rfind('/') + 1);
}

std::size_t entryCount() { return std::size(kEntries); }
const EntryBase& entryAt(std::size_t index) { return *kEntries[index]; }
std::size_t messageCount() { return std::size(kMessages); }
const char* messageNameAt(std::size_t index) { return kMessages[index].name; }
uint16_t messageIdAt(std::size_t index) { return *kMessages[index].id; }

}  // namespace vn::client
