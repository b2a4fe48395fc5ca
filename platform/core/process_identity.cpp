#include "platform/core/process_identity.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace vn::platform {
namespace {

// Field 22 of /proc/PID/stat; 0 when the process is gone, a zombie among them. The command
// name (field 2) may hold spaces and parentheses, so the fields are counted from its closing
// parenthesis.
uint64_t startTimeOf(uint32_t pid) {
    const std::string path = "/proc/" + std::to_string(pid) + "/stat";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    char buffer[1024];
    const ssize_t n = ::read(fd, buffer, sizeof buffer - 1);
    ::close(fd);
    if (n <= 0) return 0;
    buffer[n] = '\0';
    const char* p = std::strrchr(buffer, ')');
    if (!p || p[1] != ' ' || p[2] == 'Z' || p[2] == 'X') return 0;
    for (int field = 2; field < 22 && p; ++field) p = std::strchr(p + 1, ' ');
    return p ? std::strtoull(p + 1, nullptr, 10) : 0;
}

}  // namespace

ProcessIdentity thisProcessIdentity() {
    const auto pid = static_cast<uint32_t>(::getpid());
    return {pid, startTimeOf(pid)};
}

bool processLives(const ProcessIdentity& process) {
    if (process.pid == 0) return false;
    const uint64_t started = startTimeOf(process.pid);
    return started != 0 && started == process.startTime;
}

}  // namespace vn::platform
