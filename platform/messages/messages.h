#pragma once
// Registered messages, window handles and posted messages across the processes of a session.
// State lives in the session's own shared objects, independent of the engine's segment.
#include <cstdint>
#include <functional>
#include <string_view>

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
// 0 when no handle is free.
WindowHandle createWindow();
// Releases a handle of this process; later posts to it are dropped.
void destroyWindow(WindowHandle window);
// True while the handle belongs to a live process.
bool isWindow(WindowHandle window);

// Posts a message; never blocks and never waits for the receiver, from any thread.
// False (and dropped) when the handle is invalid, its process is gone, or its queue is full.
bool postMessage(WindowHandle window, uint16_t message, uint16_t wParam, int32_t lParam);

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
