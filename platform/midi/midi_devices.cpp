// The device layer: numbers the devices of every backend in one row and keeps this process's
// open ports. A process opens a device itself the first time it sends to it, except a device
// owned by one process of the session (the built-in synthesizer): only openOutput opens that,
// and the sends of the other processes are forwarded to it.
#include "platform/midi/midi_devices.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/immortal.h"
#include "platform/core/problem_report.h"
#include "platform/midi/backend.h"
#include "platform/midi/synth/synth_forward.h"

namespace vn::platform::midi {

namespace {

constexpr std::size_t kNameLength = 31;

// The position of an entry in Layer::outputs or Layer::inputs is the public device number. If the
// first backend has one output and the second has three, device 2 is index 1 of the second.
struct DeviceRef {
    Backend* backend;
    unsigned index;  // the backend's own
    std::string name;
};

// The backend gets the address of the slot as its context, so the slot lives on the heap and stays
// put when its owner pointer moves. It must outlive its port, whose events read the other fields.
struct InputSlot {
    unsigned device = 0;
    InputCallback callback = nullptr;
    uintptr_t instance = 0;
    std::unique_ptr<InputPort> port;
};

// The mutex guards all the other members. openOutputs and openInputs run parallel to outputs and
// inputs, with null for a device that is not open, so one range check covers both vectors. The
// DeviceRef entries point into backends and must be cleared with it.
struct Layer {
    std::mutex mutex;
    bool scanned = false;
    std::vector<std::unique_ptr<Backend>> backends;
    std::vector<DeviceRef> outputs;
    std::vector<DeviceRef> inputs;
    std::vector<std::unique_ptr<OutputPort>> openOutputs;  // by device
    std::vector<std::unique_ptr<InputSlot>> openInputs;    // by device
};

Layer& layer() {
    static Immortal<Layer> instance;
    return *instance;
}

struct ErrorText {
    unsigned error;
    const char* text;
};
constexpr ErrorText kErrorTexts[] = {
    {kNoError, "The operation completed without error."},
    {1, "An undetermined error occurred in the MIDI system."},
    {kErrBadDevice, "The MIDI device number is not that of an existing device."},
    {3, "The MIDI driver could not be enabled."},
    {kErrAllocated, "The MIDI device is already in use by another program."},
    {kErrInvalidHandle, "The MIDI device is not open."},
    {kErrNoDriver, "There is no driver for this MIDI device."},
    {kErrNoMemory, "There is not enough memory for the MIDI operation."},
    {kErrNotSupported, "The MIDI device does not support this operation."},
    {kErrInvalidParam, "A parameter of the MIDI operation is not valid."},
    {kErrStillPlaying, "The MIDI device is still sending a long message."},
    {kErrNotReady, "The MIDI device is not ready."},
};

// A count of at most five decimal digits, nothing else, within the limit.
bool parseCount(std::string_view text, unsigned limit, unsigned& out) {
    // Five digits give at most 99999, so the sum below cannot overflow. Leading zeros count as
    // digits: "00064" is 64, "000064" is refused. out is written only on success.
    if (text.empty() || text.size() > 5) return false;
    unsigned value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value > limit) return false;
    out = value;
    return true;
}

struct MidiSetting {
    bool loopback = false;
    unsigned inputs = 0, outputs = 0;
};

// What VEXLOR_MIDI asks for: unset or empty the system's devices, "loopback:IN,OUT" only
// loopback devices; nothing when it is malformed.
std::optional<MidiSetting> readMidiSetting() {
    const char* raw = std::getenv("VEXLOR_MIDI");
    if (!raw || !*raw) return MidiSetting{};
    constexpr std::string_view kPrefix = "loopback:";
    const std::string_view text(raw);
    if (text.substr(0, kPrefix.size()) != kPrefix) return std::nullopt;
    const std::string_view counts = text.substr(kPrefix.size());
    const std::size_t comma = counts.find(',');
    MidiSetting setting{true, 0, 0};
    // "loopback:2,4" gives 2 inputs and 4 outputs. "loopback:2" fails for want of a comma, and
    // "loopback:2,4,1" because the second count would be "4,1".
    if (comma == std::string_view::npos ||
        !parseCount(counts.substr(0, comma), kMaxLoopbackInputs, setting.inputs) ||
        !parseCount(counts.substr(comma + 1), kMaxLoopbackOutputs, setting.outputs))
        return std::nullopt;
    return setting;
}

// A null backend adds nothing. The order of the calls fixes the device numbers, since each
// backend's devices are appended after those already there.
void addDevices(Layer& l, std::unique_ptr<Backend> backend) {
    if (!backend) return;
    // Stays valid after the move at the end, which hands over ownership but leaves the object
    // where it is.
    Backend* b = backend.get();
    std::vector<std::string> outs = b->outputNames();
    std::vector<std::string> ins = b->inputNames();
    for (unsigned i = 0; i < outs.size(); ++i)
        l.outputs.push_back({b, i, outs[i].substr(0, kNameLength)});
    for (unsigned i = 0; i < ins.size(); ++i)
        l.inputs.push_back({b, i, ins[i].substr(0, kNameLength)});
    l.backends.push_back(std::move(backend));
}

// Under the layer mutex.
Layer& scanned() {
    Layer& l = layer();
    if (l.scanned) return l;
    // Also holds for a malformed setting: the lists stay empty, every device number is then out of
    // range, and the problem is reported once per scan, not at each call.
    l.scanned = true;
    const std::optional<MidiSetting> setting = readMidiSetting();
    if (!setting) {
        // A typo must not play through the real devices: no device at all, and the reason.
        reportProblem(*midiSettingProblem());
    } else if (setting->loopback) {
        addDevices(l, makeLoopbackBackend(setting->inputs, setting->outputs));
    } else {
        addDevices(l, makeSynthBackend());
        addDevices(l, makeAlsaBackend());
    }
    l.openOutputs.resize(l.outputs.size());
    l.openInputs.resize(l.inputs.size());
    return l;
}

// The device's port of this process, opened now when it is not yet; null with *error set.
// A process-owned device is opened only when opening; until then its port forwards.
OutputPort* outputPort(Layer& l, unsigned device, unsigned* error, bool opening = false) {
    // Three outcomes are possible: a port kept in openOutputs, the shared forwarding port, or null
    // with the error set. The pointer is good only while the caller holds the layer mutex.
    if (device >= l.outputs.size()) {
        *error = kErrBadDevice;
        return nullptr;
    }
    if (!l.openOutputs[device]) {
        const DeviceRef& ref = l.outputs[device];
        *error = kNoError;
        if (ref.backend->processOwned()) {
            if (opening)
                l.openOutputs[device] = synth::openOwned(
                    [&ref](unsigned* e) { return ref.backend->openOutput(ref.index, e); }, error);
            // Not opening, or another process of the session plays the device already.
            if (!l.openOutputs[device])
                return *error == kNoError ? &synth::forwardingPort() : nullptr;
            // The forwarding port is never stored in openOutputs, so the entry stays null and a
            // later openOutput can still try to take the device.
            return l.openOutputs[device].get();
        }
        l.openOutputs[device] = ref.backend->openOutput(ref.index, error);
        if (!l.openOutputs[device]) {
            // Callers return *error when they get null, so a failure without a number must not
            // pass for success.
            if (*error == kNoError) *error = kErrNotReady;
            return nullptr;
        }
    }
    *error = kNoError;
    return l.openOutputs[device].get();
}

// Runs on the backend's thread and takes no layer lock, so the callback is free to send. The slot
// must not be touched after the callback returns: it may have closed its own input, which frees
// the slot.
void inputSink(void* context, const InputEvent& event) {
    auto* slot = static_cast<InputSlot*>(context);
    if (slot->callback) slot->callback(slot->device, slot->instance, event);
}

// The operation runs under the layer mutex, so it must not wait for a running callback, which may
// itself be waiting for that mutex to send. Closing does wait, and therefore does not go through
// here.
template <typename Operation>
unsigned withInput(unsigned device, Operation operation) {
    Layer& l = layer();
    std::lock_guard<std::mutex> guard(l.mutex);
    scanned();
    if (device >= l.inputs.size()) return kErrBadDevice;
    if (!l.openInputs[device]) return kErrInvalidHandle;
    return operation(*l.openInputs[device]->port);
}

}  // namespace

