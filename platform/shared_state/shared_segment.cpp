#include "platform/shared_state/shared_segment.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/shared_state/session.h"

namespace vn::platform {
namespace {

// Holds the creation lock on the object while the size is checked, so that a process opening
// the segment never sees it half-created.
class FileLock {
public:
    FileLock(int fd, int mode) : fd_(fd) {
        while (flock(fd_, mode) != 0 && errno == EINTR) {
        }
    }
    ~FileLock() { flock(fd_, LOCK_UN); }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    int fd_;
};

void* mapShared(int fd, std::size_t size) {
    void* data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    return data == MAP_FAILED ? nullptr : data;
}

}  // namespace

std::unique_ptr<SharedSegment> SharedSegment::createOrOpen(std::string_view purpose,
                                                           std::size_t size) {
    if (size == 0) return nullptr;
    const std::string name = sharedObjectName(purpose);
    int fd = shm_open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return nullptr;
    bool created = false;
    void* data = nullptr;
    {
        FileLock lock(fd, LOCK_EX);
        struct stat st {};
        if (fstat(fd, &st) == 0) {
            auto current = static_cast<std::size_t>(st.st_size);
            bool ok = true;
            if (current != size) {
                // A segment of another size belongs to another build: it starts over, zeroed.
                ok = (current == 0 || ftruncate(fd, 0) == 0) &&
                     ftruncate(fd, static_cast<off_t>(size)) == 0;
                created = ok;
            }
            if (ok) data = mapShared(fd, size);
        }
    }
    close(fd);
    if (!data) return nullptr;
    return std::unique_ptr<SharedSegment>(new SharedSegment(data, size, created));
}

std::unique_ptr<SharedSegment> SharedSegment::open(std::string_view purpose, std::size_t size) {
    if (size == 0) return nullptr;
    const std::string name = sharedObjectName(purpose);
    int fd = shm_open(name.c_str(), O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) return nullptr;
    void* data = nullptr;
    {
        FileLock lock(fd, LOCK_SH);
        struct stat st {};
        if (fstat(fd, &st) == 0 && static_cast<std::size_t>(st.st_size) == size)
            data = mapShared(fd, size);
    }
    close(fd);
    if (!data) return nullptr;
    return std::unique_ptr<SharedSegment>(new SharedSegment(data, size, false));
}

void SharedSegment::unlink(std::string_view purpose) {
    shm_unlink(sharedObjectName(purpose).c_str());
}

SharedSegment::~SharedSegment() {
    if (data_) munmap(data_, size_);
}

}  // namespace vn::platform
