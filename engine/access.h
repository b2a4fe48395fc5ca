#pragma once
// Small helpers every data family uses at its boundary: whether the lists exist, how an
// argument names a record, and the stored names of tracks and mute sets.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "engine/engine.h"

namespace vn::engine {

// The state when vnInitMidi has created the lists (the engine is ready), else null: every
// export then answers as on empty lists.
inline State* ready(const Locked& lock) {
    State* s = lock.state();
    return s && s->listsExist ? s : nullptr;
}

// Keeps (see keep) everything before the phrase records: the scalar globals and the device,
// track, column, window and pattern tables, a few pages in all.
inline void keepGlobals(State& s) {
    keep(&s, static_cast<std::size_t>(reinterpret_cast<const char*>(&s.phrases.items) -
                                      reinterpret_cast<const char*>(&s)));
}

// Keeps the globals and what playback keeps beside them, but the pending note-offs.
inline void keepPlayback(State& s) {
    keepGlobals(s);
    keep(&s.playback, offsetof(PlaybackState, pending));
}

// Keeps what a step of playback changes beside the pending note-offs and what the calls it makes
// keep for themselves: the play position, the tick and clock count, the queued mute set and the
// head of the playback state. A kilobyte, where keepPlayback saves 20: a step's first byte
// waits for less.
inline void keepStep(State& s) {
    const auto span = [](const auto& first, const auto& last) {
        return static_cast<std::size_t>(reinterpret_cast<const char*>(&last + 1) -
                                        reinterpret_cast<const char*>(&first));
    };
    keep(&s.currentStep, span(s.currentStep, s.songPosition));
    keep(&s.firstStep, span(s.firstStep, s.clockCounter));
    keep(s.muteQSet);
    keep(&s.playback, offsetof(PlaybackState, pending));
}

// Keeps items [first, count) of a list with its count, before they are moved or replaced.
template <typename T, int Capacity>
void keepFrom(FixedList<T, Capacity>& list, int first, int count) {
    keep(list.count);
    if (count > first)
        keep(&list.items[first], sizeof(T) * static_cast<std::size_t>(count - first));
}

// Track, pattern and step arguments of the track, step and setting families: only the low
// byte counts.
constexpr uint8_t lowByte(uint32_t word) { return static_cast<uint8_t>(word & 0xFF); }

// A step number names a step record only from 1 to 32.
constexpr bool validStep(uint8_t step) { return step >= 1 && step <= kSteps; }

// A stored name: a length byte above the capacity (from a foreign file) reads as full.
template <int Capacity>
std::string_view nameView(const PackedString<Capacity>& name) {
    return {name.text, std::min<std::size_t>(name.len, Capacity)};
}

template <int Capacity>
void storeName(PackedString<Capacity>& name, std::string_view text) {
    keep(name);
    const std::size_t n = std::min<std::size_t>(text.size(), Capacity);
    name.len = static_cast<uint8_t>(n);
    if (n > 0) std::memcpy(name.text, text.data(), n);
}

}  // namespace vn::engine
