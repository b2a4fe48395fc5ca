#include "platform/midi/alsa/sysex_assembler.h"

namespace vn::platform::midi {

std::span<const uint8_t> SysexAssembler::add(std::span<const uint8_t> piece) {
    if (complete_) {
        message_.clear();
        complete_ = false;
    }
    if (!piece.empty() && piece.front() == 0xF0) message_.clear();  // a new message begins
    message_.insert(message_.end(), piece.begin(), piece.end());
    // Dropped whole: its rest will not start with 0xF0, so it is dropped too.
    if (message_.size() > maxLength_) message_.clear();
    if (message_.empty() || message_.back() != 0xF7) return {};
    if (message_.front() != 0xF0) {
        message_.clear();
        return {};
    }
    complete_ = true;
    return message_;
}

}  // namespace vn::platform::midi
