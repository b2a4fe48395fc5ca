#pragma once
// Registered messages, window handles and posted messages across the processes of a session.
// State lives in the session's own shared objects, independent of the engine's segment.
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace vn::platform {

using WindowHandle = uint16_t;  // 0 is no window

struct Message {
    WindowHandle window;
    uint16_t message;
    uint16_t wParam;
    int32_t lParam;
};

// Registers a message name for the session: the same name gives the same number (0xC000 up)
// in every process. Names compare without case. 0 when the table is full.
uint16_t registerMessage(std::string_view name);

// Creates a window handle owned by this process; its messages land in this process's queue.
// 0 when the process cannot get one (the session unusable, every queue or handle taken, no
// memory left for its queue): the reason is then reported (platform/core/problem_report.h).
WindowHandle createWindow();
// Releases a handle of this process; later posts to it are dropped.
void destroyWindow(WindowHandle window);
// True while the handle belongs to a live process.
bool isWindow(WindowHandle window);

// Posts a message; never blocks and never waits for the receiver, from any thread.
// False (and dropped) when the handle is invalid, its process is gone, or its queue is full.
// A process that died is found when it would have to be woken or when its queue fills up, not
// by a test at every post, so a few posts to it may still answer true.
bool postMessage(WindowHandle window, uint16_t message, uint16_t wParam, int32_t lParam);

enum class PostResult { Posted, Full, Gone };
// Posts as postMessage does and tells why a message was dropped. When the window's queue is
// full and `refresh` is not 0, the window is sent `refresh` (wParam 0, lParam 0) once its
// reader has taken every waiting message: one message however many were dropped, which tells
// the reader to re-read what they would have told it.
PostResult postMessage(WindowHandle window, uint16_t message, uint16_t wParam, int32_t lParam,
                       uint16_t refresh);

namespace messages {
struct Queue;
}

// A run of posts from one thread, as postMessage would make them, but each reader that waits
// is woken once the run is flushed (and every kWakeEvery messages on the way), not at every
// message: a burst costs its poster one wake-up per reader. A reader that is awake takes the
// messages as they come. The destructor flushes.
class PostRun {
  public:
    static constexpr uint32_t kWakeEvery = 256;

    PostRun() = default;
    ~PostRun() { flush(); }
    PostRun(const PostRun&) = delete;
    PostRun& operator=(const PostRun&) = delete;

    PostResult post(WindowHandle window, uint16_t message, uint16_t wParam, int32_t lParam,
                    uint16_t refresh = 0);
    // Wakes every reader posted to since the last flush, where it waits.
    void flush();

  private:
    struct Reader {
        void* attachment;
        messages::Queue* queue;
        uint64_t owner;
        uint32_t unwoken;
    };
    std::vector<Reader> readers_;
};

// This process's queue.
class MessageQueue {
  public:
    // A file descriptor that becomes readable when messages are waiting (for event loops).
    static int wakeFd();
    // Takes the next message without waiting; false when the queue is empty.
    static bool peek(Message& out);
    // Waits up to timeoutMs (-1 forever) for the next message; false on timeout.
    static bool wait(Message& out, int timeoutMs);
    // Messages dropped because this queue was full.
    static uint64_t overflowCount();
};

// The application-wide hook: sees every message taken from the queue before it is
// dispatched. Returning true would mark it handled; the programs never do.
using MessageHook = std::function<bool(const Message&)>;
void setMessageHook(MessageHook hook);
// Runs the hook on a message taken from the queue (event loops call this before dispatch).
bool runMessageHook(const Message& msg);

}  // namespace vn::platform
