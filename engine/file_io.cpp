#include "engine/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/core/io_error.h"

namespace vn::engine {
namespace {

using platform::IoError;

class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return fd_; }
    // Closes now and reports the result: a failed close can mean lost data.
    int close() {
        const int result = ::close(fd_);
        fd_ = -1;
        return result;
    }

  private:
    int fd_;
};

[[noreturn]] void raise(int error, const std::string& path) {
    throw IoError::fromErrno(error, path);
}

[[noreturn]] void raiseNotRegular(const struct stat& st, const std::string& path) {
    if (S_ISDIR(st.st_mode)) raise(EISDIR, path);
    throw IoError(EINVAL, path, path + ": not a regular file");
}

bool missing(int error) { return error == ENOENT || error == ENOTDIR; }

Bytes readAll(int fd, const struct stat& st, const std::string& path) {
    if (static_cast<uint64_t>(st.st_size) > kMaxFileSize) raise(EFBIG, path);
    Bytes data(static_cast<std::size_t>(st.st_size));
    std::size_t used = 0;
    // Read to the end, not to the size seen at open: the file may grow meanwhile.
    for (;;) {
        if (used == data.size()) {
            if (data.size() >= kMaxFileSize) {
                uint8_t probe;
                const ssize_t n = ::read(fd, &probe, 1);
                if (n == 0) break;
                if (n < 0 && errno == EINTR) continue;
                raise(n < 0 ? errno : EFBIG, path);
            }
            data.resize(std::min(kMaxFileSize, std::max<std::size_t>(4096, data.size() * 2)));
        }
        const ssize_t n = ::read(fd, data.data() + used, data.size() - used);
        if (n < 0) {
            if (errno == EINTR) continue;
            raise(errno, path);
        }
        if (n == 0) break;
        used += static_cast<std::size_t>(n);
    }
    data.resize(used);
    return data;
}

void writeAll(int fd, std::span<const uint8_t> bytes, const std::string& path) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            raise(errno, path);
        }
        if (n == 0) raise(EIO, path);
        done += static_cast<std::size_t>(n);
    }
}

// The file a save replaces: a symbolic link is followed, so the link itself stays.
std::string saveTarget(const std::string& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* resolved = ::realpath(path.c_str(), nullptr)) {
            std::string target(resolved);
            std::free(resolved);
            return target;
        }
    }
    return path;
}

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// A hidden name beside the target, unique within this process and across processes.
std::string temporaryName(const std::string& target, unsigned attempt) {
    static std::atomic<unsigned> counter{0};
    const std::size_t slash = target.rfind('/');
    std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    if (base.size() > 200) base.resize(200);  // the suffix must still fit in a file name
    const std::string folder =
        slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    return folder + "." + base + ".tmp" + std::to_string(::getpid()) + "-" +
           std::to_string(counter.fetch_add(1)) + "-" + std::to_string(attempt);
}

void syncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;  // the rename has happened; a folder that cannot be synced is no error
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

std::string filePath(std::string_view text) {
    if (text.find('\0') != std::string_view::npos) {
        std::string shown;
        for (char c : text) shown += c == '\0' ? std::string("\\0") : std::string(1, c);
        throw IoError(EINVAL, shown, shown + ": the file name holds a NUL character");
    }
    return std::string(text);
}

std::optional<Bytes> readFileIfExists(const std::string& path) {
    struct stat st;
    // Checked before opening, so that no device or FIFO is ever opened.
    if (::stat(path.c_str(), &st) != 0) {
        if (missing(errno)) return std::nullopt;
        raise(errno, path);
    }
    if (!S_ISREG(st.st_mode)) raiseNotRegular(st, path);
    // Non-blocking: should the name have become a FIFO meanwhile, the open does not wait.
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (fd.get() < 0) {
        if (missing(errno)) return std::nullopt;
        raise(errno, path);
    }
    if (::fstat(fd.get(), &st) != 0) raise(errno, path);
    if (!S_ISREG(st.st_mode)) raiseNotRegular(st, path);
    return readAll(fd.get(), st, path);
}

Bytes readWholeFile(const std::string& path) {
    std::optional<Bytes> data = readFileIfExists(path);
    if (!data) raise(ENOENT, path);
    return std::move(*data);
}

void saveWholeFile(const std::string& path, std::span<const uint8_t> bytes) {
    const std::string target = saveTarget(path);
    struct stat old;
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode)) raiseNotRegular(old, path);

    std::string temp;
    int fd = -1;
    for (unsigned attempt = 0; fd < 0; ++attempt) {
        temp = temporaryName(target, attempt);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd < 0 && (errno != EEXIST || attempt >= 100)) raise(errno, path);
    }
    Descriptor file(fd);
    try {
        if (exists) ::fchmod(file.get(), old.st_mode & 07777);  // best effort, as cp does
        writeAll(file.get(), bytes, path);
        if (::fsync(file.get()) != 0) raise(errno, path);
        if (file.close() != 0) raise(errno, path);
        if (::rename(temp.c_str(), target.c_str()) != 0) raise(errno, path);
    } catch (...) {
        ::unlink(temp.c_str());
        throw;
    }
    syncFolder(folderOf(target));
}

bool hasMagic(std::span<const uint8_t> bytes, std::string_view magic) {
    return bytes.size() >= magic.size() &&
           std::memcmp(bytes.data(), magic.data(), magic.size()) == 0;
}

}  // namespace vn::engine
