/*
 * Turns the command line into a HostOptions and supplies the help text. parseHostOptions makes one
 * pass over the arguments, looking each up first among the flags, then among the options with a
 * value, and treating what is left as the song path. Both tables write straight into the result
 * being built. The first fault ends the pass with a reason in error, and no partial result is
 * returned.
 */
#include "host/host_options.h"

#include <charconv>
#include <cmath>
#include <functional>
#include <map>

#include "engine/api/playback_modes.h"
#include "platform/midi/midi_devices.h"
#include "platform/shared_state/session.h"

namespace vn::host {
namespace {

// Accepts the text only if all of it is one number within low to high, so "12x", " 5", "+5" and an
// empty text fail, as does a number too large for int. out is left untouched on failure.
bool parseInt(const std::string& text, int low, int high, int& out) {
    int value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end || value < low || value > high) return false;
    out = value;
    return true;
}

bool parseSeconds(const std::string& text, double& out) {
    try {
        std::size_t used = 0;
        const double value = std::stod(text, &used);
        // stod stops at the first character it cannot use: for "1.5s" it reads 3 of 4, which is
        // refused here. It also accepts "inf" and "nan", and nan would pass the test for negative
        // values, hence isfinite.
        if (used != text.size() || !std::isfinite(value) || value < 0) return false;
        out = value;
        return true;
    } catch (const std::exception&) {
        // stod throws when the text holds no number or one out of range; both count as an invalid
        // value.
        return false;
    }
}

}  // namespace

std::optional<HostOptions> parseHostOptions(const std::vector<std::string>& args,
                                            std::string& error) {
    HostOptions o;
    // Options that take a value: how each one checks and stores it.
    using Setter = std::function<bool(const std::string&)>;
    const auto integer = [](int low, int high, std::function<void(int)> store) -> Setter {
        // Captures by copy, because the limits and store are parameters that end when integer
        // returns. The store functions passed in refer to o, which outlives the table.
        return [=](const std::string& text) {
            int n = 0;
            if (!parseInt(text, low, high, n)) return false;
            store(n);
            return true;
        };
    };
    const std::map<std::string, Setter> valued = {
        {"--out", integer(0, 255, [&](int n) { o.outputs.push_back(n); })},
        {"--in", integer(0, 255, [&](int n) { o.inputs.push_back(n); })},
        {"--mode",
         integer(engine::kRangePlay, engine::kQueuedPhrasePlay, [&](int n) { o.playMode = n; })},
        {"--song-end", integer(0, 1999, [&](int n) { o.songEnd = n; })},
        {"--seconds",
         [&](const std::string& text) {
             double s = 0;
             if (!parseSeconds(text, s)) return false;
             o.seconds = s;
             return true;
         }},
    };
    const std::map<std::string, bool*> flags = {{"--help", &o.help},
                                                {"-h", &o.help},
                                                {"--list", &o.list},
                                                {"--play", &o.play},
                                                {"--messages", &o.showMessages}};

    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (auto f = flags.find(a); f != flags.end()) {
            *f->second = true;
        } else if (auto v = valued.find(a); v != valued.end()) {
            // The bounds test comes first, so a trailing option never reads past the end. The next
            // argument is taken as the value whatever it looks like: "--out --play" fails because
            // "--play" is no number. A successful call has already stored the value.
            if (i + 1 >= args.size() || !v->second(args[i + 1])) {
                error = a + " needs a valid value";
                return std::nullopt;
            }
            // Steps over the value so that it is not taken for a song path.
            ++i;
        } else if (!a.empty() && a[0] == '-') {
            // Any leftover argument with a leading dash lands here, so a song file named that way
            // needs a form such as "./-name".
            error = "unknown option " + a;
            return std::nullopt;
        } else if (o.songPath.empty()) {
            o.songPath = a;
        } else {
            error = "only one song file can be given";
            return std::nullopt;
        }
    }
    // Filled in after the pass, so "--out 3" opens only device 3 and not device 0 as well.
    if (o.outputs.empty()) o.outputs.push_back(0);
    return o;
}

std::string hostUsage() {
    using std::to_string;
    // The session and loopback limits come from their constants, but the ranges for --mode and
    // --song-end are plain text and must be changed together with the table in parseHostOptions.
    return "usage: vexlor [options] [SONG]\n"
           "Starts the vexlorNUK engine, opens its MIDI devices and keeps it running for the\n"
           "editors until Ctrl-C (or SIGTERM).\n"
           "  --list          list the MIDI devices and exit\n"
           "  --out N         open output device N (repeatable; default 0)\n"
           "  --in N          open input device N (repeatable)\n"
           "  --mode M        play mode: 0 range, 1 queued pattern, 2 song, 3 queued phrase\n"
           "  --song-end P    last song position that song play plays (0 to 1999)\n"
           "  --play          start playback\n"
           "  --seconds S     stop after S seconds\n"
           "  --messages      print every notification the host receives\n"
           "  --help          show this text\n"
           "  SONG            song file to load; without it the host creates one track\n"
           "Environment:\n"
           "  VEXLOR_SESSION  the session to start (default \"default\"; at most " +
           to_string(platform::kMaxSessionName) +
           " bytes)\n"
           "  VEXLOR_MIDI     loopback:IN,OUT for loopback devices only (IN 0 to " +
           to_string(platform::midi::kMaxLoopbackInputs) + ", OUT 0 to " +
           to_string(platform::midi::kMaxLoopbackOutputs) +
           ");\n"
           "                  unset for the system's devices\n"
           "A session's objects live in $XDG_RUNTIME_DIR/vexlor/SESSION (else in\n"
           "/run/user/UID/vexlor/SESSION, else in /dev/shm/vexlor-UID/SESSION), where only this\n"
           "user can reach them. A setting that cannot be used ends the host with status 2.\n";
}

}  // namespace vn::host
