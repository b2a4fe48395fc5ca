// The step functions of the play modes: each plays exactly one step, advances the play
// position, records finished patterns into the song and tells the windows what was played.
#include <algorithm>

#include "engine/access.h"
#include "engine/api/playback_modes.h"
#include "engine/devices.h"
#include "engine/playback.h"
#include "engine/song_grid.h"

namespace vn::engine {
namespace {

// Read afresh on each step, so a new length counts from the next step on. Steps run from 1 to the
// length: at length 16, step 16 still plays and 17 turns into 1.
int patternLength(const State& s, uint8_t pattern) { return s.patternTable[pattern].length; }

// The clock that falls on a step; queued-pattern play sends it on its first step too.
void stepClock(State& s, bool evenOnFirstStep) {
    if (s.globalBlock.UseSync && (s.firstStep || evenOnFirstStep)) sendToSyncDevices(s, kMidiClock);
}

// Writes the finished pattern into the song at the song position and moves on.
void recordingStep(State& s, uint8_t pattern) {
    // Taken before setSongPos moves the position, because the muted cells are written to the same
    // row.
    const int position = s.songPosition;
    // The whole row gets the pattern first and the muted tracks are emptied afterwards; the other
    // way round the fill would overwrite the -1 cells.
    setSongCells(s, 0, s.columnCount - 1, position, position, pattern);
    for (int t = 0; t < s.trackCount; ++t)
        if (trackAt(s, t)->Mute) setSongCell(s, t, position, -1);
    setSongPos(s, position + 1);
    // The song end follows the position, so recording past the end lengthens the song.
    if (s.songPosition > s.songEnd) setSongEnd(s, s.songPosition);
}

// Like every notification these leave after the lock's release, once the step's MIDI has gone.
void patternChange(State& s, uint8_t step, int patternOrPosition) {
    notify(s, vnm_PATTERNCHANGE, step, patternOrPosition);
}

void playedStep(State& s, uint8_t step, int patternOrPosition) {
    notify(s, vnm_PLAYEDSTEP, step, patternOrPosition);
}

int elementCount(const PhraseRecord& phrase) {
    // Keeps an oversized length from reaching beyond the elements array.
    return std::min<int>(phrase.length, kPhraseElements);
}

}  // namespace

void playModeStep(State& s) {
    // Done once here for whichever mode runs; the mode functions themselves do not call it. A mode
    // without a case below plays nothing.
    keepStep(s);
    switch (s.playMode) {
        case kRangePlay:
            rangePlay(s);
            break;
        case kQueuedPatternPlay:
            queuedPatternPlay(s);
            break;
        case kSongPlay:
            songPlay(s);
            break;
        case kQueuedPhrasePlay:
            queuedPhrasePlay(s);
            break;
        default:
            break;
    }
}

void rangePlay(State& s) {
    const uint8_t pattern = s.currentPattern;
    const uint8_t step = s.currentStep;
    stepClock(s, false);
    // Plays before the position moves, unlike the other modes, which advance first and play from
    // the saved step.
    doMidi(s, pattern, step);
    s.currentStep = static_cast<uint8_t>(step + 1);
    if (patternLength(s, pattern) < s.currentStep) {
        s.currentStep = 1;
        if (s.recording) recordingStep(s, pattern);
        s.currentPattern = static_cast<uint8_t>(s.currentPattern + 1);
        // Wraps to the start of the range: in a range of 3 to 5, pattern 5 is followed by 3.
        if (s.currentPattern > s.rangeEnd) s.currentPattern = s.rangeStart;
        patternChange(s, step, pattern);
    }
    playedStep(s, step, pattern);
}

void queuedPatternPlay(State& s) {
    const uint8_t pattern = s.currentPattern;
    const uint8_t step = s.currentStep;
    s.currentStep = static_cast<uint8_t>(step + 1);
    if (patternLength(s, pattern) < s.currentStep) {
        s.currentStep = 1;
        if (s.recording) recordingStep(s, pattern);
        // The queue is not emptied, so the same pattern repeats until another is queued. The local
        // copy still names the old pattern, which plays its last step below.
        s.currentPattern = s.queuedPattern;
        patternChange(s, step, pattern);
    }
    stepClock(s, true);
    doMidi(s, pattern, step);
    playedStep(s, step, pattern);
}

void queuedPhrasePlay(State& s) {
    // With no phrases nothing is played, no clock is sent and the step stays where it is.
    if (s.phrases.count == 0) return;
    // The list may have become shorter since the last step; the last phrase then takes over.
    if (s.currentPhrase >= s.phrases.count)
        s.currentPhrase = static_cast<uint8_t>(s.phrases.count - 1);
    s.currentElement = static_cast<uint8_t>(std::clamp<int>(s.currentElement, 1, kPhraseElements));
    const PhraseRecord* phrase = &s.phrases.items[s.currentPhrase];
    const uint8_t pattern = phrase->elements[s.currentElement - 1];
    const uint8_t step = s.currentStep;
    s.currentStep = static_cast<uint8_t>(step + 1);
    if (patternLength(s, pattern) < s.currentStep) {
        s.currentStep = 1;
        // Allowed to go one past the last element, so that the test below also sees the end of a
        // phrase of full length.
        s.currentElement =
            static_cast<uint8_t>(std::min(s.currentElement + 1, kPhraseElements + 1));
        if (s.recording) recordingStep(s, pattern);
        if (s.currentElement > elementCount(*phrase)) {
            s.currentElement = 1;
            const int count = s.phrases.count;
            // In this mode queuedPattern holds a phrase number. One that is too large picks the
            // last phrase: with 3 phrases, 7 leads to phrase 2.
            s.currentPhrase =
                static_cast<uint8_t>(s.queuedPattern < count ? s.queuedPattern : count - 1);
            // The pointer still aims at the old phrase and has to follow before the next pattern
            // is read from it.
            phrase = &s.phrases.items[s.currentPhrase];
        }
        s.currentPattern = phrase->elements[s.currentElement - 1];
        patternChange(s, step, pattern);
    }
    stepClock(s, false);
    doMidi(s, pattern, step);
    playedStep(s, step, pattern);
}

int songPosLength(State& s, int position) {
    // The shortest pattern at a position sets its length: patterns of 12 and 8 steps beside an
    // empty cell give 8. A position outside the song or without patterns lasts kSteps.
    int length = kSteps;
    if (position < 0 || position >= kSongPositions) return length;
    for (int t = 0; t < s.trackCount; ++t) {
        const SongColumn* column = columnAt(s, t);
        if (!column) continue;
        const int cell = column->cells[position];
        // An empty cell is -1, and values above 255 name no pattern; neither may be used as an
        // index into the pattern table.
        if (cell < 0 || cell > 255) continue;
        length = std::min(length, patternLength(s, static_cast<uint8_t>(cell)));
    }
    return length;
}

void songPlay(State& s) {
    const int position = s.songPosition;
    const uint8_t step = s.currentStep;
    s.currentStep = static_cast<uint8_t>(step + 1);
    if (songPosLength(s, position) < s.currentStep) {
        s.currentStep = 1;
        s.songPosition = static_cast<int16_t>(s.songPosition + 1);
        // Past the end of the song, playback goes back to songStart.
        if (s.songPosition > s.songEnd) s.songPosition = s.songStart;
        patternChange(s, step, position);
    }
    stepClock(s, false);
    // Here doMidi and the messages receive the song position where the pattern modes pass a
    // pattern. It is the saved one, as songPosition may already have moved on.
    doMidi(s, static_cast<uint16_t>(position), step);
    playedStep(s, step, position);
}

void patternPlay(State& s) {
    const uint8_t pattern = s.currentPattern;
    const uint8_t step = s.currentStep;
    s.currentStep = static_cast<uint8_t>(step + 1);
    // Repeats the current pattern: no vnm_PATTERNCHANGE goes out at the wrap, and nothing is
    // recorded.
    if (patternLength(s, pattern) < s.currentStep) s.currentStep = 1;
    stepClock(s, false);
    doMidi(s, pattern, step);
    playedStep(s, step, pattern);
}

}  // namespace vn::engine

using namespace vn::engine;

// The five arguments are ignored; all input comes from the state. keepStep has to run before the
// step function changes anything, as playModeStep does for its callers.
#define VN_STEP_EXPORT(name, fn)                                             \
    extern "C" void name(uint16_t, uint16_t, uint32_t, uint32_t, uint32_t) { \
        Locked lock;                                                         \
        if (State* s = ready(lock)) {                                        \
            keepStep(*s);                                                    \
            fn(*s);                                                          \
        }                                                                    \
    }

// Each export plays a step of its own mode whatever playMode says. patternPlay has no case in
// playModeStep.
VN_STEP_EXPORT(vnRangePlay, rangePlay)
VN_STEP_EXPORT(vnqeuepatplay, queuedPatternPlay)
VN_STEP_EXPORT(vnSongPlay, songPlay)
VN_STEP_EXPORT(vnQeuePhrasePlay, queuedPhrasePlay)
VN_STEP_EXPORT(vnPatPlay, patternPlay)
