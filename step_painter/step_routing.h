#pragma once
// Which field of the step record the bars show on the engine's current track: by the track's
// type, its UseMSB flag and, on a note track, the chosen parameter. The reads and writes go
// through the client's entries and always address the engine's current pattern.
#include <cstdint>

namespace vn::step_painter {

// The parameter edited on a note track (FMode): the tab index plus 1.
enum : uint8_t { kModeNote = 1, kModeDuration = 2, kModeAttack = 3, kModeRelease = 4 };

enum class StepField : uint8_t { None, Note, Duration, Attack, Release, DataWord1, DataByte1 };

struct StepRoute {
    StepField field = StepField::None;
    int16_t max = 0;  // Max of the bars; 0 keeps the bars' Max as it is
    bool operator==(const StepRoute&) const = default;
};

// Note tracks (type 0) by mode; pitch bend and modulation (1, 2) and controllers with UseMSB
// as words 0..16384; program change (3) and controllers without UseMSB as the note byte;
// types 5 and above neither read nor write.
StepRoute RouteFor(uint8_t trackType, uint8_t useMSB, uint8_t mode);

// Bar value of the step: a byte 0..255, or the word taken as signed 16-bit. Nothing for None.
int16_t ReadStep(StepField field, uint16_t track, uint8_t step);
// Writes the bar value: the low 8 bits to a byte, the 16 bits to the word. Nothing for None.
void WriteStep(StepField field, uint16_t track, uint8_t step, int16_t value);

}  // namespace vn::step_painter
