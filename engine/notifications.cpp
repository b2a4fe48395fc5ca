#include "engine/notifications.h"

#include "engine/access.h"
#include "platform/messages/messages.h"

namespace vn::engine {
namespace {

// Takes out the windows whose process has ended or that were destroyed; the others keep
// their order.
void dropDeadWindows(FixedList<uint16_t, kMaxWindows>& list) {
    keep(list);
    int kept = 0;
    for (int i = 0; i < list.count; ++i)
        if (platform::isWindow(list.items[i])) list.items[kept++] = list.items[i];
    list.count = kept;
}

// No duplicate test: a window registered twice receives every message twice. A full list
// first lets go of its dead windows, so a long session in which editors come and go never
// turns away the next one.
void appendWindow(FixedList<uint16_t, kMaxWindows>& list, uint16_t window) {
    if (list.full()) dropDeadWindows(list);
    if (list.full()) return;
    keep(list.count);
    keep(list.items[list.count]);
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
