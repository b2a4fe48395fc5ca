/*
 * Stores per-track settings and, for some of them, sends the matching MIDI message to the track's
 * device and posts a notification. The exports take the engine lock, cut their 16-bit arguments to
 * the low byte and look the track up; a missing track reads as 0 and ignores writes. Plain
 * settings go through shared helpers that receive a member pointer, while voice, bank, UseMSB and
 * controller have functions of their own that work on State and need the lock already held.
 * Setters call keep() on a field before they overwrite it.
 */
#include "engine/track_settings.h"

#include "engine/access.h"
#include "engine/hooks.h"

namespace vn::engine {
namespace {

constexpr uint8_t kControlChange = 0xB0;
constexpr uint8_t kProgramChange = 0xC0;

using Field = uint8_t TrackRecord::*;
using PatternField = uint8_t (TrackRecord::*)[kPatterns];

// Finds the record for the low byte of the index, so 0x101 means track 1, or gives null. Taking
// the lock as a parameter makes the caller hold it, and the pointer should not be used after that
// lock ends.
TrackRecord* track(const Locked& lock, uint16_t index) {
    State* s = ready(lock);
    return s ? trackAt(*s, lowByte(index)) : nullptr;
}

// The answer 0 stands for a stored zero as well as for a missing track, so callers that must tell
// them apart need vnTrkCount.
uint8_t getField(uint16_t index, Field field) {
    Locked lock;
    const TrackRecord* r = track(lock, index);
    return r ? r->*field : 0;
}

// Stores the low byte as passed, unchecked, and posts (track, value).
void setPosting(uint16_t index, Field field, uint16_t value, Msg msg) {
    Locked lock;
    TrackRecord* r = track(lock, index);
    if (!r) return;
    // keep() has to run while the field still holds its old value, so it stays ahead of the write
    // here and in the other setters.
    keep(r->*field);
    r->*field = lowByte(value);
    notify(*lock, msg, lowByte(index), lowByte(value));
}

// The signed shift is returned as its raw byte: -12 reads as 244, and the caller has to turn it
// back into a signed value.
uint8_t getShift(uint16_t index, int8_t TrackRecord::*field) {
    Locked lock;
    const TrackRecord* r = track(lock, index);
    return r ? static_cast<uint8_t>(r->*field) : 0;
}

// Unlike setPosting(), this tells no listener about the change.
void setShift(uint16_t index, int8_t TrackRecord::*field, uint16_t value) {
    Locked lock;
    if (TrackRecord* r = track(lock, index)) {
        keep(r->*field);
        r->*field = static_cast<int8_t>(lowByte(value));
    }
}

// The pattern is cut to its low byte as well, so 258 reads pattern 2.
uint8_t getPatternField(uint16_t index, uint16_t pattern, PatternField field) {
    Locked lock;
    const TrackRecord* r = track(lock, index);
    return r ? (r->*field)[lowByte(pattern)] : 0;
}

void setPatternField(uint16_t index, uint16_t pattern, PatternField field, uint16_t value) {
    Locked lock;
    if (TrackRecord* r = track(lock, index)) {
        keep((r->*field)[lowByte(pattern)]);
        (r->*field)[lowByte(pattern)] = lowByte(value);
    }
}

// The status byte wraps for a channel outside 1 to 16: no check is made.
void sendToTrack(State& s, const TrackRecord& r, uint8_t kind, uint8_t data1, uint8_t data2) {
    // Device and channel are read at the moment of sending, so a change to either affects only
    // later messages. Channel 3 turns 0xB0 into 0xB2.
    sendChannelMessage(s, r.Device, static_cast<uint8_t>(kind + r.Channel - 1), data1, data2);
}

// Sends a controller after storing its value; posts nothing.
void setSentController(uint16_t index, Field field, uint8_t controller, uint16_t value) {
    Locked lock;
    TrackRecord* r = track(lock, index);
    if (!r) return;
    keep(r->*field);
    r->*field = lowByte(value);
    // The data byte is read back from the field, so what is sent equals what is stored: a value of
    // 300 sends 44.
    sendToTrack(*lock, *r, kControlChange, controller, r->*field);
}

// UseMSB can be on only while LSBNum is 0 to 63 or 98 to 101.
bool lsbAllowsMsb(uint8_t lsb) { return lsb < 64 || (lsb >= 98 && lsb <= 101); }

// Stores the flag as given if the current LSBNum allows it and 0 otherwise, then posts the result:
// with LSBNum 80 a flag of 1 is stored and posted as 0.
void setUseMsb(State& s, uint8_t t, uint8_t flag) {
    TrackRecord* r = trackAt(s, t);
    if (!r) return;
    keep(r->UseMSB);
    r->UseMSB = lsbAllowsMsb(r->LSBNum) ? flag : 0;
    notify(s, vnm_SETUSEMSB, t, r->UseMSB);
}

// Sets both numbers of a controller pair from either half: 7 and 39 each give Ctrl 7 and LSBNum
// 39. A number from 64 up has no partner, so 74 fills both fields.
void setController(State& s, uint8_t t, uint8_t c) {
    TrackRecord* r = trackAt(s, t);
    if (!r) return;
    // Both fields are kept before the branches, because each branch writes both.
    keep(r->Ctrl);
    keep(r->LSBNum);
    if (c < 32) {
        r->Ctrl = c;
        r->LSBNum = static_cast<uint8_t>(c + 32);
    } else if (c < 64) {
        r->LSBNum = c;
        r->Ctrl = static_cast<uint8_t>(c - 32);
    } else {
        r->Ctrl = c;
        r->LSBNum = c;
        // Without a separate partner number UseMSB has to go off. This posts vnm_SETUSEMSB ahead
        // of the vnm_SETCTRL below, an order listeners see.
        setUseMsb(s, t, 0);
    }
    // Posts the number as asked, not the stored Ctrl: 39 is posted as 39 although Ctrl becomes 7.
    notify(s, vnm_SETCTRL, t, c);
}

}  // namespace

// A program of 128 or more is dropped before the store, so field, device and listeners keep
// agreeing on the old one.
void setVoice(State& s, uint8_t t, uint8_t program) {
    TrackRecord* r = trackAt(s, t);
    if (!r || program >= 128) return;
    keep(r->Voice);
    r->Voice = program;
    // A program change has a single data byte; the 0 only fills the unused second argument.
    sendToTrack(s, *r, kProgramChange, program, 0);
    notify(s, vnm_SETVOICE, t, program);
}

void setBank(State& s, uint8_t t, uint8_t bank) {
    TrackRecord* r = trackAt(s, t);
    if (!r) return;
    keep(r->Bank);
    r->Bank = bank;
    // Controller 0 is Bank Select in MIDI. The bank is stored first and has no upper limit here,
    // unlike the program.
    sendToTrack(s, *r, kControlChange, 0, bank);
    notify(s, vnm_SETBANK, t, bank);
}

}  // namespace vn::engine

