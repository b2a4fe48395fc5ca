#pragma once
// A process-shared, robust, recursive mutex that lives inside a shared segment. A process
// that dies while holding it does not wedge the others: the next locker recovers it, and may
// repair what the dead owner left half-done before anyone else sees it.
// A holder that is stopped (SIGSTOP, a debugger) keeps it until it goes on: only death is
// reported, and taking the mutex from a live process that may resume writing would tear what
// it guards.
#include <pthread.h>

#include <cstdint>

namespace vn::platform {

class SharedMutex {
  public:
    // Runs with the mutex held when its previous owner died holding it.
    using Repair = void (*)(void* context);

    // Initialises the mutex in place; call once, by the creator of the segment. Where the
    // system allows it the mutex inherits priority: a waiting real-time thread lends its
    // priority to the holder, and an unlock with waiters hands the mutex to the first of them
    // (highest priority first, then in arrival order), so no thread can take it back at once
    // and starve a waiter.
    void init();
    // Locks. When the previous owner died holding the mutex, `repair` runs first and only then
    // is the mutex marked consistent: a repairer that dies too leaves the repair to the next.
    void lock(Repair repair = nullptr, void* context = nullptr);
    void unlock();
    // How many times a locker found the previous owner dead and recovered the mutex.
    uint32_t recoveries() const { return recoveries_; }
    // True when init() got a priority-inheriting mutex.
    bool inheritsPriority() const { return inheritsPriority_ != 0; }

  private:
    pthread_mutex_t mutex_;
    uint32_t recoveries_;
    uint32_t inheritsPriority_;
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
