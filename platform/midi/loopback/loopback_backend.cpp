// Loopback devices: outputs record and log what they are sent; inputs deliver what tests feed.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/core/clock.h"
#include "platform/core/immortal.h"
#include "platform/midi/backend.h"
#include "platform/midi/loopback/loopback.h"
#include "platform/midi/loopback/loopback_input.h"
#include "platform/midi/short_message.h"

namespace vn::platform::midi {
namespace {

// A fixed ring of the last messages: its slots are made once, so a long playback neither grows
// the process nor stalls a send while a buffer doubles.
struct Record {
    std::mutex mutex;
    std::vector<loopback::SentMessage> ring;  // kSentCapacity slots once the first is sent
    uint64_t written = 0;                     // since the last clear
    // Clearing moves this mark instead of emptying the ring, so the slots and their buffers stay
    // for reuse. It never exceeds written.
    uint64_t cleared = 0;                     // written at the last clear

    // The caller holds mutex. The slot follows from the running count: with 65536 slots, message
    // number 65536 (counted from 0) lands in slot 0 again and replaces the oldest.
    void add(uint64_t micros, unsigned device, const uint8_t* data, std::size_t length) {
        if (ring.empty()) ring.resize(loopback::kSentCapacity);
        loopback::SentMessage& slot = ring[written % loopback::kSentCapacity];
        slot.micros = micros;
        slot.device = device;
        slot.bytes.assign(data, data + length);  // reuses the slot's own buffer
        ++written;
    }
};

// One record for the whole process, shared by the outputs of every loopback backend in it.
Record& record() {
    static Immortal<Record> instance;
    return *instance;
}

// Bytes 90 3c 40 sent to device 0 at 1500 give "1500 out 0 90 3c 40". The device is the index from
// 0, so "Loopback Out 1" is logged as 0.
void appendHexLine(std::string& out, uint64_t micros, unsigned device, const uint8_t* data,
                   std::size_t length) {
    out += std::to_string(micros);
    out += " out ";
    out += std::to_string(device);
    // A space, two hex digits and the terminating zero.
    char hex[4];
    for (std::size_t i = 0; i < length; ++i) {
        std::snprintf(hex, sizeof hex, " %02x", data[i]);
        out += hex;
    }
    out += '\n';
}

// The log file: lines gathered during a batch of sends and written with one write() at its
// end. One write per batch on an append-only file: lines of several processes never mix.
class Log {
  public:
    // Takes ownership of the descriptor; -1 means logging is off.
    explicit Log(int fd) : fd_(fd) {}
    ~Log() {
        // Lines gathered since the last batch must be written while the descriptor is still open.
        flush();
        if (fd_ >= 0) close(fd_);
    }
    bool open() const { return fd_ >= 0; }
    void add(uint64_t micros, unsigned device, const uint8_t* data, std::size_t length) {
        std::lock_guard<std::mutex> guard(mutex_);
        appendHexLine(pending_, micros, device, data, length);
    }
    void flush() {
        std::lock_guard<std::mutex> guard(mutex_);
        if (pending_.empty() || fd_ < 0) return;
        ssize_t written = write(fd_, pending_.data(), pending_.size());
        (void)written;
        pending_.clear();
    }

  private:
    int fd_;
    std::mutex mutex_;
    std::string pending_;
};

// Stores each message in the shared record and, if logging is on, in the backend's log. It borrows
// log_ from the backend, so a port must not outlive the backend that opened it.
class LoopbackOutput : public OutputPort {
  public:
    LoopbackOutput(unsigned device, Log* log) : device_(device), log_(log) {}

    unsigned sendShort(uint32_t message) override {
        uint8_t bytes[3] = {static_cast<uint8_t>(message), static_cast<uint8_t>(message >> 8),
                            static_cast<uint8_t>(message >> 16)};
        // The length comes from the status byte, so unused upper bytes of the packed message are
        // not recorded.
        emit(bytes, shortMessageLength(bytes[0]));
        return kNoError;
    }
    unsigned sendLong(const uint8_t* data, std::size_t length) override {
        if (!data || length == 0) return kErrInvalidParam;
        emit(data, length);
        return kNoError;
    }
    unsigned reset() override { return kNoError; }

