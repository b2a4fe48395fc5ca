#pragma once
// Pattern table (tempo, prescale, length and loop of each pattern number, shared by all
// tracks), the tempo in beats per minute, and PPQ.
#include "engine/api/export.h"

extern "C" {
uint16_t vnGetTempo(uint16_t pattern) VN_API(VNGETTEMPO);
void vnSetTempo(uint16_t pattern, uint16_t milliseconds) VN_API(VNSETTEMPO);
int16_t vnGetBPM(uint16_t pattern) VN_API(VNGETBPM);
void vnSetBPM(uint16_t pattern, uint16_t bpm) VN_API(VNSETBPM);
uint8_t vnGetPrescale(uint16_t pattern) VN_API(VNGETPRESCALE);
void vnSetPrescale(uint16_t pattern, uint8_t prescale) VN_API(VNSETPRESCALE);
uint8_t vnGetPatLen(uint16_t pattern) VN_API(VNGETPATLEN);
void vnSetPatLen(uint16_t pattern, uint8_t length) VN_API(VNSETPATLEN);
uint8_t vnGetLoop(uint16_t pattern) VN_API(VNGETLOOP);
void vnSetLoop(uint16_t pattern, uint8_t value) VN_API(VNSETLOOP);
void vnSetPPQ(uint8_t ppq) VN_API(VNSETPPQ);
uint16_t vnGetPPQ() VN_API(VNGETPPQ);
}

namespace vn::engine {
// The limits that vnSetTempo keeps a tempo within, in milliseconds per step.
constexpr uint16_t kMinTempo = 24;
constexpr uint16_t kMaxTempo = 6000;
}  // namespace vn::engine
