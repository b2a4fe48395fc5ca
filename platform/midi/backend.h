#pragma once
// What one kind of MIDI device (loopback, ALSA sequencer, built-in synthesizer) provides to
// the device layer. midi_devices.cpp numbers the devices of all backends in one row.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/midi/midi_devices.h"

namespace vn::platform::midi {

class OutputPort {
  public:
    virtual ~OutputPort() = default;
    virtual unsigned sendShort(uint32_t message) = 0;
    // A run of short messages, in order (one step of playback); a port that can hand them
    // over at once does so. The first error, or kNoError.
    virtual unsigned sendShorts(const uint32_t* messages, std::size_t count) {
        unsigned result = kNoError;
        for (std::size_t i = 0; i < count; ++i) {
            const unsigned error = sendShort(messages[i]);
            if (result == kNoError) result = error;
        }
        return result;
    }
    virtual unsigned sendLong(const uint8_t* data, std::size_t length) = 0;
    virtual unsigned reset() = 0;  // ends every sounding note
};

class InputPort {
  public:
    virtual ~InputPort() = default;
    virtual unsigned start() = 0;
    virtual unsigned stop() = 0;
    virtual unsigned reset() = 0;
};

// Delivers events of an opened input port, on the backend's input thread, in arrival order.
using InputSink = void (*)(void* context, const InputEvent& event);

class Backend {
  public:
    virtual ~Backend() = default;
    virtual std::vector<std::string> outputNames() = 0;
    virtual std::vector<std::string> inputNames() = 0;
    // index is the backend's own; null with *error set on failure.
    virtual std::unique_ptr<OutputPort> openOutput(unsigned index, unsigned* error) = 0;
    virtual std::unique_ptr<InputPort> openInput(unsigned index, InputSink sink, void* context,
                                                 unsigned* error) = 0;
    // True when a device lives in the one process of the session that opened it, which the
    // other processes reach by forwarding (the built-in synthesizer).
    virtual bool processOwned() const { return false; }
    // After a batch of sends: a backend that gathers what its ports were sent (a log) writes
    // it now, at once.
    virtual void flush() {}
};

// The built-in synthesizer backend (one output, "vexlorNUK Synth"); null when it cannot run.
std::unique_ptr<Backend> makeSynthBackend();
std::unique_ptr<Backend> makeAlsaBackend();
std::unique_ptr<Backend> makeLoopbackBackend(unsigned inputs, unsigned outputs);

}  // namespace vn::platform::midi
