#include "platform/core/message_box.h"

#include <cstdio>
#include <mutex>

namespace vn::platform {
namespace {

std::mutex gHandlerMutex;
MessageBoxHandler gHandler;

// Without a screen nobody can answer: the text is shown and the box's first button taken.
int standardErrorBox(const std::string& text, const std::string& caption, BoxIcon,
                     BoxButtons buttons) {
    if (caption.empty())
        std::fprintf(stderr, "%s\n", text.c_str());
    else
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    std::fflush(stderr);
    switch (buttons) {
        case BoxButtons::YesNo:
        case BoxButtons::YesNoCancel:
            return kBoxYes;
        default:
            return kBoxOk;
    }
}

}  // namespace

void setMessageBoxHandler(MessageBoxHandler handler) {
    std::lock_guard<std::mutex> guard(gHandlerMutex);
    gHandler = std::move(handler);
}

int showMessageBox(const std::string& text, const std::string& caption, BoxIcon icon,
                   BoxButtons buttons) {
    MessageBoxHandler handler;
    {
        std::lock_guard<std::mutex> guard(gHandlerMutex);
        handler = gHandler;
    }
    // Called outside the lock: a modal box runs an event loop that may show another box.
    return handler ? handler(text, caption, icon, buttons)
                   : standardErrorBox(text, caption, icon, buttons);
}

}  // namespace vn::platform
