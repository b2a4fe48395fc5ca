#pragma once
// The run time's input/output error: raised by file operations of the engine and carried
// across its exports to the calling program.
#include <stdexcept>
#include <string>

namespace vn::platform {

class IoError : public std::runtime_error {
  public:
    // errorNumber is the system's error (errno); 0 for a format fault such as a truncated file.
    IoError(int errorNumber, std::string path, const std::string& what)
        : std::runtime_error(what), errorNumber_(errorNumber), path_(std::move(path)) {}

    // Builds the message "<path>: <system text>" (or the given detail when errorNumber is 0).
    static IoError fromErrno(int errorNumber, const std::string& path);
    static IoError format(const std::string& path, const std::string& detail);

    int errorNumber() const { return errorNumber_; }
    const std::string& path() const { return path_; }

  private:
    int errorNumber_;
    std::string path_;
};

}  // namespace vn::platform
