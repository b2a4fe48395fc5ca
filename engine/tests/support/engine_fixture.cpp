/*
 * Starts and stops the engine around each test and turns its notifications into values a test can
 * compare. SetUp prepares loopback devices, a new session and a window; what the engine posts then
 * waits in the process's queue until posted() drains it and translates message numbers through a
 * map kept for the current session. Code can also run in a forked child, which reports back
 * through its exit code. Both the child and TearDown fail the test when exports changed the state
 * without keeping it first.
 */
#include "engine/tests/support/engine_fixture.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <map>

#include "engine/api/lifecycle.h"
#include "engine/api/notifications.h"
#include "engine/api/tracks.h"
#include "engine/engine.h"
#include "engine/messages.h"
#include "engine/state.h"
#include "platform/midi/midi_devices.h"
#include "platform/shared_state/session.h"
#include "platform/timer/periodic_timer.h"
#include "tests/support/test_session.h"

namespace vn::engine::test {
namespace {

// The list macro takes one macro for engine names and one for client names. The first expands to
// nothing, so the array holds the client names alone.
#define VN_ENGINE_NAME(index, name)
#define VN_CLIENT_NAME(name) #name,
constexpr std::string_view kClientOnlyNames[] = {VN_MESSAGE_NAMES(VN_ENGINE_NAME, VN_CLIENT_NAME)};
#undef VN_CLIENT_NAME
#undef VN_ENGINE_NAME

// Registered numbers by name, per session (registering a known name changes nothing).
const std::map<uint16_t, std::string>& namesOfSession() {
    static std::string session;
    static std::map<uint16_t, std::string> names;
    if (session != platform::sessionName()) {
        session = platform::sessionName();
        // Numbers belong to one session, so those of the former session must go or they could give
        // a new number the wrong name.
        names.clear();
        for (std::string_view n : kMessageNames)
            names[platform::registerMessage(n)] = std::string(n);
        for (std::string_view n : kClientOnlyNames)
            names[platform::registerMessage(n)] = std::string(n);
    }
    return names;
}

// The fields of the state by offset, to name where an unkept write fell.
struct Field {
    const char* name;
    std::size_t offset;
};
#define VN_FIELD(f) \
    Field { #f, offsetof(State, f) }
// Keep the entries in ascending order of offset, because fieldAt takes the last one that starts at
// or before the address.
const Field kFields[] = {
    VN_FIELD(outputDevices),    VN_FIELD(inputDevices),   VN_FIELD(trackSlot),
    VN_FIELD(globalBlock),      VN_FIELD(patternTable),   VN_FIELD(currentStep),
    VN_FIELD(notifyList),       VN_FIELD(midiWindowList), VN_FIELD(firstStep),
    VN_FIELD(messageIds),       VN_FIELD(columnCount),    VN_FIELD(phrases),
    VN_FIELD(muteSets),         VN_FIELD(commands),       VN_FIELD(playback),
    VN_FIELD(playback.pending), VN_FIELD(playback.host),  VN_FIELD(trackStore),
    VN_FIELD(columnStore),
};
#undef VN_FIELD

// With fields starting at 0, 100 and 200, offset 130 is named as the second field plus 30. Bytes
// of a field that is not listed are reported under the listed one before it.
std::string fieldAt(std::size_t offset) {
    const Field* found = &kFields[0];
    for (const Field& f : kFields)
        if (f.offset <= offset) found = &f;
    return std::string(found->name) + "+" + std::to_string(offset - found->offset);
}

}  // namespace

std::string unkeptWrites() {
    std::string out;
    for (std::size_t offset : unkeptWritesForTests())
        out += (out.empty() ? "" : ", ") + fieldAt(offset);
    return out;
}

void PrintTo(const Posted& p, std::ostream* os) {
    *os << "{" << p.name << ", " << p.wParam << ", " << p.lParam << "}";
}

std::vector<Posted> postedSequence(std::initializer_list<Posted> items) { return items; }

std::string messageName(uint16_t message) {
    const auto& names = namesOfSession();
    auto it = names.find(message);
    return it != names.end() ? it->second : "#" + std::to_string(message);
}

uint16_t messageId(std::string_view name) { return platform::registerMessage(name); }

std::vector<platform::Message> takeMessages() {
    std::vector<platform::Message> out;
    platform::Message m{};
    while (platform::MessageQueue::peek(m)) out.push_back(m);
    return out;
}

bool runInChild(const std::function<void()>& body) {
    // Text still buffered at the fork would be copied into the child and printed twice.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        // Attach to the session's segment afresh, as a program started on its own would.
        detachState();
        // Exit codes: 0 passed, 1 a failed check, 2 an exception.
        int code = 0;
        try {
            body();
            // The child leaves through _exit and never reaches TearDown, so its own writes are
            // checked here.
            const std::string unkept = unkeptWrites();
            if (!unkept.empty()) ADD_FAILURE() << "changed without keep: " << unkept;
            code = ::testing::Test::HasFailure() ? 1 : 0;
        } catch (...) {
            // Stopping the exception here keeps the child from unwinding into its copy of the test
            // runner.
            code = 2;
        }
        std::fflush(nullptr);
        // _exit skips the exit handlers and static destructors inherited from the parent. It does
        // not flush stdio either, hence the flush before it.
        _exit(code);
    }
    int status = 0;
    // A signal can interrupt the wait before the child has ended, so the call is repeated.
    while (waitpid(pid, &status, 0) < 0) {
    }
    // A child killed by a signal did not exit normally and counts as failed.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void useLoopbackDevices(unsigned inputs, unsigned outputs) {
    const std::string setting =
        "loopback:" + std::to_string(inputs) + "," + std::to_string(outputs);
    setenv("VEXLOR_MIDI", setting.c_str(), 1);
    setenv("VEXLOR_TIMER", "manual", 1);
    // The rescan has to follow setenv to pick up the new setting, such as "loopback:2,2".
    platform::midi::rescanDevices();
    platform::setManualTimers(true);
}

void EngineFixture::SetUp() {
    useLoopbackDevices(2, 2);
    detachState();
    vn::test::newSession();
    // A fatal failure here ends SetUp; GoogleTest then skips the test body but still runs
    // TearDown.
    ASSERT_EQ(vnInitMidi(), kEngineReady);
    window_ = platform::createWindow();
    ASSERT_NE(window_, 0);
    vnSetNotifyWnd(window_);
    clearPosted();
}

void EngineFixture::TearDown() {
    // Closing comes before the check so that the writes made by closing are checked too.
    vnCloseMidi();
    const std::string unkept = unkeptWrites();
    EXPECT_EQ(unkept, "") << "exports changed the state without keeping it first";
    clearPosted();
    platform::destroyWindow(window_);
}

std::vector<Posted> EngineFixture::posted() {
    std::vector<Posted> out;
    // This empties the queue of the whole process, so messages for other windows are dropped and
    // not kept for later.
    for (const platform::Message& m : takeMessages())
        if (m.window == window_) out.push_back(Posted{messageName(m.message), m.wParam, m.lParam});
    return out;
}

void EngineFixture::clearPosted() { takeMessages(); }

void EngineFixture::addTracks(int n) {
    // A failed ASSERT returns from addTracks alone; the calling test goes on.
    for (int i = 0; i < n; ++i) ASSERT_TRUE(vnNewTrk());
    clearPosted();
}

}  // namespace vn::engine::test
