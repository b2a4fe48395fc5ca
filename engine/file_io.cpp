/*
 * Reads whole files into memory and hands saves to the platform's atomic writer. A read checks the
 * name with stat, opens it, checks the opened descriptor again and only then copies the content,
 * so a name that changes in between is still caught. Failures leave as IoError, except that an
 * absent file is an empty result in readFileIfExists.
 */
#include "engine/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/core/atomic_save.h"
#include "platform/core/io_error.h"

namespace vn::engine {
namespace {

using platform::IoError;

// Closes the descriptor on every way out, including the exceptions of readAll. Copying is deleted
// because two owners would close the same number twice; a negative value from a failed open is
// left alone.
class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return fd_; }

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

// ENOTDIR counts too: in "a/b" where a is a plain file, b cannot exist.
bool missing(int error) { return error == ENOENT || error == ENOTDIR; }

Bytes readAll(int fd, const struct stat& st, const std::string& path) {
    // Refused before the buffer is allocated from this size.
    if (static_cast<uint64_t>(st.st_size) > kMaxFileSize) raise(EFBIG, path);
    Bytes data(static_cast<std::size_t>(st.st_size));
    std::size_t used = 0;
    // Read to the end, not to the size seen at open: the file may grow meanwhile.
    for (;;) {
        // Also true at the start for a size of 0, where a read of zero bytes would pass for the
        // end of the file. A 100-byte file fills its buffer, grows it to 4096, reads 0 and is cut
        // back to 100.
        if (used == data.size()) {
            if (data.size() >= kMaxFileSize) {
                // At the limit one more byte is tried: a file of exactly kMaxFileSize is accepted,
                // a longer one raises EFBIG.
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

}  // namespace

std::string filePath(std::string_view text) {
    if (text.find('\0') != std::string_view::npos) {
        // Spells each NUL as a backslash and a 0, so that the message is not cut short where it is
        // used as a C string.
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
        // stat follows links, so a link whose target is gone counts as missing.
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
    // Describes the file actually opened, which may differ from the one checked by name, and
    // refreshes the size that readAll starts from.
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
    platform::saveAtomically(path, bytes);
}

bool hasMagic(std::span<const uint8_t> bytes, std::string_view magic) {
    // The length is compared first, so memcmp never reads past the end of a short file.
    return bytes.size() >= magic.size() &&
           std::memcmp(bytes.data(), magic.data(), magic.size()) == 0;
}

}  // namespace vn::engine
