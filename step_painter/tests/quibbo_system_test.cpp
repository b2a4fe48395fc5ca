// The real quibbo as a process of its own beside a real host (and the probe as a second
// client), all in one session: it attaches, stays up, writes nothing on its own, and ends
// with 0 when the host closes the engine, when a new host replaces a killed one, and when it
// is asked to end by SIGTERM or SIGINT.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/engine.h"
#include "host/tests/child_process.h"
#include "tests/support/test_session.h"

namespace vn::test {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr auto kWait = seconds(30);

bool startsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

// Windows in the engine's notify list, read from the session's engine segment.
int notifyWindows() {
    int count = 0;
    engine::withStateForTests(
        [](engine::State& s, void* out) { *static_cast<int*>(out) = s.notifyList.count; }, &count);
    return count;
}

class QuibboSystemTest : public testing::Test {
  protected:
    void SetUp() override {
        newSession();
        engine::detachState();  // the notify list is read from the new session's engine
        env_ = {{"VEXLOR_MIDI", "loopback:1,1"},
                {"VEXLOR_SESSION", session()},
                {"QT_QPA_PLATFORM", "offscreen"}};
    }

    std::unique_ptr<ChildProcess> startHost() {
        auto host =
            std::make_unique<ChildProcess>(binPath("vexlor"), std::vector<std::string>{}, env_);
        EXPECT_TRUE(host->waitFor("vexlor: ready", kWait)) << host->output();
        return host;
    }
    std::unique_ptr<ChildProcess> startProbe() {
        auto probe = std::make_unique<ChildProcess>(binPath("vn_engine_probe"),
                                                    std::vector<std::string>{}, env_);
        EXPECT_TRUE(probe->waitFor("ready ", kWait)) << probe->output();
        return probe;
    }
    // Starts quibbo and waits until its window is in the engine's notify list.
    std::unique_ptr<ChildProcess> startQuibbo() {
        const int before = notifyWindows();
        auto quibbo =
            std::make_unique<ChildProcess>(binPath("quibbo"), std::vector<std::string>{}, env_);
        const auto limit = std::chrono::steady_clock::now() + kWait;
        while (notifyWindows() == before && std::chrono::steady_clock::now() < limit &&
               !quibbo->wait(milliseconds(20)))
            ;
        EXPECT_EQ(notifyWindows(), before + 1) << quibbo->output();
        return quibbo;
    }
    std::string ask(ChildProcess& p, const std::string& command, const std::string& answer) {
        const auto line = p.ask(command, answer, kWait);
        EXPECT_TRUE(line) << command << "\n" << p.output();
        return line.value_or("");
    }

    std::map<std::string, std::string> env_;
};

TEST_F(QuibboSystemTest, StaysUpFollowsTheEngineAndEndsWhenTheHostCloses) {
    auto host = startHost();
    auto probe = startProbe();
    auto quibbo = startQuibbo();

    // Pattern and track changes reach every window; the painter only reads on them.
    const std::size_t from = probe->lineCount();
    ask(*probe, "setpattern 3", "done setpattern");
    ask(*probe, "newtrack", "newtrack ");
    ask(*probe, "settrack 1", "done settrack");
    ASSERT_TRUE(probe->waitFor("message vnm_TRACKCHANGE ", kWait, from)) << probe->output();
    EXPECT_EQ(ask(*probe, "pattern", "pattern "), "pattern 3");
    EXPECT_FALSE(quibbo->wait(milliseconds(0))) << quibbo->output();
    for (const std::string& line : probe->lines())
        EXPECT_FALSE(startsWith(line, "message vnm_SETNOTE ")) << line;

    host->signal(SIGTERM);
    EXPECT_EQ(host->wait(kWait), 0) << host->output();
    EXPECT_EQ(quibbo->wait(kWait), 0) << quibbo->output();
    EXPECT_EQ(probe->wait(kWait), 0);
}

// As when the desktop session ends: the window closes the ordinary way and the status is 0.
TEST_F(QuibboSystemTest, ClosesTheOrdinaryWayOnSigtermAndSigint) {
    auto host = startHost();
    for (int sig : {SIGTERM, SIGINT}) {
        auto quibbo = startQuibbo();
        quibbo->signal(sig);
        EXPECT_EQ(quibbo->wait(kWait), 0) << sig << "\n" << quibbo->output();
    }
    host->signal(SIGTERM);
    EXPECT_EQ(host->wait(kWait), 0) << host->output();
}

TEST_F(QuibboSystemTest, EndsWhenANewHostReplacesAKilledOne) {
    auto first = startHost();
    auto quibbo = startQuibbo();
    first->signal(SIGKILL);
    EXPECT_EQ(first->wait(kWait), 128 + SIGKILL);
    auto second = startHost();
    EXPECT_EQ(quibbo->wait(kWait), 0) << quibbo->output();
    second->signal(SIGTERM);
    EXPECT_EQ(second->wait(kWait), 0);
}

}  // namespace
}  // namespace vn::test
