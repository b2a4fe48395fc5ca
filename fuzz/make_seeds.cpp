// Writes the starting corpus of the loader fuzz targets: files the engine saves itself and a
// few hand-made ones (a version-1 track, an unknown chunk, a chunk whose header lies).
//   make_seeds OUTPUT_FOLDER   -> OUTPUT_FOLDER/{song_file,template,command_map}/...
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/api/commands.h"
#include "engine/api/files.h"
#include "engine/api/mutes.h"
#include "engine/api/phrases.h"
#include "engine/api/song_grid.h"
#include "engine/api/steps.h"
#include "engine/api/track_settings.h"
#include "engine/api/tracks.h"
#include "engine/api/transport.h"
#include "fuzz/fuzz_engine.h"

namespace {

using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

void writeFile(const fs::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// Builds a six-byte header of three 16-bit values, low byte first, followed by dataSize bytes of
// fill. The size in the header is a separate argument so that it can disagree with the data. For
// example, chunk(3, 1, 18, 18, 1) gives 03 00 01 00 12 00 and then 18 bytes of 01.
Bytes chunk(uint16_t type, uint16_t version, uint16_t headerSize, std::size_t dataSize,
            uint8_t fill) {
    Bytes c = {static_cast<uint8_t>(type),       static_cast<uint8_t>(type >> 8),
               static_cast<uint8_t>(version),    static_cast<uint8_t>(version >> 8),
               static_cast<uint8_t>(headerSize), static_cast<uint8_t>(headerSize >> 8)};
    c.resize(c.size() + dataSize, fill);
    return c;
}

// The chunks follow the four magic bytes without padding or a count, so an empty list gives a
// four-byte file.
Bytes song(std::initializer_list<Bytes> chunks) {
    Bytes f{'V', 'N', 'U', 'K'};
    for (const Bytes& c : chunks) f.insert(f.end(), c.begin(), c.end());
    return f;
}

void saveSong(const fs::path& path) {
    const ShortString arg(path.string());
    vnSaveFile(&arg);
}

void saveTemplate(const fs::path& path) {
    const ShortString arg(path.string());
    vnSaveTemplate(&arg);
}

void saveMap(const fs::path& path) {
    const ShortString arg(path.string());
    vnSaveMap(&arg);
}

// A small song with a little of everything.
void buildSong() {
    vnResetSong();
    vnNewTrk();
    const ShortString name("Bass");
    vnSetTrkName(1, &name);
    vnSetCurrentPattern(0);
    // Visits steps 1, 4, 7 and so on up to 31, eleven in all, with note values from 37 to 67.
    for (uint16_t s = 1; s <= 32; s += 3) {
        vnSetNote(1, s, static_cast<uint16_t>(36 + s));
        vnSetStep(1, 0, s, 1);
    }
    vnSetVoice(1, 33);
    vnSetBank(1, 2);
    vnSetSongCell(0, 0, 1);
    vnSetSongCell(1, 3, 2);
    vnNewPhrase();
    vnSetElement(1, 2, 7);
    vnSetMute(1, 1);
    const ShortString mutes("chorus");
    vnSaveMutes(&mutes, 5);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seeds OUTPUT_FOLDER\n");
        return 2;
    }
    const fs::path out(argv[1]);
    // Created first because an output stream does not make missing folders.
    for (const char* sub : {"song_file", "template", "command_map"})
        fs::create_directories(out / sub);
    vn::fuzz::startEngine("seeds");

    vnResetSong();
    // Both one-track files must be saved before buildSong changes the engine's song.
    saveSong(out / "song_file/one_track.vnk");
    saveTemplate(out / "template/one_track.tpl");
    buildSong();
    saveSong(out / "song_file/two_tracks.vnk");
    saveTemplate(out / "template/two_tracks.tpl");
    writeFile(out / "song_file/magic_only.vnk", song({}));
    writeFile(out / "song_file/version1_track.vnk",
              song({chunk(0, 1, 22064, 22064, 0), chunk(3, 1, 18, 18, 1)}));
    // The type 4 chunk comes second, so a loader has to get past the 10 bytes of type 9 to reach
    // it.
    writeFile(out / "song_file/unknown_chunk.vnk",
              song({chunk(9, 1, 10, 10, 0xEE), chunk(4, 1, 4000, 4000, 0)}));
    // The first header announces 100 bytes but 452 follow. A reader that goes by the header looks
    // for the next chunk 352 bytes too early, among the zeros.
    writeFile(out / "song_file/lying_header.vnk",
              song({chunk(1, 1, 100, 452, 0), chunk(5, 1, 291, 291, 40)}));
    writeFile(out / "template/magic_only.tpl", Bytes{'T', 'E', 'M', 'P'});

    // These commands are added only now, after the song and template files are written, and serve
    // the map file alone.
    vnNewCmd(0, 1, 0, 0, 0x90, 60, 100);
    vnNewCmd(2, 1, 0, 0, 0xB0, 7, 127);
    vnNewCmd(4, 0, 0, 1, 0x90, 61, 0);
    saveMap(out / "command_map/three_commands.map");
    // Written by hand because saving an empty map produces no file.
    writeFile(out / "command_map/empty.map", Bytes{'V', 'M', 'A', 'P', 0, 0});
    return 0;
}
