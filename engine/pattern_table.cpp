/*
 * Reads and changes the per-pattern settings tempo, prescale, length and loop, and converts
 * between tempo and beats per minute. Only the tempo is stored; BPM is worked out from it and the
 * prescale on each request. Getters read through lock.state() and changes go through ready(), and
 * entry() then turns a missing state or a bad pattern number into null, which means 0 for a getter
 * and no action for a setter.
 */
#include "engine/pattern_table.h"

#include <cmath>
#include <limits>

#include "engine/access.h"
#include "engine/hooks.h"

namespace vn::engine {
namespace {

// Pattern-table exports use the whole word: above 255 names no entry.
PatternEntry* entry(State* s, uint16_t pattern) {
    return s && pattern < kPatterns ? &s->patternTable[pattern] : nullptr;
}

// Halves go to the even neighbour (the default rounding mode); wide results saturate.
template <typename Int>
Int roundSaturated(long double value) {
    // Rounds first and compares after, so the cast below cannot meet a value outside the range of
    // Int.
    const long double r = std::nearbyint(value);
    if (r <= static_cast<long double>(std::numeric_limits<Int>::min()))
        return std::numeric_limits<Int>::min();
    if (r >= static_cast<long double>(std::numeric_limits<Int>::max()))
        return std::numeric_limits<Int>::max();
    return static_cast<Int>(r);
}

uint16_t clampTempo(uint16_t t) {
    if (t > kMaxTempo) t = kMaxTempo;
    if (t < kMinTempo) t = kMinTempo;
    return t;
}

void setTempo(State& s, uint16_t pattern, uint16_t t) {
    // Limited before it is stored, so the table and the message carry the same value.
    t = clampTempo(t);
    keep(s.patternTable[pattern]);
    // Stored before the restart, which therefore finds the new tempo in the table.
    s.patternTable[pattern].tempo = t;
    // Every tempo change while playing restarts playback, whatever the pattern.
    if (s.playing) restartPlaybackForTempo(s);
    notify(s, vnm_SETTEMPO, pattern, t);
}

}  // namespace

// Extended precision, one rounding per operation, in the order of the formula.
int16_t bpmOf(uint16_t tempo, uint8_t prescale) {
    // Tempo 125 with prescale 16 gives 1000 / 125 * 60 = 480, divided by 16 / 4, so 120 BPM. Tempo
    // 1 with prescale 1 would be 240000 and saturates at 32767.
    if (tempo == 0 || prescale == 0) return 0;
    const long double t = tempo;
    const long double s = prescale;
    return roundSaturated<int16_t>(((1000.0L / t) * 60.0L) / (s / 4.0L));
}

uint16_t tempoOfBpm(uint16_t bpm, uint8_t prescale) {
    // Zero would be a divisor below, so it answers the slowest tempo. Rounding makes the way back
    // inexact: 210 BPM at prescale 16 gives 71, and 71 gives 211.
    if (bpm == 0 || prescale == 0) return kMaxTempo;
    const long double b = bpm;
    const long double s = prescale;
    return roundSaturated<uint16_t>(((1000.0L / (b / 60.0L)) * 4.0L) / s);
}

}  // namespace vn::engine

using namespace vn::engine;

extern "C" uint16_t vnGetTempo(uint16_t pattern) {
    Locked lock;
    const PatternEntry* e = entry(lock.state(), pattern);
    return e ? e->tempo : 0;
}

extern "C" void vnSetTempo(uint16_t pattern, uint16_t milliseconds) {
    Locked lock;
    State* s = ready(lock);
    if (entry(s, pattern)) setTempo(*s, pattern, milliseconds);
}

extern "C" int16_t vnGetBPM(uint16_t pattern) {
    Locked lock;
    const PatternEntry* e = entry(lock.state(), pattern);
    return e ? bpmOf(e->tempo, e->prescale) : 0;
}

extern "C" void vnSetBPM(uint16_t pattern, uint16_t bpm) {
    Locked lock;
    State* s = ready(lock);
    // Uses the prescale the pattern has at this moment.
    if (PatternEntry* e = entry(s, pattern)) setTempo(*s, pattern, tempoOfBpm(bpm, e->prescale));
}

extern "C" uint8_t vnGetPrescale(uint16_t pattern) {
    Locked lock;
    const PatternEntry* e = entry(lock.state(), pattern);
    return e ? e->prescale : 0;
}

extern "C" void vnSetPrescale(uint16_t pattern, uint8_t prescale) {
    Locked lock;
    State* s = ready(lock);
    PatternEntry* e = entry(s, pattern);
    if (!e) return;
    keep(*e);
    // The tempo stays, so the BPM read back changes: tempo 125 goes from 120 to 240 BPM when
    // prescale 16 becomes 8.
    e->prescale = prescale;
    notify(*s, vnm_SETPRESCALE, pattern, prescale);
}

extern "C" uint8_t vnGetPatLen(uint16_t pattern) {
    Locked lock;
    const PatternEntry* e = entry(lock.state(), pattern);
    return e ? e->length : 0;
}

extern "C" void vnSetPatLen(uint16_t pattern, uint8_t length) {
    Locked lock;
    State* s = ready(lock);
    PatternEntry* e = entry(s, pattern);
    if (!e) return;
    // The length wraps at both ends: one above kSteps becomes 1, and 0 becomes kSteps. The stored
    // value is thus from 1 to kSteps.
    if (length > kSteps) length = 1;
    if (length == 0) length = kSteps;
    keep(*e);
    e->length = length;
    notify(*s, vnm_SETPATLEN, pattern, length);
}

extern "C" uint8_t vnGetLoop(uint16_t pattern) {
    Locked lock;
    const PatternEntry* e = entry(lock.state(), pattern);
    // Just the low byte of the loop field is returned; vnSetLoop stores no more than a byte.
    return e ? lowByte(e->loop) : 0;
}

extern "C" void vnSetLoop(uint16_t pattern, uint8_t value) {
    Locked lock;
    State* s = ready(lock);
    PatternEntry* e = entry(s, pattern);
    if (!e) return;
    keep(*e);
    e->loop = value;
    notify(*s, vnm_SETLOOP, pattern, value);
}

extern "C" void vnSetPPQ(uint8_t ppq) {
    Locked lock;
    if (State* s = ready(lock)) {
        keep(s->globalBlock.PPQ);
        // One value for all patterns, changed without a message.
        s->globalBlock.PPQ = ppq;
    }
}

extern "C" uint16_t vnGetPPQ() {
    Locked lock;
    return lock ? lock->globalBlock.PPQ : 0;
}