  private:
    void emit(const uint8_t* data, std::size_t length) {
        // Read once, so that the record and the log show the same time for a message.
        const uint64_t micros = monotonicMicros();
        {
            Record& r = record();
            // Released before the log takes its own mutex; the two locks are never held together.
            std::lock_guard<std::mutex> guard(r.mutex);
            r.add(micros, device_, data, length);
        }
        // The check also keeps pending_ from growing without end, because flush() returns without
        // clearing it when there is no file.
        if (log_->open()) log_->add(micros, device_, data, length);
    }

    unsigned device_;
    Log* log_;
};

// Owns the log that its outputs write to and a share of the input hub, which does the actual input
// delivery. Log lines reach the file on flush() or when the backend is destroyed.
class LoopbackBackend : public Backend {
  public:
    LoopbackBackend(unsigned inputs, unsigned outputs)
        : inputs_(inputs),
          outputs_(outputs),
          log_(openLog()),
          input_(loopback::InputHub::create(inputs)) {}
    ~LoopbackBackend() override { input_.reset(); }

    std::vector<std::string> outputNames() override { return names("Loopback Out ", outputs_); }
    std::vector<std::string> inputNames() override { return names("Loopback In ", inputs_); }

    std::unique_ptr<OutputPort> openOutput(unsigned index, unsigned* error) override {
        if (index >= outputs_) {
            *error = kErrBadDevice;
            return nullptr;
        }
        *error = kNoError;
        return std::make_unique<LoopbackOutput>(index, &log_);
    }

    std::unique_ptr<InputPort> openInput(unsigned index, InputSink sink, void* context,
                                         unsigned* error) override {
        if (index >= inputs_) {
            *error = kErrBadDevice;
            return nullptr;
        }
        *error = kNoError;
        return input_->open(index, sink, context);
    }

    void flush() override { log_.flush(); }

  private:
    static int openLog() {
        const char* log = std::getenv("VEXLOR_MIDI_LOG");
        // An unset or empty variable turns logging off. An existing file is extended, not
        // truncated, so lines of earlier runs remain.
        return log && *log ? ::open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644) : -1;
    }

    static std::vector<std::string> names(const std::string& stem, unsigned count) {
        std::vector<std::string> result;
        // Names count from 1 while device indexes count from 0: index 0 is "Loopback Out 1".
        for (unsigned i = 1; i <= count; ++i) result.push_back(stem + std::to_string(i));
        return result;
    }

    unsigned inputs_;
    unsigned outputs_;
    Log log_;
    std::shared_ptr<loopback::InputHub> input_;
};

}  // namespace

std::unique_ptr<Backend> makeLoopbackBackend(unsigned inputs, unsigned outputs) {
    return std::make_unique<LoopbackBackend>(inputs, outputs);
}

namespace loopback {

std::vector<SentMessage> sent() {
    Record& r = record();
    std::lock_guard<std::mutex> guard(r.mutex);
    // With 70000 written and none cleared, 65536 are kept and copying starts at message 4464, the
    // oldest still in the ring. Before the first send kept is 0, so the empty ring is never
    // indexed.
    const uint64_t kept = std::min<uint64_t>(r.written - r.cleared, kSentCapacity);
    std::vector<SentMessage> out;
    out.reserve(static_cast<std::size_t>(kept));
    for (uint64_t i = r.written - kept; i < r.written; ++i)
        out.push_back(r.ring[i % kSentCapacity]);
    return out;
}

void clearSent() {
    Record& r = record();
    std::lock_guard<std::mutex> guard(r.mutex);
    r.cleared = r.written;
}

// Counts only messages since the last clear: 70000 sent give 4464 overwritten, and up to 65536
// give 0.
uint64_t sentOverwritten() {
    Record& r = record();
    std::lock_guard<std::mutex> guard(r.mutex);
    const uint64_t since = r.written - r.cleared;
    return since > kSentCapacity ? since - kSentCapacity : 0;
}

}  // namespace loopback
}  // namespace vn::platform::midi
