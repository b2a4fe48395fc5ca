/*
 * Finds, makes and checks the chain of folders that holds a session's objects: base, the user's
 * root, the session. Each folder is opened relative to the descriptor of the one before it and
 * checked through its own descriptor, so what was checked is what is used next, even if a name
 * changes meanwhile. A failure travels up as -1 with one line of text; openSessionFolder reports
 * that line, while sessionProblem only returns it. The environment is read anew on each call, so
 * changing it between calls moves the session.
 */
#include "platform/shared_state/session.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/problem_report.h"

namespace vn::platform {
namespace {

// Where the folder of the user's sessions lies: the name `root` inside the folder `base`.
struct RootPlace {
    std::string base;
    std::string root;
    // The base was named by XDG_RUNTIME_DIR or is the user's runtime folder, and must itself be
    // private; else it is a system folder that everyone may write (sticky), such as /dev/shm.
    bool privateBase;
    std::string path() const { return base + "/" + root; }
};

std::string uidText() { return std::to_string(::geteuid()); }

// No permission bit for group or others may be set: 0700 and 0600 pass, 0750 fails because 0750 &
// 077 is 050.
bool isPrivate(const struct stat& st) {
    return st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

std::string ownerAndMode(const struct stat& st) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    return "owner uid " + std::to_string(st.st_uid) + ", mode " + mode;
}

// The user's runtime folder when it is there and private (it is made at login, in a folder that
// only the system may write).
std::optional<std::string> userRuntimeFolder() {
    const std::string run = "/run/user/" + uidText();
    struct stat st;
    // lstat does not follow a link, so a link in this place fails the folder test and rootPlace
    // goes on to the shared folders.
    if (::lstat(run.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && isPrivate(st)) return run;
    return std::nullopt;
}

RootPlace rootPlace() {
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    // A variable that is set wins even if its folder turns out unusable: openRoot then fails
    // instead of trying the next place. An empty value counts as unset.
    if (xdg && *xdg) return {xdg, "vexlor", true};
    if (auto run = userRuntimeFolder()) return {*run, "vexlor", true};
    struct stat st;
    const bool shm = ::stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode);
    // Users share this base, so the uid in the name keeps their roots apart.
    return {shm ? "/dev/shm" : "/tmp", "vexlor-" + uidText(), false};
}

std::string foldedName(const char* raw) {
    if (!raw || !*raw) return "default";
    // A slash would name another folder: such names are folded into one component.
    std::string safe(raw);
    // "a/b" becomes "a_b", so both spellings lead to the same session.
    for (char& c : safe)
        if (c == '/') c = '_';
    return safe;
}

std::optional<std::string> nameProblem(const std::string& name) {
    if (name.size() > kMaxSessionName)
        return "VEXLOR_SESSION is " + std::to_string(name.size()) +
               " bytes long; a session name has at most " + std::to_string(kMaxSessionName);
    // These two contain no slash and pass foldedName unchanged, yet they would name the root
    // itself or its parent.
    if (name == "." || name == "..") return "VEXLOR_SESSION \"" + name + "\" is no session name";
    return std::nullopt;
}

std::optional<std::string> privateFolderProblem(int fd, const std::string& what) {
    struct stat st;
    if (::fstat(fd, &st) != 0) return what + ": " + std::strerror(errno);
    if (!S_ISDIR(st.st_mode) || !isPrivate(st))
        return what + " is not a private folder of this user (" + ownerAndMode(st) + "): refused";
    return std::nullopt;
}

// Opens the private folder `name` inside `at` (made 0700 when missing), checked.
int openPrivateFolder(int at, const std::string& name, const std::string& path, bool create,
                      std::string* problem) {
    // EEXIST is no failure: another process or an earlier run may have made the folder, and the
    // checks below decide whether it is accepted.
    if (create && ::mkdirat(at, name.c_str(), 0700) != 0 && errno != EEXIST) {
        *problem = path + ": " + std::strerror(errno);
        return -1;
    }
    // With these flags a link is not followed but fails with ELOOP or ENOTDIR, which is why the
    // message below treats both alike.
    const int fd = ::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // Not made yet, and not to be made now: no problem, only nothing there.
        if (!create && errno == ENOENT) {
            // The empty text tells openSessionFolder to stay silent.
            problem->clear();
            return -1;
        }
        *problem = errno == ELOOP || errno == ENOTDIR
                       ? path + " is not a private folder of this user (not a folder): refused"
                       : path + ": " + std::strerror(errno);
        return -1;
    }
    if (auto p = privateFolderProblem(fd, path)) {
        ::close(fd);
        *problem = *p;
        return -1;
    }
    return fd;
}

int openRoot(const RootPlace& place, bool create, std::string* problem) {
    const int base = ::open(place.base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (base < 0) {
        *problem = place.base + ": " + std::strerror(errno);
        if (std::getenv("XDG_RUNTIME_DIR")) *problem = "XDG_RUNTIME_DIR " + *problem;
        return -1;
    }
    // A system folder open to everyone could not pass this test; there the protection starts with
    // the root folder, which openPrivateFolder checks in either case.
    if (place.privateBase) {
        if (auto p = privateFolderProblem(base, "XDG_RUNTIME_DIR " + place.base)) {
            ::close(base);
            *problem = *p;
            return -1;
        }
    }
    const int root = openPrivateFolder(base, place.root, place.path(), create, problem);
    ::close(base);
    return root;
}

int openFolderOf(const std::string& session, bool create, std::string* path, std::string* problem) {
    if (auto p = nameProblem(session)) {
        *problem = *p;
        return -1;
    }
    const RootPlace place = rootPlace();
    const int root = openRoot(place, create, problem);
    if (root < 0) return -1;
    *path = place.path() + "/" + session;
    // The path is set before this call because the messages about the folder name it.
    const int folder = openPrivateFolder(root, session, *path, create, problem);
    ::close(root);
    return folder;
}

}  // namespace

std::string sessionName() { return foldedName(std::getenv("VEXLOR_SESSION")); }

void reportSessionOfAnotherBuild() {
    reportProblem("session " + sessionName() + " is in use by another build");
}

std::optional<std::string> sessionProblem() {
    std::string path, problem;
    const int fd = openFolderOf(sessionName(), true, &path, &problem);
    if (fd < 0) return problem;
    ::close(fd);
    return std::nullopt;
}

int openSessionFolder(std::string* path, std::string* problem, bool create) {
    const int fd = openFolderOf(sessionName(), create, path, problem);
    if (fd < 0 && !problem->empty()) reportProblem(*problem);
    return fd;
}

// Only builds the text; nothing is opened, created or checked here.
std::string sharedObjectName(std::string_view purpose) {
    return rootPlace().path() + "/" + sessionName() + "/" + std::string(purpose);
}

// The name is folded as the environment's is, so the caller may pass the same text. Nothing is
// created on the way, and failures are dropped without a report.
void removeSessionObjects(const std::string& session) {
    const std::string name = foldedName(session.c_str());
    std::string path, problem;
    const int folder = openFolderOf(name, false, &path, &problem);
    if (folder < 0) return;
    std::vector<std::string> names;
    // closedir also closes the descriptor handed to fdopendir, so the listing gets a duplicate and
    // folder stays open for the removals.
    const int listing = ::dup(folder);
    if (DIR* dir = listing >= 0 ? ::fdopendir(listing) : nullptr) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string_view n(entry->d_name);
            if (n != "." && n != "..") names.emplace_back(n);
        }
        ::closedir(dir);
    } else if (listing >= 0) {
        ::close(listing);
    }
    // Names are removed only after the listing ends, since it is unspecified whether readdir still
    // sees entries that change while it runs. Flag 0 removes files, not folders.
    for (const std::string& n : names) ::unlinkat(folder, n.c_str(), 0);
    ::close(folder);
    std::string rootProblem;
    // The session folder is removed by name from its parent, so the root is opened again.
    // AT_REMOVEDIR takes only an empty folder: one that gained a file meanwhile stays.
    const int root = openRoot(rootPlace(), false, &rootProblem);
    if (root < 0) return;
    ::unlinkat(root, name.c_str(), AT_REMOVEDIR);
    ::close(root);
}

std::optional<std::string> foreignObjectProblem(int fd, const std::string& path) {
    struct stat st;
    if (::fstat(fd, &st) != 0) return path + ": " + std::strerror(errno);
    // A file of mode 0644 is refused, as 0644 & 077 is 044; so are sockets, devices and folders.
    if (!S_ISREG(st.st_mode) || !isPrivate(st))
        return path + " is not a private file of this user (" + ownerAndMode(st) + "): refused";
    return std::nullopt;
}

}  // namespace vn::platform
