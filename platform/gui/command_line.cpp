#include "platform/gui/command_line.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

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

std::optional<int> AnswerHelpFirst(const ProgramUsage& usage, int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--help" || argument == "-h") return AnswerCommandLine(usage, {argument});
    }
    return std::nullopt;
}

std::optional<int> AnswerCommandLine(const ProgramUsage& usage) {
    const QStringList all = QCoreApplication::arguments();
    std::vector<std::string> arguments;
    for (qsizetype i = 1; i < all.size(); ++i) arguments.push_back(all[i].toStdString());
    return AnswerCommandLine(usage, arguments);
}

}  // namespace vn::gui
