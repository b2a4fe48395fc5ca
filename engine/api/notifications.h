#pragma once
// The two window lists that receive the engine's notifications, and custom messages that
// clients post to one another through the engine.
#include "engine/api/export.h"

extern "C" {
void vnSetNotifyWnd(uint16_t window) VN_API(VNSETNOTIFYWND);
void vnSetMIDIWnd(uint16_t window) VN_API(VNSETMIDIWND);
void vnSndCustomMsg(uint16_t message, uint16_t wParam, int32_t lParam) VN_API(VNSNDCUSTOMMSG);
}
