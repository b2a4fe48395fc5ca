#pragma once
// Objects that live until the process ends. The threads of a process (timers, MIDI input, the
// host's request service) may go on using such an object while the process exits, after the
// destructors of statics have run; so it is made at its first use and never destroyed. The
// function that hands it out holds it in a static:
//   Layer& layer() {
//       static platform::Immortal<Layer> instance;
//       return *instance;
//   }
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <type_traits>

namespace vn::platform {

// The T of its static, made when the static is first reached.
template <typename T>
class Immortal {
  public:
    Immortal() : object_(*std::make_unique<T>().release()) {}
    Immortal(const Immortal&) = delete;
    Immortal& operator=(const Immortal&) = delete;

    T& operator*() const { return object_; }
    T* operator->() const { return &object_; }

  private:
    T& object_;
};

// As Immortal, but a child made by fork() gets a T of its own at its first use there: the
// threads that served the parent's T do not exist in the child, and one of them may have held
// the T's locks at the moment of the fork. The parent's T is left as it was.
template <typename T>
class ImmortalPerProcess {
  public:
    constexpr ImmortalPerProcess() = default;
    ImmortalPerProcess(const ImmortalPerProcess&) = delete;
    ImmortalPerProcess& operator=(const ImmortalPerProcess&) = delete;

    T& operator*() {
        const pid_t self = getpid();
        if (owner_.load(std::memory_order_acquire) != self) {
            std::lock_guard<std::mutex> lock(guard_);
            if (owner_.load(std::memory_order_relaxed) != self) {
                object_.store(std::make_unique<T>().release(), std::memory_order_relaxed);
                owner_.store(self, std::memory_order_release);
            }
        }
        return *object_.load(std::memory_order_relaxed);
    }
    T* operator->() { return &**this; }

  private:
    std::atomic<T*> object_{nullptr};
    std::atomic<pid_t> owner_{0};
    std::mutex guard_;
};

// Nothing of either runs at exit.
static_assert(std::is_trivially_destructible_v<Immortal<int>>);
static_assert(std::is_trivially_destructible_v<ImmortalPerProcess<int>>);

}  // namespace vn::platform
