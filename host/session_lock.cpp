/*
 * Takes a non-blocking exclusive flock on a file in the session folder and keeps the descriptor in
 * the object, so the lock lasts until that is closed.
 */
#include "host/session_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/shared_state/session.h"

namespace vn::host {

std::optional<SessionLock> SessionLock::acquire(std::string* problem) {
    problem->clear();
    std::string folderPath;
    const int folder = platform::openSessionFolder(&folderPath, problem);
    if (folder < 0) return std::nullopt;
    const std::string path = folderPath + "/host";
    const int fd =
        openat(folder, "host", O_RDWR | O_CREAT | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
    close(folder);
    if (fd < 0) {
        *problem = path + ": " + std::strerror(errno);
        return std::nullopt;
    }
    // O_CREAT also opens a file that already exists, so it is checked before it is locked.
    if (auto foreign = platform::foreignObjectProblem(fd, path)) {
        *problem = *foreign;
        close(fd);
        return std::nullopt;
    }
    // A held lock fails here at once, leaving *problem empty.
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
