// The whole table from the build's own folder into a fresh home: every installed program finds
// its libraries, the project's inside the target, and the host runs from there.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "installer/install_sequence.h"
#include "installer/tests/install_fakes.h"
#include "platform/tests/support/test_env.h"
#include "tests/support/test_session.h"

namespace vn::installer {
namespace {

using namespace vn::installer::test;
namespace fs = std::filesystem;

// The status is the command's exit code, or -1 when it could not be started or did not end by
// itself, for instance through a signal.
struct Output {
    int status;
    std::string text;
};

// Runs a shell command line without the build's library path; its exit status and output.
Output run(const std::string& command) {
    // With the variable set, the loader could find the libraries in the build's folder and hide
    // that an installed file does not find its own. Errors are joined to the output so that a
    // failed check can print them.
    FILE* pipe = popen(("env -u LD_LIBRARY_PATH " + command + " 2>&1").c_str(), "r");
    Output out{-1, {}};
    if (!pipe) return out;
    char buffer[1024];
    while (std::fgets(buffer, sizeof buffer, pipe)) out.text += buffer;
    const int status = pclose(pipe);
    out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

bool isElf(const std::string& path) {
    // The literal is in two pieces because a hex escape takes in every hex digit that follows: in
    // one piece the E of ELF would become part of the number.
    return readFile(path).rfind(
               "\x7f"
               "ELF",
               0) == 0;
}

// A library of the project: the engine, or one of ours named libvn_*.
bool isOwnLibrary(const std::string& name) {
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    return name.rfind("libvn_", 0) == 0 || name.rfind("libvnseq", 0) == 0;
}

TEST(InstallEndToEnd, TheInstalledTreeRunsFromItsFolder) {
    const std::string source = vn::test::binDir();
    std::string missing;
    for (const std::string& name : installedNames())
        if (!fs::is_regular_file(source + "/" + name)) missing += " " + name;
    // A partly built tree skips the test instead of failing it, and the message names the absent
    // files.
    if (!missing.empty()) GTEST_SKIP() << "not in " << source << " yet:" << missing;

    // With the XDG variables unset, the menu files go to the defaults under HOME, where the last
    // checks look for them.
    const TemporaryHome home("vn-e2e", TemporaryHome::Xdg::Unset);
    const std::string target = home.file("VNUK2");

    ScriptedQuestions questions;
    FrameCounter frames;
    StatusRecorder status(frames);
    TProgMan progMan(std::make_unique<XdgMenuTransport>());
    InstallSequence sequence(questions, status, frames, progMan);
    ASSERT_TRUE(sequence.DoInstall(source + "/", target, [](Component) { return true; }));
    // The script is empty, so this question was answered with yes and the folder was made.
    ASSERT_EQ(questions.asked.size(), 1u);  // to create the folder
    EXPECT_EQ(questions.asked[0].text, kCreateText);

    for (const std::string& name : installedNames()) {
        const std::string path = target + "/" + name;
        ASSERT_TRUE(fs::is_regular_file(path)) << name;
        EXPECT_EQ(readFile(path), readFile(source + "/" + name)) << name;
        // Text and data files have no libraries to look up.
        if (!isElf(path)) continue;
        const Output ldd = run("ldd '" + path + "'");
        ASSERT_EQ(ldd.status, 0) << name << ":\n" << ldd.text;
        // ldd can end with status 0 although a library is missing, so its text is searched too.
        EXPECT_EQ(ldd.text.find("not found"), std::string::npos) << name << ":\n" << ldd.text;
        std::istringstream lines(ldd.text);
        for (std::string line; std::getline(lines, line);) {
            const std::size_t start = line.find_first_not_of(" \t");
            const std::size_t arrow = line.find(" => ");
            // Lines without an arrow, such as the one for the loader, name no library that was
            // searched for.
            if (start == std::string::npos || arrow == std::string::npos) continue;
            const std::string library = line.substr(start, arrow - start);
            // In a line with a tab, libvn_gui.so, an arrow and a path, start is 1 and arrow is 13,
            // so the path begins at 17, after the four characters of the arrow, and ends before
            // the bracketed address. Without a bracket the count becomes very large and the rest
            // of the line is taken.
            const std::string found = line.substr(arrow + 4, line.find(" (") - arrow - 4);
            if (isOwnLibrary(library)) {
                // A match elsewhere would mean the program still leans on the build's folder.
                EXPECT_EQ(found, target + "/" + library) << name << " needs " << library;
            }
        }
    }

    const Output help = run("'" + target + "/vexlor' --help");
    EXPECT_EQ(help.status, 0) << help.text;
    EXPECT_NE(help.text.find("usage: vexlor"), std::string::npos) << help.text;

    const std::string apps = home.file(".local/share/applications");
    for (int n = 1; n <= 4; ++n)
        EXPECT_TRUE(fs::is_regular_file(apps + "/vexlornuk-2-5-" + std::to_string(n) + ".desktop"));
    EXPECT_TRUE(
        fs::is_regular_file(home.file(".config/menus/applications-merged/vexlornuk-2-5.menu")));
}

}  // namespace
}  // namespace vn::installer
