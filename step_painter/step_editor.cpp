/*
 * Keeps the 32 bars and the engine's steps in agreement. A refresh reads the steps of the current
 * track and mode into the bars, and a bar's change comes back through OnChange to WriteStep. Each
 * command first passes beginCommand, which fixes one field and track for all its writes, and a
 * CommandScope calls endCommand on the way out. FUndo holds a single set of values, saved by a
 * refresh, a mode change, Set To and Random; the other commands leave it as it is.
 */
#include "step_painter/step_editor.h"

#include <algorithm>

#include "client/engine_binding.h"

namespace vn::step_painter {

namespace {

// Only a controller track is asked for the flag; other types count as 0.
uint8_t useMSBOf(uint8_t track, uint8_t type) {
    return type == engine::kControllerTrack ? client::vnGetUseMSB(track) : 0;
}

// Ends a command's routing however the command ends.
class CommandScope {
  public:
    // The function runs in a destructor, so it must not be empty and must not throw.
    explicit CommandScope(std::function<void()> end) : end_(std::move(end)) {}
    ~CommandScope() { end_(); }
    CommandScope(const CommandScope&) = delete;
    CommandScope& operator=(const CommandScope&) = delete;

  private:
    std::function<void()> end_;
};

}  // namespace

StepEditor::Context StepEditor::CurrentContext() {
    Context c;
    c.track = client::vnGetCurrentTrack();
    c.pattern = client::vnGetCurrentPattern();
    c.type = client::vnGetTrkType(c.track);
    c.useMSB = useMSBOf(c.track, c.type);
    return c;
}

StepEditor::StepEditor(TDrawBox& bars) : bars_(bars) {
    bars_.OnChange = [this](TDrawBox* sender, uint8_t which, int16_t value) {
        DrawBox1Change(sender, which, value);
    };
}

void StepEditor::Start() {
    FMode = kModeNote;
    // Recorded so that a later notification for the same pattern causes no second refresh.
    FPattern = client::vnGetCurrentPattern();
    Refresh();
}

void StepEditor::SetRangeForTrack() {
    const uint8_t track = client::vnGetCurrentTrack();
    const uint8_t type = client::vnGetTrkType(track);
    const StepRoute route = RouteFor(type, useMSBOf(track, type), FMode);
    // An unchanged Max lowers nothing; skipping it saves a whole repaint per refresh.
    if (route.max != 0 && route.max != bars_.Max()) bars_.SetMax(route.max);
}

void StepEditor::LoadSteps() {
    // One track for all 32 steps, so the bars never mix two tracks.
    const uint8_t track = client::vnGetCurrentTrack();
    const uint8_t type = client::vnGetTrkType(track);
    const StepRoute route = RouteFor(type, useMSBOf(track, type), FMode);
    if (route.field == StepField::None) return;  // the bars keep their values
    for (uint8_t k = 1; k <= kSteps; ++k) bars_.PutValue(k, ReadStep(route.field, track, k));
}

void StepEditor::SaveUndo() {
    for (uint8_t k = 1; k <= kSteps; ++k) FUndo[k - 1] = bars_.GetValue(k);
}

// The range is set before the steps that are shown in it, and the undo values are saved last, so
// that Undo returns to what was just loaded.
void StepEditor::Refresh() {
    shown_ = CurrentContext();
    SetRangeForTrack();
    LoadSteps();
    if (OnShowPatternAndTrack) OnShowPatternAndTrack();
    SaveUndo();
}

// Inside a command the target fixed by beginCommand holds for all steps; otherwise the current
// track is looked up anew for each change.
void StepEditor::WriteStep(uint8_t step, int16_t value) {
    if (command_) {
        step_painter::WriteStep(command_->field, command_->track, step, value);
        return;
    }
    const uint8_t track = client::vnGetCurrentTrack();
    const uint8_t type = client::vnGetTrkType(track);
    step_painter::WriteStep(RouteFor(type, useMSBOf(track, type), FMode).field, track, step, value);
}

void StepEditor::DrawBox1Change(TDrawBox*, uint8_t which, int16_t value) {
    WriteStep(which, value);
}

// Returns false when the engine's context is no longer the one shown: the bars are reloaded and
// the command is not carried out, so values of one track are not written over another. Otherwise
// it fixes the target and brings in steps that changed in the engine since the bars were loaded.
bool StepEditor::beginCommand() {
    const Context now = CurrentContext();
    if (now != shown_) {
        Refresh();
        return false;
    }
    const StepField field = RouteFor(now.type, now.useMSB, FMode).field;
    command_ = Target{field, now.track};
    if (field == StepField::None) return true;
    for (uint8_t k = 1; k <= kSteps; ++k) {
        const int16_t v = std::clamp(ReadStep(field, now.track, k), bars_.Min(), bars_.Max());
        // Only a bar that differs is drawn again: usually none does.
        if (v != bars_.GetValue(k)) bars_.PutValue(k, v);
    }
    return true;
}

std::array<int16_t, StepEditor::kSteps> StepEditor::values() const {
    std::array<int16_t, kSteps> v{};
    for (uint8_t k = 1; k <= kSteps; ++k) v[k - 1] = bars_.GetValue(k);
    return v;
}

void StepEditor::setAll(const std::array<int16_t, kSteps>& values) {
    for (uint8_t k = 1; k <= kSteps; ++k) bars_.SetValue(k, values[k - 1]);
}

void StepEditor::SetAllTo(int16_t value) {
    if (!beginCommand()) return;
    CommandScope scope([this] { endCommand(); });
    // Comes after beginCommand, so the saved values include steps it has just brought in.
    SaveUndo();
    for (uint8_t k = 1; k <= kSteps; ++k) bars_.SetValue(k, value);
}

void StepEditor::SetAllRandom(int16_t randMin, int16_t randMax) {
    if (!beginCommand()) return;
    CommandScope scope([this] { endCommand(); });
    SaveUndo();
    // The difference spans 16 bits and the sum wraps in 16 bits: reversed bounds spread over
    // the whole range, which the bars then limit.
    const auto range = static_cast<uint16_t>(randMax - randMin);
    for (uint8_t k = 1; k <= kSteps; ++k) {
        const auto v =
            static_cast<uint16_t>(static_cast<uint16_t>(randMin) + Randomizer.Random(range));
        bars_.SetValue(k, static_cast<int16_t>(v));
    }
}

void StepEditor::Alias() {
    if (!beginCommand()) return;
    CommandScope scope([this] { endCommand(); });
    // Each even step up to 30 becomes the mean of its odd neighbours, truncated toward zero: 10
    // and 15 give 12. Only odd steps are read and only even ones written, so no result feeds the
    // next. Step 32 has no right neighbour and stays.
    for (uint8_t k = 2; k <= 30; k += 2) {
        const int32_t sum = int32_t{bars_.GetValue(k - 1)} + bars_.GetValue(k + 1);
        bars_.SetValue(k, static_cast<int16_t>(sum / 2));
    }
}

void StepEditor::RotateLeft() {
    if (!beginCommand()) return;
    CommandScope scope([this] { endCommand(); });
    // Works on a copy, as moving values bar by bar would overwrite a neighbour still needed. The
    // value of step 1 ends up in step 32.
    std::array<int16_t, kSteps> v = values();
    std::rotate(v.begin(), v.begin() + 1, v.end());
    setAll(v);
}

void StepEditor::RotateRight() {
    if (!beginCommand()) return;
    CommandScope scope([this] { endCommand(); });
    std::array<int16_t, kSteps> v = values();
    // Reverse iterators mirror the left rotation: the value of step 32 moves to step 1.
    std::rotate(v.rbegin(), v.rbegin() + 1, v.rend());
    setAll(v);
}

void StepEditor::StepUp() {
    if (!beginCommand()) return;
    CommandScope scope([this] { endCommand(); });
    // The addition is done in int, so 32767 is held before the cast could wrap it; StepDown does
    // the same at -32768.
    for (uint8_t k = 1; k <= kSteps; ++k)
        bars_.SetValue(k, static_cast<int16_t>(std::min(bars_.GetValue(k) + 1, 32767)));
}

void StepEditor::StepDown() {
    if (!beginCommand()) return;
    CommandScope scope([this] { endCommand(); });
    for (uint8_t k = 1; k <= kSteps; ++k)
        bars_.SetValue(k, static_cast<int16_t>(std::max(bars_.GetValue(k) - 1, -32768)));
}

void StepEditor::Undo() {
    if (!beginCommand()) return;
    CommandScope scope([this] { endCommand(); });
    for (uint8_t k = 1; k <= kSteps; ++k) {
        // Writes the engine directly and then sets the bar. FUndo itself stays unchanged, so a
        // second Undo restores the same values.
        WriteStep(k, FUndo[k - 1]);
        bars_.PutValue(k, FUndo[k - 1]);
    }
}

void StepEditor::SelectMode(uint8_t mode) {
    FMode = mode;
    LoadSteps();
    // Without this, Undo would write the values of the previous parameter into the new one.
    SaveUndo();
}

void StepEditor::PatternChange() {
    const uint8_t pattern = client::vnGetCurrentPattern();
    // A repeated notification leaves the bars and the undo values alone.
    if (pattern == FPattern) return;
    FPattern = pattern;
    Refresh();
}

}  // namespace vn::step_painter
