/*
 * Swaps the functions behind the client entries in kBindings for wrappers that add one to the
 * counter of their kind and pass the call on. The constructor clears the counters before it binds.
 * The counters and bindings belong to the process, not to the object, so with two objects alive
 * the first one destroyed would end the counting for both.
 */
#include "step_painter/tests/support/engine_calls.h"

#include <array>

#include "client/engine_binding.h"
#include "engine/api/steps.h"
#include "engine/api/track_settings.h"
#include "engine/api/tracks.h"
#include "engine/api/transport.h"

namespace vn::step_painter::test {

namespace {

// kKinds gives the size of gCalls, so it has to stay last.
enum Kind { kStepRead, kStepWrite, kGetter, kSetter, kKinds };
std::array<int, kKinds> gCalls{};

// Left undefined, so that only plain function types, as decltype(::name) yields, can be counted.
template <typename Signature>
struct Counted;
template <typename Result, typename... Params>
struct Counted<Result(Params...)> {
    // The real function is a template argument, so each entry gets a wrapper with its own address
    // and the same signature.
    template <Result (*real)(Params...), Kind kind>
    static Result call(Params... args) {
        ++gCalls[kind];
        return real(args...);
    }
};

struct Binding {
    client::EntryBase* entry;
    void* counted;
    void* real;
};

// One name gives both the client entry and the export, so the two cannot be mismatched.
#define VN_COUNTED(name, kind)                                                                   \
    Binding {                                                                                    \
        &client::name, reinterpret_cast<void*>(&Counted<decltype(::name)>::call<&::name, kind>), \
            reinterpret_cast<void*>(&::name)                                                     \
    }

// An entry missing from this table keeps its binding and is not counted.
const Binding kBindings[] = {
    VN_COUNTED(vnGetNote, kStepRead),       VN_COUNTED(vnGetDuration, kStepRead),
    VN_COUNTED(vnGetAttack, kStepRead),     VN_COUNTED(vnGetRelease, kStepRead),
    VN_COUNTED(vnGetDataWord1, kStepRead),  VN_COUNTED(vnGetDataByte1, kStepRead),
    VN_COUNTED(vnSetNote, kStepWrite),      VN_COUNTED(vnSetDuration, kStepWrite),
    VN_COUNTED(vnSetAttack, kStepWrite),    VN_COUNTED(vnSetRelease, kStepWrite),
    VN_COUNTED(vnSetDataWord1, kStepWrite), VN_COUNTED(vnSetDataByte1, kStepWrite),
    VN_COUNTED(vnGetCurrentTrack, kGetter), VN_COUNTED(vnGetCurrentPattern, kGetter),
    VN_COUNTED(vnGetTrkType, kGetter),      VN_COUNTED(vnGetUseMSB, kGetter),
    VN_COUNTED(vnSetCurrentTrack, kSetter), VN_COUNTED(vnSetCurrentPattern, kSetter),
};
#undef VN_COUNTED

}  // namespace

EngineCalls::EngineCalls() {
    Reset();
    for (const Binding& b : kBindings) b.entry->bind(b.counted);
}

EngineCalls::~EngineCalls() {
    for (const Binding& b : kBindings) b.entry->bind(b.real);
}

int EngineCalls::StepReads() const { return gCalls[kStepRead]; }
int EngineCalls::StepWrites() const { return gCalls[kStepWrite]; }
int EngineCalls::Getters() const { return gCalls[kGetter]; }
int EngineCalls::Setters() const { return gCalls[kSetter]; }
int EngineCalls::Total() const {
    int n = 0;
    for (int c : gCalls) n += c;
    return n;
}
void EngineCalls::Reset() { gCalls.fill(0); }

}  // namespace vn::step_painter::test
