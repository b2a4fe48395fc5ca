#pragma once
// MIDI devices by index. Outputs come first from the built-in synthesizer, then the ALSA
// sequencer; with VEXLOR_MIDI=loopback:IN,OUT only loopback devices exist.
// Each process opens its own handle to a device the first time it uses it; the built-in
// synthesizer plays in the process that opened it, and other processes' sends are forwarded
// there.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace vn::platform::midi {

constexpr unsigned kNoError = 0;
constexpr unsigned kErrBadDevice = 2;      // device index out of range
constexpr unsigned kErrAllocated = 4;      // device already in use
constexpr unsigned kErrInvalidHandle = 5;  // device not open
constexpr unsigned kErrNoDriver = 6;       // no driver present
constexpr unsigned kErrNoMemory = 7;
constexpr unsigned kErrNotSupported = 8;
constexpr unsigned kErrInvalidParam = 11;
constexpr unsigned kErrStillPlaying = 65;  // long message still playing
constexpr unsigned kErrNotReady = 67;

unsigned outputCount();
unsigned inputCount();
// Product names, at most 31 characters; empty for an index out of range.
std::string outputName(unsigned device);
std::string inputName(unsigned device);

// The system's text for an error number; an unknown number gives
// "Specified error number is out of range".
std::string errorText(unsigned error);

// Incoming short messages (status + 256 x data1 + 65536 x data2) and system-exclusive data,
// delivered in arrival order on an input thread of the process that opened the device.
struct InputEvent {
    enum Kind { Short, Long } kind;
    uint32_t shortMessage;
    const uint8_t* data;
    std::size_t length;
    uint32_t timestampMs;  // since startInput
};
using InputCallback = void (*)(unsigned device, uintptr_t instance, const InputEvent& event);

unsigned openOutput(unsigned device);
unsigned closeOutput(unsigned device);
unsigned resetOutput(unsigned device);  // ends every sounding note
unsigned sendShort(unsigned device, uint32_t message);
// A short message for a device.
struct DeviceMessage {
    uint32_t device;
    uint32_t message;
};
// Sends the messages in order (one step of playback): each run of messages to one device goes
// to it at once, and what a backend gathers (a log) is written once at the end. The first
// error, or kNoError.
unsigned sendShorts(const DeviceMessage* messages, std::size_t count);
// Sends a long message and returns when it has been handed to the device.
unsigned sendLong(unsigned device, const uint8_t* data, std::size_t length);

unsigned openInput(unsigned device, InputCallback callback, uintptr_t instance);
unsigned startInput(unsigned device);
unsigned stopInput(unsigned device);
unsigned resetInput(unsigned device);
// Closes the device; no callback runs after it returns.
unsigned closeInput(unsigned device);

// Re-reads the environment and the system's devices (tests change VEXLOR_MIDI at run time).
void rescanDevices();

// The most loopback devices that VEXLOR_MIDI=loopback:IN,OUT may ask for.
constexpr unsigned kMaxLoopbackInputs = 64;
constexpr unsigned kMaxLoopbackOutputs = 256;

// Why VEXLOR_MIDI cannot be used, as one line that gives the valid form; nothing when it can.
// A process with a malformed setting has no device at all (and reports this line).
std::optional<std::string> midiSettingProblem();

}  // namespace vn::platform::midi
