// Track templates ("TEMP" and one 299-byte record per track: a track's name, type and MIDI
// settings without its music) and the reset to a new song.
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "engine/access.h"
#include "engine/api/files.h"
#include "engine/file_io.h"
#include "engine/phrases.h"
#include "engine/tracks.h"
#include "platform/core/io_error.h"

namespace vn::engine {
namespace {

constexpr std::string_view kTemplateMagic = "TEMP";

#pragma pack(push, 1)
struct TemplateRecord {
    PackedString<kNameCapacity> Name;
    uint8_t Type;
    uint8_t Channel;
    uint8_t Device;
    uint8_t Voice;
    uint8_t Bank;
    uint8_t UseMSB;
    uint8_t Ctrl;
    uint8_t LSBNum;
    uint8_t SendBank;
    uint8_t SendVoc;
    uint8_t TemplateTail[255];
    uint8_t reserved;
};
#pragma pack(pop)
static_assert(sizeof(TemplateRecord) == 299);
static_assert(offsetof(TemplateRecord, Type) == 33);
static_assert(offsetof(TemplateRecord, SendVoc) == 42);
static_assert(offsetof(TemplateRecord, TemplateTail) == 43);
static_assert(offsetof(TemplateRecord, reserved) == 298);

TemplateRecord templateOf(const TrackRecord& r) {
    TemplateRecord t{};
    t.Name = r.Name;
    t.Type = r.Type;
    t.Channel = r.Channel;
    t.Device = r.Device;
    t.Voice = r.Voice;
    t.Bank = r.Bank;
    t.UseMSB = r.UseMSB;
    t.Ctrl = r.Ctrl;
    t.LSBNum = r.LSBNum;
    t.SendBank = r.SendBank;
    t.SendVoc = r.SendVoc;
    std::memcpy(t.TemplateTail, r.TemplateTail, sizeof t.TemplateTail);
    return t;
}

// A zero-filled track with the template's fields and an all-zero song column; posts nothing.
bool appendTemplateTrack(State& s, const TemplateRecord& t) {
    TrackRecord* r = addTrackRecord(s);
    if (!r) return false;
    r->Name = t.Name;
    if (r->Name.len > kNameCapacity) r->Name.len = kNameCapacity;
    r->Type = t.Type;
    r->Channel = t.Channel;
    r->Device = t.Device;
    r->Voice = t.Voice;
    r->Bank = t.Bank;
    r->UseMSB = t.UseMSB;
    r->Ctrl = t.Ctrl;
    r->LSBNum = t.LSBNum;
    r->SendBank = t.SendBank;
    r->SendVoc = t.SendVoc;
    std::memcpy(r->TemplateTail, t.TemplateTail, sizeof r->TemplateTail);
    appendSongColumn(s, nullptr);
    return true;
}

// Replacing deletes every track but the one vnDeleteTrk refuses to delete, adds the
// template's tracks, then deletes that kept track. Should the table fill up first, the kept
// track goes at that moment, so that a full template still loads whole.
void applyTemplate(State& s, std::span<const TemplateRecord> records, bool append) {
    bool keptTrack = false;
    if (!append) {
        keptTrack = s.trackCount > 0;
        for (int t = s.trackCount - 1; t >= 0; --t) vnDeleteTrk(static_cast<uint16_t>(t));
    }
    for (const TemplateRecord& record : records) {
        if (s.trackCount >= kMaxTracks && keptTrack) {
            vnDeleteTrk(0);
            keptTrack = false;
        }
        if (!appendTemplateTrack(s, record)) break;
    }
    // With no kept track (the song had none) index 0 is a template track and stays.
    if (keptTrack) vnDeleteTrk(0);
}

}  // namespace
}  // namespace vn::engine

using namespace vn::engine;

extern "C" void vnSaveTemplate(const ShortString* path) {
    const std::string file = filePath(vn::platform::viewOf(path));
    Bytes bytes(kTemplateMagic.begin(), kTemplateMagic.end());
    {
        Locked lock;
        State* s = ready(lock);
        if (!s) return;
        bytes.reserve(kTemplateMagic.size() + s->trackCount * sizeof(TemplateRecord));
        for (int i = 0; i < s->trackCount; ++i) {
            const TemplateRecord t = templateOf(*trackAt(*s, i));
            const auto* data = reinterpret_cast<const uint8_t*>(&t);
            bytes.insert(bytes.end(), data, data + sizeof t);
        }
    }
    saveWholeFile(file, bytes);
}

// The file is read and checked whole before the first track is deleted.
extern "C" void vnLoadTemplate(const ShortString* path, uint8_t append) {
    const std::string file = filePath(vn::platform::viewOf(path));
    const Bytes bytes = readWholeFile(file);
    if (bytes.size() < kTemplateMagic.size())
        throw vn::platform::IoError::format(file, "the file ends inside its magic");
    if (!hasMagic(bytes, kTemplateMagic)) return;
    const std::size_t body = bytes.size() - kTemplateMagic.size();
    if (body % sizeof(TemplateRecord) != 0)
        throw vn::platform::IoError::format(file, "the file ends inside a template record");
    std::vector<TemplateRecord> records(body / sizeof(TemplateRecord));
    if (!records.empty()) std::memcpy(records.data(), bytes.data() + kTemplateMagic.size(), body);

    Locked lock;
    if (State* s = ready(lock)) applyTemplate(*s, records, append != 0);
}

extern "C" void vnResetSong() {
    Locked lock;
    State* s = ready(lock);
    if (!s) return;
    keepGlobals(*s);
    keep(s->muteSets.count);
    clearTracks(*s);
    s->currentTrack = 0;
    clearSongColumns(*s);
    s->muteSets.count = 0;
    resetPhrases(*s);
    newTrack(*s);
    notify(*s, vnm_LOADSONG, 0, 0);
}
