#pragma once
// Counts the step painter's calls into the engine, for tests and benchmarks: while an
// EngineCalls lives, the client entries that the painter uses are bound to wrappers that
// count each call and then call the engine's export itself.
namespace vn::step_painter::test {

class EngineCalls {
  public:
    EngineCalls();   // binds the counting wrappers
    ~EngineCalls();  // binds the exports again
    EngineCalls(const EngineCalls&) = delete;
    EngineCalls& operator=(const EngineCalls&) = delete;

    int StepReads() const;   // vnGetNote, vnGetDataWord1, ... of a step
    int StepWrites() const;  // vnSetNote, vnSetDataWord1, ... of a step
    int Getters() const;     // current track and pattern, a track's type and UseMSB
    int Setters() const;     // current track and pattern
    int Total() const;
    void Reset();
};

}  // namespace vn::step_painter::test
