// vexlor: the host that starts the engine for the editors. It initialises MIDI, opens the
// devices, loads a song or creates the first track, optionally plays, and keeps the engine
// alive until SIGINT or SIGTERM; then it stops playback and closes the engine, which tells
// every client to close.
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "engine/api/devices.h"
#include "engine/api/files.h"
#include "engine/api/lifecycle.h"
#include "engine/api/notifications.h"
#include "engine/api/playback.h"
#include "engine/api/song_grid.h"
#include "engine/api/tracks.h"
#include "engine/api/transport.h"
#include "host/host_options.h"
#include "host/session_lock.h"
#include "platform/core/io_error.h"
#include "platform/core/problem_report.h"
#include "platform/core/short_string.h"
#include "platform/messages/messages.h"
#include "platform/midi/midi_devices.h"
#include "platform/shared_state/session.h"

namespace {

using vn::engine::kInputKind;
using vn::engine::kOutputKind;
using vn::platform::ShortString;

constexpr int kPollMs = 100;

volatile sig_atomic_t gStopRequested = 0;

void requestStop(int) { gStopRequested = 1; }

void installSignalHandlers() {
    struct sigaction action = {};
    action.sa_handler = requestStop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

std::string outputName(int index) {
    ShortString name;
    vnGetDevOutName(static_cast<uint8_t>(index), &name);
    return name.str();
}

std::string inputName(int index) {
    ShortString name;
    vnGetDevInName(static_cast<uint8_t>(index), &name);
    return name.str();
}

void listDevices() {
    const int outs = vnGetNumOutDevs();
    const int ins = vnGetNumInDevs();
    for (int i = 0; i < outs; ++i) std::printf("out %d: %s\n", i, outputName(i).c_str());
    for (int i = 0; i < ins; ++i) std::printf("in %d: %s\n", i, inputName(i).c_str());
}

// Opens the devices asked for; false (with a message) when one does not open.
bool openDevices(const vn::host::HostOptions& options) {
    bool ok = true;
    for (int out : options.outputs) {
        if (out >= vnGetNumOutDevs() || !vnOpenDev(kOutputKind, static_cast<uint8_t>(out))) {
            std::fprintf(stderr, "vexlor: cannot open MIDI output device %d\n", out);
            ok = false;
        } else {
            std::printf("vexlor: output %d: %s\n", out, outputName(out).c_str());
        }
    }
    for (int in : options.inputs) {
        if (in >= vnGetNumInDevs() || !vnOpenDev(kInputKind, static_cast<uint8_t>(in))) {
            std::fprintf(stderr, "vexlor: cannot open MIDI input device %d\n", in);
            ok = false;
        } else {
            std::printf("vexlor: input %d: %s\n", in, inputName(in).c_str());
        }
    }
    return ok;
}

// Loads the song; false (with the reason) when the file is missing, foreign or unreadable.
bool loadSong(const std::string& path) {
    if (path.size() > 255) {
        std::fprintf(stderr, "vexlor: %s: path too long\n", path.c_str());
        return false;
    }
    const ShortString name(path);
    try {
        if (vnLoadFile(&name)) return true;
        std::fprintf(stderr, "vexlor: %s: no such file or not a vexlorNUK song\n", path.c_str());
    } catch (const vn::platform::IoError& e) {
        std::fprintf(stderr, "vexlor: %s\n", e.what());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vexlor: %s: %s\n", path.c_str(), e.what());
    }
    return false;
}

// Takes every message from the host's queue, so nothing piles up, until it is told to stop.
void serve(const vn::host::HostOptions& options) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = options.seconds
                              ? Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                   std::chrono::duration<double>(*options.seconds))
                              : Clock::time_point::max();
    vn::platform::Message msg;
    while (!gStopRequested && Clock::now() < deadline) {
        if (!vn::platform::MessageQueue::wait(msg, kPollMs)) continue;
        vn::platform::runMessageHook(msg);
        if (options.showMessages) {
            std::printf("message %u %u %d\n", msg.message, msg.wParam, msg.lParam);
            std::fflush(stdout);
        }
    }
}

// The settings of the environment, checked before anything starts; the one-line reason when
// one of them cannot be used.
std::optional<std::string> settingsProblem() {
    if (auto problem = vn::platform::sessionProblem()) return problem;
    return vn::platform::midi::midiSettingProblem();
}

int run(const vn::host::HostOptions& options) {
    std::string problem;
    const auto lock = vn::host::SessionLock::acquire(&problem);
    if (!lock) {
        if (problem.empty())
            std::fprintf(stderr, "vexlor: a host is already running in session %s\n",
                         vn::platform::sessionName().c_str());
        else
            std::fprintf(stderr, "vexlor: %s\n", problem.c_str());
        return 1;
    }
    // An engine left by a host that died without closing it is taken over and closed by
    // vnInitMidi itself: its clients are told, and its devices no longer read as opened.
    if (vnInitMidi() < 0) {
        // A session that could not be set up has said why already.
        if (vn::platform::lastProblem().empty()) std::fprintf(stderr, "no MIDI output device\n");
        return 1;
    }
    if (options.list) {
        listDevices();
        vnCloseMidi();
        return 0;
    }
    const vn::platform::WindowHandle window = vn::platform::createWindow();
    if (window == 0) {
        // Without a window the host would hear nothing (the reason has been reported).
        vnCloseMidi();
        return 1;
    }
    vnSetNotifyWnd(window);
    vnSetMIDIWnd(window);

    const bool devicesOpen = openDevices(options);
    vnStartMidi();
    if (!devicesOpen || (!options.songPath.empty() && !loadSong(options.songPath))) {
        vnCloseMidi();
        return 1;
    }
    if (options.songPath.empty()) vnNewTrk();
    if (options.songEnd) vnSetSongEnd(static_cast<int16_t>(*options.songEnd));
    if (options.playMode) vnSetPlayMode(static_cast<uint8_t>(*options.playMode));
    if (options.play) vnStartPlay();

    std::printf("vexlor: ready (session %s, %d tracks%s); Ctrl-C ends\n",
                vn::platform::sessionName().c_str(), vnTrkCount(), options.play ? ", playing" : "");
    std::fflush(stdout);
    serve(options);

    vnStopPlay();
    vnCloseMidi();
    std::printf("vexlor: engine closed\n");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string error;
    const auto options =
        vn::host::parseHostOptions(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!options) {
        std::fprintf(stderr, "vexlor: %s (try --help)\n", error.c_str());
        return 2;
    }
    if (options->help) {
        std::printf("%s", vn::host::hostUsage().c_str());
        return 0;
    }
    if (auto problem = settingsProblem()) {
        std::fprintf(stderr, "vexlor: %s\n", problem->c_str());
        return 2;
    }
    installSignalHandlers();
    return run(*options);
}
