/*
 * Runs one engine per process under a session name made from the target and the process id, and
 * hands out paths in a temporary folder. startEngine has to come first, because it fills the two
 * globals that the path helpers and cleanUp read.
 */
#include "fuzz/fuzz_engine.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/api/lifecycle.h"
#include "platform/midi/midi_devices.h"
#include "platform/shared_state/session.h"

namespace vn::fuzz {
namespace {

std::string gSession;
std::string gScratch;

void cleanUp() {
    // The engine closes before the session objects it uses are removed.
    vnCloseMidi();
    platform::removeSessionObjects(gSession);
    std::error_code ec;
    std::filesystem::remove_all(gScratch, ec);
}

// A memory-backed folder when there is one: the loaders' saves flush every file to disk.
std::string scratchParent() {
    std::error_code ec;
    if (std::filesystem::is_directory("/dev/shm", ec)) return "/dev/shm";
    const char* tmp = std::getenv("TMPDIR");
    return tmp && *tmp ? tmp : "/tmp";
}

}  // namespace

void startEngine(std::string_view target) {
    gSession = "fuzz-" + std::string(target) + "-" + std::to_string(::getpid());
    // Both variables must be set before the device scan and vnInitMidi, which depend on them.
    setenv("VEXLOR_SESSION", gSession.c_str(), 1);
    setenv("VEXLOR_MIDI", "loopback:1,1", 1);
    platform::midi::rescanDevices();
    std::string scratch = scratchParent() + "/vnfuzz-XXXXXX";
    // mkdtemp writes the final name over the X characters, hence the writable local string.
    if (!::mkdtemp(scratch.data())) fail("no scratch folder");
    gScratch = scratch;
    if (vnInitMidi() != engine::kEngineReady) fail("the engine did not start");
    // Registered after both globals were constructed, so it runs before they are destroyed.
    std::atexit(cleanUp);
}

std::string scratchFile(std::string_view name) { return gScratch + "/" + std::string(name); }

std::string writeInput(std::string_view name, const uint8_t* data, std::size_t size) {
    const std::string path = scratchFile(name);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    // Closing flushes the buffer, so the check below also catches a late write error.
    out.close();
    if (!out) fail("cannot write the input file");
    return path;
}

std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as empty.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void fail(const char* what) {
    std::fprintf(stderr, "fuzz property failed: %s\n", what);
    std::abort();
}

}  // namespace vn::fuzz
