/*
 * Finds or builds a shared-memory file in the session's folder and maps it. attach opens the
 * folder, lets find produce a locked descriptor of the right size, and gives descriptor and
 * mapping to the SharedSegment. The flock serves as a sign of use: users hold it shared, so
 * whoever gets it exclusively knows that nobody else has the file in use. A new file is sized,
 * backed and locked before publish names it. Whoever loses a race goes round the loop in find and
 * looks the name up again.
 */
#include "platform/shared_state/shared_segment.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/core/problem_report.h"
#include "platform/shared_state/session.h"

namespace vn::platform {
namespace {

constexpr int kAttempts = 8;  // a segment replaced or created meanwhile is looked up again

class Folder {
  public:
    // Assigned in the body, not in an initialiser: fd_ is declared first, and the call writes into
    // both strings, which must already be constructed.
    explicit Folder(bool create) { fd_ = openSessionFolder(&path_, &problem_, create); }
    ~Folder() {
        if (fd_ >= 0) ::close(fd_);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    int fd() const { return fd_; }
    std::string path(std::string_view name) const { return path_ + "/" + std::string(name); }

  private:
    int fd_;
    std::string path_, problem_;
};

// Rounds up, so 1 byte reads as 1 MB and 1048577 bytes as 2 MB.
std::string megabytes(std::size_t size) {
    return std::to_string((size + (1u << 20) - 1) >> 20) + " MB";
}

void reportErrno(const std::string& path, int error) {
    reportProblem(path + ": " + std::strerror(error));
}

// Backs the range with memory; the system's error, 0 when done.
int backRange(int fd, std::size_t offset, std::size_t length) {
    int error;
    do {
        // posix_fallocate returns its error and does not set errno, so the loop tests the result.
        error = ::posix_fallocate(fd, static_cast<off_t>(offset), static_cast<off_t>(length));
    } while (error == EINTR);
    return error;
}

void reportNoRoom(const std::string& path, std::size_t bytes, int error) {
    reportProblem(path + ": no room for " + megabytes(bytes) + ": " + std::strerror(error));
}

void lockShared(int fd) {
    while (::flock(fd, LOCK_SH) != 0 && errno == EINTR) {
    }
}

// Gives the finished file its name; false (EEXIST) when another process was first.
bool publish(int folder, int fd, const std::string& temp, const std::string& name) {
    // linkat never replaces an existing name, so of several processes publishing at once exactly
    // one succeeds.
    if (!temp.empty()) return ::linkat(folder, temp.c_str(), folder, name.c_str(), 0) == 0;
    // A nameless file has no path to link from; its /proc entry is a link to it, which
    // AT_SYMLINK_FOLLOW resolves.
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, self.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
    // errno must reach createNew unchanged, which reads it to tell a lost race from a real error.
    if (errno == EEXIST) return false;
    return ::linkat(fd, "", folder, name.c_str(), AT_EMPTY_PATH) == 0;  // without /proc
}

// A new segment, sized, backed and locked before it gets its name, so that no process ever
// finds it half made. -1 when it cannot be made (reported) or when another process made it
// first (*raced).
int createNew(int folder, const std::string& name, const std::string& path, std::size_t size,
              std::span<const SharedSegment::Range> backed, bool* raced) {
    // The process id keeps processes apart, the counter the threads and calls within one process.
    static std::atomic<unsigned> counter{0};
    std::string temp;
    // Mode 0600 is what foreignObjectProblem demands of whoever opens the file later.
    int fd = ::openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) {
        // A file system without nameless files: a hidden name in the private folder.
        temp = ".new-" + name + "-" + std::to_string(::getpid()) + "-" +
               std::to_string(counter.fetch_add(1));
        fd = ::openat(folder, temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      0600);
        if (fd < 0) {
            reportErrno(path, errno);
            return -1;
        }
    }
    bool ok = ::ftruncate(fd, static_cast<off_t>(size)) == 0;
    if (!ok) reportErrno(path, errno);
    std::size_t total = 0;
    for (const SharedSegment::Range& r : backed) total += r.length;
    for (const SharedSegment::Range& r : backed) {
        // After a failure the remaining ranges are skipped, so one report is made, and it names
        // the total wanted, not the range that failed.
        const int error = ok ? backRange(fd, r.offset, r.length) : 0;
        if (error != 0) {
            reportNoRoom(path, total, error);
            ok = false;
        }
    }
    if (ok) {
        // Locked before it is named: otherwise a process expecting another size could find the
        // file unlocked, take it for a leftover and remove its name.
        lockShared(fd);
        if (!publish(folder, fd, temp, name)) {
            *raced = errno == EEXIST;
            if (!*raced) reportErrno(path, errno);
            ok = false;
        }
    }
    // After a successful link the file has two names, and this drops the hidden one; after a
    // failure it clears away the unfinished file.
    if (!temp.empty()) ::unlinkat(folder, temp.c_str(), 0);
    if (!ok) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

struct Found {
    int fd = -1;
    bool created = false;
};

// Returns a descriptor that holds the shared lock, or -1. Each round either settles the matter or
// meets a change made by another process, or by its own removal of a leftover, and starts again
// from the name.
Found find(const Folder& folder, std::string_view purpose, std::size_t size,
           std::span<const SharedSegment::Range> backed, bool create) {
    const std::string name(purpose);
    const std::string path = folder.path(name);
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const int fd =
            ::openat(folder.fd(), name.c_str(), O_RDWR | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            if (errno != ENOENT) {
                if (errno == ELOOP)
                    reportProblem(path + " is not a private file of this user (a link): refused");
                else
                    reportErrno(path, errno);
                return {};
            }
            if (!create) return {};
            bool raced = false;
            const int made = createNew(folder.fd(), name, path, size, backed, &raced);
            if (made >= 0) return {made, true};
            // The winner's file now has the name, so the next round opens it.
            if (raced) continue;
            return {};
        }
        if (auto problem = foreignObjectProblem(fd, path)) {
            reportProblem(*problem);
            ::close(fd);
            return {};
        }
        lockShared(fd);
        struct stat st;
        // The file may have lost its name between openat and the lock. A link count of 0 shows
        // that, and mapping it would share memory with nobody who comes later.
        if (::fstat(fd, &st) != 0 || st.st_nlink == 0) {  // replaced meanwhile
            ::close(fd);
            continue;
        }
        if (static_cast<std::size_t>(st.st_size) == size) return {fd, false};
        // Another size: the segment of another build. It is never resized under a process
        // that maps it; one that nobody maps is a leftover and is made anew.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            reportSessionOfAnotherBuild();
            ::close(fd);
            return {};
        }
        struct stat named;
        // The name may already lead to a newer file, so it is removed only while it still names
        // the file locked here.
        if (create && ::fstatat(folder.fd(), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            sameFile(named, st))
            ::unlinkat(folder.fd(), name.c_str(), 0);
        ::close(fd);
        // For a caller that only opens, an unused file of another size counts as no segment, and
        // it is left in place.
        if (!create) return {};
    }
    return {};
}

}  // namespace

std::unique_ptr<SharedSegment> SharedSegment::attach(std::string_view purpose, std::size_t size,
                                                     std::span<const Range> backed, bool create) {
    // mmap refuses a length of zero.
    if (size == 0) return nullptr;
    const Folder folder(create);
    if (folder.fd() < 0) return nullptr;
    const Found found = find(folder, purpose, size, backed, create);
    if (found.fd < 0) return nullptr;
    void* data = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, found.fd, 0);
    if (data == MAP_FAILED) {
        reportErrno(folder.path(purpose), errno);
        ::close(found.fd);
        return nullptr;
    }
    // The constructor is private, so std::make_unique could not call it. The descriptor passes to
    // the object, which keeps the lock through it.
    return std::unique_ptr<SharedSegment>(
        new SharedSegment(found.fd, folder.path(purpose), data, size, found.created));
}

