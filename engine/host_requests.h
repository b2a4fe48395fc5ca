#pragma once
// The request path to the host, the process that called vnInitMidi. The host owns the playback
// clock and the MIDI devices, so whatever another process of the session asks of them (start,
// stop, the tempo restart, opening and closing devices, the MIDI it sends) is carried out there,
// by the host's own thread, and goes on when the asking process ends. Requests travel through
// one shared ring; a caller that needs an answer (a result, or that the clock has changed before
// it goes on) waits for it in a reply slot, with a bound.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/step_watch.h"
#include "platform/core/shm_ring.h"

namespace vn::platform::midi {
struct DeviceMessage;
}

namespace vn::engine {

struct State;

constexpr uint32_t kHostRequestCapacity = 512;  // a power of two
constexpr int kHostReplySlots = 64;
constexpr std::size_t kHostRequestBytes = 1024;
constexpr std::size_t kHostShortsPerRequest = kHostRequestBytes / sizeof(uint32_t);

struct HostRequest {
    enum Kind : uint16_t {
        Shorts = 1,  // data: short messages, each status | data1 << 8 | data2 << 16 | device << 24
        LongPart = 2,     // data: part of a long message for `device`, at longOffset of longTotal
        Clock = 3,        // the playback clock in the state is to be followed
        OpenDevice = 4,   // vnOpenDev(deviceKind, device)
        CloseDevice = 5,  // vnCloseDev(deviceKind, device)
        StartInputs = 6,  // vnStartMidi
    };
    uint16_t kind;
    uint16_t length;  // bytes of data
    uint32_t reply;   // reply slot + 1; 0 when nobody waits
    uint32_t ticket;  // the reply slot's state while its caller waits
    uint32_t sender;  // pid
    uint32_t longId;  // LongPart: the message's number among its sender's
    uint16_t longTotal;
    uint16_t longOffset;
    uint8_t device;
    uint8_t deviceKind;
    uint8_t spare[2];
    uint8_t data[kHostRequestBytes];
};

// One caller's wait for an answer. state: serial << 2 | phase (free, waiting, answered,
// answering); the serial tells an answer to an earlier caller of the slot from one to this.
struct HostReply {
    std::atomic<uint32_t> state;
    std::atomic<uint32_t> waiter;  // pid of the waiting caller
    int32_t result;
    uint32_t errorCount;
    uint32_t errors[4];  // device error numbers, shown by the caller
};

struct HostChannel {
    platform::ShmRing<HostRequest, kHostRequestCapacity> requests;
    HostReply replies[kHostReplySlots];
    // Requests that found no living host, no reply slot or no room, or no answer in time.
    std::atomic<uint64_t> unanswered;
    // When the host's next step is due (engine/step_watch.h).
    StepWatch steps;
};

// The calling process is the host of this state (under the lock or not).
bool isHostProcess(const State& s);
// The host lives (the very process, not a later one under its number). Reads /proc: better
// called outside the engine lock.
bool hostLives(const State& s);
// Makes the calling process the host (vnInitMidi, under the lock) and starts its service.
void becomeHost(State& s);

struct HostAnswer {
    bool answered = false;
    int32_t result = 0;
    std::vector<unsigned> errors;
};

// From a process that is not the host, outside the engine lock. Each posts to the host's ring;
// the ones that answer wait for the host's answer (at most a few seconds, less when the host
// is gone).
HostAnswer askHost(HostRequest::Kind kind, uint8_t deviceKind = 0, uint8_t device = 0);
// Short messages in order; with wantResult the host's first send error (0 sent), else 0.
int32_t forwardShorts(const platform::midi::DeviceMessage* messages, std::size_t count,
                      bool wantResult);
void forwardLong(uint8_t device, const uint8_t* data, std::size_t length);

}  // namespace vn::engine
