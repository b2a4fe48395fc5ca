/*
 * Reads and writes the four data bytes of a step in the current pattern, singly or as words, the
 * step flags of a given pattern, and whole blocks of patterns. Byte and word access share one
 * path: lock, find the record through currentStep, then touch it by byte index, with setters
 * saving first and notifying last. The 16-bit track, pattern and step arguments are cut to their
 * low byte. A missing track or step reads as 0 and ignores writes.
 */
#include "engine/steps.h"

#include <cstring>
#include <vector>

#include "engine/access.h"

namespace vn::engine {
namespace {

// The step record of the current pattern named by (track, step), or null when none is.
StepRecord* currentStep(const Locked& lock, uint16_t track, uint16_t step) {
    State* s = ready(lock);
    if (!s || !validStep(lowByte(step))) return nullptr;
    TrackRecord* r = trackAt(*s, lowByte(track));
    // Steps count from 1, the array from 0. Only low bytes matter, so track 0x0102 is track 2. The
    // pointer leads into shared state and may be used only while the caller's lock lives.
    return r ? &r->Steps[s->currentPattern][lowByte(step) - 1] : nullptr;
}

// Callers pass 0 to 3. Unsigned bytes may alias the record, so the index is simply its offset in
// memory.
uint8_t* byteOf(StepRecord& step, int index) { return reinterpret_cast<uint8_t*>(&step) + index; }

uint8_t getByte(uint16_t track, uint16_t step, int index) {
    Locked lock;
    StepRecord* r = currentStep(lock, track, step);
    return r ? *byteOf(*r, index) : 0;
}

// The message depends on the export, not on the byte: vnSetNote and vnSetDataByte1 both write byte
// 0 but each passes its own message.
void setByte(uint16_t track, uint16_t step, int index, uint16_t value, Msg msg) {
    Locked lock;
    StepRecord* r = currentStep(lock, track, step);
    if (!r) return;
    // The whole record is saved although one byte changes. Only the low byte of the value is
    // stored, so 300 becomes 44.
    keep(*r);
    *byteOf(*r, index) = lowByte(value);
    notify(*lock, msg, lowByte(track), lowByte(step));
}

// Words are little-endian pairs of step bytes: 0 and 1, or 2 and 3.
uint16_t getWord(uint16_t track, uint16_t step, int firstByte) {
    Locked lock;
    StepRecord* r = currentStep(lock, track, step);
    if (!r) return 0;
    // Bytes 0x3C and 0x64 read as 0x643C; building the word by shifts keeps this order on any
    // host.
    return static_cast<uint16_t>(*byteOf(*r, firstByte) | (*byteOf(*r, firstByte + 1) << 8));
}

void setWord(uint16_t track, uint16_t step, int firstByte, uint16_t value, Msg msg) {
    Locked lock;
    StepRecord* r = currentStep(lock, track, step);
    if (!r) return;
    // One save and one notice cover both bytes, and both are written under one lock, so another
    // lock holder cannot see half a word.
    keep(*r);
    *byteOf(*r, firstByte) = lowByte(value);
    *byteOf(*r, firstByte + 1) = static_cast<uint8_t>(value >> 8);
    notify(*lock, msg, lowByte(track), lowByte(step));
}

// One pattern of one source track as it was before the copy.
struct PatternSlice {
    StepRecord steps[kSteps];
    uint8_t flags[kSteps];
    // Filled and read back by index, so readSlice and writeSlice must keep the same order of
    // fields.
    uint8_t mutation[5];
};

void readSlice(const TrackRecord& r, int p, PatternSlice& out) {
    std::memcpy(out.steps, r.Steps[p], sizeof out.steps);
    std::memcpy(out.flags, r.StepFlags[p], sizeof out.flags);
    const uint8_t mutation[5] = {r.DoMutate[p], r.ModMode[p], r.ModDir[p], r.ModVariant[p],
                                 r.ModPredict[p]};
    std::memcpy(out.mutation, mutation, sizeof mutation);
}

void writeSlice(TrackRecord& r, int p, const PatternSlice& in, bool values, bool flags) {
    if (values) std::memcpy(r.Steps[p], in.steps, sizeof in.steps);
    if (flags) std::memcpy(r.StepFlags[p], in.flags, sizeof in.flags);
    // These five are written whatever values and flags say; no switch of the copy turns them off.
    r.DoMutate[p] = in.mutation[0];
    r.ModMode[p] = in.mutation[1];
    r.ModDir[p] = in.mutation[2];
    r.ModVariant[p] = in.mutation[3];
    r.ModPredict[p] = in.mutation[4];
}

struct CopyArgs {
    int firstTrack, firstPattern, lastTrack, lastPattern, destTrack, destPattern;
    bool tempo, prescale, flags, values;
};

// The source is read whole before anything is written, so a block copied onto itself keeps
// the user's data (as a copy through a buffer would). Destinations wrap in 8 bits.
void copyStuff(State& s, const CopyArgs& a) {
    if (a.firstPattern > a.lastPattern) return;
    const int patterns = a.lastPattern - a.firstPattern + 1;
    // Reversed tracks give 0 instead of ending the copy, so tempo and prescale can still be
    // copied. Reversed patterns have already returned.
    const int tracks = a.firstTrack <= a.lastTrack ? a.lastTrack - a.firstTrack + 1 : 0;

    std::vector<PatternEntry> entries(s.patternTable + a.firstPattern,
                                      s.patternTable + a.lastPattern + 1);
    std::vector<PatternSlice> slices(static_cast<std::size_t>(tracks) * patterns);
    for (int ti = 0; ti < tracks; ++ti) {
        const TrackRecord* r = trackAt(s, a.firstTrack + ti);
        if (!r) continue;
        for (int pi = 0; pi < patterns; ++pi)
            readSlice(*r, a.firstPattern + pi,
                      slices[static_cast<std::size_t>(ti) * patterns + pi]);
    }

    for (int pi = 0; pi < patterns; ++pi) {
        // Destination pattern 250 plus 10 is 260, which wraps to 4. Tracks wrap the same way, but
        // the wrapped track must still exist.
        const int b = lowByte(static_cast<uint32_t>(a.destPattern + pi));
        keep(s.patternTable[b]);
        if (a.tempo) s.patternTable[b].tempo = entries[pi].tempo;
        if (a.prescale) s.patternTable[b].prescale = entries[pi].prescale;
        for (int ti = 0; ti < tracks; ++ti) {
            TrackRecord* dest = trackAt(s, lowByte(static_cast<uint32_t>(a.destTrack + ti)));
            // The source is tested again because the slice of a missing track is all zeros;
            // writing it would wipe the destination instead of leaving it alone.
            if (!dest || !trackAt(s, a.firstTrack + ti)) continue;
            keep(*dest);
            writeSlice(*dest, b, slices[static_cast<std::size_t>(ti) * patterns + pi], a.values,
                       a.flags);
        }
    }
}

}  // namespace

// For callers that already hold the lock. The pattern is given rather than taken from
// currentPattern, and the notice does not carry it.
void setStepFlag(State& s, uint8_t track, uint8_t pattern, uint8_t step, uint8_t flag) {
    TrackRecord* r = trackAt(s, track);
    if (!r || !validStep(step)) return;
    keep(r->StepFlags[pattern][step - 1]);
    r->StepFlags[pattern][step - 1] = flag;
    notify(s, vnm_SETSTEP, track, step);
}

}  // namespace vn::engine