// Needs neither the lock nor a scan, so it can be asked before any device is used. getenv cannot
// give null below, because an unset variable is a valid setting.
std::optional<std::string> midiSettingProblem() {
    if (readMidiSetting()) return std::nullopt;
    return "VEXLOR_MIDI=" + std::string(std::getenv("VEXLOR_MIDI")) +
           " is not valid: use loopback:IN,OUT (IN 0 to " + std::to_string(kMaxLoopbackInputs) +
           ", OUT 0 to " + std::to_string(kMaxLoopbackOutputs) +
           ") for loopback devices, or leave it unset for the system's devices";
}

unsigned outputCount() {
    Layer& l = layer();
    std::lock_guard<std::mutex> guard(l.mutex);
    return static_cast<unsigned>(scanned().outputs.size());
}

unsigned inputCount() {
    Layer& l = layer();
    std::lock_guard<std::mutex> guard(l.mutex);
    return static_cast<unsigned>(scanned().inputs.size());
}

std::string outputName(unsigned device) {
    Layer& l = layer();
    std::lock_guard<std::mutex> guard(l.mutex);
    scanned();
    // Returned as a copy, since a rescan may clear the list as soon as the lock is released.
    return device < l.outputs.size() ? l.outputs[device].name : std::string();
}

std::string inputName(unsigned device) {
    Layer& l = layer();
    std::lock_guard<std::mutex> guard(l.mutex);
    scanned();
    return device < l.inputs.size() ? l.inputs[device].name : std::string();
}

