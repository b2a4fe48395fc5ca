#include "engine/playback.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <set>

#include "engine/access.h"
#include "engine/api/track_types.h"
#include "engine/devices.h"
#include "engine/hooks.h"
#include "engine/host_requests.h"
#include "platform/core/clock.h"
#include "platform/timer/periodic_timer.h"

namespace vn::engine {
namespace {

constexpr uint32_t kTimerResolutionMs = 2;

uint32_t thisProcess() { return static_cast<uint32_t>(getpid()); }

// The timers this process started and has not stopped yet. Whoever takes an id out stops that
// timer, so a timer is stopped once and an id the system hands out again is never stopped by
// mistake.
std::mutex gTimersMutex;
std::set<uint16_t> gTimers;
thread_local uint16_t tRunningTimer = 0;

// The host's timer and the playback it runs for (under the engine lock).
struct HostTimer {
    uint16_t id = 0;
    uint32_t generation = 0;
    const State* state = nullptr;
};
HostTimer gHostTimer;

bool takeTimer(uint16_t id) {
    std::lock_guard<std::mutex> guard(gTimersMutex);
    return gTimers.erase(id) == 1;
}

// A timer is not waited for while the engine lock is held: its callback may be waiting for
// that lock. Cancelled, it starts no new period, and a callback already waiting finds itself
// stale and plays nothing.
void killTimer(uint16_t id) {
    if (gHostTimer.id == id) gHostTimer = HostTimer{};
    if (!takeTimer(id)) return;
    if (id == tRunningTimer)
        platform::stopPeriodicTimer(id);
    else
        platform::cancelPeriodicTimer(id);
}

bool isCurrentTimer(const State& s, uintptr_t generation) {
    return s.playing && !s.playback.externalClock && s.playback.timerOwnerPid == thisProcess() &&
           s.playback.timerGeneration == generation;
}

// When the timer's next period is due, on the grid of its start; 0 for the manual test clock,
// whose periods come when a test fires them.
uint64_t nextDueOf(uint16_t timer, uint32_t periodMs) {
    const uint64_t start = platform::timerStartMicros(timer);
    if (start == 0 || periodMs == 0 || platform::manualTimersEnabled()) return 0;
    const uint64_t period = uint64_t{periodMs} * 1000;
    const uint64_t now = platform::monotonicMicros();
    return start + ((now > start ? now - start : 0) / period + 1) * period;
}

void onTimer(uint32_t id, uint32_t, uintptr_t generation, uintptr_t, uintptr_t) {
    const uint16_t timer = static_cast<uint16_t>(id);
    const uint16_t outer = tRunningTimer;
    tRunningTimer = timer;
    beginTimerStep();
    {
        Locked lock;
        State* s = lock.state();
        if (!s || !isCurrentTimer(*s, generation)) {
            killTimer(timer);
        } else {
            if (s->playback.timerUsesSync)
                syncPlay(*s);
            else
                noSyncPlay(*s);
            setNextStepDue(
                isCurrentTimer(*s, generation) ? nextDueOf(timer, s->playback.clockPeriodMs) : 0);
        }
    }
    tRunningTimer = outer;
}

// The tempo of entry 0 as the nearest multiple of the clocks per step, at least one multiple
// (a tempo of 0 would make a timer without a period) and within 16 bits.
uint16_t tempoForSync(uint16_t tempo, uint16_t clocks) {
    long multiples = std::lrint(static_cast<double>(tempo) / clocks);
    multiples = std::clamp<long>(multiples, 1, 65535 / clocks);
    return static_cast<uint16_t>(multiples * clocks);
}

void discardPending(State& s) {
    keepPlayback(s);
    s.playback.pendingCount = 0;
    s.playback.pendingExists = 0;
}

void noteOffSweep(State& s) {
    for (int t = 0; t < s.trackCount; ++t) {
        const TrackRecord* track = trackAt(s, t);
        if (track->Type != kNoteTrack) continue;
        const auto status = static_cast<uint8_t>(0x80 + track->Channel - 1);
        for (int note = 0; note < 128; ++note)
            sendShort(s, track->Device, status, static_cast<uint8_t>(note), 0);
    }
}

// The host could not make the timer: nothing would ever play, so back to stopped, as before
// the start.
void timerFailed(State& s) {
    keepPlayback(s);
    PlaybackState& p = s.playback;
    platform::endTimerPeriod(kTimerResolutionMs);
    if (p.timerUsesSync) sendToSyncDevices(s, kMidiStop);
    s.playing = 0;
    p.clockWanted = 0;
    discardPending(s);
    s.tick = p.tickBeforeStart;
    ++p.timerGeneration;
    p.timerOwnerPid = 0;
    s.timerId = 0;
    notify(s, vnm_STOPPLAY, 0, 0);
}

// In the host, under the lock: starts, restarts or stops its timer so that it runs exactly for
// the clock that the state asks for.
void followClock(State& s) {
    PlaybackState& p = s.playback;
    const bool wanted = s.playing && p.clockWanted && !p.externalClock;
    const bool current =
        gHostTimer.id != 0 && gHostTimer.state == &s && gHostTimer.generation == p.timerGeneration;
    if (gHostTimer.id != 0 && (!wanted || !current)) {
        keepPlayback(s);
        if (s.timerId == gHostTimer.id) s.timerId = 0;
        killTimer(gHostTimer.id);
        platform::endTimerPeriod(kTimerResolutionMs);
        publishNextStepDue(0);
    }
    if (p.clockAsker.load() != 0) {
        keepPlayback(s);
        p.clockAsker.store(0);
    }
    if (!wanted || current) return;
    platform::beginTimerPeriod(kTimerResolutionMs);
    const uint32_t generation = p.timerGeneration;
    const uint16_t id =
        platform::startPeriodicTimer(p.clockPeriodMs, kTimerResolutionMs, &onTimer, generation);
    if (id == 0) {
        timerFailed(s);
        return;
    }
    {
        std::lock_guard<std::mutex> guard(gTimersMutex);
        gTimers.insert(id);
    }
    gHostTimer = HostTimer{id, generation, &s};
    keepPlayback(s);
    s.timerId = id;
    p.timerOwnerPid = thisProcess();
    publishNextStepDue(nextDueOf(id, p.clockPeriodMs));
}

// The clock changed: the host follows it at once; any other process has the host follow it
// once its lock is released, and waits for that. It is named as the asker, so that should it
// end before it asks, the host follows by itself.
void changeClock(State& s) {
    if (isHostProcess(s)) {
        followClock(s);
        return;
    }
    keepPlayback(s);
    s.playback.clockAsker.store(thisProcess());
    askHostToFollowClock();
}

// Stops the timer of the running internal-clock playback.
void releaseTimer(State& s) {
    keepPlayback(s);
    ++s.playback.timerGeneration;
    s.playback.clockWanted = 0;
    s.playback.timerOwnerPid = 0;
    s.timerId = 0;
    changeClock(s);
}

}  // namespace

uint16_t computeClocksPerStep(const State& s) {
    const double quarter = s.patternTable[0].prescale / 4.0;
    const double clocks = std::nearbyint(s.globalBlock.PPQ / quarter);
    if (!std::isfinite(clocks) || clocks < 1) return 0;
    return static_cast<uint16_t>(std::min(clocks, 65535.0));
}

void seedFromTimeOfDay(State& s) {
    keepPlayback(s);
    const platform::TimeOfDay t = platform::localTimeOfDay();
    const uint32_t low = static_cast<uint32_t>(t.hour * 256 + t.minute) & 0xFFFF;
    const uint32_t high = static_cast<uint32_t>(t.second * 256 + t.hundredth) & 0xFFFF;
    s.playback.randomSeed = low | (high << 16);
}

void releaseInternalClock(State& s) {
    if (s.playing && !s.playback.externalClock) releaseTimer(s);
}

void beginPlayback(State& s) {
    keepPlayback(s);
    s.playing = 1;
    s.playback.pendingExists = 1;
    s.playback.pendingCount = 0;
    s.tick = 0;
}

void sendStartPrograms(State& s) {
    for (int t = 0; t < s.trackCount; ++t) {
        const TrackRecord* track = trackAt(s, t);
        if (track->Type == kNoteTrack)
            sendComposed(s, track->Device, static_cast<uint8_t>(0xC0 + track->Channel - 1),
                         track->Voice, 0);
    }
}

void endPlayback(State& s) {
    discardPending(s);
    if (s.globalBlock.UseSync) sendToSyncDevices(s, kMidiStop);
    noteOffSweep(s);
}

void flushPendingNotes(State& s) {
    keepPlayback(s);
    PlaybackState& p = s.playback;
    for (uint32_t i = p.pendingCount; i-- > 0;) {
        const PendingNoteOff& n = p.pending[i];
        if (!n.flag) playNote(s, n.device, n.channel, n.note, 0);
    }
    p.pendingCount = 0;
}

void startPlay(State& s) {
    if (s.playing || s.clockMode == 2) return;
    keepPlayback(s);
    notify(s, vnm_STARTPLAY, 0, 0);
    seedFromTimeOfDay(s);
    const uint32_t tickBefore = s.tick;
    beginPlayback(s);
    s.playback.externalClock = 0;

    const bool sync = s.globalBlock.UseSync != 0;
    uint16_t clocks = 1;
    if (sync) {
        // A prescale of 0, a PPQ of 0 or a huge prescale give no whole clock: one per step.
        clocks = std::max<uint16_t>(1, computeClocksPerStep(s));
        s.clocksPerStep = clocks;
        s.clockCounter = 0;
        s.patternTable[0].tempo = tempoForSync(s.patternTable[0].tempo, clocks);
        notify(s, vnm_SETTEMPO, 0, s.patternTable[0].tempo);
    }
    s.currentStep = 1;
    s.firstStep = 0;
    sendStartPrograms(s);
    if (sync) sendToSyncDevices(s, kMidiStart);

    // The host runs the timer, whoever starts.
    PlaybackState& p = s.playback;
    p.clockPeriodMs = std::max<uint32_t>(1, s.patternTable[0].tempo / clocks);
    p.timerUsesSync = sync ? 1 : 0;
    p.tickBeforeStart = tickBefore;
    p.clockWanted = 1;
    ++p.timerGeneration;
    changeClock(s);
}

void stopPlay(State& s) {
    if (!s.playing) return;
    keepPlayback(s);
    notify(s, vnm_STOPPLAY, 0, 0);
    s.playing = 0;
    if (!s.playback.externalClock) releaseTimer(s);
    s.playback.externalClock = 0;
    endPlayback(s);
}

void restartPlaybackForTempo(State& s) {
    // vnStartPlay refuses on the external clock: such a playback is left running.
    if (!s.playing || s.playback.externalClock || s.clockMode == 2) return;
    stopPlay(s);
    startPlay(s);
}

void stopEverythingForClose(State& s) {
    stopPlay(s);
    stopLocalInputs(s);
}

void noSyncPlay(State& s) { playModeStep(s); }

void syncPlay(State& s) {
    keepStep(s);
    if (s.firstStep) ++s.clockCounter;
    if (s.clockCounter < s.clocksPerStep && s.firstStep) {
        sendToSyncDevices(s, kMidiClock);
        return;
    }
    s.clockCounter = 0;
    playModeStep(s);
    s.firstStep = 1;
}

void hostFollowClock() {
    Locked lock;
    if (State* s = lock.state(); s && isHostProcess(*s)) followClock(*s);
}

}  // namespace vn::engine

using namespace vn::engine;

extern "C" void vnStartPlay() {
    Locked lock;
    if (State* s = ready(lock)) startPlay(*s);
}

extern "C" void vnStopPlay() {
    Locked lock;
    if (State* s = lock.state()) stopPlay(*s);
}

extern "C" void vnNoSyncPlay(uint16_t, uint16_t, uint32_t, uint32_t, uint32_t) {
    Locked lock;
    if (State* s = ready(lock)) noSyncPlay(*s);
}

extern "C" void vnSyncPlay(uint16_t, uint16_t, uint32_t, uint32_t, uint32_t) {
    Locked lock;
    if (State* s = ready(lock)) syncPlay(*s);
}

extern "C" void vnSync(uint16_t, uint16_t, uint32_t, uint32_t, uint32_t) {
    Locked lock;
    if (State* s = ready(lock)) sendToSyncDevices(*s, kMidiClock);
}
