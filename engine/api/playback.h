/*
 * Starts and stops playback and exposes the step functions that carry it forward. These share one
 * timer-callback signature, so a caller can swap one for another without changing the call; the
 * PlayMode value decides which of them a step of playback runs.
 */
#pragma once
// Playback: starting and stopping, the clock, and the step functions of the play modes.
#include "engine/api/export.h"

extern "C" {
void vnStartPlay() VN_API(VNSTARTPLAY);
void vnStopPlay() VN_API(VNSTOPPLAY);
// Timer-callback shaped: the parameters are ignored.
void vnNoSyncPlay(uint16_t timerId, uint16_t msg, uint32_t user, uint32_t dw1, uint32_t dw2)
    VN_API(VNNOSYNCPLAY);
void vnSyncPlay(uint16_t timerId, uint16_t msg, uint32_t user, uint32_t dw1, uint32_t dw2)
    VN_API(VNSYNCPLAY);
void vnRangePlay(uint16_t timerId, uint16_t msg, uint32_t user, uint32_t dw1, uint32_t dw2)
    VN_API(VNRANGEPLAY);
// The label alone fixes the exported symbol, so programs that look it up depend on the spelling
// VNQEUEPATPLAY, not on the C++ name.
void vnqeuepatplay(uint16_t timerId, uint16_t msg, uint32_t user, uint32_t dw1, uint32_t dw2)
    VN_API(VNQEUEPATPLAY);
void vnSongPlay(uint16_t timerId, uint16_t msg, uint32_t user, uint32_t dw1, uint32_t dw2)
    VN_API(VNSONGPLAY);
void vnQeuePhrasePlay(uint16_t timerId, uint16_t msg, uint32_t user, uint32_t dw1, uint32_t dw2)
    VN_API(VNQEUEPHRASEPLAY);
void vnPatPlay(uint16_t timerId, uint16_t msg, uint32_t user, uint32_t dw1, uint32_t dw2)
    VN_API(VNPATPLAY);
void vnSync(uint16_t timerId, uint16_t msg, uint32_t user, uint32_t dw1, uint32_t dw2)
    VN_API(VNSYNC);

// The first argument is a word because song positions run to 2000, past a byte; a step, 1 to 32,
// fits in one.
void vnDoMidi(uint16_t positionOrPattern, uint8_t step) VN_API(VNDOMIDI);
int16_t DEFORM(int16_t value, uint8_t dir, uint16_t range, uint8_t predict) VN_API(DEFORM);
}
