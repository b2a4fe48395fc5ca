#include "engine/step_watch.h"

#include "platform/core/clock.h"
#include "platform/core/futex.h"

namespace vn::engine {
namespace {

// Longer than an editor's export holds the lock, short beside a step's period: others lose
// little, and the step finds the lock free.
constexpr uint64_t kQuietMicros = 300;
// A step this late (its host stopped or gone) is waited for no longer.
constexpr uint64_t kStepWaitMicros = 2000;

}  // namespace

void keepOffForStep(StepWatch& w) {
    const uint64_t due = w.nextDue.load(std::memory_order_acquire);
    if (due == 0) return;
    uint64_t now = platform::monotonicMicros();
    if (now + kQuietMicros < due || now > due + kStepWaitMicros) return;
    const uint32_t done = w.stepsDone.load(std::memory_order_acquire);
    if (w.nextDue.load(std::memory_order_acquire) != due) return;  // it has just played
    w.waiting.fetch_add(1);
    while (w.stepsDone.load(std::memory_order_acquire) == done &&
           (now = platform::monotonicMicros()) <= due + kStepWaitMicros)
        platform::futexWait(w.stepsDone, done,
                            static_cast<int>((due + kStepWaitMicros - now) / 1000 + 1));
    w.waiting.fetch_sub(1);
}

void publishStepDue(StepWatch& w, uint64_t due) {
    w.nextDue.store(due, std::memory_order_release);
    w.stepsDone.fetch_add(1, std::memory_order_release);
    if (w.waiting.load() != 0) platform::futexWake(w.stepsDone);
}

}  // namespace vn::engine
