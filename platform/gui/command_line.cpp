/*
 * Answers a program's command line in two stages, each returning an exit status or nothing to go
 * on. AnswerHelpFirst scans the raw arguments before Qt starts, for help and for a usable display;
 * AnswerCommandLine then judges what Qt left over once the application object exists. Both print
 * the same usage text.
 */
#include "platform/gui/command_line.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vn::gui {

std::string UsageText(const ProgramUsage& usage) {
    std::string text = std::string("usage: ") + usage.name + "\n" + usage.description + "\n";
    if (usage.engineClient)
        text +=
            "It works on the song of a running engine: start vexlor first, with the same\n"
            "VEXLOR_SESSION (where neither sets it, both use the session \"default\").\n";
    text += std::string(usage.name) +
            " takes no options of its own; Qt's own, such as -platform, are taken.\n";
    return text;
}

std::optional<int> AnswerCommandLine(const ProgramUsage& usage,
                                     const std::vector<std::string>& arguments) {
    // Only the first argument decides: "x --help" is refused with status 2 because of the x.
    if (arguments.empty()) return std::nullopt;
    const std::string& first = arguments.front();
    if (first == "--help" || first == "-h") {
        std::fputs(UsageText(usage).c_str(), stdout);
        std::fflush(stdout);
        return 0;
    }
    std::fprintf(stderr, "%s: unknown option %s (try --help)\n", usage.name, first.c_str());
    return 2;
}

namespace {

// A variable that is set but empty counts as not set.
bool set(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

}  // namespace

std::optional<int> AnswerHelpFirst(const ProgramUsage& usage, int argc, char** argv) {
    bool platformChosen = set("QT_QPA_PLATFORM");
    // The whole line is scanned before the display is checked, so --help wins wherever it stands,
    // even with no display.
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--help" || argument == "-h") return AnswerCommandLine(usage, {argument});
        // A platform named here or in QT_QPA_PLATFORM may need no display, so the check below is
        // skipped.
        if (argument == "-platform" || argument == "--platform") platformChosen = true;
    }
    // Qt aborts where it finds no display; a sentence is kinder than a core dump.
    if (!platformChosen && !set("DISPLAY") && !set("WAYLAND_DISPLAY")) {
        std::fprintf(stderr,
                     "%s: no display to open (set DISPLAY or WAYLAND_DISPLAY, or start it with "
                     "-platform offscreen)\n",
                     usage.name);
        return 1;
    }
    return std::nullopt;
}

std::optional<int> AnswerCommandLine(const ProgramUsage& usage) {
    // Needs the application object: it is Qt's constructor that takes its own options out of the
    // list. Entry 0 is the program name and is skipped.
    const QStringList all = QCoreApplication::arguments();
    std::vector<std::string> arguments;
    for (qsizetype i = 1; i < all.size(); ++i) arguments.push_back(all[i].toStdString());
    return AnswerCommandLine(usage, arguments);
}

}  // namespace vn::gui
