#pragma once
// Every test process runs in a session of its own, so tests can run in parallel and leave
// nothing behind.
#include <string>

namespace vn::test {

// The session of this test process (set by the test main before any test runs).
const std::string& session();

// Starts a new session for the calling process (a test that wants a fresh engine), removing
// the objects of the previous one.
void newSession();

// Folder of the built programs and the engine library.
std::string binDir();
// A built program (or library) of that folder.
std::string binPath(const std::string& name);

}  // namespace vn::test
