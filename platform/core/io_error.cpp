/*
 * Both factories put the path before the reason, so what() alone tells which file the error
 * concerns.
 */
#include "platform/core/io_error.h"

#include <cstring>

namespace vn::platform {

IoError IoError::fromErrno(int errorNumber, const std::string& path) {
    return IoError(errorNumber, path, path + ": " + std::strerror(errorNumber));
}

IoError IoError::format(const std::string& path, const std::string& detail) {
    return IoError(0, path, path + ": " + detail);
}

}  // namespace vn::platform