// The table is searched in full, so its order does not matter; a number it lacks, such as 9, gets
// the closing text.
std::string errorText(unsigned error) {
    for (const ErrorText& e : kErrorTexts)
        if (e.error == error) return e.text;
    return "Specified error number is out of range";
}

// Opening an open device succeeds again and is not counted, so one closeOutput undoes any number
// of opens. Success may also mean that another process plays the device and sends are forwarded.
unsigned openOutput(unsigned device) {
    Layer& l = layer();
    std::lock_guard<std::mutex> guard(l.mutex);
    unsigned error = kNoError;
    outputPort(scanned(), device, &error, true);
    return error;
}

unsigned closeOutput(unsigned device) {
    // Declared outside the block so that the port is destroyed after the mutex is released. The
    // entry is null from then on, and a later send opens the device anew or forwards.
    std::unique_ptr<OutputPort> port;
    {
        Layer& l = layer();
        std::lock_guard<std::mutex> guard(l.mutex);
        scanned();
        if (device >= l.outputs.size()) return kErrBadDevice;
        port = std::move(l.openOutputs[device]);
    }
    // A device this process never used has nothing of this process to close.
    return kNoError;
}

unsigned resetOutput(unsigned device) {
    Layer& l = layer();
    std::lock_guard<std::mutex> guard(l.mutex);
    scanned();
    if (device >= l.outputs.size()) return kErrBadDevice;
    // A reset opens nothing. A device not open here has no notes of this process to end, unless it
    // is process-owned: then forwarded notes may sound elsewhere, and the reset is forwarded as
    // well.
    if (l.openOutputs[device]) return l.openOutputs[device]->reset();
    return l.outputs[device].backend->processOwned() ? synth::forwardingPort().reset() : kNoError;
}

unsigned sendShort(unsigned device, uint32_t message) {
    Layer& l = layer();
    std::lock_guard<std::mutex> guard(l.mutex);
    unsigned error = kNoError;
    OutputPort* port = outputPort(scanned(), device, &error);
    if (!port) return error;
    error = port->sendShort(message);
    // Flushed even when the send failed, and once per message; sendShorts spares the repeated
    // flushes.
    l.outputs[device].backend->flush();
    return error;
}

unsigned sendShorts(const DeviceMessage* messages, std::size_t count) {
    Layer& l = layer();
    std::lock_guard<std::mutex> guard(l.mutex);
    scanned();
    unsigned result = kNoError;
    // Backends that were sent to and still await their flush, each listed once.
    Backend* touched[4] = {};
    std::size_t touchedCount = 0;
    uint32_t run[256];
    for (std::size_t at = 0; at < count;) {
        const uint32_t device = messages[at].device;
        std::size_t n = 0;
        // The first message always matches its own device, so n is at least 1 and the outer loop
        // advances. A run longer than the buffer is split: 300 messages to one device go as 256
        // and 44.
        while (at + n < count && messages[at + n].device == device && n < std::size(run)) {
            run[n] = messages[at + n].message;
            ++n;
        }
        at += n;
        unsigned error = kNoError;
        if (OutputPort* port = outputPort(l, device, &error)) {
            error = port->sendShorts(run, n);
            Backend* backend = l.outputs[device].backend;
            if (std::find(touched, touched + touchedCount, backend) == touched + touchedCount) {
                if (touchedCount == std::size(touched)) {
                    // A fifth backend finds the list full: the four in it are flushed early and
                    // the list starts again.
                    for (Backend* b : touched) b->flush();
                    touchedCount = 0;
                }
                touched[touchedCount++] = backend;
            }
        }
        // An error does not stop the batch; later runs are still sent, and only the first error is
        // kept.
        if (result == kNoError) result = error;
    }
    for (std::size_t i = 0; i < touchedCount; ++i) touched[i]->flush();
    return result;
}

