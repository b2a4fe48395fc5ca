// Every program and tool of the product, started as a real process: --help prints its usage
// and ends with 0; an unknown option is refused with a line that names it and status 2.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "host/tests/child_process.h"
#include "tests/support/test_session.h"

namespace vn::test {
namespace {

namespace fs = std::filesystem;

constexpr auto kWait = std::chrono::seconds(30);

struct Program {
    const char* name;
    bool gui;
};

constexpr Program kPrograms[] = {
    {"vexlor", false}, {"make_demo_song", false}, {"make_command_maps", false}, {"melwix", true},
    {"quibbo", true},  {"korbel", true},          {"vexlor-install", true},
};

void PrintTo(const Program& p, std::ostream* os) { *os << p.name; }

struct Outcome {
    std::optional<int> status;
    std::vector<std::string> lines;  // standard output and error together
    std::string text;
};

std::vector<std::string>::const_iterator lineStartingWith(const Outcome& r,
                                                          const std::string& start) {
    return std::find_if(r.lines.begin(), r.lines.end(),
                        [&](const std::string& l) { return l.rfind(start, 0) == 0; });
}

// With display false the program runs where no display can be opened, as in a bare terminal.
Outcome run(const Program& p, const std::string& argument, bool display = true) {
    std::map<std::string, std::string> env{{"VEXLOR_SESSION", session()}};
    if (display)
        env["QT_QPA_PLATFORM"] = "offscreen";
    else
        env.insert({{"QT_QPA_PLATFORM", ""}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}});
    ChildProcess child(binPath(p.name), {argument}, env);
    Outcome r;
    r.status = child.wait(kWait);
    r.lines = child.lines();
    r.text = child.output();
    return r;
}

class ProgramHelp : public ::testing::TestWithParam<Program> {
  protected:
    void SetUp() override {
        if (GetParam().gui && !VN_GUI_PROGRAMS) GTEST_SKIP() << "built without the GUI";
        // In a folder of its own, to see that --help is not taken for a file name.
        char pattern[] = "/tmp/vn-help-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder_ = pattern;
        ASSERT_EQ(::chdir(folder_.c_str()), 0);
    }
    void TearDown() override {
        if (folder_.empty()) return;
        EXPECT_TRUE(fs::is_empty(folder_)) << "the program wrote into its working folder";
        [[maybe_unused]] const int ignored = ::chdir("/");
        fs::remove_all(folder_);
    }
    fs::path folder_;
};

}  // namespace

TEST_P(ProgramHelp, HelpPrintsTheUsageAndEndsWithZero) {
    const Program& p = GetParam();
    for (const char* help : {"--help", "-h"}) {
        const Outcome r = run(p, help, /*display=*/false);
        EXPECT_EQ(r.status, 0) << help;
        // Qt may say something of its own first.
        const auto usage = lineStartingWith(r, std::string("usage: ") + p.name);
        ASSERT_NE(usage, r.lines.end()) << help << "\n" << r.text;
        EXPECT_NE(usage + 1, r.lines.end()) << "a usage says what the program is";
    }
}

TEST_P(ProgramHelp, AnUnknownOptionIsRefusedWithStatusTwo) {
    const Program& p = GetParam();
    const Outcome r = run(p, "--bogus");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(lineStartingWith(r, std::string(p.name) + ": unknown option --bogus"), r.lines.end())
        << r.text;
}

TEST_P(ProgramHelp, AGuiProgramWithoutADisplaySaysSoInsteadOfAborting) {
    const Program& p = GetParam();
    if (!p.gui) GTEST_SKIP() << "needs no display";
    const Outcome r = run(p, "", /*display=*/false);
    EXPECT_EQ(r.status, 1) << r.text;
    EXPECT_NE(lineStartingWith(r, std::string(p.name) + ": no display to open"), r.lines.end())
        << r.text;
}

INSTANTIATE_TEST_SUITE_P(Programs, ProgramHelp, ::testing::ValuesIn(kPrograms),
                         [](const ::testing::TestParamInfo<Program>& i) {
                             std::string name = i.param.name;
                             for (char& c : name)
                                 if (c == '-') c = '_';
                             return name;
                         });

}  // namespace vn::test
