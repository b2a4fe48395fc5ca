#pragma once
// Calls from the data families into playback and the device layer, which define them.
#include <cstddef>
#include <cstdint>
#include <functional>

#include "engine/host_requests.h"
#include "engine/state.h"

namespace vn::platform::midi {
struct DeviceMessage;
}

namespace vn::engine {

// Stops playback and MIDI input before vnCloseMidi frees anything (posts vnm_STOPPLAY when
// playback ran). Defined by playback.
void stopEverythingForClose(State& s);

// Closes every opened input device, then every opened output device: the last work of
// vnCloseMidi, once the lists are freed.
void closeAllDevices(State& s);

// Sends a short message to output device `device` when it is open (status, data1, data2).
void sendChannelMessage(State& s, uint8_t device, uint8_t status, uint8_t data1, uint8_t data2);

// After vnSetTempo stored a new tempo (of any pattern) while playing: restarts the clock.
void restartPlaybackForTempo(State& s);

// As a thread's outermost hold of the engine lock ends: before the release, what it gathered
// under the lock (device output, a clock change for the host) takes its place in the order of
// locking; after the release it is carried out: sent to the devices, or passed to the host.
// Defined by the device layer.
// betweenOutputAndClock runs once the output has left and before the host is asked to follow
// the clock, so that the export's notifications come before what the host posts in answer.
void beforeEngineUnlock(State& s);
void afterEngineUnlock(const std::function<void()>& betweenOutputAndClock);
// From a process that is not the host, under the lock: once the lock is released, the host is
// asked to follow the clock in the state, and the caller waits until it has.
void askHostToFollowClock();

// The host's request service carries out what other processes ask (engine/host_requests.h).
// Sends forwarded short messages in the order of sending; the first error, or 0.
int32_t hostSendShorts(const platform::midi::DeviceMessage* messages, std::size_t count);
void hostSendLong(uint8_t device, const uint8_t* data, std::size_t length);
// Follows the clock that the state asks for: starts, restarts or stops the host's timer.
void hostFollowClock();
// vnOpenDev, vnCloseDev or vnStartMidi for another process; the device errors are its to show.
HostAnswer hostDeviceRequest(uint16_t kind, uint8_t deviceKind, uint8_t device);

}  // namespace vn::engine