unsigned sendLong(unsigned device, const uint8_t* data, std::size_t length) {
    // Checked before the lock, so a bad call neither scans nor opens a device.
    if (!data || length == 0) return kErrInvalidParam;
    Layer& l = layer();
    std::lock_guard<std::mutex> guard(l.mutex);
    unsigned error = kNoError;
    OutputPort* port = outputPort(scanned(), device, &error);
    if (!port) return error;
    error = port->sendLong(data, length);
    l.outputs[device].backend->flush();
    return error;
}

unsigned openInput(unsigned device, InputCallback callback, uintptr_t instance) {
    Layer& l = layer();
    std::lock_guard<std::mutex> guard(l.mutex);
    scanned();
    if (device >= l.inputs.size()) return kErrBadDevice;
    // Unlike an output, an input cannot be opened twice, because the slot holds a single callback.
    if (l.openInputs[device]) return kErrAllocated;
    auto slot = std::make_unique<InputSlot>();
    slot->device = device;
    slot->callback = callback;
    slot->instance = instance;
    unsigned error = kNoError;
    const DeviceRef& ref = l.inputs[device];
    // The slot is complete before the backend sees its address. A null callback is accepted, and
    // inputSink then drops the events.
    slot->port = ref.backend->openInput(ref.index, inputSink, slot.get(), &error);
    if (!slot->port) return error == kNoError ? kErrNotReady : error;
    l.openInputs[device] = std::move(slot);
    return kNoError;
}

unsigned startInput(unsigned device) {
    return withInput(device, [](InputPort& p) { return p.start(); });
}

unsigned stopInput(unsigned device) {
    return withInput(device, [](InputPort& p) { return p.stop(); });
}

unsigned resetInput(unsigned device) {
    return withInput(device, [](InputPort& p) { return p.reset(); });
}

unsigned closeInput(unsigned device) {
    std::unique_ptr<InputSlot> slot;
    {
        Layer& l = layer();
        std::lock_guard<std::mutex> guard(l.mutex);
        scanned();
        if (device >= l.inputs.size()) return kErrBadDevice;
        if (!l.openInputs[device]) return kErrInvalidHandle;
        // With the entry emptied under the lock, other threads get kErrInvalidHandle for this
        // device while the port is still closing.
        slot = std::move(l.openInputs[device]);
    }
    // Outside the lock: closing waits for a running callback, which may be sending.
    slot->port.reset();
    return kNoError;
}

// Everything is moved out under the lock but destroyed without it, since closing an input waits
// for a callback that may need the mutex. Inputs that were open must be opened again by their
// users.
void rescanDevices() {
    std::vector<std::unique_ptr<InputSlot>> inputs;
    std::vector<std::unique_ptr<OutputPort>> outputs;
    std::vector<std::unique_ptr<Backend>> backends;
    {
        Layer& l = layer();
        std::lock_guard<std::mutex> guard(l.mutex);
        inputs = std::move(l.openInputs);
        outputs = std::move(l.openOutputs);
        backends = std::move(l.backends);
        // A moved-from vector has no promised contents, so each is cleared to a known state before
        // the next scan fills it.
        l.openInputs.clear();
        l.openOutputs.clear();
        l.backends.clear();
        l.outputs.clear();
        l.inputs.clear();
        l.scanned = false;
    }
    // Ports go before the backends that made them.
    for (auto& slot : inputs)
        if (slot) slot->port.reset();
    // The explicit clears set the order: left to scope exit, the locals would go in reverse,
    // backends first, under ports that still use them.
    inputs.clear();
    outputs.clear();
    backends.clear();
    Layer& l = layer();
    std::lock_guard<std::mutex> guard(l.mutex);
    // Another thread may have scanned between the two locks; this call then returns at once.
    scanned();
}

}  // namespace vn::platform::midi
