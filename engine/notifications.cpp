#include "engine/api/notifications.h"

#include "engine/access.h"
#include "platform/messages/messages.h"

namespace vn::engine {
namespace {

// No duplicate test: a window registered twice receives every message twice.
void appendWindow(FixedList<uint16_t, kMaxWindows>& list, uint16_t window) {
    if (list.full()) return;
    list.items[list.count] = window;
    ++list.count;
}

}  // namespace

void registerEngineMessages(State& s) {
    for (int i = 0; i < kMsgCount; ++i)
        s.messageIds[i] = platform::registerMessage(kMessageNames[i]);
}

}  // namespace vn::engine

using namespace vn::engine;

// The window lists outlive vnCloseMidi, so a window can still be added then.
extern "C" void vnSetNotifyWnd(uint16_t window) {
    Locked lock;
    if (lock && lock->windowListsExist) appendWindow(lock->notifyList, window);
}

extern "C" void vnSetMIDIWnd(uint16_t window) {
    Locked lock;
    if (lock && lock->windowListsExist) appendWindow(lock->midiWindowList, window);
}

extern "C" void vnSndCustomMsg(uint16_t message, uint16_t wParam, int32_t lParam) {
    Locked lock;
    if (lock) notifyClients(*lock, message, wParam, lParam);
}
