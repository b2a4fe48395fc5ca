/*
 * Messages come in by a direct call or as text lines from the path in VEXLOR_MIDI_IN, and pass
 * through one queue to a single delivery thread, which calls the sink of the target port. One
 * mutex guards the queue, the port table and the state of the ports, and one condition variable
 * serves the waits of writers, closers and drainers. Sinks run with that mutex released, so they
 * may call back into the hub. An open port holds a reference to its hub, so the hub outlives it.
 */
#include "platform/midi/loopback/loopback_input.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>

#include "platform/core/clock.h"
#include "platform/midi/loopback/loopback.h"
#include "platform/midi/midi_devices.h"

namespace vn::platform::midi::loopback {
namespace {

std::mutex gCurrentMutex;
// Weak, so that current() gives null once the last owner lets go of the hub.
std::weak_ptr<InputHub> gCurrent;

}  // namespace

struct InputHub::Port : InputPort {
    std::shared_ptr<InputHub> hub;
    unsigned index = 0;
    InputSink sink = nullptr;
    void* context = nullptr;
    bool started = false;
    uint64_t startMicros = 0;

    unsigned start() override {
        hub->start(*this);
        return kNoError;
    }
    unsigned stop() override {
        hub->stop(*this);
        return kNoError;
    }
    unsigned reset() override { return kNoError; }
    ~Port() override {
        // hub is null for a port that open() turned down; it never entered the table.
        if (hub) hub->close(*this);
    }
};

std::shared_ptr<InputHub> InputHub::create(unsigned inputs) {
    auto hub = std::make_shared<InputHub>(inputs);
    std::lock_guard<std::mutex> guard(gCurrentMutex);
    gCurrent = hub;
    return hub;
}

std::shared_ptr<InputHub> InputHub::current() {
    std::lock_guard<std::mutex> guard(gCurrentMutex);
    return gCurrent.lock();
}

InputHub::InputHub(unsigned inputs) : inputs_(inputs), ports_(inputs, nullptr) {
    if (pipe2(stopPipe_, O_CLOEXEC | O_NONBLOCK) != 0) stopPipe_[0] = stopPipe_[1] = -1;
    delivery_ = std::thread([this] { deliverLoop(); });
}

InputHub::~InputHub() {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        quit_ = true;
        changed_.notify_all();
    }
    // On a FIFO the reader sleeps in poll without a timeout, where the condition variable cannot
    // reach it; this byte wakes it.
    if (stopPipe_[1] >= 0) {
        char byte = 1;
        ssize_t n = write(stopPipe_[1], &byte, 1);
        (void)n;
    }
    // Both joins come before the pipe is closed, since the reader polls its read end until it
    // leaves.
    if (delivery_.joinable()) delivery_.join();
    if (feedReader_.joinable()) feedReader_.join();
    for (int fd : stopPipe_)
        if (fd >= 0) ::close(fd);
}

std::unique_ptr<InputPort> InputHub::open(unsigned index, InputSink sink, void* context) {
    auto port = std::make_unique<Port>();
    port->hub = shared_from_this();
    port->index = index;
    port->sink = sink;
    port->context = context;
    std::lock_guard<std::mutex> guard(mutex_);
    if (index >= inputs_ || ports_[index]) {
        port->hub = nullptr;
        return nullptr;
    }
    ports_[index] = port.get();
    // Only a process that listens reads the feed: others must not take its lines.
    const char* path = std::getenv("VEXLOR_MIDI_IN");
    // The first successful open starts the reader, which then serves later opens too; a second one
    // would take part of the lines.
    if (path && *path && !feedReader_.joinable()) {
        std::string feedPath(path);
        feedReader_ = std::thread([this, feedPath] { readFeedFile(feedPath); });
    }
    return port;
}

void InputHub::start(Port& port) {
    std::lock_guard<std::mutex> guard(mutex_);
    port.startMicros = monotonicMicros();
    port.started = true;
}

// Messages still queued for the port are dropped at delivery unless it is started again by then. A
// running callback is not waited for; close() does that.
void InputHub::stop(Port& port) {
    std::lock_guard<std::mutex> guard(mutex_);
    port.started = false;
}

void InputHub::close(Port& port) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The entry goes first, so that the delivery thread cannot pick this port again while the wait
    // below releases the mutex.
    if (port.index < ports_.size() && ports_[port.index] == &port) ports_[port.index] = nullptr;
    // No callback runs after close returns, unless close is called from that callback.
    if (std::this_thread::get_id() != deliveryThreadId_)
        changed_.wait(lock, [&] { return delivering_ != &port; });
}

void InputHub::feed(unsigned device, std::vector<uint8_t> bytes) {
    if (bytes.empty()) return;
    std::unique_lock<std::mutex> lock(mutex_);
    // As a cable, the feed carries no more than the devices take: a writer waits for room,
    // so a flood never piles up here (the receiver bounds what it keeps itself).
    if (std::this_thread::get_id() != deliveryThreadId_)
        changed_.wait(lock, [&] { return quit_ || queue_.size() < kMaxQueued; });
    queue_.emplace_back(device, std::move(bytes));
    changed_.notify_all();
}

