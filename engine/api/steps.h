/*
 * Gives access to step records through getter and setter pairs. The value calls name only a track
 * and a step, so the record they reach depends on which pattern is current at the time of the
 * call; the step flag calls name the pattern themselves and do not depend on it. Block copies work
 * on a rectangle of tracks and patterns.
 */
#pragma once
// Step data: the values of the current pattern's steps by track and step, the step flags of
// any pattern, and block copies of tracks by patterns.
#include "engine/api/export.h"

extern "C" {
// Steps count from 1 to 32 and only the low byte of each argument matters, so step 288 (0x120)
// means step 32, while step 0 names no record.
uint16_t vnGetDataWord1(uint16_t track, uint16_t step) VN_API(VNGETDATAWORD1);
void vnSetDataWord1(uint16_t track, uint16_t step, uint16_t value) VN_API(VNSETDATAWORD1);
uint16_t vnGetDataWord2(uint16_t track, uint16_t step) VN_API(VNGETDATAWORD2);
void vnSetDataWord2(uint16_t track, uint16_t step, uint16_t value) VN_API(VNSETDATAWORD2);
uint8_t vnGetDataByte1(uint16_t track, uint16_t step) VN_API(VNGETDATABYTE1);
// The value comes in as a word but the getter returns a byte, so 300 cannot be read back; its low
// byte is 44.
void vnSetDataByte1(uint16_t track, uint16_t step, uint16_t value) VN_API(VNSETDATABYTE1);
uint8_t vnGetDataByte2(uint16_t track, uint16_t step) VN_API(VNGETDATABYTE2);
void vnSetDataByte2(uint16_t track, uint16_t step, uint16_t value) VN_API(VNSETDATABYTE2);
uint8_t vnGetDataByte3(uint16_t track, uint16_t step) VN_API(VNGETDATABYTE3);
void vnSetDataByte3(uint16_t track, uint16_t step, uint16_t value) VN_API(VNSETDATABYTE3);
uint8_t vnGetDataByte4(uint16_t track, uint16_t step) VN_API(VNGETDATABYTE4);
void vnSetDataByte4(uint16_t track, uint16_t step, uint16_t value) VN_API(VNSETDATABYTE4);
uint8_t vnGetNote(uint16_t track, uint16_t step) VN_API(VNGETNOTE);
void vnSetNote(uint16_t track, uint16_t step, uint16_t value) VN_API(VNSETNOTE);
uint8_t vnGetAttack(uint16_t track, uint16_t step) VN_API(VNGETATTACK);
void vnSetAttack(uint16_t track, uint16_t step, uint16_t value) VN_API(VNSETATTACK);
uint8_t vnGetRelease(uint16_t track, uint16_t step) VN_API(VNGETRELEASE);
void vnSetRelease(uint16_t track, uint16_t step, uint16_t value) VN_API(VNSETRELEASE);
uint8_t vnGetDuration(uint16_t track, uint16_t step) VN_API(VNGETDURATION);
void vnSetDuration(uint16_t track, uint16_t step, uint16_t value) VN_API(VNSETDURATION);

// The pattern sits between track and step, unlike the two-argument calls above, and all three
// share a type.
uint8_t vnGetStep(uint16_t track, uint16_t pattern, uint16_t step) VN_API(VNGETSTEP);
void vnSetStep(uint16_t track, uint16_t pattern, uint16_t step, uint8_t flag) VN_API(VNSETSTEP);

// The source is given by its first and last corners, the destination by one corner only, each as
// track then pattern.
void vnCopyStuff(uint8_t firstTrack, uint8_t firstPattern, uint8_t lastTrack, uint8_t lastPattern,
                 uint8_t destTrack, uint8_t destPattern, uint8_t copyTempo, uint8_t copyPrescale,
                 uint8_t copyFlags, uint8_t copyValues) VN_API(VNCOPYSTUFF);
}
