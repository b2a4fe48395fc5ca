#pragma once
// Track mutes and mute sets: named snapshots of every track's mute flag, loaded at once or
// queued for the next step 1.
#include "engine/api/export.h"

extern "C" {
uint8_t vnGetMute(uint8_t track) VN_API(VNGETMUTE);
void vnSetMute(uint8_t track, uint8_t flag) VN_API(VNSETMUTE);
int16_t vnMuteCount() VN_API(VNMUTECOUNT);
void vnMuteSetName(int16_t index, ShortString* result) VN_API(VNMUTESETNAME);
void vnSaveMutes(const ShortString* name, int16_t value) VN_API(VNSAVEMUTES);
void vnDeleteMutes(int16_t index) VN_API(VNDELETEMUTES);
void vnLoadMutes(int16_t index) VN_API(VNLOADMUTES);
uint8_t vnGetMuteQ() VN_API(VNGETMUTEQ);
void vnSetMuteQ(uint8_t flag) VN_API(VNSETMUTEQ);
void vnSetMuteQSet(int16_t index) VN_API(VNSETMUTEQSET);
}
