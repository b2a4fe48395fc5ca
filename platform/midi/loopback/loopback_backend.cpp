// Loopback devices: outputs record and log what they are sent; inputs deliver what tests feed.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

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
#include "platform/midi/backend.h"
#include "platform/midi/loopback/loopback.h"
#include "platform/midi/loopback/loopback_input.h"
#include "platform/midi/short_message.h"

namespace vn::platform::midi {
namespace {

struct Record {
    std::mutex mutex;
    std::vector<loopback::SentMessage> sent;
};

Record& record() {
    static Record& instance = *std::make_unique<Record>().release();  // outputs may send at exit
    return instance;
}

std::string hexLine(uint64_t micros, unsigned device, const uint8_t* data, std::size_t length) {
    std::string line = std::to_string(micros) + " out " + std::to_string(device);
    char hex[4];
    for (std::size_t i = 0; i < length; ++i) {
        std::snprintf(hex, sizeof hex, " %02x", data[i]);
        line += hex;
    }
    line += '\n';
    return line;
}

class LoopbackOutput : public OutputPort {
public:
    LoopbackOutput(unsigned device, int logFd) : device_(device), logFd_(logFd) {}

    unsigned sendShort(uint32_t message) override {
        uint8_t bytes[3] = {static_cast<uint8_t>(message), static_cast<uint8_t>(message >> 8),
                            static_cast<uint8_t>(message >> 16)};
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
        const uint64_t micros = monotonicMicros();
        {
            Record& r = record();
            std::lock_guard<std::mutex> guard(r.mutex);
            r.sent.push_back({micros, device_, std::vector<uint8_t>(data, data + length)});
        }
        if (logFd_ >= 0) {
            // One write per line on an append-only file: lines of several processes never mix.
            std::string line = hexLine(micros, device_, data, length);
            ssize_t written = write(logFd_, line.data(), line.size());
            (void)written;
        }
    }

    unsigned device_;
    int logFd_;
};

class LoopbackBackend : public Backend {
public:
    LoopbackBackend(unsigned inputs, unsigned outputs)
        : inputs_(inputs), outputs_(outputs), input_(loopback::InputHub::create(inputs)) {
        if (const char* log = std::getenv("VEXLOR_MIDI_LOG"); log && *log)
            logFd_ = ::open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    }
    ~LoopbackBackend() override {
        input_.reset();
        if (logFd_ >= 0) close(logFd_);
    }

    std::vector<std::string> outputNames() override { return names("Loopback Out ", outputs_); }
    std::vector<std::string> inputNames() override { return names("Loopback In ", inputs_); }

    std::unique_ptr<OutputPort> openOutput(unsigned index, unsigned* error) override {
        if (index >= outputs_) {
            *error = kErrBadDevice;
            return nullptr;
        }
        *error = kNoError;
        return std::make_unique<LoopbackOutput>(index, logFd_);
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

private:
    static std::vector<std::string> names(const std::string& stem, unsigned count) {
        std::vector<std::string> result;
        for (unsigned i = 1; i <= count; ++i) result.push_back(stem + std::to_string(i));
        return result;
    }

    unsigned inputs_;
    unsigned outputs_;
    int logFd_ = -1;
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
    return r.sent;
}

void clearSent() {
    Record& r = record();
    std::lock_guard<std::mutex> guard(r.mutex);
    r.sent.clear();
}

}  // namespace loopback
}  // namespace vn::platform::midi
