#pragma once
// MIDI input: the input callback, the external clock and train mode.
#include "engine/api/export.h"

extern "C" {
int16_t vnHandleMidi(uint16_t handle, uint16_t message, uint32_t instance, uint32_t param1,
                     uint32_t param2) VN_API(VNHANDLEMIDI);
void vnSetInClock(uint16_t device) VN_API(VNSETINCLOCK);
uint16_t vnGetInClock() VN_API(VNGETINCLOCK);
void vnSetTrainMode(uint8_t flag) VN_API(VNSETTRAINMODE);
uint8_t vnGetTrainMode() VN_API(VNGETTRAINMODE);
}

namespace vn::engine {
// The kinds of message of vnHandleMidi.
constexpr uint16_t kMimData = 0x3C3;  // incoming short data
constexpr uint16_t kMimLongData = 0x3C4;
}  // namespace vn::engine