void InputHub::drain() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (std::this_thread::get_id() == deliveryThreadId_) return;
    // An empty queue is not enough: the last message leaves it before its callback runs.
    changed_.wait(lock, [&] { return quit_ || (queue_.empty() && !delivering_); });
}

void InputHub::deliverLoop() {
    std::unique_lock<std::mutex> lock(mutex_);
    deliveryThreadId_ = std::this_thread::get_id();
    for (;;) {
        changed_.wait(lock, [&] { return quit_ || !queue_.empty(); });
        // Quitting wins over queued messages, which stay undelivered.
        if (quit_) return;
        auto [device, bytes] = std::move(queue_.front());
        queue_.pop_front();
        // feed() takes any device number; a message for one that is out of range, closed or not
        // started is lost here.
        Port* port = device < ports_.size() ? ports_[device] : nullptr;
        if (port && port->started) {
            InputEvent event{};
            // Time of delivery, not of feeding: started at 5000000 and delivered at 5012900
            // microseconds gives 12.
            event.timestampMs =
                static_cast<uint32_t>((monotonicMicros() - port->startMicros) / 1000);
            if (bytes[0] == 0xF0) {
                event.kind = InputEvent::Long;
                event.data = bytes.data();
                event.length = bytes.size();
            } else {
                event.kind = InputEvent::Short;
                // The bytes 90 3C 64 pack to 0x643C90, status lowest; bytes past the third are
                // ignored.
                for (std::size_t i = 0; i < bytes.size() && i < 3; ++i)
                    event.shortMessage |= static_cast<uint32_t>(bytes[i]) << (8 * i);
            }
            delivering_ = port;
            // Copied under the lock, because the callback may close and free its own port;
            // afterwards the port is not touched.
            InputSink sink = port->sink;
            void* context = port->context;
            lock.unlock();
            sink(context, event);
            lock.lock();
            delivering_ = nullptr;
        }
        changed_.notify_all();
    }
}

// The line "0 90 3C 64" feeds three bytes to device 0: the device is decimal, the bytes are
// hexadecimal.
void InputHub::feedLine(const std::string& line) {
    std::istringstream in(line);
    unsigned device;
    if (!(in >> device)) return;
    std::vector<uint8_t> bytes;
    std::string token;
    while (in >> token) {
        char* end = nullptr;
        unsigned long value = std::strtoul(token.c_str(), &end, 16);
        if (*end != '\0' || value > 0xFF) return;  // a malformed line is skipped whole
        bytes.push_back(static_cast<uint8_t>(value));
    }
    feed(device, std::move(bytes));
}

// Follows the feed path: a FIFO is held open for writing too, so that it never reports end of
// file between writers; a plain file is read as it grows.
void InputHub::readFeedFile(const std::string& path) {
    // A longer line holds no message the devices take; it is skipped whole, and memory stays
    // bounded whatever a writer sends.
    constexpr std::size_t kMaxLine = 1 << 20;
    int fd = -1;
    bool fifo = false;
    bool skipping = false;  // inside an overlong line, up to its end
    std::string pending;
    for (;;) {
        if (fd < 0) {
            struct stat st {};
            if (stat(path.c_str(), &st) == 0) {
                fifo = S_ISFIFO(st.st_mode);
                fd = ::open(path.c_str(), (fifo ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_CLOEXEC);
            }
        }
        pollfd fds[2] = {{stopPipe_[0], POLLIN, 0}, {fd, POLLIN, 0}};
        bool waitForData = fd >= 0 && fifo;
        // poll calls a plain file readable even at its end, so there the 20 ms timeout paces the
        // reads; it also paces the retries while the path does not exist.
        int ready = poll(fds, waitForData ? 2 : 1, waitForData ? -1 : 20);
        if ((ready < 0 && errno != EINTR) || fds[0].revents) break;
        if (fd < 0) continue;
        char buffer[4096];
        for (;;) {
            ssize_t n = read(fd, buffer, sizeof buffer);
            // Nothing more for now: an unfinished line stays in pending until its newline arrives.
            if (n <= 0) break;
            pending.append(buffer, static_cast<std::size_t>(n));
            for (std::size_t eol; (eol = pending.find('\n')) != std::string::npos;) {
                if (!skipping) feedLine(pending.substr(0, eol));
                skipping = false;
                pending.erase(0, eol + 1);
            }
            if (pending.size() > kMaxLine) {
                pending.clear();
                skipping = true;
            }
        }
    }
    if (fd >= 0) ::close(fd);
}

void feedInput(unsigned device, const std::vector<uint8_t>& bytes) {
    inputCount();  // the devices are set up on first use
    if (auto hub = InputHub::current()) hub->feed(device, bytes);
}

void drainInput() {
    if (auto hub = InputHub::current()) hub->drain();
}

}  // namespace vn::platform::midi::loopback
