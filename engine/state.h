#pragma once
// The engine's globals. One State lives in the session's shared segment, so every process
// that loads the engine sees the same song. Lists are fixed-capacity tables with a count;
// no pointer is stored, so each process may map the segment at its own address.
#include <cstdint>

#include "engine/messages.h"
#include "engine/playback_state.h"
#include "engine/records.h"

namespace vn::engine {

constexpr int kMaxWindows = 1024;
constexpr int kMaxSongColumns = kTrackSlots;
constexpr int kMaxPhrases = 32767;  // counts are signed 16-bit
constexpr int kMaxMuteSets = 32767;
constexpr int kMaxCommands = 32767;

template <typename T, int Capacity>
struct FixedList {
    int32_t count;
    T items[Capacity];

    bool full() const { return count >= Capacity; }
    static constexpr int capacity() { return Capacity; }
};

struct State {
    // The scalar globals and the tables come first: keepGlobals (engine/access.h) saves
    // everything before the phrase records as one run of a few pages.
    uint16_t outputDeviceCount;
    uint16_t inputDeviceCount;
    OutputDeviceEntry outputDevices[kOutputDeviceSlots];
    InputDeviceEntry inputDevices[kInputDeviceSlots];
    uint16_t timerId;

    // Track table: trackSlot[i] names the storage slot of track i, for i below trackCount.
    // Moving or deleting a track moves one byte of the table, not 42 KB of record.
    uint8_t trackSlot[kTrackSlots];
    uint8_t trackStoreUsed[kTrackSlots];
    uint8_t trackCount;

    GlobalBlock globalBlock;
    PatternEntry patternTable[kPatterns];
    uint8_t currentStep;
    uint8_t currentPattern;
    uint8_t currentPhrase;
    uint8_t currentElement;
    uint8_t currentTrack;
    uint8_t rangeStart;
    uint8_t rangeEnd;
    uint8_t queuedPattern;
    int16_t songStart;
    int16_t songEnd;
    int16_t songPosition;
    uint8_t recording;
    uint8_t playMode;
    uint8_t inited;
    FixedList<uint16_t, kMaxWindows> notifyList;
    FixedList<uint16_t, kMaxWindows> midiWindowList;
    uint8_t firstStep;
    uint8_t playing;
    uint32_t tick;
    uint16_t clocksPerStep;
    uint16_t clockCounter;
    uint16_t inClockDevice;
    uint8_t clockMode;
    uint8_t mapNameLen;
    char mapName[255];
    uint8_t muteQ;
    int16_t muteQSet;
    uint8_t trainMode;
    uint8_t useMap;
    uint16_t messageIds[kMsgCount];

    // The lists exist between vnInitMidi and vnCloseMidi (absent lists read as empty).
    uint8_t listsExist;
    // The notify and MIDI-window lists exist from the first successful vnInitMidi on; they
    // survive vnCloseMidi.
    uint8_t windowListsExist;
    // Song-column list: columnSlot[i] names the storage slot of column i.
    int32_t columnCount;
    uint8_t columnSlot[kMaxSongColumns];
    uint8_t columnStoreUsed[kMaxSongColumns];
    FixedList<PhraseRecord, kMaxPhrases> phrases;
    FixedList<MuteSetRecord, kMaxMuteSets> muteSets;
    FixedList<CommandRecord, kMaxCommands> commands;

    PlaybackState playback;

    // Storage of the records named by the tables above.
    TrackRecord trackStore[kTrackSlots];
    SongColumn columnStore[kMaxSongColumns];
};

// Track i, or null when i is not below the track count.
inline TrackRecord* trackAt(State& s, int index) {
    if (index < 0 || index >= s.trackCount) return nullptr;
    return &s.trackStore[s.trackSlot[index]];
}

// Song column i, or null when the list is absent or i is not below the column count.
inline SongColumn* columnAt(State& s, int index) {
    if (!s.listsExist || index < 0 || index >= s.columnCount) return nullptr;
    return &s.columnStore[s.columnSlot[index]];
}

}  // namespace vn::engine