using namespace vn::engine;

// Word 1 shares its bytes with note and attack: after vnSetDataWord1 with 0x643C, vnGetNote gives
// 60 and vnGetAttack 100. Only the word's own message is posted.
extern "C" uint16_t vnGetDataWord1(uint16_t t, uint16_t k) { return getWord(t, k, 0); }
extern "C" void vnSetDataWord1(uint16_t t, uint16_t k, uint16_t v) {
    setWord(t, k, 0, v, vnm_SETDATAWORD1);
}
extern "C" uint16_t vnGetDataWord2(uint16_t t, uint16_t k) { return getWord(t, k, 2); }
extern "C" void vnSetDataWord2(uint16_t t, uint16_t k, uint16_t v) {
    setWord(t, k, 2, v, vnm_SETDATAWORD2);
}
extern "C" uint8_t vnGetDataByte1(uint16_t t, uint16_t k) { return getByte(t, k, 0); }
extern "C" void vnSetDataByte1(uint16_t t, uint16_t k, uint16_t v) {
    setByte(t, k, 0, v, vnm_SETDATABYTE1);
}
extern "C" uint8_t vnGetDataByte2(uint16_t t, uint16_t k) { return getByte(t, k, 1); }
extern "C" void vnSetDataByte2(uint16_t t, uint16_t k, uint16_t v) {
    setByte(t, k, 1, v, vnm_SETDATABYTE2);
}
extern "C" uint8_t vnGetDataByte3(uint16_t t, uint16_t k) { return getByte(t, k, 2); }
extern "C" void vnSetDataByte3(uint16_t t, uint16_t k, uint16_t v) {
    setByte(t, k, 2, v, vnm_SETDATABYTE3);
}
extern "C" uint8_t vnGetDataByte4(uint16_t t, uint16_t k) { return getByte(t, k, 3); }
extern "C" void vnSetDataByte4(uint16_t t, uint16_t k, uint16_t v) {
    setByte(t, k, 3, v, vnm_SETDATABYTE4);
}
// Note, attack, release and duration are bytes 0 to 3, the same storage as data bytes 1 to 4.
extern "C" uint8_t vnGetNote(uint16_t t, uint16_t k) { return getByte(t, k, 0); }
extern "C" void vnSetNote(uint16_t t, uint16_t k, uint16_t v) { setByte(t, k, 0, v, vnm_SETNOTE); }
extern "C" uint8_t vnGetAttack(uint16_t t, uint16_t k) { return getByte(t, k, 1); }
extern "C" void vnSetAttack(uint16_t t, uint16_t k, uint16_t v) {
    setByte(t, k, 1, v, vnm_SETATTACK);
}
extern "C" uint8_t vnGetRelease(uint16_t t, uint16_t k) { return getByte(t, k, 2); }
extern "C" void vnSetRelease(uint16_t t, uint16_t k, uint16_t v) {
    setByte(t, k, 2, v, vnm_SETRELEASE);
}
extern "C" uint8_t vnGetDuration(uint16_t t, uint16_t k) { return getByte(t, k, 3); }
extern "C" void vnSetDuration(uint16_t t, uint16_t k, uint16_t v) {
    setByte(t, k, 3, v, vnm_SETDURATION);
}

