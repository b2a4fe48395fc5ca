#pragma once
// The step painter's work on the engine: the 32 bars of the current track's current pattern,
// their undo snapshot and the commands that change them. Every bar change reaches the engine
// through the bar editor's OnChange; a command that sets every bar makes 32 writes, one per
// step in ascending order, unchanged values included.
//
// A writing command first compares the track, pattern, type and UseMSB that the last Refresh
// showed with the engine's: when any differs (playback or another program moved on and the
// notification has not been taken yet), it refreshes and writes nothing, so a stale copy
// never lands on data the user has not seen. Otherwise it reads the bars afresh (a step
// edited elsewhere keeps that edit), computes and writes to the track it checked.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include "step_painter/bar_editor.h"
#include "step_painter/random_generator.h"
#include "step_painter/step_routing.h"

namespace vn::step_painter {

class StepEditor {
  public:
    static constexpr int kSteps = 32;

    // What the painter shows, as the engine had it at the last Refresh. UseMSB counts on
    // controller tracks only and reads 0 on the others.
    struct Context {
        uint8_t track = 0;
        uint8_t pattern = 0;
        uint8_t type = 0;
        uint8_t useMSB = 0;
        bool operator==(const Context&) const = default;
    };
    // The engine's current track and pattern with that track's type and UseMSB.
    static Context CurrentContext();

    // Takes over the bars' OnChange.
    explicit StepEditor(TDrawBox& bars);
    StepEditor(const StepEditor&) = delete;
    StepEditor& operator=(const StepEditor&) = delete;

    uint8_t FMode = kModeNote;            // the parameter of a note track: 1 Note .. 4 Release
    uint8_t FPattern = 0;                 // the engine's current pattern as last seen
    std::array<int16_t, kSteps> FUndo{};  // FUndo[k - 1] is the snapshot of step k
    RandomGenerator Randomizer;
    // Refresh shows the pattern and track numbers through this, before the snapshot.
    std::function<void()> OnShowPatternAndTrack;

    const Context& Shown() const { return shown_; }
    TDrawBox& Bars() { return bars_; }

    // FMode 1, FPattern from the engine, then Refresh.
    void Start();
    void SetRangeForTrack();
    void LoadSteps();
    void SaveUndo();
    // SetRangeForTrack, LoadSteps, OnShowPatternAndTrack, SaveUndo; it only reads the engine.
    void Refresh();
    // Writes one bar value into step `step` of the current track (or, inside a command, of
    // the checked track).
    void WriteStep(uint8_t step, int16_t value);
    void DrawBox1Change(TDrawBox* sender, uint8_t which, int16_t value);

    // The commands; each one that writes is checked first (above).
    void SetAllTo(int16_t value);                         // Set To after OK: snapshot, every bar
    void SetAllRandom(int16_t randMin, int16_t randMax);  // Random after OK: snapshot, draws
    void Alias();        // even steps 2..30 take the mean of their odd neighbours
    void RotateLeft();   // new k = old k + 1, new 32 = old 1
    void RotateRight();  // new 1 = old 32, new k = old k - 1
    void StepUp();       // every bar + 1, held at Max
    void StepDown();     // every bar - 1, held at Min
    void Undo();         // the snapshot back into the engine and into the bars
    // A tab chose the parameter: FMode, then LoadSteps and SaveUndo.
    void SelectMode(uint8_t mode);
    // The engine moved to another pattern: take it and refresh; nothing for the same one.
    void PatternChange();

  private:
    // Compares with the engine; refreshes and returns false when it moved on. Otherwise
    // reads the bars afresh and routes the command's writes to the checked track.
    bool beginCommand();
    void endCommand() { command_.reset(); }
    void setAll(const std::array<int16_t, kSteps>& values);
    std::array<int16_t, kSteps> values() const;

    struct Target {
        StepField field;
        uint8_t track;
    };
    TDrawBox& bars_;
    Context shown_;
    std::optional<Target> command_;
};

}  // namespace vn::step_painter
