// The step player: one step of every track to MIDI, the note-offs that fall due, the recall of
// a queued mute set; and the mutation that varies played values at random.
#include <algorithm>

#include "engine/access.h"
#include "engine/api/playback_modes.h"
#include "engine/api/track_types.h"
#include "engine/devices.h"
#include "engine/mutes.h"
#include "engine/playback.h"
#include "platform/core/clock.h"

namespace vn::engine {
namespace {

enum ModMode : uint8_t {
    kModNote = 0,
    kModAttack = 1,
    kModDuration = 2,
    kModRelease = 3,
    kModAll = 4
};

uint8_t channelStatus(uint8_t kind, const TrackRecord& t) {
    return static_cast<uint8_t>(kind + t.Channel - 1);
}

void sendDueNoteOffs(State& s, uint32_t tickBefore) {
    PlaybackState& p = s.playback;
    if (p.pendingCount > 0) keep(p.pending, sizeof(PendingNoteOff) * p.pendingCount);
    // Sent from the last record to the first; the records that stay keep their order.
    for (uint32_t i = p.pendingCount; i-- > 0;) {
        const PendingNoteOff& n = p.pending[i];
        if (n.dueTick <= tickBefore && !n.flag) playNote(s, n.device, n.channel, n.note, 0);
    }
    uint32_t kept = 0;
    for (uint32_t i = 0; i < p.pendingCount; ++i)
        if (p.pending[i].dueTick > tickBefore) p.pending[kept++] = p.pending[i];
    p.pendingCount = kept;
}

// Mutates one value of a note step when the pattern's mutation is on. The mutation sees the
// value as the byte it is (a predicted mutation seeds from it); its change is applied to the
// signed value, so a value already pushed out of range stays out of range.
int mutated(State& s, const TrackRecord& t, uint8_t p, int value) {
    const auto byte = static_cast<uint8_t>(value);
    const int16_t result = deform(s, byte, t.ModDir[p], t.ModVariant[p], t.ModPredict[p]);
    return value + static_cast<int16_t>(static_cast<uint16_t>(result - byte));
}

void playNoteTrack(State& s, const TrackRecord& t, uint8_t p, const StepRecord& st) {
    // Notes and velocities keep their sign, so a shift past either end is caught below rather
    // than wrapped into a different note or a loud velocity.
    int note = st.note + t.KeyShift;
    int attack = st.attack + t.VelShift;
    int duration = (st.duration + t.DurShift) & 0xFF;
    int release = st.release + t.VelShift;
    if (t.DoMutate[p]) {
        const uint8_t mode = t.ModMode[p];
        if (mode == kModNote || mode == kModAll) note = mutated(s, t, p, note);
        if (mode == kModAttack || mode == kModAll) attack = mutated(s, t, p, attack);
        if (mode == kModDuration || mode == kModAll) duration = mutated(s, t, p, duration) & 0xFF;
        if (mode == kModRelease || mode == kModAll) release = mutated(s, t, p, release);
    }
    if (note < 0 || note > 127) return;  // no such note: nothing sent, nothing scheduled
    const uint8_t status = channelStatus(0x90, t);
    sendComposed(s, t.Device, status, note, 0);
    sendComposed(s, t.Device, status, note, attack);
    if (duration == 0) return;
    PlaybackState& pb = s.playback;
    if (pb.pendingCount >= kMaxPendingNoteOffs) return;  // list full: the note is not scheduled
    keep(pb.pendingCount);
    keep(pb.pending[pb.pendingCount]);
    pb.pending[pb.pendingCount++] =
        PendingNoteOff{t.Device,
                       t.Channel,
                       static_cast<uint8_t>(note),
                       static_cast<uint8_t>(std::clamp(release, 0, 127)),
                       0,
                       s.tick + static_cast<uint32_t>(duration)};
}

void playWordTrack(State& s, const TrackRecord& t, uint8_t p, const StepRecord& st) {
    const int w = static_cast<int16_t>(st.note | (st.attack << 8));
    // Words outside -8192..8191 would give a second byte of 128 or more.
    const int v = std::clamp(w + 8192, 0, 16383);
    int lsb = v % 128;
    int msb = v / 128;
    if (t.DoMutate[p]) {
        lsb = deform(s, static_cast<int16_t>(lsb), t.ModDir[p], t.ModVariant[p], t.ModPredict[p]);
        msb = deform(s, static_cast<int16_t>(msb), t.ModDir[p], t.ModVariant[p], t.ModPredict[p]);
    }
    const uint8_t cc = channelStatus(0xB0, t);
    switch (t.Type) {
        case kPitchBendTrack:
            sendComposed(s, t.Device, channelStatus(0xE0, t), lsb, msb);
            break;
        case kModulationTrack:
            sendComposed(s, t.Device, cc, 33, lsb);
            sendComposed(s, t.Device, cc, 1, msb);
            break;
        default:
            if (t.UseMSB) {
                sendComposed(s, t.Device, cc, t.LSBNum, lsb);
                sendComposed(s, t.Device, cc, t.Ctrl, msb);
            } else {
                sendComposed(s, t.Device, cc, t.Ctrl, lsb);
            }
            break;
    }
}

void playTrack(State& s, int index, uint16_t positionOrPattern, uint8_t step) {
    const TrackRecord& t = *trackAt(s, index);
    uint8_t p = static_cast<uint8_t>(positionOrPattern);
    if (s.playMode == kSongPlay) {
        const SongColumn* column = columnAt(s, index);
        if (!column) return;
        p = static_cast<uint8_t>(column->cells[positionOrPattern]);
    }
    if (t.Type > kControllerTrack || t.Mute || !t.StepFlags[p][step - 1]) return;
    const StepRecord& st = t.Steps[p][step - 1];
    switch (t.Type) {
        case kNoteTrack:
            playNoteTrack(s, t, p, st);
            break;
        case kProgramTrack:
            sendComposed(s, t.Device, channelStatus(0xC0, t), st.note, 0);
            break;
        default:
            playWordTrack(s, t, p, st);
            break;
    }
}

}  // namespace

uint16_t randomBelow(State& s, uint16_t n) {
    uint32_t& seed = s.playback.randomSeed;
    keep(seed);
    seed = seed * 134775813u + 1u;
    return static_cast<uint16_t>((uint64_t{seed} * n) >> 32);
}

int16_t deform(State& s, int16_t value, uint8_t dir, uint16_t range, uint8_t predict) {
    if (dir > 2) return value;
    keep(s.playback.randomSeed);
    if (predict == 1)
        s.playback.randomSeed = static_cast<uint16_t>(value) + platform::systemTimeMs();
    uint16_t result = static_cast<uint16_t>(value);
    bool up = dir == 0;
    if (dir == 2) up = randomBelow(s, 100) < 50;
    const uint16_t change = randomBelow(s, range);
    result = static_cast<uint16_t>(up ? result + change : result - change);
    return static_cast<int16_t>(result);
}

void doMidi(State& s, uint16_t positionOrPattern, uint8_t step) {
    if (!s.playback.pendingExists) return;
    keepStep(s);
    if (s.muteQ && step == 1 && s.muteQSet != -1) {
        loadMutes(s, s.muteQSet);
        s.muteQSet = -1;
    }
    sendDueNoteOffs(s, s.tick);
    ++s.tick;
    if (!validStep(step)) return;
    // In song play the first argument is a position; there is none from 2000 on.
    if (s.playMode == kSongPlay && positionOrPattern >= kSongPositions) return;
    const int count = s.trackCount;
    for (int t = 0; t < count; ++t) playTrack(s, t, positionOrPattern, step);
}

}  // namespace vn::engine

using namespace vn::engine;

extern "C" void vnDoMidi(uint16_t positionOrPattern, uint8_t step) {
    Locked lock;
    if (State* s = ready(lock)) doMidi(*s, positionOrPattern, step);
}

extern "C" int16_t DEFORM(int16_t value, uint8_t dir, uint16_t range, uint8_t predict) {
    Locked lock;
    State* s = lock.state();
    if (!s) return value;
    return deform(*s, value, dir, range, predict);
}
