#pragma once
// Problems with a process's settings that no window can show (an unusable session, a malformed
// VEXLOR_MIDI): each distinct one goes once to standard error as "<program>: <text>", so that a
// program that finds no engine or no devices says why.
#include <string>

namespace vn::platform {

void reportProblem(const std::string& text);

// The last problem reported by this process; empty when none was.
std::string lastProblem();

}  // namespace vn::platform
