#include "platform/core/atomic_save.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <fstream>
#include <optional>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/file_descriptor.h"
#include "platform/core/io_error.h"

namespace vn::platform {
namespace {

constexpr std::string_view kTemporaryMark = ".vnsave-";
constexpr std::size_t kRandomDigits = 16;
constexpr int kMaxLinks = 40;  // as the kernel allows in one path

[[noreturn]] void raise(int error, const std::string& path) {
    throw IoError::fromErrno(error, path);
}

[[noreturn]] void raiseNotRegular(const struct stat& st, const std::string& path) {
    if (S_ISDIR(st.st_mode)) raise(EISDIR, path);
    throw IoError(EINVAL, path, path + ": not a regular file");
}

// The kernel's rule for protected links, widened from sticky world-writable folders to every
// folder that others may write.
bool mayFollow(const struct stat& folder, const struct stat& link) {
    const bool othersMayWrite = (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    return !othersMayWrite || link.st_uid == ::geteuid() || link.st_uid == folder.st_uid;
}

// The names of a path, the first one last (so that the next one is taken from the back).
void pushNames(std::string_view path, std::vector<std::string>& pending) {
    std::vector<std::string> names;
    std::size_t at = 0;
    while (at <= path.size()) {
        std::size_t slash = path.find('/', at);
        if (slash == std::string_view::npos) slash = path.size();
        if (slash > at) names.emplace_back(path.substr(at, slash - at));
        at = slash + 1;
    }
    pending.insert(pending.end(), names.rbegin(), names.rend());
}

std::string readLink(int folder, const std::string& name, const std::string& path) {
    std::string target(PATH_MAX, '\0');
    const ssize_t n = ::readlinkat(folder, name.c_str(), target.data(), target.size());
    if (n < 0) raise(errno, path);
    if (static_cast<std::size_t>(n) >= target.size()) raise(ENAMETOOLONG, path);
    target.resize(static_cast<std::size_t>(n));
    return target;
}

FileDescriptor openFolder(int at, const char* name, const std::string& path) {
    FileDescriptor fd(::openat(at, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.get() < 0) raise(errno, path);
    return fd;
}

// The folder that holds the file a save replaces, and the file's name in it.
struct Target {
    FileDescriptor folder;
    std::string name;
};

Target resolve(const std::string& path) {
    if (path.empty()) raise(ENOENT, path);
    std::vector<std::string> pending;
    pushNames(path, pending);
    if (pending.empty()) pending.push_back(".");  // "/" itself
    FileDescriptor folder = openFolder(AT_FDCWD, path[0] == '/' ? "/" : ".", path);
    int links = 0;
    for (;;) {
        const std::string name = std::move(pending.back());
        pending.pop_back();
        struct stat st;
        if (::fstatat(folder.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT && pending.empty()) return {std::move(folder), name};  // new
            raise(errno, path);
        }
        if (S_ISLNK(st.st_mode)) {
            struct stat holder;
            if (::fstat(folder.get(), &holder) != 0) raise(errno, path);
            if (!mayFollow(holder, st))
                throw IoError(EACCES, path,
                              path +
                                  ": not following a link of another user in a folder that "
                                  "others may write");
            if (++links > kMaxLinks) raise(ELOOP, path);
            const std::string target = readLink(folder.get(), name, path);
            if (!target.empty() && target[0] == '/') folder = openFolder(AT_FDCWD, "/", path);
            pushNames(target, pending);
            if (pending.empty()) pending.push_back(".");
            continue;
        }
        if (pending.empty()) return {std::move(folder), name};
        folder = openFolder(folder.get(), name.c_str(), path);
    }
}

uint64_t randomBits() {
    uint64_t bits = 0;
    if (::getrandom(&bits, sizeof bits, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof bits))
        return bits;
    // No entropy yet (early boot): still unique; the exclusive create keeps it safe.
    static std::atomic<uint64_t> counter{0};
    return monotonicMicros() * 0x9E3779B97F4A7C15ull ^ counter.fetch_add(1) ^
           static_cast<uint64_t>(::getpid()) << 40;
}

// ".<name>.vnsave-<pid>-<16 hex digits>": hidden beside the target, naming its saver.
std::string temporaryName(const std::string& target) {
    std::string base = target;
    if (base.size() > 200) base.resize(200);  // the suffix must still fit in a file name
    char digits[kRandomDigits + 1];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(randomBits()));
    return "." + base + std::string(kTemporaryMark) + std::to_string(::getpid()) + "-" + digits;
}

bool processGone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Removes the temporary files of this user's savers that died in the folder: only regular
// files of this user under a temporary name whose saver is gone and holds no lock on it.
void removeStaleTemporaries(int folder) {
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) return;  // a folder that cannot be listed keeps its files
    DIR* dir = ::fdopendir(listing);
    if (!dir) {
        ::close(listing);
        return;
    }
    std::vector<std::string> stale;
    while (const dirent* entry = ::readdir(dir)) {
        const pid_t owner = saveTemporaryOwner(entry->d_name);
        if (owner > 0 && owner != ::getpid() && processGone(owner))
            stale.emplace_back(entry->d_name);
    }
    ::closedir(dir);  // closes listing too
    for (const std::string& name : stale) {
        struct stat named;
        if (::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(named.st_mode) || named.st_uid != ::geteuid())
            continue;
        FileDescriptor fd(::openat(folder, name.c_str(),
                                   O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat held;
        if (fd.get() < 0 || ::fstat(fd.get(), &held) != 0 || !sameFile(named, held)) continue;
        // A saver in another process-id space may still write it: it holds the lock.
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue;
        if (::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            sameFile(named, held))
            ::unlinkat(folder, name.c_str(), 0);
    }
}

mode_t currentUmask() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("Umask:", 0) != 0) continue;
        return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
    }
    return 022;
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

// The temporary file, open for writing; its saver holds a lock on it until the rename.
struct Temporary {
    std::string name;
    FileDescriptor file;
    FileDescriptor lock;
};

Temporary createTemporary(int folder, const std::string& target, const std::string& path) {
    for (unsigned attempt = 0;; ++attempt) {
        Temporary t;
        t.name = temporaryName(target);
        // Private until it is complete: the final mode is given just before the rename.
        t.file = FileDescriptor(
            ::openat(folder, t.name.c_str(),
                     O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600));
        if (t.file.get() < 0) {
            if (errno == EEXIST && attempt < 100) continue;
            raise(errno, path);
        }
        // On a descriptor of its own, so that the file can be closed (and its errors seen)
        // before the rename while the lock still stands.
        t.lock =
            FileDescriptor(::openat(folder, t.name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        if (t.lock.get() >= 0) ::flock(t.lock.get(), LOCK_EX | LOCK_NB);
        return t;
    }
}

void syncFolder(int folder) {
    const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;  // the rename has happened; a folder that cannot be synced is no error
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

pid_t saveTemporaryOwner(std::string_view name) {
    const std::size_t mark = name.rfind(kTemporaryMark);
    if (name.size() < 2 || name[0] != '.' || mark == std::string_view::npos || mark < 1) return 0;
    const std::string_view tail = name.substr(mark + kTemporaryMark.size());
    const std::size_t dash = tail.find('-');
    if (dash == std::string_view::npos || tail.size() - dash - 1 != kRandomDigits) return 0;
    for (char c : tail.substr(dash + 1))
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return 0;
    pid_t pid = 0;
    const auto [end, ec] = std::from_chars(tail.data(), tail.data() + dash, pid);
    if (ec != std::errc() || end != tail.data() + dash || pid <= 0) return 0;
    return pid;
}

struct AtomicSave::State {
    std::string path;
    Target target;
    bool exists = false;
    struct stat old {};
    mode_t newFileMode = 0666;
    std::optional<mode_t> mode;
    Temporary temp;
    bool committed = false;
};

AtomicSave::AtomicSave(const std::string& path, mode_t newFileMode)
    : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.path = path;
    s.newFileMode = newFileMode;
    s.target = resolve(path);
    const int folder = s.target.folder.get();
    s.exists = ::fstatat(folder, s.target.name.c_str(), &s.old, AT_SYMLINK_NOFOLLOW) == 0;
    if (s.exists && !S_ISREG(s.old.st_mode)) raiseNotRegular(s.old, path);
    removeStaleTemporaries(folder);
    s.temp = createTemporary(folder, s.target.name, path);
}

AtomicSave::~AtomicSave() {
    if (!state_->committed) ::unlinkat(state_->target.folder.get(), state_->temp.name.c_str(), 0);
}

void AtomicSave::write(std::span<const uint8_t> bytes) {
    writeAll(state_->temp.file.get(), bytes, state_->path);
}

void AtomicSave::setMode(mode_t mode) { state_->mode = mode & 07777; }

void AtomicSave::commit() {
    State& s = *state_;
    const int folder = s.target.folder.get();
    if (::fsync(s.temp.file.get()) != 0) raise(errno, s.path);
    const mode_t mode = s.mode     ? *s.mode
                        : s.exists ? s.old.st_mode & 07777
                                   : s.newFileMode & ~currentUmask() & 07777;
    ::fchmod(s.temp.file.get(), mode);  // best effort, as cp does
    if (s.temp.file.close() != 0) raise(errno, s.path);
    if (::renameat(folder, s.temp.name.c_str(), folder, s.target.name.c_str()) != 0)
        raise(errno, s.path);
    s.committed = true;
    syncFolder(folder);
}

void saveAtomically(const std::string& path, std::span<const uint8_t> bytes, mode_t newFileMode) {
    AtomicSave save(path, newFileMode);
    save.write(bytes);
    save.commit();
}

}  // namespace vn::platform
