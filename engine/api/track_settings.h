/*
 * Reads and changes settings at two levels: MIDI settings belong to a track whatever pattern
 * plays, while mutation settings belong to a pair of track and pattern. Arguments are words
 * throughout, but only the low byte of a track or pattern counts. Setters return nothing, so a
 * caller that needs to know what was stored has to ask the matching getter.
 */
#pragma once
// Per-track MIDI settings (channel, device, program, bank, controllers, flags, pan, volume,
// shifts) and per-pattern mutation settings. Program, bank, pan and volume are sent at once.
#include "engine/api/export.h"

extern "C" {
// Track 257 and track 1 are the same here, since both have the low byte 1.
uint8_t vnGetChannel(uint16_t track) VN_API(VNGETCHANNEL);
void vnSetChannel(uint16_t track, uint16_t channel) VN_API(VNSETCHANNEL);
uint8_t vnGetDevice(uint16_t track) VN_API(VNGETDEVICE);
void vnSetDevice(uint16_t track, uint16_t device) VN_API(VNSETDEVICE);
uint8_t vnGetLSBNum(uint16_t track) VN_API(VNGETLSBNUM);
void vnSetLSBNum(uint16_t track, uint16_t number) VN_API(VNSETLSBNUM);
uint8_t vnGetSendBank(uint16_t track) VN_API(VNGETSENDBANK);
void vnSetSendBank(uint16_t track, uint16_t flag) VN_API(VNSETSENDBANK);
uint8_t vnGetSendVoc(uint16_t track) VN_API(VNGETSENDVOC);
void vnSetSendVoc(uint16_t track, uint16_t flag) VN_API(VNSETSENDVOC);

uint8_t vnGetKeyShift(uint16_t track) VN_API(VNGETKEYSHIFT);
// The types are unsigned on both sides, so a negative shift never reads back as negative: -3 is
// converted to 65533 on the way in, and the low byte of that is 253.
void vnSetKeyShift(uint16_t track, uint16_t shift) VN_API(VNSETKEYSHIFT);
uint8_t vnGetDurShift(uint16_t track) VN_API(VNGETDURSHIFT);
void vnSetDurShift(uint16_t track, uint16_t shift) VN_API(VNSETDURSHIFT);
uint8_t vnGetVelShift(uint16_t track) VN_API(VNGETVELSHIFT);
void vnSetVelShift(uint16_t track, uint16_t shift) VN_API(VNSETVELSHIFT);

void vnSetVoice(uint16_t track, uint16_t program) VN_API(VNSETVOICE);
uint8_t vnGetVoice(uint16_t track) VN_API(VNGETVOICE);
void vnSetBank(uint16_t track, uint16_t bank) VN_API(VNSETBANK);
uint8_t vnGetBank(uint16_t track) VN_API(VNGETBANK);
void vnSetPan(uint16_t track, uint16_t pan) VN_API(VNSETPAN);
// Pan and volume come back as words, unlike the other track settings; keeping the result in a byte
// would turn 256 into 0.
uint16_t vnGetPan(uint16_t track) VN_API(VNGETPAN);
void vnSetVol(uint16_t track, uint16_t volume) VN_API(VNSETVOL);
uint16_t vnGetVol(uint16_t track) VN_API(VNGETVOL);

void vnSetUseMSB(uint16_t track, uint16_t flag) VN_API(VNSETUSEMSB);
uint8_t vnGetUseMSB(uint16_t track) VN_API(VNGETUSEMSB);
void vnSetCtrl(uint16_t track, uint16_t controller) VN_API(VNSETCTRL);
uint8_t vnGetCtrl(uint16_t track) VN_API(VNGETCTRL);

// From here on a pattern is needed as well, so a track can hold different mutation settings for
// each pattern. Pattern 300 reaches the same settings as pattern 44, because 300 less 256 is 44.
uint8_t vnGetDoMutate(uint16_t track, uint16_t pattern) VN_API(VNGETDOMUTATE);
void vnSetDoMutate(uint16_t track, uint16_t pattern, uint16_t value) VN_API(VNSETDOMUTATE);
uint8_t vnGetModMode(uint16_t track, uint16_t pattern) VN_API(VNGETMODMODE);
void vnSetModMode(uint16_t track, uint16_t pattern, uint16_t value) VN_API(VNSETMODMODE);
uint8_t vnGetModDir(uint16_t track, uint16_t pattern) VN_API(VNGETMODDIR);
void vnSetModDir(uint16_t track, uint16_t pattern, uint16_t value) VN_API(VNSETMODDIR);
uint8_t vnGetModVariant(uint16_t track, uint16_t pattern) VN_API(VNGETMODVARIANT);
void vnSetModVariant(uint16_t track, uint16_t pattern, uint16_t value) VN_API(VNSETMODVARIANT);
uint8_t vnGetModPredict(uint16_t track, uint16_t pattern) VN_API(VNGETMODPREDICT);
void vnSetModPredict(uint16_t track, uint16_t pattern, uint16_t value) VN_API(VNSETMODPREDICT);
}
