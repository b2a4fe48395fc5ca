/*
 * Checks how a client program starts and ends, from the refusal without a usable engine to the
 * delivery of engine messages. Start makes one StartEngineClient call and records its result, the
 * texts shown, the standard error output and the messages that arrive later. FakeEngine holds its
 * own handle on the fake library, so its counters can be read before, during and after the
 * binding's use of it. A successful start must be followed by EndEngineClient while its Start
 * object still exists.
 */
#include "client/engine_client_start.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstdlib>
#include <string>
#include <vector>

#include "client/engine_binding.h"
#include "platform/gui/application.h"
#include "platform/gui/testing/qt_test_env.h"
#include "platform/modules/module.h"
#include "tests/support/test_session.h"

namespace vn::client {
namespace {

const std::string kFakeDir = VN_FAKE_ENGINE_DIR;

// Keeps the fake engine loaded across the binding's load and unload, to steer and read it.
class FakeEngine {
  public:
    FakeEngine() : handle_(platform::loadModule((kFakeDir + "VNSEQ001.DLL").c_str())) {}
    // The flag is restored while the handle is still valid, so a later test in this process finds
    // the fake initialised even if the library stays loaded.
    ~FakeEngine() {
        setInited(1);
        platform::freeModule(handle_);
    }
    void setInited(uint8_t on) { fn<void (*)(uint8_t)>("FakeSetInited")(on); }
    int calls() { return fn<int (*)()>("FakeCalls")(); }
    int notifyCalls() { return fn<int (*)()>("FakeNotifyCalls")(); }
    int notifyWindow() { return fn<int (*)()>("FakeNotifyWindow")(); }

  private:
    template <class F>
    F fn(const char* name) {
        // The look-up ignores case, so "FakeCalls" finds the export FAKECALLS. F must match the
        // export's real signature, as the cast checks nothing.
        return reinterpret_cast<F>(platform::moduleSymbol(handle_, name));
    }
    platform::ModuleHandle handle_;
};

// The message handler captures this and stays hooked after the constructor returns. The object
// must therefore stay in place until EndEngineClient; after a refusal no handler remains, and a
// temporary will do.
struct Start {
    std::vector<std::string> shown;
    std::vector<uint16_t> messages;
    std::string err;
    bool result = false;

    explicit Start(const std::string& folder) {
        ::testing::internal::CaptureStderr();
        result = StartEngineClient(
            folder, [this](const std::string& text) { shown.push_back(text); },
            [this](const platform::Message& m) {
                messages.push_back(m.message);
                return false;
            });
        err = ::testing::internal::GetCapturedStderr();
    }
};

// A separate copy of the text, so a change to kEngineNotLoaded shows up as a failure.
constexpr const char* kText =
    "The vexlorNUK engine is not loaded!  You must first start vexlor, the Track Editor!";

void expectRefused(const Start& s) {
    EXPECT_FALSE(s.result);
    // Comparing whole vectors also proves that the text was shown exactly once.
    EXPECT_EQ(s.shown, std::vector<std::string>{kText});
    EXPECT_NE(s.err.find(kText), std::string::npos) << s.err;
    EXPECT_FALSE(gui::Application()->OnMessage);
    // Without a queued quit this call would block the test. Running the loop also uses the quit
    // up.
    EXPECT_EQ(gui::Application()->exec(), 1);  // the queued quit ends the loop at once
}

}  // namespace

TEST(EngineClientStart, WithoutAnEngineLibraryTheTextIsShownAndTheProgramEnds) {
    QTemporaryDir empty;
    const Start s(empty.path().toStdString() + "/");
    expectRefused(s);
    EXPECT_FALSE(vnMidiInited.bound());
}

TEST(EngineClientStart, AnEngineThatIsNotInitialisedIsAskedNothingElse) {
    FakeEngine fake;
    fake.setInited(0);
    // The counter lives in the library and may already be above zero, so the test measures the
    // difference.
    const int before = fake.calls();
    const Start s(kFakeDir);
    expectRefused(s);
    EXPECT_EQ(fake.calls() - before, 1);  // vnMidiInited only
    EXPECT_EQ(fake.notifyCalls(), 0);
    EXPECT_FALSE(vnMidiInited.bound());  // unloaded again
}

TEST(EngineClientStart, AnInitialisedEngineGetsTheWindowOnceAndMessagesReachTheHandler) {
    FakeEngine fake;
    const Start s(kFakeDir);
    ASSERT_TRUE(s.result);
    EXPECT_TRUE(s.shown.empty());
    EXPECT_TRUE(s.err.empty()) << s.err;
    EXPECT_EQ(fake.notifyCalls(), 1);
    EXPECT_EQ(fake.notifyWindow(), gui::Application()->Handle());
    ASSERT_TRUE(platform::postMessage(gui::Application()->Handle(), vnm_NEWTRACK, 0, 0));
    // A posted message waits in the queue; the handler sees it when the queue is processed.
    gui::Application()->ProcessPostedMessages();
    EXPECT_EQ(s.messages, std::vector<uint16_t>{vnm_NEWTRACK});
    EndEngineClient();
    EXPECT_FALSE(gui::Application()->OnMessage);
    EXPECT_FALSE(vnMidiInited.bound());

    // A second start in the process (as each form test makes) hooks the messages again but
    // does not register the window twice.
    const Start again(kFakeDir);
    ASSERT_TRUE(again.result);
    EXPECT_EQ(fake.notifyCalls(), 1);
    EXPECT_TRUE(gui::Application()->OnMessage);
    EndEngineClient();
}

TEST(EngineClientStart, TheRealEngineRefusesUntilInitialisedThenNotifies) {
    const std::string bin = test::binDir() + "/";
    expectRefused(Start(bin));

    setenv("VEXLOR_MIDI", "loopback:1,1", 1);
    setenv("VEXLOR_TIMER", "manual", 1);
    // The engine is loaded and initialised through the binding first, so the start below finds it
    // ready.
    ASSERT_TRUE(LoadEngine(bin));
    ASSERT_EQ(vnInitMidi(), 50);
    const Start s(bin);
    ASSERT_TRUE(s.result);
    EXPECT_TRUE(s.shown.empty());
    const uint8_t tracks = vnTrkCount();
    vnNewTrk();
    EXPECT_EQ(vnTrkCount(), tracks + 1);
    gui::Application()->ProcessPostedMessages();
    // Searches for the message instead of comparing the list, since the engine may post others
    // too.
    EXPECT_NE(std::find(s.messages.begin(), s.messages.end(), vnm_NEWTRACK), s.messages.end());
    // Must come before EndEngineClient, which unbinds the entry and would turn this call into a
    // no-op.
    vnCloseMidi();
    EndEngineClient();
}

}  // namespace vn::client
