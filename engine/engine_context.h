#pragma once
// The engine's own processing context in this process: one thread that runs jobs in the order
// they were handed over. Incoming MIDI reaches the engine through it, so the input threads of
// the device layer never wait for the engine lock, and a device or timer can be closed while
// the lock is held without waiting for a callback that waits for the lock.
#include <functional>

namespace vn::engine {

// Queues a job; it runs later on the context thread, outside any engine lock of the caller.
void runInEngineContext(std::function<void()> job);

// Waits until every job queued so far has run. Never call it while holding the engine lock.
void waitForEngineContext();

}  // namespace vn::engine
