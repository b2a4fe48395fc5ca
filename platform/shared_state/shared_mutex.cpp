#include "platform/shared_state/shared_mutex.h"

#include <cerrno>

namespace vn::platform {
namespace {

bool initWith(pthread_mutex_t& mutex, int protocol) {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
    pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    const bool ok = pthread_mutexattr_setprotocol(&attr, protocol) == 0 &&
                    pthread_mutex_init(&mutex, &attr) == 0;
    pthread_mutexattr_destroy(&attr);
    return ok;
}

}  // namespace

void SharedMutex::init() {
    recoveries_ = 0;
    // A kernel without priority-inheriting futexes refuses the first kind: the mutex is then
    // robust and recursive only.
    inheritsPriority_ = initWith(mutex_, PTHREAD_PRIO_INHERIT) ? 1 : 0;
    if (!inheritsPriority_) initWith(mutex_, PTHREAD_PRIO_NONE);
}

void SharedMutex::lock(Repair repair, void* context) {
    if (pthread_mutex_lock(&mutex_) != EOWNERDEAD) return;
    // The owner died inside its critical section. Until consistent is called, a locker that
    // dies here passes EOWNERDEAD on to the next one, so the repair is never skipped.
    if (repair) repair(context);
    pthread_mutex_consistent(&mutex_);
    ++recoveries_;
}

void SharedMutex::unlock() { pthread_mutex_unlock(&mutex_); }

}  // namespace vn::platform
