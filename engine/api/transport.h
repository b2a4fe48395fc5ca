#pragma once
// Transport settings: current step, pattern and track, the range of range play, the queued
// pattern or phrase, play mode, clock mode, MIDI sync output and the playing flag.
#include "engine/api/export.h"
#include "engine/api/playback_modes.h"

extern "C" {
uint8_t vnGetCurrentStep() VN_API(VNGETCURRENTSTEP);
void vnSetCurrentStep(uint8_t step) VN_API(VNSETCURRENTSTEP);
uint8_t vnGetCurrentPattern() VN_API(VNGETCURRENTPATTERN);
void vnSetCurrentPattern(uint8_t pattern) VN_API(VNSETCURRENTPATTERN);
uint8_t vnGetCurrentTrack() VN_API(VNGETCURRENTTRACK);
void vnSetCurrentTrack(uint8_t track) VN_API(VNSETCURRENTTRACK);
void vnSetPatStart(uint8_t pattern) VN_API(VNSETPATSTART);
uint8_t vnGetPatStart() VN_API(VNGETPATSTART);
void vnSetPatEnd(uint8_t pattern) VN_API(VNSETPATEND);
uint8_t vnGetPatEnd() VN_API(VNGETPATEND);
void vnSetPlayMode(uint8_t mode) VN_API(VNSETPLAYMODE);
uint8_t vnGetPlayMode() VN_API(VNGETPLAYMODE);
void vnSetQeuePat(uint8_t index) VN_API(VNSETQEUEPAT);
uint8_t vnGetQeuePat() VN_API(VNGETQEUEPAT);
void vnSetUseSync(uint8_t flag) VN_API(VNSETUSESYNC);
uint8_t vnGetUseSync() VN_API(VNGETUSESYNC);
void vnSetDevSync(uint16_t device, uint8_t flag) VN_API(VNSETDEVSYNC);
uint8_t vnGetDevSync(uint16_t device) VN_API(VNGETDEVSYNC);
void vnSetCLockMode(uint8_t mode) VN_API(VNSETCLOCKMODE);
uint8_t vnGetCLockMode() VN_API(VNGETCLOCKMODE);
uint8_t vnIsTheNukPlaying() VN_API(VNISTHENUKPLAYING);
}
