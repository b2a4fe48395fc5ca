// The song editor across processes: vexlor as the host, vn_engine_probe as the other client,
// the editor's form in the test process, and melwix itself as a program of its own.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "client/engine_binding.h"
#include "controls/color_string_grid.h"
#include "host/tests/child_process.h"
#include "platform/gui/testing/qt_test_env.h"
#include "platform/shared_state/session.h"
#include "song_editor/tests/support/editor_fixture.h"
#include "tests/support/file_bytes.h"
#include "tests/support/test_session.h"

using namespace vn;
using namespace vn::song_editor;
using namespace vn::song_editor::test;
using std::chrono::milliseconds;
using std::chrono::seconds;
using vn::test::ChildProcess;

namespace {

// Runs the song editor against a real host process and a probe process, and checks what passes
// between them. The BesideHost tests share one host and one probe through static members and build
// the form in the test process, so the probe drives or observes the same engine from outside. The
// RealProgram tests use a session and config folder of their own and run melwix as a separate
// process, judged by its exit code, its output and the INI it leaves. A process is waited for
// before the next one starts, within the bound set here.
constexpr auto kWait = seconds(30);

// One host and one probe for the suite, in the test process's session; each test starts the
// editor's form anew on the host's engine.
class BesideHost : public EditorFixture {
  protected:
    static void SetUpTestSuite() {
        env_ = {{"VEXLOR_MIDI", "loopback:1,1"}, {"VEXLOR_SESSION", vn::test::session()}};
        host_ = std::make_unique<ChildProcess>(vn::test::binPath("vexlor"),
                                               std::vector<std::string>{}, env_);
        // A host that never gets ready ends this function before the probe exists; probe_ then
        // stays null and the check in SetUp stops each test.
        ASSERT_TRUE(host_->waitFor("vexlor: ready", kWait)) << host_->output();
        probe_ = std::make_unique<ChildProcess>(vn::test::binPath("vn_engine_probe"),
                                                std::vector<std::string>{}, env_);
        ASSERT_TRUE(probe_->waitFor("ready ", kWait)) << probe_->output();
    }
    static void TearDownTestSuite() {
        // The probe leaves first, while its host still runs. Each pointer is tested because the
        // suite's setup may have ended early.
        if (probe_) probe_->send("quit");
        if (probe_) probe_->wait(kWait);
        if (host_) host_->signal(SIGTERM);
        if (host_) host_->wait(kWait);
        probe_.reset();
        host_.reset();
    }
    void SetUp() override {
        ASSERT_TRUE(host_ && probe_);
        EditorFixture::SetUp();
        // A fatal failure inside the base SetUp only returns from that function, so without this
        // check the editor would start on a half-built fixture.
        if (HasFatalFailure()) return;
        // Counted before the editor starts, so that a wait from this line on can neither match
        // output of an earlier test nor miss a message sent during the start.
        from_ = probe_->lineCount();
        ASSERT_TRUE(startEditor());
    }
    std::string ask(const std::string& command, const std::string& answer) {
        // A missing answer is a nonfatal failure and gives an empty string, so a caller's
        // comparison fails too instead of reading an empty optional.
        const auto line = probe_->ask(command, answer, kWait);
        EXPECT_TRUE(line) << command << "\n" << probe_->output();
        return line.value_or("");
    }
    // Pumps the editor's messages until cond holds; false after the bound.
    template <class Cond>
    bool pumpUntil(Cond cond) {
        // The steady clock keeps the bound right when the wall clock is changed. cond is tested
        // after each pump, so it sees the effect of messages already queued.
        const auto end = std::chrono::steady_clock::now() + kWait;
        while (std::chrono::steady_clock::now() < end) {
            pump();
            if (cond()) return true;
            std::this_thread::sleep_for(milliseconds(5));  // the poll interval, not the event
        }
        return false;
    }

    static inline std::map<std::string, std::string> env_;
    static inline std::unique_ptr<ChildProcess> host_;
    static inline std::unique_ptr<ChildProcess> probe_;
    std::size_t from_ = 0;
};

TEST_F(BesideHost, StartAsksTheProbeForTheBalloonHelpState) {
    EXPECT_TRUE(probe_->waitFor("message vnm_HELPQUERY ", kWait, from_)) << probe_->output();
}

TEST_F(BesideHost, ATypedCellReachesTheProbe) {
    QLineEdit* e = form().SongGrid->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(e, nullptr);
    e->setFocus();
    e->selectAll();
    // The old text is selected, so the keys replace it instead of adding to it; the probe must
    // then read exactly 42.
    QTest::keyClicks(e, "42");
    EXPECT_EQ(ask("cell 0 0", "cell 0 0 "), "cell 0 0 42");
}

TEST_F(BesideHost, TheProbesPositionMovesTheHighlight) {
    ask("setsongpos 12", "done setsongpos");
    // The probe's answer only tells that its own call is done. The form hears of the change
    // through a message, so it has to be pumped.
    EXPECT_TRUE(pumpUntil([&] { return form().LastSongPos == 12; }));
    // Song position 12 lies in column 13, because column 0 holds the track names.
    const gui::TRect r = form().SongGrid->CellRect(13, 0);
    EXPECT_EQ(gui::FromPixel(form().SongGrid->Canvas().Target()->pixel(r.Left + 2, r.Bottom - 3)),
              gui::clBlue);
}

TEST_F(BesideHost, TheProbesNewTrackAndNameAppear) {
    // Compared as a difference, so the test does not depend on how many tracks the shared host
    // already holds.
    const int rows = form().SongGrid->RowCount();
    ask("newtrack", "newtrack ");
    EXPECT_TRUE(pumpUntil([&] { return form().SongGrid->RowCount() == rows + 1; }));
    ask("trackname 0 Lead line", "done trackname");
    EXPECT_TRUE(pumpUntil([&] { return form().SongGrid->Cells(0, 1) == "Lead line"; }));
}

// ---- melwix as a program of its own ----

class RealProgram : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(config_.isValid());
        // Process id and test name keep parallel runs apart. Objects left under the same name by
        // an earlier process are removed before the host starts.
        session_ = "se-melwix-" + std::to_string(getpid()) + "-" +
                   testing::UnitTest::GetInstance()->current_test_info()->name();
        platform::removeSessionObjects(session_);
        env_ = {{"VEXLOR_MIDI", "loopback:1,1"},
                {"VEXLOR_SESSION", session_},
                {"XDG_CONFIG_HOME", config_.path().toStdString()},
                {"QT_QPA_PLATFORM", "offscreen"}};
    }
    void TearDown() override { platform::removeSessionObjects(session_); }
    std::string ini() const {
        return vn::test::readFileBytes(config_.filePath("vexlor2.ini").toStdString());
    }

    QTemporaryDir config_;
    std::string session_;
    std::map<std::string, std::string> env_;
};

