#pragma once
// The input side of the loopback devices: one delivery thread hands fed messages, in order,
// to the opened and started input ports of this process.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/midi/backend.h"

namespace vn::platform::midi::loopback {

class InputHub : public std::enable_shared_from_this<InputHub> {
  public:
    // The hub becomes the one that feedInput reaches.
    static std::shared_ptr<InputHub> create(unsigned inputs);
    // The hub of the current loopback devices, null when there are none.
    static std::shared_ptr<InputHub> current();
    explicit InputHub(unsigned inputs);  // use create()
    ~InputHub();
    InputHub(const InputHub&) = delete;
    InputHub& operator=(const InputHub&) = delete;

    std::unique_ptr<InputPort> open(unsigned index, InputSink sink, void* context);
    void feed(unsigned device, std::vector<uint8_t> bytes);
    void drain();

    struct Port;
    void start(Port& port);
    void stop(Port& port);
    void close(Port& port);

    static constexpr std::size_t kMaxQueued = 1024;

  private:
    void deliverLoop();
    void readFeedFile(const std::string& path);
    void feedLine(const std::string& line);

    unsigned inputs_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::pair<unsigned, std::vector<uint8_t>>> queue_;
    std::vector<Port*> ports_;
    Port* delivering_ = nullptr;
    std::thread::id deliveryThreadId_;
    bool quit_ = false;
    std::thread delivery_;
    std::thread feedReader_;
    int stopPipe_[2] = {-1, -1};
};

}  // namespace vn::platform::midi::loopback
