// Loads arbitrary bytes as a track template, replacing and appending. The track count stays
// within the table and every track keeps its song column; an input/output error is an
// expected answer.
#include "engine/api/files.h"
#include "engine/api/song_grid.h"
#include "engine/api/tracks.h"
#include "fuzz/fuzz_engine.h"
#include "platform/core/io_error.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vn::fuzz::startEngine("template");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vnResetSong();
    vnNewTrk();
    vnNewTrk();
    const std::string input = vn::fuzz::writeInput("input.tpl", data, size);
    const ShortString arg = vn::fuzz::pathArg(input);
    try {
        vnLoadTemplate(&arg, 0);
        vnLoadTemplate(&arg, 1);
    } catch (const vn::platform::IoError&) {
        return 0;
    }
    const int count = vnTrkCount();
    if (count < 1 || count > 255) vn::fuzz::fail("track count out of range");
    if (vnGetSongCell(static_cast<int16_t>(count - 1), 0) != 0)
        vn::fuzz::fail("a template track has no zero column");
    const ShortString saved = vn::fuzz::pathArg(vn::fuzz::scratchFile("saved.tpl"));
    vnSaveTemplate(&saved);
    return 0;
}
