/*
 * Fixes the memory layout that playback and the song file share. The packed records go to and from
 * song chunks byte for byte, so moving or resizing a field changes the format. The pending
 * note-offs and device entries stand after the packing ends and keep natural alignment.
 */
#pragma once
// Byte-exact records of the engine. Several are file formats (song file chunks, track
// templates, the command map), so their layouts are checked at compile time.
#include <cstddef>
#include <cstdint>

#include "engine/api/command_record.h"

namespace vn::engine {

constexpr int kTrackSlots = 256;
constexpr int kMaxTracks = 255;  // the track count is 8-bit
constexpr int kPatterns = 256;
constexpr int kSteps = 32;
constexpr int kSongPositions = 2000;
constexpr int kPhraseElements = 16;
constexpr int kOutputDeviceSlots = 256;
constexpr int kInputDeviceSlots = 33;
constexpr int kNameCapacity = 32;

#pragma pack(push, 1)

// Length byte + capacity character bytes.
template <int Capacity>
struct PackedString {
    // Can exceed Capacity in bytes read from a file, so the song loader caps it.
    uint8_t len;
    char text[Capacity];
};

// Tracks that play words, such as pitch bend, read note as the low byte and attack as the high
// byte of a signed 16-bit value.
struct StepRecord {
    uint8_t note;
    uint8_t attack;
    uint8_t release;
    uint8_t duration;
};

struct TrackRecord {
    PackedString<kNameCapacity> Name;
    uint8_t Type;
    StepRecord Steps[kPatterns][kSteps];  // pattern p, step s at [p][s - 1]
    uint8_t StepFlags[kPatterns][kSteps];
    // This and the next four arrays are copied as one block from version-1 tracks, so their order
    // must stay.
    uint8_t DoMutate[kPatterns];
    uint8_t ModMode[kPatterns];
    uint8_t ModDir[kPatterns];
    uint8_t ModVariant[kPatterns];
    uint8_t ModPredict[kPatterns];
    int8_t KeyShift;
    int8_t DurShift;
    int8_t VelShift;
    uint8_t Pan;
    // Counts from 1: channel 1 on a note track gives status 0x90.
    uint8_t Channel;
    uint8_t Device;
    uint8_t Voice;
    uint8_t Bank;
    uint8_t UseMSB;
    uint8_t Ctrl;
    uint8_t LSBNum;
    uint8_t Mute;
    uint8_t SendBank;
    uint8_t SendVoc;
    uint8_t Volume;
    uint8_t Reserved[9];
    uint8_t TemplateTail[255];
};
static_assert(sizeof(TrackRecord) == 42553);
static_assert(offsetof(TrackRecord, Type) == 33);
static_assert(offsetof(TrackRecord, Steps) == 34);
static_assert(offsetof(TrackRecord, StepFlags) == 32802);
static_assert(offsetof(TrackRecord, DoMutate) == 40994);
static_assert(offsetof(TrackRecord, KeyShift) == 42274);
static_assert(offsetof(TrackRecord, Volume) == 42288);
static_assert(offsetof(TrackRecord, Reserved) == 42289);
static_assert(offsetof(TrackRecord, TemplateTail) == 42298);

struct PatternEntry {
    uint16_t tempo;  // milliseconds per step
    // A quarter of this divides PPQ into clocks per step: PPQ 24 with prescale 16 gives 24 / 4 =
    // 6.
    uint8_t prescale;
    uint8_t length;
    uint16_t loop;
};
static_assert(sizeof(PatternEntry) == 6);

struct GlobalBlock {
    uint8_t reserved[448];
    int16_t reservedWord;
    uint8_t PPQ;
    uint8_t UseSync;
};
static_assert(sizeof(GlobalBlock) == 452);

struct SongColumn {
    int16_t cells[kSongPositions];
};
static_assert(sizeof(SongColumn) == 4000);

struct PhraseRecord {
    uint8_t elements[kPhraseElements];
    uint16_t length;
};
static_assert(sizeof(PhraseRecord) == 18);

struct MuteSetRecord {
    PackedString<kNameCapacity> name;
    int16_t value;
    uint8_t mutes[kTrackSlots];
};
static_assert(sizeof(MuteSetRecord) == 291);

#pragma pack(pop)

struct PendingNoteOff {
    uint8_t device;
    uint8_t channel;
    uint8_t note;
    uint8_t release;
    uint8_t flag;
    // Set after the step has advanced the tick: duration 1 in a step entered at tick 10 gives 11 +
    // 1 = 12.
    uint32_t dueTick;
};

struct OutputDeviceEntry {
    char name[32];  // at most 31 characters, NUL-terminated
    uint8_t sync;
    uint8_t opened;
    uint16_t handle;
};

struct InputDeviceEntry {
    char name[32];
    uint8_t opened;
    uint16_t handle;
};

}  // namespace vn::engine
