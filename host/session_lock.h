#pragma once
// One host per session: a second host would start the engine again under the first one and
// throw away its song and devices. The lock is a file in the session's private folder, so no
// other user can take it first; it goes with the process, however it ends.
#include <optional>
#include <string>

namespace vn::host {

class SessionLock {
  public:
    // Takes the host lock of the current session. Nothing when another host holds it, or when
    // the lock cannot be made: then *problem says why (it stays empty for a running host).
    static std::optional<SessionLock> acquire(std::string* problem);

    SessionLock(SessionLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    SessionLock& operator=(SessionLock&&) = delete;
    SessionLock(const SessionLock&) = delete;
    SessionLock& operator=(const SessionLock&) = delete;
    ~SessionLock();

  private:
    explicit SessionLock(int fd) : fd_(fd) {}
    int fd_;
};

}  // namespace vn::host
