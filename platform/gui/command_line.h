#pragma once
// The GUI programs read no options of their own. Right after the application object is made
// (Qt has then taken its own, such as -platform), AnswerCommandLine answers what is left:
//   --help or -h   the program's usage on standard output; the program ends with status 0;
//   anything else  "<program>: unknown option <arg> (try --help)" on standard error; the
//                  program ends with status 2.
//
//   if (const auto status = vn::gui::AnswerHelpFirst(kUsage, argc, argv)) return *status;
//   vn::gui::TApplication app(argc, argv);
//   if (const auto status = vn::gui::AnswerCommandLine(kUsage)) return *status;
#include <optional>
#include <string>
#include <vector>

namespace vn::gui {

struct ProgramUsage {
    const char* name;         // as it is typed, "melwix"
    const char* description;  // what the program is, one or two lines
    bool engineClient;        // it works on the song of a running vexlor
};

// "usage: NAME", the description, for an engine client where the engine comes from, and that
// there are no options.
std::string UsageText(const ProgramUsage& usage);

// The answer to the arguments after the program's name: nothing when there are none,
// otherwise the exit status, after the usage or the refusal is printed.
std::optional<int> AnswerCommandLine(const ProgramUsage& usage,
                                     const std::vector<std::string>& arguments);
// --help or -h among the raw arguments, answered before the application object is made: the
// usage then shows also where no display can be opened (a terminal without X or Wayland).
// Where no display is set and no platform chosen, it says so and answers 1.
std::optional<int> AnswerHelpFirst(const ProgramUsage& usage, int argc, char** argv);
// The same for the arguments that the running application left.
std::optional<int> AnswerCommandLine(const ProgramUsage& usage);

}  // namespace vn::gui
