// Loads arbitrary bytes as a command map file. A map that loads must save, load again and save
// to the same bytes; an input/output error is an expected answer.
#include "engine/api/commands.h"
#include "fuzz/fuzz_engine.h"
#include "platform/core/io_error.h"

namespace {

bool load(const std::string& path) {
    const ShortString arg = vn::fuzz::pathArg(path);
    return vnLoadMap(&arg) != 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vn::fuzz::startEngine("map");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input = vn::fuzz::writeInput("input.map", data, size);
    try {
        if (!load(input)) return 0;
    } catch (const vn::platform::IoError&) {
        return 0;
    }
    const ShortString first = vn::fuzz::pathArg(vn::fuzz::scratchFile("first.map"));
    if (!vnSaveMap(&first)) return 0;  // an empty map writes no file
    const std::vector<uint8_t> bytes = vn::fuzz::readFile(vn::fuzz::scratchFile("first.map"));
    if (!load(vn::fuzz::scratchFile("first.map"))) vn::fuzz::fail("a saved map did not load");
    const ShortString second = vn::fuzz::pathArg(vn::fuzz::scratchFile("second.map"));
    if (!vnSaveMap(&second) || vn::fuzz::readFile(vn::fuzz::scratchFile("second.map")) != bytes)
        vn::fuzz::fail("the round trip changed the map");
    return 0;
}
