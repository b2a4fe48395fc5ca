// A client program for the system tests: it attaches to the engine as the editors do (engine
// binding from its own folder, vnMidiInited, vnSetNotifyWnd, message hook), prints every
// message it receives and runs commands read from standard input, one per line:
//   cell T P          prints "cell T P VALUE"
//   setcell T P V     vnSetSongCell
//   setstep T P S F   vnSetStep
//   custom NAME       vnSndCustomMsg of the registered message NAME, wParam 0, lParam 0
//   id NAME           prints "id NAME NUMBER"
//   tracks            prints "tracks COUNT"
//   playing           prints "playing FLAG"
//   inited            prints "inited FLAG"
//   start, stop       vnStartPlay, vnStopPlay; print "done start", "done stop"
//   tempo P MS        vnSetTempo
//   hammer            calls heavy exports without end (to be killed)
//   quit              unloads the engine and ends
// Exit codes: 0 after quit or vnm_SHUTDOWN, 3 when the engine does not load, 4 when the
// engine is not initialised.
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>

#include "client/engine_binding.h"
#include "platform/messages/messages.h"

namespace {

using namespace vn::client;

void say(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

std::string messageName(uint16_t number) {
    for (std::size_t i = 0; i < messageCount(); ++i)
        if (messageIdAt(i) == number) return messageNameAt(i);
    return "?";
}

uint16_t messageNumber(const std::string& name) {
    for (std::size_t i = 0; i < messageCount(); ++i)
        if (name == messageNameAt(i)) return messageIdAt(i);
    return 0;
}

bool gShutdown = false;

bool onMessage(const vn::platform::Message& m) {
    say("message " + messageName(m.message) + " " + std::to_string(m.message) + " " +
        std::to_string(m.wParam) + " " + std::to_string(m.lParam));
    if (m.message == vnm_SHUTDOWN) gShutdown = true;
    return false;  // never handled: the message goes on to its window
}

void hammer() {
    say("hammering");
    for (uint16_t i = 0;; ++i) {
        vnCopyStuff(0, 0, 0, 255, 0, 0, 1, 1, 1, 1);
        vnSetSongCell(0, static_cast<int16_t>(i % 2000), static_cast<int16_t>(i % 256));
        vnGetSongCell(0, static_cast<int16_t>(i % 2000));
    }
}

// Runs one command line; false when the program should end.
bool runCommand(const std::string& line) {
    std::istringstream in(line);
    std::string cmd;
    in >> cmd;
    int a = 0, b = 0, c = 0, d = 0;
    std::string name;
    if (cmd == "cell" && in >> a >> b) {
        say("cell " + std::to_string(a) + " " + std::to_string(b) + " " +
            std::to_string(vnGetSongCell(static_cast<int16_t>(a), static_cast<int16_t>(b))));
    } else if (cmd == "setcell" && in >> a >> b >> c) {
        vnSetSongCell(static_cast<int16_t>(a), static_cast<int16_t>(b), static_cast<int16_t>(c));
        say("done setcell");
    } else if (cmd == "setstep" && in >> a >> b >> c >> d) {
        vnSetStep(static_cast<uint16_t>(a), static_cast<uint16_t>(b), static_cast<uint16_t>(c),
                  static_cast<uint8_t>(d));
        say("done setstep");
    } else if (cmd == "custom" && in >> name) {
        vnSndCustomMsg(messageNumber(name), 0, 0);
        say("done custom");
    } else if (cmd == "id" && in >> name) {
        say("id " + name + " " + std::to_string(messageNumber(name)));
    } else if (cmd == "tracks") {
        say("tracks " + std::to_string(vnTrkCount()));
    } else if (cmd == "playing") {
        say("playing " + std::to_string(vnIsTheNukPlaying()));
    } else if (cmd == "inited") {
        say("inited " + std::to_string(vnMidiInited()));
    } else if (cmd == "start") {
        vnStartPlay();
        say("done start");
    } else if (cmd == "stop") {
        vnStopPlay();
        say("done stop");
    } else if (cmd == "tempo" && in >> a >> b) {
        vnSetTempo(static_cast<uint16_t>(a), static_cast<uint16_t>(b));
        say("done tempo");
    } else if (cmd == "hammer") {
        hammer();
    } else if (cmd == "quit") {
        return false;
    } else {
        say("unknown " + line);
    }
    return true;
}

void drainQueue() {
    vn::platform::Message m;
    while (vn::platform::MessageQueue::peek(m)) vn::platform::runMessageHook(m);
}

}  // namespace

int main() {
    if (!LoadEngine(programFolder())) {
        say("load false");
        return 3;
    }
    if (!vnMidiInited()) {
        say("inited false");
        UnloadEngine();
        return 4;
    }
    const vn::platform::WindowHandle window = vn::platform::createWindow();
    vnSetNotifyWnd(window);
    vn::platform::setMessageHook(onMessage);
    std::size_t bound = 0;
    for (std::size_t i = 0; i < entryCount(); ++i) bound += entryAt(i).bound() ? 1 : 0;
    say("ready " + std::to_string(window) + " " + std::to_string(bound) + "/" +
        std::to_string(entryCount()));

    std::string pending;
    bool running = true;
    while (running && !gShutdown) {
        pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0},
                         {vn::platform::MessageQueue::wakeFd(), POLLIN, 0}};
        if (poll(fds, 2, 200) < 0) continue;
        drainQueue();
        if (gShutdown) break;
        if (fds[0].revents & (POLLIN | POLLHUP)) {
            char buffer[512];
            const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
            if (n <= 0) break;
            pending.append(buffer, static_cast<std::size_t>(n));
            for (std::size_t eol; running && (eol = pending.find('\n')) != std::string::npos;) {
                running = runCommand(pending.substr(0, eol));
                pending.erase(0, eol + 1);
            }
        }
    }
    if (gShutdown) say("shutdown");
    UnloadEngine();
    return 0;
}
