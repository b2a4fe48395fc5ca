#pragma once
// What the build-time tools share: the command line of a tool that takes one path, and the
// private engine session it works in.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/shared_state/session.h"

namespace vn::tools {

// The one path of the command line. --help or -h prints the usage on standard output and
// gives status 0; an option, no path or more than one prints a one-line error on standard
// error and gives status 2. Either way there is no path.
inline std::optional<std::string> OnePath(int argc, char** argv, const char* name,
                                          const char* usage, int& status) {
    const std::string first = argc > 1 ? argv[1] : "";
    if (argc == 2 && (first == "--help" || first == "-h")) {
        std::fputs(usage, stdout);
        status = 0;
        return std::nullopt;
    }
    if (argc > 1 && first.size() > 1 && first[0] == '-')
        std::fprintf(stderr, "%s: unknown option %s (try --help)\n", name, first.c_str());
    else if (argc != 2)
        std::fprintf(stderr, "%s: needs one path (try --help)\n", name);
    else
        return first;
    status = 2;
    return std::nullopt;
}

// A session of the tool's own with loopback devices for as long as it lives: nothing
// sounds and a running host is not touched. Its objects go with it.
class PrivateSession {
  public:
    explicit PrivateSession(const std::string& prefix)
        : name_(prefix + "-" + std::to_string(::getpid())) {
        ::setenv("VEXLOR_SESSION", name_.c_str(), 1);
        ::setenv("VEXLOR_MIDI", "loopback:1,1", 1);
        ::unsetenv("VEXLOR_MIDI_LOG");
    }
    ~PrivateSession() { platform::removeSessionObjects(name_); }
    PrivateSession(const PrivateSession&) = delete;
    PrivateSession& operator=(const PrivateSession&) = delete;

  private:
    std::string name_;
};

}  // namespace vn::tools
