// A small library for the module tests: named exports in upper case, one reachable only by
// ordinal, and a counter that shows whether two loads share one instance.
#include "platform/modules/module.h"

namespace {

int gCalls = 0;

int hiddenTwice(int x) { return 2 * x; }

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int VNTESTADD(int a, int b) { return a + b; }

__attribute__((visibility("default"))) int VNTESTCOUNT() { return ++gCalls; }

__attribute__((visibility("default"))) extern const vn::platform::OrdinalEntry vnOrdinalTable[];
const vn::platform::OrdinalEntry vnOrdinalTable[] = {
    {1, "VNTESTADD", reinterpret_cast<void*>(&VNTESTADD)},
    {2, "VNTESTCOUNT", reinterpret_cast<void*>(&VNTESTCOUNT)},
    {200, nullptr, reinterpret_cast<void*>(&hiddenTwice)},
    {0, nullptr, nullptr},
};

}  // extern "C"
