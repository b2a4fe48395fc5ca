#pragma once
// A session groups the processes that share one engine: its name comes from VEXLOR_SESSION
// (default "default") and, with the user id, names every shared object of the session.
#include <string>
#include <string_view>

namespace vn::platform {

// The current session name (read from the environment each call).
std::string sessionName();

// POSIX shared-memory name for an object of the current session: "/vexlor.<uid>.<session>.<purpose>".
// A purpose holds no dot.
std::string sharedObjectName(std::string_view purpose);

// Removes every shared object of the named session (tests call this when they are done).
void removeSessionObjects(const std::string& session);

}  // namespace vn::platform
