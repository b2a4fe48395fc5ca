// make_command_maps FOLDER: writes the two command maps the product ships, VEXLOR.MAP and
// WUBA.MAP, into FOLDER through the engine's own map exports, in a private session with
// loopback devices, so that a running host is not disturbed.
//   VEXLOR.MAP, a control surface on channel 1 (controller value 127 acts): controllers 20-35
//     toggle steps 1-16, 36-51 the mutes of tracks 1-16, 52-59 recall mute sets 1-8, 60 starts
//     and stops, 61 and 62 step the pattern down and up, 63 and 64 the track.
//   WUBA.MAP, a keyboard on channel 1: program change n plays pattern n, and the notes 60-75
//     (C3 to D#4) at velocity 127 toggle steps 1-16.
#include <cstdio>
#include <exception>
#include <string>

#include "engine/api/commands.h"
#include "engine/api/lifecycle.h"
#include "platform/core/short_string.h"
#include "tools/tool_run.h"

namespace {

using vn::platform::ShortString;
using namespace vn::engine;

constexpr uint8_t kDevice = 0;
constexpr uint8_t kController = 0xB0;     // channel 1
constexpr uint8_t kNoteOn = 0x90;         // channel 1
constexpr uint8_t kProgramChange = 0xC0;  // channel 1
constexpr uint8_t kPressed = 127;
constexpr int kSteps = 16;

void command(uint8_t action, uint8_t param, uint8_t status, uint8_t data1, uint8_t trigger) {
    vnNewCmd(action, param, 0, kDevice, status, data1, trigger);
}

void surfaceMap() {
    for (int i = 0; i < kSteps; ++i) {
        command(kToggleStep, static_cast<uint8_t>(1 + i), kController, static_cast<uint8_t>(20 + i),
                kPressed);
        command(kToggleMute, static_cast<uint8_t>(i), kController, static_cast<uint8_t>(36 + i),
                kPressed);
    }
    for (int set = 0; set < 8; ++set)
        command(kMuteSet, static_cast<uint8_t>(set), kController, static_cast<uint8_t>(52 + set),
                kPressed);
    command(kStartStop, 0, kController, 60, kPressed);
    command(kPreviousPattern, 0, kController, 61, kPressed);
    command(kNextPattern, 0, kController, 62, kPressed);
    command(kPreviousTrack, 0, kController, 63, kPressed);
    command(kNextTrack, 0, kController, 64, kPressed);
}

void keyboardMap() {
    // A program change has no second data byte: it arrives as 0.
    for (int program = 0; program < 128; ++program)
        command(kPatternParam, static_cast<uint8_t>(program), kProgramChange,
                static_cast<uint8_t>(program), 0);
    for (int i = 0; i < kSteps; ++i)
        command(kToggleStep, static_cast<uint8_t>(1 + i), kNoteOn, static_cast<uint8_t>(60 + i),
                kPressed);
}

bool save(const std::string& path, void (*build)()) {
    while (vnCmdCount() > 0) vnDeleteCmd(0);
    build();
    if (path.size() > 255) {
        std::fprintf(stderr, "make_command_maps: %s: path too long\n", path.c_str());
        return false;
    }
    const ShortString file(path);
    if (!vnSaveMap(&file)) {
        std::fprintf(stderr, "make_command_maps: %s: the engine wrote no map\n", path.c_str());
        return false;
    }
    std::printf("%s\n", path.c_str());
    return true;
}

constexpr char kUsage[] =
    "usage: make_command_maps FOLDER\n"
    "Writes the command maps VEXLOR.MAP (a control surface) and WUBA.MAP (a keyboard) into\n"
    "FOLDER.\n";

}  // namespace

int main(int argc, char** argv) {
    int status = 0;
    const auto folder = vn::tools::OnePath(argc, argv, "make_command_maps", kUsage, status);
    if (!folder) return status;
    const vn::tools::PrivateSession session("command-maps");
    if (vnInitMidi() < 0) {
        std::fprintf(stderr, "make_command_maps: no MIDI output device\n");
        return 1;
    }
    try {
        if (!save(*folder + "/VEXLOR.MAP", surfaceMap) || !save(*folder + "/WUBA.MAP", keyboardMap))
            status = 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_command_maps: %s\n", e.what());
        status = 1;
    }
    vnCloseMidi();
    return status;
}
