#pragma once
// What the playback, player, input and command tests share: the bytes sent to the loopback
// outputs, direct access to the engine state, incoming MIDI and note tracks to play.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <vector>

#include "engine/api/devices.h"
#include "engine/api/steps.h"
#include "engine/api/track_settings.h"
#include "engine/engine.h"
#include "engine/midi_input.h"
#include "platform/midi/loopback/loopback.h"

namespace vn::engine::test {

using MidiBytes = std::vector<uint8_t>;

struct Sent {
    unsigned device;
    MidiBytes bytes;
    bool operator==(const Sent&) const = default;
};

inline void PrintTo(const Sent& s, std::ostream* os) {
    *os << "{dev " << s.device << ":";
    for (uint8_t b : s.bytes) *os << " " << std::hex << int(b) << std::dec;
    *os << "}";
}

// What the outputs received since the last call.
inline std::vector<Sent> takeSent() {
    std::vector<Sent> out;
    for (const auto& m : platform::midi::loopback::sent()) out.push_back(Sent{m.device, m.bytes});
    platform::midi::loopback::clearSent();
    return out;
}

// Runs f on the engine state under the lock.
inline void withState(const std::function<void(State&)>& f) {
    withStateForTests(
        [](State& s, void* c) { (*static_cast<const std::function<void(State&)>*>(c))(s); },
        const_cast<std::function<void(State&)>*>(&f));
}

// Feeds bytes to an input device and waits until the engine has handled them.
inline void feed(unsigned device, const MidiBytes& bytes) {
    platform::midi::loopback::feedInput(device, bytes);
    platform::midi::loopback::drainInput();
    drainMidiInput();
}

// A step of the given track's pattern that plays: flag set and the four values stored.
inline void setStepValues(State& s, int track, int pattern, int step, StepRecord value) {
    TrackRecord& t = s.trackStore[s.trackSlot[track]];
    t.Steps[pattern][step - 1] = value;
    t.StepFlags[pattern][step - 1] = 1;
}

inline TrackRecord& track(State& s, int index) { return s.trackStore[s.trackSlot[index]]; }

}  // namespace vn::engine::test
