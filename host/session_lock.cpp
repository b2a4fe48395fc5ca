#include "host/session_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <unistd.h>

#include "platform/shared_state/session.h"

namespace vn::host {

std::optional<SessionLock> SessionLock::acquire() {
    const std::string name = platform::sharedObjectName("host");
    const int fd = shm_open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return std::nullopt;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return std::nullopt;
    }
    return SessionLock(fd);
}

SessionLock::~SessionLock() {
    if (fd_ >= 0) close(fd_);
}

}  // namespace vn::host
