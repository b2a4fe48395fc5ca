#include "platform/shared_state/shared_mutex.h"

#include <cerrno>

namespace vn::platform {

void SharedMutex::init() {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
    pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&mutex_, &attr);
    pthread_mutexattr_destroy(&attr);
    recoveries_ = 0;
}

void SharedMutex::lock() {
    int result = pthread_mutex_lock(&mutex_);
    if (result == EOWNERDEAD) {
        // The owner died inside its critical section; what it left is taken as it stands.
        pthread_mutex_consistent(&mutex_);
        ++recoveries_;
    }
}

void SharedMutex::unlock() { pthread_mutex_unlock(&mutex_); }

}  // namespace vn::platform
