#pragma once
// The ALSA sequencer hands over a long system-exclusive message in pieces; this joins them into
// whole messages, apart from the sequencer so that it can be tested on any byte streams.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vn::platform::midi {

class SysexAssembler {
  public:
    // A longer message is dropped: a device that never ends one must not make the buffer grow
    // without end.
    static constexpr std::size_t kMaxLength = 1 << 20;

    explicit SysexAssembler(std::size_t maxLength = kMaxLength) : maxLength_(maxLength) {}

    // Adds one piece as it arrived. When the piece completes a message (0xF0 ... 0xF7), the
    // whole message; it stays valid until the next call. Empty otherwise: the message goes on,
    // or what came was no whole message (a piece without its start, an overlong message) and is
    // dropped.
    std::span<const uint8_t> add(std::span<const uint8_t> piece);

  private:
    std::size_t maxLength_;
    std::vector<uint8_t> message_;
    bool complete_ = false;
};

}  // namespace vn::platform::midi
