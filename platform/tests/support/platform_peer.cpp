// The second process of the cross-process platform tests. One command per run:
//   register NAME...         prints the number of each name
//   post WINDOW MSG COUNT    posts COUNT messages (wParam = i & 0xFFFF, lParam = i)
//   receive MSG COUNT        creates a window, prints it, takes COUNT messages MSG and prints
//                            "received N inorder|outoforder"
//   window                   creates a window, prints it, exits when standard input ends
//   lock PURPOSE             locks the mutex at the start of the segment, prints "locked", waits
//   timer-mode               prints "manual" or "automatic"
//   map PURPOSE SIZE         maps the segment, fills it, prints "mapped", and when standard
//                            input ends prints "intact" if every byte is still as written
//   save-over-limit PATH     saves 64 KB to PATH with a file size limit of 4 KB, so that the
//                            system kills it inside the save (SIGXFSZ)
//   synth-owner              opens the built-in synthesizer (output 0), prints "peer: opened E",
//                            keeps it until standard input ends, closes it, prints "peer: closed E"
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/atomic_save.h"
#include "platform/messages/messages.h"
#include "platform/midi/midi_devices.h"
#include "platform/shared_state/shared_mutex.h"
#include "platform/shared_state/shared_segment.h"
#include "platform/timer/periodic_timer.h"

using namespace vn::platform;
namespace midi = vn::platform::midi;

namespace {

void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

int receive(uint16_t message, long count) {
    WindowHandle window = createWindow();
    say(std::to_string(window));
    long received = 0;
    bool inOrder = true;
    Message m{};
    while (received < count && MessageQueue::wait(m, 60000)) {
        if (m.message != message) continue;
        if (m.lParam != received || m.wParam != (received & 0xFFFF) || m.window != window)
            inOrder = false;
        ++received;
    }
    say("received " + std::to_string(received) + (inOrder ? " inorder" : " outoforder"));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const std::string command = argv[1];
    if (command == "register") {
        for (int i = 2; i < argc; ++i) say(std::to_string(registerMessage(argv[i])));
        return 0;
    }
    if (command == "post" && argc == 5) {
        auto window = static_cast<WindowHandle>(std::atoi(argv[2]));
        auto message = static_cast<uint16_t>(std::atoi(argv[3]));
        long count = std::atol(argv[4]);
        long posted = 0;
        for (long i = 0; i < count; ++i)
            posted += postMessage(window, message, static_cast<uint16_t>(i & 0xFFFF),
                                  static_cast<int32_t>(i));
        say("posted " + std::to_string(posted));
        return 0;
    }
    if (command == "receive" && argc == 4)
        return receive(static_cast<uint16_t>(std::atoi(argv[2])), std::atol(argv[3]));
    if (command == "window") {
        say(std::to_string(createWindow()));
        char buffer[64];
        while (read(0, buffer, sizeof buffer) > 0) {
        }
        return 0;
    }
    if (command == "timer-mode") {
        say(manualTimersEnabled() ? "manual" : "automatic");
        return 0;
    }
    if (command == "map" && argc == 4) {
        const std::size_t size = std::strtoul(argv[3], nullptr, 10);
        auto segment = SharedSegment::createOrOpen(argv[2], size);
        if (!segment) return 3;
        auto* bytes = static_cast<unsigned char*>(segment->data());
        std::memset(bytes, 0xA5, size);
        say("mapped");
        char buffer[64];
        while (read(0, buffer, sizeof buffer) > 0) {
        }
        bool intact = true;
        for (std::size_t i = 0; i < size; ++i) intact = intact && bytes[i] == 0xA5;
        say(intact ? "intact" : "changed");
        return 0;
    }
    if (command == "save-over-limit" && argc == 3) {
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        const rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        const std::vector<uint8_t> bytes(65536, 7);
        saveAtomically(argv[2], bytes);
        return 0;  // not reached: the write past the limit ends the process
    }
    if (command == "synth-owner") {
        say("peer: opened " + std::to_string(midi::openOutput(0)));
        char buffer[64];
        while (read(0, buffer, sizeof buffer) > 0) {
        }
        say("peer: closed " + std::to_string(midi::closeOutput(0)));
        return 0;
    }
    if (command == "lock" && argc == 3) {
        auto segment = SharedSegment::open(argv[2], 4096);
        if (!segment) return 3;
        static_cast<SharedMutex*>(segment->data())->lock();
        say("locked");
        for (;;) pause();
    }
    return 2;
}