// Unlike the byte getters this takes the pattern as an argument, so it does not depend on the
// current one.
extern "C" uint8_t vnGetStep(uint16_t track, uint16_t pattern, uint16_t step) {
    Locked lock;
    State* s = ready(lock);
    if (!s || !validStep(lowByte(step))) return 0;
    const TrackRecord* r = trackAt(*s, lowByte(track));
    return r ? r->StepFlags[lowByte(pattern)][lowByte(step) - 1] : 0;
}

extern "C" void vnSetStep(uint16_t track, uint16_t pattern, uint16_t step, uint8_t flag) {
    Locked lock;
    if (State* s = ready(lock))
        setStepFlag(*s, lowByte(track), lowByte(pattern), lowByte(step), flag);
}

extern "C" void vnCopyStuff(uint8_t firstTrack, uint8_t firstPattern, uint8_t lastTrack,
                            uint8_t lastPattern, uint8_t destTrack, uint8_t destPattern,
                            uint8_t copyTempo, uint8_t copyPrescale, uint8_t copyFlags,
                            uint8_t copyValues) {
    Locked lock;
    State* s = ready(lock);
    if (!s) return;
    copyStuff(*s, CopyArgs{firstTrack, firstPattern, lastTrack, lastPattern, destTrack, destPattern,
                           copyTempo != 0, copyPrescale != 0, copyFlags != 0, copyValues != 0});
    // Both notices name the current track and pattern, not the destination, and are sent even when
    // reversed patterns left nothing to copy.
    notify(*s, vnm_TRACKCHANGE, s->currentTrack, s->currentPattern);
    notify(*s, vnm_PATTERNCHANGE, s->currentTrack, s->currentPattern);
}
