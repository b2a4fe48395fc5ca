#pragma once
// One host per session: a second host would start the engine again under the first one and
// throw away its song and devices. The lock goes with the process, however it ends.
#include <optional>

namespace vn::host {

class SessionLock {
  public:
    // Takes the host lock of the current session; nothing when another process holds it.
    static std::optional<SessionLock> acquire();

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
