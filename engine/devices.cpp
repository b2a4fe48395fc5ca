#include "engine/devices.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/access.h"
#include "engine/hooks.h"
#include "engine/host_requests.h"
#include "engine/midi_input.h"
#include "engine/playback.h"
#include "platform/core/immortal.h"
#include "platform/core/message_box.h"
#include "platform/messages/messages.h"
#include "platform/midi/midi_devices.h"

namespace vn::engine {
namespace {

namespace midi = platform::midi;

// Device errors found while the engine lock is held; shown once it is released, so a modal box
// never holds up playback or another program. The host hands those of another process's
// request back to it, which shows them.
thread_local std::vector<unsigned> tPendingErrors;

void reportError(unsigned error) { tPendingErrors.push_back(error); }

void showErrors(const std::vector<unsigned>& errors) {
    for (unsigned error : errors)
        platform::showMessageBox(midi::errorText(error), "", platform::BoxIcon::None,
                                 platform::BoxButtons::Ok);
}

void showPendingErrors() {
    std::vector<unsigned> errors;
    errors.swap(tPendingErrors);
    showErrors(errors);
}

// Runs fn under the engine lock, then shows the errors it found.
template <typename Fn>
auto lockedThenShow(Fn fn) {
    struct Shower {
        ~Shower() { showPendingErrors(); }
    } shower;
    Locked lock;
    return fn(lock);
}

// ---- device output ----
//
// What a thread sends while it holds the engine lock is gathered and leaves once the lock is
// released: a step of 255 tracks costs the lock no device time, and each device gets the step
// at once. The host sends itself; another process hands its output to the host.

struct PendingLong {
    std::size_t at;  // before the short message of this index
    uint8_t device;
    std::vector<uint8_t> bytes;
};

struct PendingOutput {
    std::vector<midi::DeviceMessage> shorts;
    std::vector<PendingLong> longs;
    bool wantResult = false;  // an export returns what the device answered
    bool clock = false;       // the host is to follow the clock
    bool host = true;         // this process is the host and sends itself
    uint64_t turn = 0;
    uint64_t deliveries = 0;
    int32_t result = 0;  // of the last delivery
    bool hasOutput() const { return !shorts.empty() || !longs.empty(); }
};
thread_local PendingOutput tOutput;

// The output of a process leaves in the order in which its threads released the engine lock:
// each takes a turn before the release and sends in its turn after it.
class OutputTurns {
  public:
    uint64_t take() { return next_.fetch_add(1); }
    void wait(uint64_t turn) {
        std::unique_lock<std::mutex> lock(mutex_);
        // A turn that never comes (its thread stuck elsewhere) holds up the others no longer.
        changed_.wait_for(lock, std::chrono::seconds(1), [&] { return serving_ >= turn; });
    }
    void done(uint64_t turn) {
        {
            std::lock_guard<std::mutex> guard(mutex_);
            serving_ = std::max(serving_, turn + 1);
        }
        changed_.notify_all();
    }

