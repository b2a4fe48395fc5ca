#pragma once
// Command map: incoming channel messages that drive the engine (toggle steps and mutes, recall
// mute sets, change pattern and track, start and stop playback), and the map file.
#include "engine/api/command_record.h"
#include "engine/api/export.h"

extern "C" {
void vnNewCmd(uint8_t action, uint8_t param, uint8_t extra, uint8_t device, uint8_t status,
              uint8_t data1, uint8_t trigger) VN_API(VNNEWCMD);
int16_t vnCmdCount() VN_API(VNCMDCOUNT);
void vnGetCmd(int16_t index, vn::engine::CommandRecord* result) VN_API(VNGETCMD);
void vnDeleteCmd(int16_t index) VN_API(VNDELETECMD);
void vnChangeCmd(int16_t index, uint8_t action, uint8_t param, uint8_t extra, uint8_t device,
                 uint8_t status, uint8_t data1, uint8_t trigger) VN_API(VNCHANGECMD);
void HANDLECMD(uint8_t device, uint8_t status, uint8_t data1, uint8_t data2) VN_API(HANDLECMD);
void vnSetUseMap(uint8_t flag) VN_API(VNSETUSEMAP);
uint8_t vnGetUseMap() VN_API(VNGETUSEMAP);
// True when written; false, touching no file, when there are no commands. Input/output errors
// raise vn::platform::IoError.
uint8_t vnSaveMap(const ShortString* path) VN_API(VNSAVEMAP);
// True when read. A missing or foreign file gives false; a truncated one raises
// vn::platform::IoError; either way the old commands and map name stay.
uint8_t vnLoadMap(const ShortString* path) VN_API(VNLOADMAP);
void vnGetMapName(ShortString* result) VN_API(VNGETMAPNAME);
}
