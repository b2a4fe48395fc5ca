/*
 * Checks how a program answers its command line arguments: the exit status it gets and the text
 * that goes to stdout and stderr. The helper captures both streams around one call of
 * AnswerCommandLine, and a table of argument lists is compared with all three results. The usage
 * text is then searched for phrases, for one program whose third field is true and one where it is
 * false.
 */
#include "platform/gui/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vn::gui {
namespace {

constexpr ProgramUsage kClient{"melwix", "The song editor.", true};
constexpr ProgramUsage kAlone{"korbel", "The drum map editor.", false};

struct Answer {
    std::optional<int> status;
    std::string out, err;
};

// Both captures start before the call, and fetching a capture also ends it, so the next call can
// start afresh.
Answer answer(const ProgramUsage& usage, const std::vector<std::string>& args) {
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    Answer a;
    a.status = AnswerCommandLine(usage, args);
    a.out = ::testing::internal::GetCapturedStdout();
    a.err = ::testing::internal::GetCapturedStderr();
    return a;
}

TEST(CommandLine, HelpPrintsTheUsageAndEveryOtherArgumentIsRefused) {
    struct Case {
        std::vector<std::string> args;
        // Empty when the program should simply go on; otherwise the exit status, 0 after the usage
        // and 2 after a refusal.
        std::optional<int> status;
        bool usage;
        std::string err;
    };
    // The first argument decides: --help before --bogus still gives the usage and 0, while -x
    // before --help is refused with 2.
    const Case cases[] = {
        {{}, std::nullopt, false, ""},
        {{"--help"}, 0, true, ""},
        {{"-h"}, 0, true, ""},
        {{"--help", "--bogus"}, 0, true, ""},
        {{"--bogus"}, 2, false, "melwix: unknown option --bogus (try --help)\n"},
        {{"song.vnk"}, 2, false, "melwix: unknown option song.vnk (try --help)\n"},
        {{"-x", "--help"}, 2, false, "melwix: unknown option -x (try --help)\n"},
    };
    for (const Case& c : cases) {
        const std::string shown = c.args.empty() ? "(none)" : c.args.front();
        const Answer a = answer(kClient, c.args);
        EXPECT_EQ(a.status, c.status) << shown;
        EXPECT_EQ(a.out, c.usage ? UsageText(kClient) : "") << shown;
        EXPECT_EQ(a.err, c.err) << shown;
    }
}

TEST(CommandLine, TheUsageSaysWhatTheProgramIsWhereItsEngineIsAndThatItHasNoOptions) {
    const std::string client = UsageText(kClient);
    // Searching backwards from position 0 can match only at the very start, so 0 means the text
    // begins with these two lines.
    EXPECT_EQ(client.rfind("usage: melwix\nThe song editor.\n", 0), 0u) << client;
    EXPECT_NE(client.find("vexlor"), std::string::npos);
    EXPECT_NE(client.find("VEXLOR_SESSION"), std::string::npos);
    EXPECT_NE(client.find("melwix takes no options"), std::string::npos);
    const std::string alone = UsageText(kAlone);
    EXPECT_EQ(alone.find("VEXLOR_SESSION"), std::string::npos) << alone;
    EXPECT_NE(alone.find("korbel takes no options"), std::string::npos);
}

}  // namespace
}  // namespace vn::gui