  private:
    std::atomic<uint64_t> next_{1};
    std::mutex mutex_;
    std::condition_variable changed_;
    uint64_t serving_ = 1;
};

OutputTurns& turns() {
    static platform::ImmortalPerProcess<OutputTurns> instance;
    return *instance;
}

int32_t firstError(int32_t sofar, unsigned error) {
    return sofar != 0 ? sofar : static_cast<int32_t>(error);
}

// Shorts and longs in the order they were made.
void deliver(PendingOutput& p) {
    int32_t result = 0;
    std::size_t from = 0;
    const auto shortsUpTo = [&](std::size_t to, bool last) {
        if (to <= from) return;
        const midi::DeviceMessage* run = p.shorts.data() + from;
        const std::size_t n = to - from;
        if (p.host)
            result = firstError(result, midi::sendShorts(run, n));
        else
            result = firstError(result,
                                static_cast<unsigned>(forwardShorts(run, n, p.wantResult && last)));
        from = to;
    };
    for (const PendingLong& l : p.longs) {
        shortsUpTo(l.at, false);
        if (p.host)
            result = firstError(result, midi::sendLong(l.device, l.bytes.data(), l.bytes.size()));
        else
            forwardLong(l.device, l.bytes.data(), l.bytes.size());
    }
    shortsUpTo(p.shorts.size(), true);
    p.result = result;
    ++p.deliveries;
}

// Sends this thread's output at once, under the lock: what was made before a device closes
// leaves before it closes (vnCloseMidi's Note Off sweep before the devices are reset).
void sendPendingOutputNow(State& s) {
    PendingOutput& p = tOutput;
    if (!p.hasOutput()) return;
    p.host = isHostProcess(s);
    OutputTurns& t = turns();
    const uint64_t turn = t.take();
    t.wait(turn);
    deliver(p);
    t.done(turn);
    p.shorts.clear();
    p.longs.clear();
}

// Queues a short message of an open device; the result of the send is known after the release.
void queueShort(uint8_t device, uint32_t message) { tOutput.shorts.push_back({device, message}); }

// Runs queue under the lock and returns what the device answered: -1 when queue found the
// device closed, else the send's own result once the lock is released.
template <typename Fn>
int16_t sentWithResult(Fn queue) {
    PendingOutput& p = tOutput;
    int16_t queued;
    uint64_t before;
    {
        Locked lock;
        before = p.deliveries;
        queued = lock ? queue(*lock) : -1;
        if (queued == 0) p.wantResult = true;
    }
    // Inside an outer hold of the lock the message leaves with it: sent, as far as is known.
    if (queued != 0 || p.deliveries == before) return queued;
    return static_cast<int16_t>(p.result);
}

bool isDeviceKind(uint8_t kind) { return kind == kInputKind || kind == kOutputKind; }

// Not the host: the request goes to the host, whose answer it is (nothing when this process is
// the host, or no engine is there).
std::optional<HostAnswer> throughHost(HostRequest::Kind kind, uint8_t deviceKind, uint8_t device) {
    State* s = attachedState();
    if (!s || isHostProcess(*s)) return std::nullopt;
    return askHost(kind, deviceKind, device);
}

bool outputOpen(const State& s, uint8_t device) {
    return device < s.outputDeviceCount && s.outputDevices[device].opened;
}

uint8_t clampData(int value) { return static_cast<uint8_t>(std::clamp(value, 0, 127)); }

bool openDevice(State& s, uint8_t kind, uint8_t index) {
    if (kind == kInputKind) {
        if (index >= s.inputDeviceCount || s.inputDevices[index].opened) return false;
        keep(s.inputDevices[index]);
        // A handle left open here by an opening that another process has since closed.
        if (inputOpenedHere(index)) {
            midi::closeInput(index);
            noteInputClosed(index);
        }
        const unsigned err = midi::openInput(index, &onPlatformInput, index);
        if (err == midi::kNoError) {
            noteInputOpened(index);
            s.inputDevices[index].opened = 1;
            s.inputDevices[index].handle = static_cast<uint16_t>(index + 1);
        } else {
            reportError(err);
        }
        return s.inputDevices[index].opened;
    }
    if (kind == kOutputKind) {
        if (index >= s.outputDeviceCount || s.outputDevices[index].opened) return false;
        keep(s.outputDevices[index]);
        const unsigned err = midi::openOutput(index);
        if (err == midi::kNoError) {
            s.outputDevices[index].opened = 1;
            s.outputDevices[index].handle = static_cast<uint16_t>(index + 1);
        } else {
            reportError(err);
        }
        return s.outputDevices[index].opened;
    }
    return false;
}

void startInputs(State& s) {
    for (unsigned i = 0; i < s.inputDeviceCount; ++i) {
        if (!s.inputDevices[i].opened) continue;
        const unsigned err = midi::startInput(i);
        if (err != midi::kNoError) reportError(err);
    }
}

}  // namespace

int16_t sendShort(State& s, uint8_t device, uint8_t status, uint8_t data1, uint8_t data2) {
    if (!outputOpen(s, device)) return -1;
    queueShort(device, status | (uint32_t{data1} << 8) | (uint32_t{data2} << 16));
    return 0;
}

int16_t playNote(State& s, uint8_t device, uint8_t channel, uint8_t note, uint8_t velocity) {
    return sendShort(s, device, static_cast<uint8_t>(0x90 + channel - 1), note, velocity);
}

void sendComposed(State& s, uint8_t device, uint8_t status, int data1, int data2) {
    const bool pitchBend = (status & 0xF0) == 0xE0;
    if (!pitchBend && (data1 < 0 || data1 > 127)) return;
    sendShort(s, device, status, pitchBend ? clampData(data1) : static_cast<uint8_t>(data1),
              clampData(data2));
}

void sendToSyncDevices(State& s, uint8_t realtime) {
    for (int i = 0; i < s.outputDeviceCount; ++i)
        if (s.outputDevices[i].sync) sendShort(s, static_cast<uint8_t>(i), realtime, 0, 0);
}

bool closeDevice(State& s, uint8_t kind, uint8_t index) {
    if (kind == kInputKind) {
        if (index >= s.inputDeviceCount || !s.inputDevices[index].opened) return false;
        keep(s.inputDevices[index]);
        // Only the process that opened an input holds its handle; elsewhere clearing the flag
        // is enough: the opener drops what still arrives.
        if (inputOpenedHere(index)) {
            for (unsigned (*step)(unsigned) :
                 {midi::stopInput, midi::resetInput, midi::closeInput}) {
                const unsigned err = step(index);
                if (err != midi::kNoError) reportError(err);
            }
            noteInputClosed(index);
        }
        s.inputDevices[index].opened = 0;
        return true;
    }
    if (kind == kOutputKind) {
        if (index >= s.outputDeviceCount || !s.outputDevices[index].opened) return false;
        sendPendingOutputNow(s);
        keep(s.outputDevices[index]);
        for (unsigned (*step)(unsigned) : {midi::resetOutput, midi::closeOutput}) {
            const unsigned err = step(index);
            // A process that never sent to the device holds no handle of it.
            if (err != midi::kNoError && err != midi::kErrInvalidHandle) reportError(err);
        }
        s.outputDevices[index].opened = 0;
        return true;
    }
    return true;
}

void stopLocalInputs(State& s) {
    for (unsigned i = 0; i < s.inputDeviceCount; ++i)
        if (s.inputDevices[i].opened && inputOpenedHere(i)) midi::stopInput(i);
}

// Called by vnCloseMidi with the lock held: errors are shown at once.
void closeAllDevices(State& s) {
    for (unsigned i = 0; i < s.inputDeviceCount; ++i)
        closeDevice(s, kInputKind, static_cast<uint8_t>(i));
    for (unsigned i = 0; i < s.outputDeviceCount; ++i)
        closeDevice(s, kOutputKind, static_cast<uint8_t>(i));
    showPendingErrors();
}

void sendChannelMessage(State& s, uint8_t device, uint8_t status, uint8_t data1, uint8_t data2) {
    sendComposed(s, device, status, data1, data2);
}

void beforeEngineUnlock(State& s) {
    PendingOutput& p = tOutput;
    if (!p.hasOutput() && !p.clock) return;
    p.host = isHostProcess(s);
    if (p.hasOutput()) p.turn = turns().take();
}

void afterEngineUnlock(const std::function<void()>& betweenOutputAndClock) {
    PendingOutput& p = tOutput;
    if (p.turn != 0) {
        turns().wait(p.turn);
        deliver(p);
        turns().done(p.turn);
        p.turn = 0;
    }
    p.shorts.clear();
    p.longs.clear();
    p.wantResult = false;
    betweenOutputAndClock();
    if (p.clock) {
        p.clock = false;
        askHost(HostRequest::Clock);
    }
}

void askHostToFollowClock() { tOutput.clock = true; }

int32_t hostSendShorts(const midi::DeviceMessage* messages, std::size_t count) {
    OutputTurns& t = turns();
    const uint64_t turn = t.take();
    t.wait(turn);
    const unsigned result = midi::sendShorts(messages, count);
    t.done(turn);
    return static_cast<int32_t>(result);
}

void hostSendLong(uint8_t device, const uint8_t* data, std::size_t length) {
    OutputTurns& t = turns();
    const uint64_t turn = t.take();
    t.wait(turn);
    midi::sendLong(device, data, length);
    t.done(turn);
}

HostAnswer hostDeviceRequest(uint16_t kind, uint8_t deviceKind, uint8_t device) {
    HostAnswer a;
    a.answered = true;
    {
        Locked lock;
        State* s = lock.state();
        switch (kind) {
            case HostRequest::OpenDevice:
                a.result = s && openDevice(*s, deviceKind, device) ? 1 : 0;
                break;
            case HostRequest::CloseDevice:
                a.result = s ? closeDevice(*s, deviceKind, device) : 0;
                break;
            case HostRequest::StartInputs:
                if (s) startInputs(*s);
                break;
            default:
                break;
        }
    }
    a.errors.swap(tPendingErrors);
    return a;
}

}  // namespace vn::engine

