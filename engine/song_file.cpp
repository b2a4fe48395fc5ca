// The song file: "VNUK", then typed, versioned and sized chunks. A load reads and checks the
// whole file before it replaces anything, so a bad file leaves the song as it was.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/access.h"
#include "engine/api/files.h"
#include "engine/file_io.h"
#include "engine/hooks.h"
#include "engine/phrases.h"
#include "engine/track_settings.h"
#include "engine/tracks.h"
#include "platform/core/io_error.h"

namespace vn::engine {
namespace {

static_assert(std::endian::native == std::endian::little,
              "records are stored in the file byte for byte, little-endian");

constexpr std::string_view kSongMagic = "VNUK";
constexpr std::size_t kChunkHeaderSize = 6;

enum ChunkType : uint16_t {
    kTrackChunk = 0,
    kGlobalChunk = 1,
    kPatternChunk = 2,
    kPhraseChunk = 3,
    kColumnChunk = 4,
    kMuteSetChunk = 5
};

constexpr uint16_t kTrackVersion1 = 1;
constexpr uint16_t kTrackVersion2 = 2;

using PatternTable = std::array<PatternEntry, kPatterns>;
static_assert(sizeof(PatternTable) == 1536);

// Version-1 track (16 steps per pattern): read only, converted on loading.
namespace v1 {
constexpr std::size_t kSize = 22064;
constexpr std::size_t kName = 0;
constexpr std::size_t kType = 33;
constexpr std::size_t kSteps = 34;
constexpr std::size_t kStepFlags = 16418;
constexpr std::size_t kMutation = 20514;  // DoMutate, ModMode, ModDir, ModVariant, ModPredict
constexpr std::size_t kSettings = 21794;  // KeyShift to Volume, one byte each
constexpr int kStepsPerPattern = 16;
}  // namespace v1

constexpr std::size_t kSettingsBytes =
    offsetof(TrackRecord, Reserved) - offsetof(TrackRecord, KeyShift);
static_assert(kSettingsBytes == 15);
static_assert(offsetof(TrackRecord, KeyShift) - offsetof(TrackRecord, DoMutate) == 5 * kPatterns);

// A song file read whole and checked, not yet installed.
struct SongImage {
    std::optional<GlobalBlock> global;
    std::optional<PatternTable> patterns;
    std::vector<TrackRecord> tracks;
    std::vector<PhraseRecord> phrases;
    std::vector<SongColumn> columns;
    std::vector<MuteSetRecord> muteSets;
};

uint16_t u16At(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

template <int Capacity>
void capNameLength(PackedString<Capacity>& name) {
    if (name.len > Capacity) name.len = Capacity;
}

template <typename T>
T recordAt(const uint8_t* data) {
    T record;
    std::memcpy(&record, data, sizeof record);
    return record;
}

void convertVersion1Track(const uint8_t* data, TrackRecord& r) {
    std::memset(&r, 0, sizeof r);
    for (auto& pattern : r.Steps)
        for (StepRecord& step : pattern) step = StepRecord{60, 64, 64, 1};
    std::memcpy(&r.Name, data + v1::kName, sizeof r.Name);
    capNameLength(r.Name);
    r.Type = data[v1::kType];
    for (int p = 0; p < kPatterns; ++p) {
        std::memcpy(r.Steps[p], data + v1::kSteps + 64 * p, 4 * v1::kStepsPerPattern);
        std::memcpy(r.StepFlags[p], data + v1::kStepFlags + 16 * p, v1::kStepsPerPattern);
    }
    std::memcpy(r.DoMutate, data + v1::kMutation, 5 * kPatterns);
    std::memcpy(&r.KeyShift, data + v1::kSettings, kSettingsBytes);
    r.Reserved[1] = 1;
}

// Reads the chunks after the magic. A known type reads its fixed size whatever its header
// says; other types are skipped by the header's size. A file that ends inside a header or a
// chunk raises IoError. Records beyond a list's capacity are read past.
class SongParser {
  public:
    SongParser(std::span<const uint8_t> file, const std::string& path)
        : file_(file), path_(path), at_(kSongMagic.size()) {}

    SongImage parse() {
        while (at_ < file_.size()) {
            const uint8_t* header = take(kChunkHeaderSize);
            const uint16_t type = u16At(header);
            const uint16_t version = u16At(header + 2);
            const uint16_t size = u16At(header + 4);
            readChunk(type, version, size);
        }
        return std::move(image_);
    }

  private:
    const uint8_t* take(std::size_t n) {
        if (file_.size() - at_ < n)
            throw platform::IoError::format(path_, "the file ends inside a chunk (at byte " +
                                                       std::to_string(file_.size()) + ")");
        const uint8_t* p = file_.data() + at_;
        at_ += n;
        return p;
    }

    // The record appended, or null when the list is full.
    template <typename T>
    T* append(std::vector<T>& list, std::size_t capacity, const uint8_t* data) {
        if (list.size() >= capacity) return nullptr;
        return &list.emplace_back(recordAt<T>(data));
    }

    void readChunk(uint16_t type, uint16_t version, uint16_t size) {
        switch (type) {
            case kTrackChunk:
                readTrack(version);
                break;
            case kGlobalChunk:
                image_.global = recordAt<GlobalBlock>(take(sizeof(GlobalBlock)));
                break;
            case kPatternChunk:
                image_.patterns = recordAt<PatternTable>(take(sizeof(PatternTable)));
                break;
            case kPhraseChunk:
                append(image_.phrases, kMaxPhrases, take(sizeof(PhraseRecord)));
                break;
            case kColumnChunk:
                append(image_.columns, kMaxSongColumns, take(sizeof(SongColumn)));
                break;
            case kMuteSetChunk:
                if (MuteSetRecord* set =
                        append(image_.muteSets, kMaxMuteSets, take(sizeof(MuteSetRecord))))
                    capNameLength(set->name);
                break;
            default:
                take(size);
                break;
        }
    }

    void readTrack(uint16_t version) {
        const bool old = version == kTrackVersion1;
        const uint8_t* data = take(old ? v1::kSize : sizeof(TrackRecord));
        if (image_.tracks.size() >= kMaxTracks) return;
        TrackRecord& r = image_.tracks.emplace_back();
        if (old) {
            convertVersion1Track(data, r);
        } else {
            std::memcpy(&r, data, sizeof r);
            capNameLength(r.Name);
        }
    }

    std::span<const uint8_t> file_;
    const std::string& path_;
    std::size_t at_;
    SongImage image_;
};

// Sends a loaded track's volume, pan, bank and program as vnSetVol, vnSetPan, vnSetBank and
// vnSetVoice would, in that order; the last two post their notifications.
void announceTrack(State& s, uint8_t index) {
    const TrackRecord& r = *trackAt(s, index);
    const auto controlChange = static_cast<uint8_t>(0xB0 + r.Channel - 1);
    sendChannelMessage(s, r.Device, controlChange, 7, r.Volume);
    sendChannelMessage(s, r.Device, controlChange, 10, r.Pan);
    setBank(s, index, r.Bank);
    setVoice(s, index, r.Voice);
}

// Every record is kept before it is replaced, so a process that dies at any record leaves the
// song as it was before the load.
void installSong(State& s, const SongImage& image) {
    keepGlobals(s);
    keepFrom(s.phrases, 0, std::max<int>(1, static_cast<int>(image.phrases.size())));
    keepFrom(s.muteSets, 0, static_cast<int>(image.muteSets.size()));
    clearTracks(s);
    clearSongColumns(s);
    s.phrases.count = 0;
    s.muteSets.count = 0;
    if (image.global) s.globalBlock = *image.global;
    if (image.patterns) std::memcpy(s.patternTable, image.patterns->data(), sizeof s.patternTable);

    for (const TrackRecord& track : image.tracks) {
        const auto index = static_cast<uint8_t>(s.trackCount);
        TrackRecord* r = addTrackRecord(s);
        if (!r) break;
        *r = track;
        announceTrack(s, index);
    }
    for (const PhraseRecord& phrase : image.phrases) s.phrases.items[s.phrases.count++] = phrase;
    for (const SongColumn& column : image.columns) appendSongColumn(s, &column);
    for (const MuteSetRecord& set : image.muteSets) s.muteSets.items[s.muteSets.count++] = set;

    if (s.phrases.count == 0) {
        s.phrases.items[0] = PhraseRecord{};
        s.phrases.items[0].length = 1;
        s.phrases.count = 1;
    }
    // Column i belongs to track i, also when the file held fewer columns than tracks.
    while (s.columnCount < s.trackCount && appendSongColumn(s, nullptr)) {
    }
    if (s.currentTrack >= s.trackCount)
        s.currentTrack = static_cast<uint8_t>(s.trackCount > 0 ? s.trackCount - 1 : 0);
}

void appendChunk(Bytes& out, uint16_t type, uint16_t version, const void* data, uint16_t size) {
    const uint8_t header[kChunkHeaderSize] = {
        static_cast<uint8_t>(type),    static_cast<uint8_t>(type >> 8),
        static_cast<uint8_t>(version), static_cast<uint8_t>(version >> 8),
        static_cast<uint8_t>(size),    static_cast<uint8_t>(size >> 8)};
    out.insert(out.end(), header, header + kChunkHeaderSize);
    const auto* bytes = static_cast<const uint8_t*>(data);
    out.insert(out.end(), bytes, bytes + size);
}

template <typename T>
void appendRecordChunk(Bytes& out, uint16_t type, uint16_t version, const T& record) {
    static_assert(sizeof(T) <= 0xFFFF);
    appendChunk(out, type, version, &record, static_cast<uint16_t>(sizeof(T)));
}

Bytes buildSongFile(State& s) {
    Bytes out;
    out.reserve(kSongMagic.size() + 2 * kChunkHeaderSize + sizeof(GlobalBlock) +
                sizeof(PatternTable) + s.trackCount * (kChunkHeaderSize + sizeof(TrackRecord)) +
                s.phrases.count * (kChunkHeaderSize + sizeof(PhraseRecord)) +
                s.columnCount * (kChunkHeaderSize + sizeof(SongColumn)) +
                s.muteSets.count * (kChunkHeaderSize + sizeof(MuteSetRecord)));
    out.insert(out.end(), kSongMagic.begin(), kSongMagic.end());
    appendRecordChunk(out, kGlobalChunk, 1, s.globalBlock);
    appendRecordChunk(out, kPatternChunk, 1, s.patternTable);
    for (int i = 0; i < s.trackCount; ++i)
        appendRecordChunk(out, kTrackChunk, kTrackVersion2, *trackAt(s, i));
    for (int i = 0; i < s.phrases.count; ++i)
        appendRecordChunk(out, kPhraseChunk, 1, s.phrases.items[i]);
    for (int i = 0; i < s.columnCount; ++i)
        appendRecordChunk(out, kColumnChunk, 1, *columnAt(s, i));
    for (int i = 0; i < s.muteSets.count; ++i)
        appendRecordChunk(out, kMuteSetChunk, 1, s.muteSets.items[i]);
    return out;
}

}  // namespace
}  // namespace vn::engine

using namespace vn::engine;

// The song is copied under the lock and written after it, so playback is not held up by the
// disk.
extern "C" uint8_t vnSaveFile(const ShortString* path) {
    const std::string file = filePath(vn::platform::viewOf(path));
    Bytes bytes;
    {
        Locked lock;
        State* s = ready(lock);
        if (!s) return 0;
        bytes = buildSongFile(*s);
    }
    saveWholeFile(file, bytes);
    return 1;
}

extern "C" uint8_t vnLoadFile(const ShortString* path) {
    const std::string file = filePath(vn::platform::viewOf(path));
    const std::optional<Bytes> bytes = readFileIfExists(file);
    if (!bytes) return 0;
    if (bytes->size() < kSongMagic.size())
        throw vn::platform::IoError::format(file, "the file ends inside its magic");
    if (!hasMagic(*bytes, kSongMagic)) return 0;
    const SongImage image = SongParser(*bytes, file).parse();

    Locked lock;
    State* s = ready(lock);
    if (!s) return 0;
    installSong(*s, image);
    notify(*s, vnm_LOADSONG, s->currentTrack, s->currentPattern);
    return 1;
}
