#pragma once
// Playback inside the engine: its exports, and what other engine code calls with the engine
// lock already held.
#include "engine/api/playback.h"

namespace vn::engine {
struct State;

constexpr uint8_t kMidiStart = 0xFA;
constexpr uint8_t kMidiClock = 0xF8;
constexpr uint8_t kMidiStop = 0xFC;

// vnStartPlay and vnStopPlay without the lock.
void startPlay(State& s);
void stopPlay(State& s);

// Clocks per step from PPQ and the prescale of entry 0, rounded half to even; 0 when the
// division has no finite value or rounds to nothing.
uint16_t computeClocksPerStep(const State& s);

// Creates the pending note-off list of a new playback, sets the tick to 0 and the playing
// flag (shared by play start and external start).
void beginPlayback(State& s);
// Stops the periodic timer of an internal-clock playback, if one runs (an external start takes
// over from it).
void releaseInternalClock(State& s);
// Program Change of every note track, in track order (play start and external start).
void sendStartPrograms(State& s);
// Discards the pending note-offs unsent, MIDI Stop to the sync devices with UseSync, and the
// Note Off sweep of every note track (play stop and external stop).
void endPlayback(State& s);
// Ends every note still pending, as the player ends notes, and empties the list.
void flushPendingNotes(State& s);

// The step function of the play mode (vnNoSyncPlay's choice); other modes play nothing.
void playModeStep(State& s);
void noSyncPlay(State& s);
void syncPlay(State& s);
void rangePlay(State& s);
void queuedPatternPlay(State& s);
void songPlay(State& s);
void queuedPhrasePlay(State& s);
void patternPlay(State& s);
int songPosLength(State& s, int position);

// The step player (vnDoMidi without the lock) and the mutation.
void doMidi(State& s, uint16_t positionOrPattern, uint8_t step);
int16_t deform(State& s, int16_t value, uint8_t dir, uint16_t range, uint8_t predict);
// Random(n) of the engine's generator.
uint16_t randomBelow(State& s, uint16_t n);
void seedFromTimeOfDay(State& s);
}  // namespace vn::engine