std::unique_ptr<SharedSegment> SharedSegment::createOrOpen(std::string_view purpose,
                                                           std::size_t size) {
    const Range whole{0, size};
    return attach(purpose, size, std::span(&whole, 1), true);
}

std::unique_ptr<SharedSegment> SharedSegment::createOrOpen(
    std::string_view purpose, std::size_t size, std::span<const Range> backedAtCreation) {
    return attach(purpose, size, backedAtCreation, true);
}

std::unique_ptr<SharedSegment> SharedSegment::open(std::string_view purpose, std::size_t size) {
    // No ranges are needed, since nothing is created on this path.
    return attach(purpose, size, {}, false);
}

// Processes that have the file mapped keep sharing it, while a later createOrOpen makes a separate
// new one under the same name.
void SharedSegment::unlink(std::string_view purpose) {
    const Folder folder(false);
    if (folder.fd() >= 0) ::unlinkat(folder.fd(), std::string(purpose).c_str(), 0);
}

// The range must not be empty and must end within size(): posix_fallocate rejects a zero length
// and would grow the file for a range past its end, and find compares that file size. Bytes
// already written keep their values.
bool SharedSegment::back(std::size_t offset, std::size_t length) const {
    const int error = backRange(fd_, offset, length);
    if (error != 0) reportNoRoom(path_, length, error);
    return error == 0;
}

SharedSegment::~SharedSegment() {
    // Unmapping comes before the close, so the lock lasts until this memory is gone.
    if (data_ && !leaveMapped_) ::munmap(data_, size_);
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace vn::platform