using namespace vn::engine;

// Channel and device are only stored and posted by their setters; no MIDI goes out until a later
// setting or note uses them.
extern "C" uint8_t vnGetChannel(uint16_t t) { return getField(t, &TrackRecord::Channel); }
extern "C" void vnSetChannel(uint16_t t, uint16_t v) {
    setPosting(t, &TrackRecord::Channel, v, vnm_SETCHANNEL);
}
extern "C" uint8_t vnGetDevice(uint16_t t) { return getField(t, &TrackRecord::Device); }
extern "C" void vnSetDevice(uint16_t t, uint16_t v) {
    setPosting(t, &TrackRecord::Device, v, vnm_SETDEVICE);
}
extern "C" uint8_t vnGetLSBNum(uint16_t t) { return getField(t, &TrackRecord::LSBNum); }
extern "C" void vnSetLSBNum(uint16_t t, uint16_t v) {
    setPosting(t, &TrackRecord::LSBNum, v, vnm_SETLSBNUM);
}
extern "C" uint8_t vnGetSendBank(uint16_t t) { return getField(t, &TrackRecord::SendBank); }
extern "C" void vnSetSendBank(uint16_t t, uint16_t v) {
    setPosting(t, &TrackRecord::SendBank, v, vnm_SETSENDBANK);
}
extern "C" uint8_t vnGetSendVoc(uint16_t t) { return getField(t, &TrackRecord::SendVoc); }
extern "C" void vnSetSendVoc(uint16_t t, uint16_t v) {
    setPosting(t, &TrackRecord::SendVoc, v, vnm_SETSENDVOC);
}

