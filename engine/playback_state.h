#pragma once
// Shared state of playback and devices beyond the globals of the song: the host that runs the
// clock and the devices, the clock it is to run, the pending note-offs of the current playback,
// the random seed, and the requests of the other processes to the host.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "engine/host_requests.h"
#include "engine/records.h"

namespace vn::engine {

constexpr int kMaxPendingNoteOffs = 65536;
// A page of memory: the host channel takes whole ones, apart from what the journal saves.
constexpr std::size_t kStatePageSize = 4096;

struct PlaybackState {
    uint32_t randomSeed;
    // The process that called vnInitMidi: it owns the devices and runs the clock.
    std::atomic<uint32_t> hostPid;
    uint64_t hostStartTime;  // with the pid, names the host (platform::ProcessIdentity)
    uint32_t timerOwnerPid;  // process whose periodic timer drives internal-clock playback
    uint32_t
        timerGeneration;  // bumped by every start and stop, so an owner's timer knows it is stale
    // The clock the host is to run: wanted from a start until the stop, with this period.
    uint8_t clockWanted;
    uint32_t clockPeriodMs;
    uint32_t tickBeforeStart;  // restored when the host cannot make the timer
    uint8_t timerUsesSync;     // the running timer ticks once per MIDI clock (vnSyncPlay)
    // The process that changed the clock and has yet to ask the host to follow it; 0 once the
    // host follows. Should that process end before it asks, the host follows by itself.
    std::atomic<uint32_t> clockAsker;
    uint8_t externalClock;  // the running playback was started by an external MIDI start
    uint8_t pendingExists;  // the pending note-off list exists (between play start and stop)
    uint32_t pendingCount;
    PendingNoteOff pending[kMaxPendingNoteOffs];
    // Written by every process without the lock: on pages of its own, which the journal never
    // saves nor writes back (what is posted or answered stays so, whoever dies).
    alignas(kStatePageSize) HostChannel host;
};

}  // namespace vn::engine
