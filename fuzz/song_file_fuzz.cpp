// Loads arbitrary bytes as a song file. A file that loads must save, load again and save to
// the same bytes; an input/output error is an expected answer.
#include "engine/api/files.h"
#include "engine/api/tracks.h"
#include "fuzz/fuzz_engine.h"
#include "platform/core/io_error.h"

namespace {

bool load(const std::string& path) {
    const ShortString arg = vn::fuzz::pathArg(path);
    return vnLoadFile(&arg) != 0;
}

std::vector<uint8_t> save(const std::string& path) {
    const ShortString arg = vn::fuzz::pathArg(path);
    if (!vnSaveFile(&arg)) vn::fuzz::fail("save answered false");
    return vn::fuzz::readFile(path);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vn::fuzz::startEngine("song");
    vnNewTrk();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input = vn::fuzz::writeInput("input.vnk", data, size);
    try {
        if (!load(input)) return 0;
    } catch (const vn::platform::IoError&) {
        return 0;
    }
    const std::vector<uint8_t> first = save(vn::fuzz::scratchFile("first.vnk"));
    if (!load(vn::fuzz::scratchFile("first.vnk"))) vn::fuzz::fail("a saved song did not load");
    if (save(vn::fuzz::scratchFile("second.vnk")) != first)
        vn::fuzz::fail("the round trip changed the song");
    return 0;
}
