#pragma once
// The engine binding that a client program compiles in: it loads the engine library from the
// program's own folder at run time, binds the engine's exports by name into typed entries and
// registers the notification message names. Every call of a client into the engine goes
// through these entries; every notification is compared with these message ids.
//
//   if (!vn::client::LoadEngine(vn::client::programFolder()) || !vn::client::vnMidiInited())
//       ... show "engine not loaded" and quit
//   vn::client::vnSetNotifyWnd(window);
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

#include "client/engine_entries.h"

namespace vn::client {

// What every entry has, whatever its type: the name it is bound by and the bound address.
class EntryBase {
  public:
    explicit constexpr EntryBase(const char* name) : name_(name) {}
    EntryBase(const EntryBase&) = delete;
    EntryBase& operator=(const EntryBase&) = delete;

    const char* name() const { return name_; }
    bool bound() const { return address_ != nullptr; }
    explicit operator bool() const { return bound(); }

    void bind(void* address) { address_ = address; }

  protected:
    void* address() const { return address_; }
    // Writes "<name> is not in the engine library" to standard error, the first time only.
    void reportMissing() const;

  private:
    const char* name_;
    void* address_ = nullptr;
    mutable std::atomic<bool> reported_{false};
};

template <typename Signature>
class Entry;

// A bound export. Calling an entry that is not bound does nothing and returns zero.
template <typename Result, typename... Params>
class Entry<Result(Params...)> : public EntryBase {
  public:
    using Function = Result (*)(Params...);
    using EntryBase::EntryBase;

    Result operator()(Params... args) const {
        if (void* p = address()) return reinterpret_cast<Function>(p)(args...);
        reportMissing();
        if constexpr (!std::is_void_v<Result>) return Result{};
    }
};

// The entry table: one entry per bound export, named like the export.
#define VN_DECLARE_ENTRY(name, signature) extern Entry<signature> name;
VN_ENGINE_ENTRIES(VN_DECLARE_ENTRY)
#undef VN_DECLARE_ENTRY

// The message ids: one per registered name, 0 until registered.
#define VN_DECLARE_MESSAGE(name) extern uint16_t name;
#define VN_DECLARE_ENGINE_MESSAGE(index, name) VN_DECLARE_MESSAGE(name)
VN_MESSAGE_NAMES(VN_DECLARE_ENGINE_MESSAGE, VN_DECLARE_MESSAGE)
#undef VN_DECLARE_ENGINE_MESSAGE
#undef VN_DECLARE_MESSAGE

// Loads "VNSEQ001.DLL" from dir (the program's folder, ending with '/'), binds every entry
// and registers every message name. False when the library does not load; nothing is bound
// then.
bool LoadEngine(const std::string& dir);
// Frees the library when it was loaded. The entries are unbound, so a late call does nothing.
void UnloadEngine();

// The folder of the running program, ending with '/'.
std::string programFolder();

// The table in binding order, for whoever needs to walk it (tests, diagnostics).
std::size_t entryCount();
const EntryBase& entryAt(std::size_t index);
std::size_t messageCount();
const char* messageNameAt(std::size_t index);
uint16_t messageIdAt(std::size_t index);

}  // namespace vn::client
