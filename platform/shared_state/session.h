#pragma once
// A session groups the processes of one user that share one engine: its name comes from
// VEXLOR_SESSION (default "default"). Its objects (the segments, the host lock, the wake-up
// sockets) are files in a folder of the session inside a folder of the user that only the user
// can reach:
//   $XDG_RUNTIME_DIR/vexlor/<session>      when XDG_RUNTIME_DIR is set,
//   /run/user/<uid>/vexlor/<session>       else when that runtime folder exists,
//   /dev/shm/vexlor-<uid>/<session>        else.
// The folders this system creates are 0700; every open checks that each one is a folder (not a
// link) of this user that no other user may enter, and refuses the session otherwise, naming
// the folder. So no other user can create, read, replace or bind any object of the session.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vn::platform {

// The longest session name, in bytes: the name is the file name of the session's folder.
constexpr std::size_t kMaxSessionName = 255;

// The current session name (read from the environment each call); a slash becomes '_'.
std::string sessionName();

// Why the current session cannot be used, as one line (its name too long or no folder name,
// or a folder on the way not private to this user); nothing when it can. The folders are
// created when missing.
std::optional<std::string> sessionProblem();

// The current session's folder, opened (created when missing, unless create is false) and
// checked: a descriptor for the *at() calls that the caller closes, and the folder's path. -1
// with the one-line reason in *problem (also reported) when the session cannot be used; -1 with
// *problem empty when the folder is missing and was not to be created.
int openSessionFolder(std::string* path, std::string* problem, bool create = true);

// The path of an object of the current session: "<session folder>/<purpose>".
std::string sharedObjectName(std::string_view purpose);

// Removes every object of the named session and its folder (tests call this when they are done).
void removeSessionObjects(const std::string& session);

// Reports (platform/core/problem_report.h) that an object of the current session has the
// layout of another build: "session X is in use by another build".
void reportSessionOfAnotherBuild();

// An object of the session that is not a regular file of this user closed to every other user:
// the one-line reason it is refused; nothing when it is sound.
std::optional<std::string> foreignObjectProblem(int fd, const std::string& path);

}  // namespace vn::platform
