#pragma once
// Track list: create, delete, move, reset and copy tracks, their name and type, and summaries
// of their step flags. Track i owns song column i.
#include "engine/api/export.h"
#include "engine/api/track_types.h"

extern "C" {
uint8_t vnNewTrk() VN_API(VNNEWTRK);
uint8_t vnDeleteTrk(uint16_t track) VN_API(VNDELETETRK);
uint8_t vnMoveTrk(uint16_t from, uint16_t to) VN_API(VNMOVETRK);
uint8_t vnResetTrk(uint16_t track) VN_API(VNRESETTRK);
uint8_t vnDuplicateTrk(uint16_t track) VN_API(VNDUPLICATETRK);
uint8_t vnTrkCount() VN_API(VNTRKCOUNT);
uint8_t vnSetTrkName(uint16_t track, const ShortString* name) VN_API(VNSETTRKNAME);
void vnGetTrkName(uint16_t track, ShortString* result) VN_API(VNGETTRKNAME);
uint8_t vnSetTrkType(uint16_t track, uint8_t type) VN_API(VNSETTRKTYPE);
uint8_t vnGetTrkType(uint16_t track) VN_API(VNGETTRKTYPE);
uint8_t vnGetStepSum(uint16_t track, uint16_t pattern) VN_API(VNGETSTEPSUM);
uint8_t vnGetFirstStep(uint16_t track, uint16_t pattern) VN_API(VNGETFIRSTSTEP);
uint8_t vnGetLastStep(uint16_t track, uint16_t pattern) VN_API(VNGETLASTSTEP);
}
