// A stand-in engine library for the binding's tests: a few exports under upper-case names,
// as the real engine exports them, and most of the rest missing.
#include <cstdint>
#include <cstring>

#include "engine/api/command_record.h"
#include "platform/core/short_string.h"

using vn::engine::CommandRecord;
using vn::platform::ShortString;

namespace {
uint8_t gInited = 1;
int gCalls = 0;  // calls of the exports below that count themselves
int gNotifyCalls = 0;
uint16_t gNotifyWindow = 0;
uint8_t gClockMode = 1;
int gQueuedPlays = 0;
ShortString gName;
}  // namespace

extern "C" {

__attribute__((visibility("default"))) uint8_t VNMIDIINITED() {
    ++gCalls;
    return gInited;
}

__attribute__((visibility("default"))) void VNSETNOTIFYWND(uint16_t window) {
    ++gCalls;
    ++gNotifyCalls;
    gNotifyWindow = window;
}
// Test controls and readings, through exports the binding does not know.
__attribute__((visibility("default"))) void FAKESETINITED(uint8_t on) { gInited = on; }
__attribute__((visibility("default"))) int FAKECALLS() { return gCalls; }
__attribute__((visibility("default"))) int FAKENOTIFYCALLS() { return gNotifyCalls; }
__attribute__((visibility("default"))) int FAKENOTIFYWINDOW() { return gNotifyWindow; }

__attribute__((visibility("default"))) int16_t VNGETSONGCELL(int16_t track, int16_t pos) {
    ++gCalls;
    return static_cast<int16_t>(track * 1000 + pos);
}

__attribute__((visibility("default"))) void VNSETCLOCKMODE(uint8_t mode) { gClockMode = mode; }
__attribute__((visibility("default"))) uint8_t VNGETCLOCKMODE() { return gClockMode; }

__attribute__((visibility("default"))) void VNQEUEPATPLAY(uint16_t, uint16_t, uint32_t, uint32_t,
                                                          uint32_t) {
    ++gQueuedPlays;
}
// Reads how often vnqeuepatplay ran, through an export the binding does not know.
__attribute__((visibility("default"))) int FAKEQUEUEDPLAYS() { return gQueuedPlays; }

__attribute__((visibility("default"))) uint8_t VNSETTRKNAME(uint16_t, const ShortString* name) {
    if (!name) return 0;
    gName = *name;
    return 1;
}
__attribute__((visibility("default"))) void VNGETTRKNAME(uint16_t, ShortString* result) {
    if (result) *result = gName;
}

__attribute__((visibility("default"))) void VNGETCMD(int16_t index, CommandRecord* result) {
    if (!result) return;
    std::memset(result, 0, sizeof *result);
    result->action = static_cast<uint8_t>(index);
    result->trigger = 7;
}

}  // extern "C"