// The host, the probe, then melwix, each waited for: melwix is there once its start has asked
// the other programs for the balloon help state.
struct Programs {
    // Members are initialised in the order they are declared below, so that order is the start
    // order and must not be changed. A constructor cannot use ASSERT, so each wait leaves a flag
    // for started(). The line count comes before melwix so that its help query cannot be missed.
    explicit Programs(const std::map<std::string, std::string>& env)
        : host(vn::test::binPath("vexlor"), {}, env),
          hostReady(host.waitFor("vexlor: ready", kWait).has_value()),
          probe(vn::test::binPath("vn_engine_probe"), {}, env),
          probeReady(probe.waitFor("ready ", kWait).has_value()),
          from(probe.lineCount()),
          melwix(vn::test::binPath("melwix"), {}, env),
          melwixThere(probe.waitFor("message vnm_HELPQUERY ", kWait, from).has_value()) {}
    bool started() const { return hostReady && probeReady && melwixThere; }

    ChildProcess host;
    bool hostReady;
    ChildProcess probe;
    bool probeReady;
    std::size_t from;
    ChildProcess melwix;
    bool melwixThere;
};

TEST_F(RealProgram, RunsBesideTheHostAndEndsWithItsShutDown) {
    Programs p(env_);
    ASSERT_TRUE(p.started()) << p.host.output() << p.probe.output() << p.melwix.output();
    ChildProcess &host = p.host, &probe = p.probe, &melwix = p.melwix;
    const std::size_t from = probe.lineCount();
    // It answers the engine: switching balloon help in the probe reaches it, and it stays up.
    probe.send("custom vnm_HELPOFF");
    probe.send("setsongpos 5");
    ASSERT_TRUE(probe.waitFor("done setsongpos", kWait, from));
    // A zero timeout only polls: an empty result means melwix is still running.
    EXPECT_FALSE(melwix.wait(milliseconds(0)));
    // Only the host is signalled; melwix has to end by itself with status 0.
    host.signal(SIGTERM);
    const auto code = melwix.wait(kWait);
    ASSERT_TRUE(code) << melwix.output();
    EXPECT_EQ(*code, 0) << melwix.output();
    EXPECT_TRUE(host.wait(kWait));
    probe.wait(kWait);
    EXPECT_NE(ini().find("MELWIXWINDOW="), std::string::npos) << ini();
}

TEST_F(RealProgram, ItsOwnSigtermEndsItTheOrdinaryWay) {
    Programs p(env_);
    ASSERT_TRUE(p.started()) << p.host.output() << p.probe.output() << p.melwix.output();
    ChildProcess &host = p.host, &probe = p.probe, &melwix = p.melwix;
    melwix.signal(SIGTERM);
    const auto code = melwix.wait(kWait);
    ASSERT_TRUE(code) << melwix.output();
    EXPECT_EQ(*code, 0) << melwix.output();
    // Read after melwix has ended, so whatever it saves on its way out is in the file. A process
    // simply killed by the signal would not have reported status 0.
    EXPECT_NE(ini().find("MELWIXWINDOW="), std::string::npos) << ini();
    EXPECT_FALSE(host.wait(milliseconds(0)));  // the host plays on
    host.signal(SIGTERM);
    EXPECT_TRUE(host.wait(kWait));
    probe.wait(kWait);
}

TEST_F(RealProgram, WithoutAHostSaysSoOnStandardError) {
    ChildProcess melwix(vn::test::binPath("melwix"), {}, env_);
    EXPECT_TRUE(melwix.waitFor(
        "The vexlorNUK engine is not loaded!  You must first start vexlor, the Track Editor!",
        kWait))
        << melwix.output();
    // The box waits for a person; nobody answers it here.
    melwix.signal(SIGKILL);
    melwix.wait(kWait);
    EXPECT_EQ(ini(), "");
}

}  // namespace
