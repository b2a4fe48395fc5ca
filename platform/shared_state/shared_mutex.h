#pragma once
// A process-shared, robust, recursive mutex that lives inside a shared segment. A process
// that dies while holding it does not wedge the others: the next locker recovers it.
#include <pthread.h>

#include <cstdint>

namespace vn::platform {

class SharedMutex {
public:
    // Initialises the mutex in place; call once, by the creator of the segment.
    void init();
    void lock();
    void unlock();
    // How many times a locker found the previous owner dead and recovered the mutex.
    uint32_t recoveries() const { return recoveries_; }

private:
    pthread_mutex_t mutex_;
    uint32_t recoveries_;
};

class SharedLockGuard {
public:
    explicit SharedLockGuard(SharedMutex& m) : m_(m) { m_.lock(); }
    ~SharedLockGuard() { m_.unlock(); }
    SharedLockGuard(const SharedLockGuard&) = delete;
    SharedLockGuard& operator=(const SharedLockGuard&) = delete;

private:
    SharedMutex& m_;
};

}  // namespace vn::platform