using namespace vn::engine;

extern "C" int16_t vnGetNumOutDevs() {
    Locked lock;
    return lock ? static_cast<int16_t>(lock->outputDeviceCount) : 0;
}

extern "C" int16_t vnGetNumInDevs() {
    Locked lock;
    return lock ? static_cast<int16_t>(lock->inputDeviceCount) : 0;
}

// Names are returned without a test against the count: an entry never filled is empty.
extern "C" void vnGetDevOutName(uint8_t index, ShortString* result) {
    Locked lock;
    vn::platform::assignTo(result, lock ? lock->outputDevices[index].name : "");
}

extern "C" void vnGetDevInName(uint8_t index, ShortString* result) {
    Locked lock;
    const bool inTable = lock && index < kInputDeviceSlots;
    vn::platform::assignTo(result, inTable ? lock->inputDevices[index].name : "");
}

// The host opens, closes and starts the devices, whoever asks: the devices stay with it.
extern "C" uint8_t vnOpenDev(uint8_t kind, uint8_t index) {
    if (isDeviceKind(kind))
        if (const auto a = throughHost(HostRequest::OpenDevice, kind, index)) {
            showErrors(a->errors);
            return a->result ? 1 : 0;
        }
    return lockedThenShow(
        [&](Locked& lock) -> uint8_t { return lock && openDevice(*lock, kind, index) ? 1 : 0; });
}

