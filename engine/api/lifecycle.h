#pragma once
// Engine lifecycle: the host starts the engine's state with vnInitMidi and tears it down with
// vnCloseMidi; clients ask vnMidiInited before they go on.
#include "engine/api/export.h"

extern "C" {
int16_t vnInitMidi() VN_API(VNINITMIDI);
void vnCloseMidi() VN_API(VNCLOSEMIDI);
uint8_t vnMidiInited() VN_API(VNMIDIINITED);
}

namespace vn::engine {
// The results of vnInitMidi.
constexpr int16_t kEngineReady = 50;
constexpr int16_t kNoOutputDevice = -1;
}  // namespace vn::engine