// The three shifts travel as raw bytes both ways: to set -12, pass 244.
extern "C" uint8_t vnGetKeyShift(uint16_t t) { return getShift(t, &TrackRecord::KeyShift); }
extern "C" void vnSetKeyShift(uint16_t t, uint16_t v) { setShift(t, &TrackRecord::KeyShift, v); }
extern "C" uint8_t vnGetDurShift(uint16_t t) { return getShift(t, &TrackRecord::DurShift); }
extern "C" void vnSetDurShift(uint16_t t, uint16_t v) { setShift(t, &TrackRecord::DurShift, v); }
extern "C" uint8_t vnGetVelShift(uint16_t t) { return getShift(t, &TrackRecord::VelShift); }
extern "C" void vnSetVelShift(uint16_t t, uint16_t v) { setShift(t, &TrackRecord::VelShift, v); }

extern "C" void vnSetVoice(uint16_t t, uint16_t program) {
    Locked lock;
    // setVoice() does not lock by itself, so the lock above must last until it returns.
    if (State* s = ready(lock)) setVoice(*s, lowByte(t), lowByte(program));
}
extern "C" uint8_t vnGetVoice(uint16_t t) { return getField(t, &TrackRecord::Voice); }

extern "C" void vnSetBank(uint16_t t, uint16_t bank) {
    Locked lock;
    if (State* s = ready(lock)) setBank(*s, lowByte(t), lowByte(bank));
}
extern "C" uint8_t vnGetBank(uint16_t t) { return getField(t, &TrackRecord::Bank); }

// In MIDI, controller 10 is pan and controller 7, used for volume below, is channel volume.
extern "C" void vnSetPan(uint16_t t, uint16_t v) { setSentController(t, &TrackRecord::Pan, 10, v); }
// The result type is wider than the field; the value still lies between 0 and 255.
extern "C" uint16_t vnGetPan(uint16_t t) { return getField(t, &TrackRecord::Pan); }
extern "C" void vnSetVol(uint16_t t, uint16_t v) {
    setSentController(t, &TrackRecord::Volume, 7, v);
}
extern "C" uint16_t vnGetVol(uint16_t t) { return getField(t, &TrackRecord::Volume); }

extern "C" void vnSetUseMSB(uint16_t t, uint16_t flag) {
    Locked lock;
    if (State* s = ready(lock)) setUseMsb(*s, lowByte(t), lowByte(flag));
}
extern "C" uint8_t vnGetUseMSB(uint16_t t) { return getField(t, &TrackRecord::UseMSB); }

extern "C" void vnSetCtrl(uint16_t t, uint16_t c) {
    Locked lock;
    // The number is cut to a byte before the pair is chosen, so 0x107 behaves like controller 7.
    if (State* s = ready(lock)) setController(*s, lowByte(t), lowByte(c));
}
extern "C" uint8_t vnGetCtrl(uint16_t t) { return getField(t, &TrackRecord::Ctrl); }

// From here on a setting is addressed by track and pattern, and its setter neither sends nor
// posts.
extern "C" uint8_t vnGetDoMutate(uint16_t t, uint16_t p) {
    return getPatternField(t, p, &TrackRecord::DoMutate);
}
extern "C" void vnSetDoMutate(uint16_t t, uint16_t p, uint16_t v) {
    setPatternField(t, p, &TrackRecord::DoMutate, v);
}
extern "C" uint8_t vnGetModMode(uint16_t t, uint16_t p) {
    return getPatternField(t, p, &TrackRecord::ModMode);
}
extern "C" void vnSetModMode(uint16_t t, uint16_t p, uint16_t v) {
    setPatternField(t, p, &TrackRecord::ModMode, v);
}
// New tracks hold 1 in this setting, so a 0 means either that 0 was stored or that the track is
// missing.
extern "C" uint8_t vnGetModDir(uint16_t t, uint16_t p) {
    return getPatternField(t, p, &TrackRecord::ModDir);
}
extern "C" void vnSetModDir(uint16_t t, uint16_t p, uint16_t v) {
    setPatternField(t, p, &TrackRecord::ModDir, v);
}
extern "C" uint8_t vnGetModVariant(uint16_t t, uint16_t p) {
    return getPatternField(t, p, &TrackRecord::ModVariant);
}
extern "C" void vnSetModVariant(uint16_t t, uint16_t p, uint16_t v) {
    setPatternField(t, p, &TrackRecord::ModVariant, v);
}
extern "C" uint8_t vnGetModPredict(uint16_t t, uint16_t p) {
    return getPatternField(t, p, &TrackRecord::ModPredict);
}
// The value is stored without a range check, and only its low byte survives: 0x102 becomes 2.
extern "C" void vnSetModPredict(uint16_t t, uint16_t p, uint16_t v) {
    setPatternField(t, p, &TrackRecord::ModPredict, v);
}
