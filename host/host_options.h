#pragma once
// Command line of the host `vexlor`.
#include <optional>
#include <string>
#include <vector>

namespace vn::host {

struct HostOptions {
    bool help = false;
    bool list = false;
    bool play = false;
    bool showMessages = false;  // print every message the host's window receives
    std::vector<int> outputs;   // empty: output device 0
    std::vector<int> inputs;
    std::optional<int> playMode;
    std::optional<int> songEnd;
    std::optional<double> seconds;  // run time; none: until SIGINT or SIGTERM
    std::string songPath;
};

// Parses argv[1..]; on a fault returns nothing and sets error to a one-line reason.
std::optional<HostOptions> parseHostOptions(const std::vector<std::string>& args,
                                            std::string& error);

// The --help text.
std::string hostUsage();

}  // namespace vn::host