extern "C" uint8_t vnCloseDev(uint8_t kind, uint8_t index) {
    if (isDeviceKind(kind))
        if (const auto a = throughHost(HostRequest::CloseDevice, kind, index)) {
            showErrors(a->errors);
            return a->result ? 1 : 0;
        }
    return lockedThenShow([&](Locked& lock) -> uint8_t {
        if (!lock) return kind == kInputKind || kind == kOutputKind ? 0 : 1;
        return closeDevice(*lock, kind, index) ? 1 : 0;
    });
}

extern "C" uint8_t vnIsDevOpened(uint8_t kind, uint8_t index) {
    Locked lock;
    if (!lock) return 0;
    if (kind == kInputKind)
        return index < lock->inputDeviceCount && lock->inputDevices[index].opened;
    if (kind == kOutputKind)
        return index < lock->outputDeviceCount && lock->outputDevices[index].opened;
    return 0;
}

extern "C" void vnStartMidi() {
    if (const auto a = throughHost(HostRequest::StartInputs, 0, 0)) {
        showErrors(a->errors);
        return;
    }
    lockedThenShow([](Locked& lock) {
        if (lock) startInputs(*lock);
        return 0;
    });
}

extern "C" int16_t vnSendShort(uint8_t device, uint8_t status, uint8_t data1, uint8_t data2) {
    return sentWithResult([&](State& s) { return sendShort(s, device, status, data1, data2); });
}

extern "C" int16_t vnPlayNote(uint8_t device, uint8_t channel, uint8_t note, uint8_t velocity) {
    return sentWithResult([&](State& s) { return playNote(s, device, channel, note, velocity); });
}

extern "C" int16_t vnStopNote(uint8_t device, uint8_t channel, uint8_t note, uint8_t velocity) {
    return sentWithResult([&](State& s) {
        return sendShort(s, device, static_cast<uint8_t>(0x80 + channel - 1), note, velocity);
    });
}

extern "C" void vnChangeVoice(uint8_t device, uint8_t channel, uint8_t program) {
    Locked lock;
    if (lock) sendShort(*lock, device, static_cast<uint8_t>(0xC0 + channel - 1), program, 0);
}

extern "C" void vnSendCtrlLSB(uint8_t device, uint8_t channel, uint8_t controller, uint8_t value) {
    Locked lock;
    if (lock) sendShort(*lock, device, static_cast<uint8_t>(0xB0 + channel - 1), controller, value);
}

// Sends nothing: the step player sends both controllers of a UseMSB track; kept for its ordinal.
extern "C" void vnSendCtrlMSB(uint16_t, uint16_t, uint16_t, uint16_t) {}

// Sends nothing: the clock itself sends start, clock and stop to the sync devices.
extern "C" void vnSendSync(uint16_t) {}

// The engine keeps its own copy until the bytes have left, so the caller's buffer is free at once.
extern "C" void vnSendLong(uint8_t device, const uint8_t* data, uint16_t length) {
    Locked lock;
    if (!lock || !outputOpen(*lock, device) || length == 0 || !data) return;
    tOutput.longs.push_back(
        {tOutput.shorts.size(), device, std::vector<uint8_t>(data, data + length)});
}
