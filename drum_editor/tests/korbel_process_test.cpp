// korbel as a real process: it starts, closes when the session asks it to, and keeps its
// window's placement in the INI file between runs.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>

#include "host/tests/child_process.h"
#include "platform/tests/support/test_env.h"
#include "tests/support/file_bytes.h"
#include "tests/support/test_session.h"

namespace {

using namespace std::chrono_literals;
using vn::platform::test::TempFolder;
using vn::test::ChildProcess;

// Whether the process has a handler of its own for the signal (it installs them as it starts).
bool catches(pid_t pid, int sig) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("SigCgt:", 0) == 0)
            return (std::stoull(line.substr(7), nullptr, 16) >> (sig - 1)) & 1;
    return false;
}

bool waitUntilCatching(pid_t pid, int sig) {
    const auto end = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < end) {
        if (catches(pid, sig)) return true;
        std::this_thread::sleep_for(10ms);  // polling /proc: there is nothing to wait on
    }
    return false;
}

// The value of KORBELWINDOW in the INI text, "" when absent.
std::string placement(const std::string& ini) {
    const std::string key = "\nKORBELWINDOW=";
    const std::size_t at = ini.find(key);
    if (at == std::string::npos) return "";
    const std::size_t begin = at + key.size();
    return ini.substr(begin, ini.find('\n', begin) - begin);
}

std::vector<int> fields(const std::string& value) {
    std::vector<int> out;
    std::stringstream s(value);
    for (std::string f; std::getline(s, f, ',');) out.push_back(std::stoi(f));
    return out;
}

class KorbelProcess : public ::testing::Test {
  protected:
    // Runs korbel until it is sent sig; its exit status.
    std::optional<int> runAndEndWith(int sig) {
        ChildProcess korbel(vn::test::binPath("korbel"), {},
                            {{"XDG_CONFIG_HOME", config_.path()},
                             {"XDG_RUNTIME_DIR", config_.path()},
                             {"QT_QPA_PLATFORM", "offscreen"}});
        EXPECT_TRUE(korbel.started());
        if (!waitUntilCatching(korbel.pid(), sig)) {
            korbel.signal(SIGKILL);
            korbel.wait(10s);
            return std::nullopt;
        }
        korbel.signal(sig);
        const std::optional<int> status = korbel.wait(30s);
        for (const std::string& line : korbel.lines()) ADD_FAILURE() << "printed: " << line;
        return status;
    }
    std::string ini() const { return vn::test::readFileBytes(config_.file("vexlor2.ini")); }

    TempFolder config_{"vn-korbel-process"};
};

TEST_F(KorbelProcess, ClosesOnRequestAndKeepsItsPlacement) {
    EXPECT_EQ(runAndEndWith(SIGTERM), 0);
    const std::vector<int> first = fields(placement(ini()));
    ASSERT_EQ(first.size(), 10u) << ini();
    EXPECT_EQ(first[0], 0);
    EXPECT_EQ(first[1], 1);
    EXPECT_EQ(first[8] - first[6], 230);  // the fixed client width
    EXPECT_GT(first[9] - first[7], 358);  // the client height and the menu bar
    EXPECT_EQ(ini().rfind("[KORBEL.EXE]\n", 0), 0u);

    const int height = first[9] - first[7];
    const std::string moved = "0,1,-1,-1,-1,-1,300,200,530," + std::to_string(200 + height);
    std::ofstream(config_.file("vexlor2.ini")) << "[KORBEL.EXE]\nKORBELWINDOW=" << moved << "\n";
    EXPECT_EQ(runAndEndWith(SIGINT), 0);
    EXPECT_EQ(placement(ini()), moved);
}

}  // namespace
