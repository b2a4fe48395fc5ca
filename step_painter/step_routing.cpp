/*
 * Turns a track's type, UseMSB flag and edit mode into one step field and an upper limit for the
 * bars, and moves single values between that field and the engine. A caller routes first and hands
 * the resulting field to the read or write function; neither of these looks at the track's type
 * again. Nothing is kept between calls. A combination without a route gives None with limit 0, and
 * for None a read returns 0 and a write does nothing.
 */
#include "step_painter/step_routing.h"

#include "client/engine_binding.h"

namespace vn::step_painter {

namespace {

constexpr int16_t kByteMax = 127;
constexpr int16_t kWordMax = 16384;

// Indexed by mode - kModeNote, so the rows must keep the order of the mode constants: mode 3 takes
// row 2, Attack.
constexpr StepRoute kNoteRoutes[] = {{StepField::Note, kByteMax},
                                     {StepField::Duration, kByteMax},
                                     {StepField::Attack, kByteMax},
                                     {StepField::Release, kByteMax}};

}  // namespace

StepRoute RouteFor(uint8_t trackType, uint8_t useMSB, uint8_t mode) {
    switch (trackType) {
        case engine::kNoteTrack:
            // Guards the table index: mode 0 would give -1 and mode 5 would read past the last
            // row.
            if (mode < kModeNote || mode > kModeRelease) return {};
            return kNoteRoutes[mode - kModeNote];
        case engine::kPitchBendTrack:
        case engine::kModulationTrack:
            return {StepField::DataWord1, kWordMax};
        case engine::kProgramTrack:
            return {StepField::DataByte1, kByteMax};
        case engine::kControllerTrack:
            return useMSB != 0 ? StepRoute{StepField::DataWord1, kWordMax}
                               : StepRoute{StepField::DataByte1, kByteMax};
        default:
            return {};
    }
}

int16_t ReadStep(StepField field, uint16_t track, uint8_t step) {
    using namespace vn::client;
    switch (field) {
        case StepField::Note:
            return vnGetNote(track, step);
        case StepField::Duration:
            return vnGetDuration(track, step);
        case StepField::Attack:
            return vnGetAttack(track, step);
        case StepField::Release:
            return vnGetRelease(track, step);
        case StepField::DataWord1:
            // A stored word above 32767 turns negative here: 40000 is read as -25536.
            return static_cast<int16_t>(vnGetDataWord1(track, step));
        case StepField::DataByte1:
            return vnGetDataByte1(track, step);
        case StepField::None:
            break;
    }
    return 0;
}

void WriteStep(StepField field, uint16_t track, uint8_t step, int16_t value) {
    using namespace vn::client;
    // Keeps the low byte of the two's complement value: 300 becomes 44 and -1 becomes 255.
    const auto low8 = static_cast<uint16_t>(value & 0xFF);
    switch (field) {
        case StepField::Note:
            return vnSetNote(track, step, low8);
        case StepField::Duration:
            return vnSetDuration(track, step, low8);
        case StepField::Attack:
            return vnSetAttack(track, step, low8);
        case StepField::Release:
            return vnSetRelease(track, step, low8);
        case StepField::DataWord1:
            return vnSetDataWord1(track, step, static_cast<uint16_t>(value));
        case StepField::DataByte1:
            return vnSetDataByte1(track, step, low8);
        case StepField::None:
            break;
    }
}

}  // namespace vn::step_painter
