#pragma once
// Waiting on a 32-bit word until another thread or process changes it. The words live in
// memory shared between processes, so no private futex operations.
#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdint>

namespace vn::platform {

// Sleeps while the word still holds `seen`, at most timeoutMs (negative: no limit); may wake
// early, so callers check their condition again.
inline void futexWait(std::atomic<uint32_t>& word, uint32_t seen, int timeoutMs) {
    timespec limit{};
    limit.tv_sec = static_cast<time_t>(timeoutMs / 1000);
    limit.tv_nsec = static_cast<long>(timeoutMs % 1000) * 1000000L;
    ::syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAIT, seen,
              timeoutMs < 0 ? nullptr : &limit, nullptr, 0);
}

// Wakes every waiter of the word.
inline void futexWake(std::atomic<uint32_t>& word) {
    ::syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAKE, INT_MAX, nullptr, nullptr,
              0);
}

}  // namespace vn::platform
