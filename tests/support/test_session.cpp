#include "tests/support/test_session.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>

#include "platform/shared_state/session.h"

namespace vn::test {
namespace {
std::string gSession;
std::atomic<int> gCounter{0};
}  // namespace

const std::string& session() { return gSession; }

void newSession() {
    if (!gSession.empty()) platform::removeSessionObjects(gSession);
    gSession = "t" + std::to_string(getpid()) + "-" + std::to_string(gCounter++);
    // Process ids are reused: a killed earlier test process with this id may have left objects
    // under the same name, perhaps in the layout of another build.
    platform::removeSessionObjects(gSession);
    setenv("VEXLOR_SESSION", gSession.c_str(), 1);
}

std::string binDir() {
    const char* dir = std::getenv("VN_BIN_DIR");
    return dir ? dir : ".";
}

std::string binPath(const std::string& name) { return binDir() + "/" + name; }

}  // namespace vn::test
