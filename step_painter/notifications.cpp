/*
 * Turns a message number into a reaction by searching one table for the first matching id.
 */
#include "step_painter/notifications.h"

#include "client/engine_binding.h"

namespace vn::step_painter {

namespace {

struct Rule {
    // A pointer and not a number, because the ids are variables filled in by registration at run
    // time; each comparison reads the current value.
    const uint16_t* id;
    Reaction reaction;
};

using namespace vn::client;
const Rule kRules[] = {
    {&vnm_NEWTRACK, Reaction::Refresh},        {&vnm_LOADSONG, Reaction::Refresh},
    {&vnm_DELETETRACK, Reaction::Refresh},     {&vnm_MOVETRACK, Reaction::Refresh},
    {&vnm_RESETTRACK, Reaction::Refresh},      {&vnm_DUPETRACK, Reaction::Refresh},
    {&vnm_SETTRACKTYPE, Reaction::Refresh},    {&vnm_SETUSEMSB, Reaction::Refresh},
    {&vnm_TRACKCHANGE, Reaction::TrackChange}, {&vnm_PATTERNCHANGE, Reaction::PatternChange},
    {&vnm_SHUTDOWN, Reaction::Shutdown},
};

}  // namespace

Reaction ReactionTo(uint16_t message) {
    if (message == 0) return Reaction::None;  // ids of names never registered are 0
    for (const Rule& r : kRules)
        if (*r.id == message) return r.reaction;
    return Reaction::None;
}

}  // namespace vn::step_painter
