#pragma once
// Song files, track templates and the song reset. File input/output errors are raised as
// vn::platform::IoError and pass through these exports to the caller.
#include "engine/api/export.h"

extern "C" {
// True when written. False only before vnInitMidi.
uint8_t vnSaveFile(const ShortString* path) VN_API(VNSAVEFILE);
// True when loaded; false when no file exists at path or it does not begin with "VNUK".
uint8_t vnLoadFile(const ShortString* path) VN_API(VNLOADFILE);
void vnSaveTemplate(const ShortString* path) VN_API(VNSAVETEMPLATE);
// append 0 replaces the tracks by the template's, nonzero appends them.
void vnLoadTemplate(const ShortString* path, uint8_t append) VN_API(VNLOADTEMPLATE);
void vnResetSong() VN_API(VNRESETSONG);
}
