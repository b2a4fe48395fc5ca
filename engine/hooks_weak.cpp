// Do-nothing stand-ins for the calls into playback and the device layer, so that the data
// families link and run on their own; the real definitions replace them at link time.
#include "engine/hooks.h"

namespace vn::engine {

__attribute__((weak)) void stopEverythingForClose(State&) {}
__attribute__((weak)) void closeAllDevices(State&) {}
__attribute__((weak)) void sendChannelMessage(State&, uint8_t, uint8_t, uint8_t, uint8_t) {}
__attribute__((weak)) void restartPlaybackForTempo(State&) {}

}  // namespace vn::engine
