#include "platform/shared_state/session.h"

#include <dirent.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace vn::platform {
namespace {

std::string sessionPrefix(const std::string& session) {
    return "vexlor." + std::to_string(getuid()) + "." + session + ".";
}

}  // namespace

std::string sessionName() {
    const char* name = std::getenv("VEXLOR_SESSION");
    if (!name || !*name) return "default";
    // A slash would leave /dev/shm; such names are folded into one safe component.
    std::string safe(name);
    for (char& c : safe)
        if (c == '/') c = '_';
    return safe;
}

std::string sharedObjectName(std::string_view purpose) {
    return "/" + sessionPrefix(sessionName()) + std::string(purpose);
}

void removeSessionObjects(const std::string& session) {
    std::string safe = session.empty() ? std::string("default") : session;
    for (char& c : safe)
        if (c == '/') c = '_';
    const std::string prefix = sessionPrefix(safe);
    std::vector<std::string> names;
    if (DIR* dir = opendir("/dev/shm")) {
        while (dirent* entry = readdir(dir)) {
            std::string_view name(entry->d_name);
            // The purpose holds no dot, so session "a" never takes the objects of "a.b".
            if (name.substr(0, prefix.size()) == prefix &&
                name.find('.', prefix.size()) == std::string_view::npos)
                names.emplace_back(name);
        }
        closedir(dir);
    }
    for (const std::string& name : names) shm_unlink(("/" + name).c_str());
}

}  // namespace vn::platform
