/*
 * Starts one engine per process, puts its song into a known state and records the messages it
 * posts. A posted message waits in the queue until DeliverMessages runs the message hook, which
 * turns it into a Notice. Take and TakeWrites deliver first and then empty the list. The hook has
 * no object of its own and finds the window through gWindow, so only one NoticeWindow can record
 * at a time.
 */
#include "step_painter/tests/support/painter_engine.h"

#include <gtest/gtest.h>

#include <set>

#include "client/engine_binding.h"
#include "engine/api/lifecycle.h"
#include "engine/api/notifications.h"
#include "engine/api/steps.h"
#include "engine/api/track_settings.h"
#include "engine/api/tracks.h"
#include "engine/api/transport.h"
#include "engine/tests/support/engine_fixture.h"
#include "platform/gui/application.h"
#include "tests/support/test_session.h"

namespace vn::step_painter::test {

namespace {

NoticeWindow* gWindow = nullptr;

const std::set<std::string>& writeNames() {
    static const std::set<std::string> names = {
        "vnm_SETNOTE",      "vnm_SETATTACK",    "vnm_SETRELEASE",   "vnm_SETDURATION",
        "vnm_SETDATAWORD1", "vnm_SETDATAWORD2", "vnm_SETDATABYTE1", "vnm_SETDATABYTE2",
        "vnm_SETDATABYTE3", "vnm_SETDATABYTE4"};
    return names;
}

}  // namespace

void StartEngine() {
    static bool started = false;
    if (started) return;
    engine::test::useLoopbackDevices(1, 1);
    ASSERT_EQ(::vnInitMidi(), engine::kEngineReady);
    ASSERT_TRUE(client::LoadEngine(vn::test::binDir() + "/"));
    // Set last, because a failed assert returns early and the next call then tries again.
    started = true;
}

void ResetSong(int tracks) {
    StartEngine();
    while (::vnTrkCount() < tracks) ASSERT_TRUE(::vnNewTrk());
    while (::vnTrkCount() > tracks) ::vnDeleteTrk(static_cast<uint16_t>(::vnTrkCount() - 1));
    for (int t = 0; t < tracks; ++t) {
        ::vnSetTrkType(static_cast<uint16_t>(t), 0);
        ::vnSetUseMSB(static_cast<uint16_t>(t), 0);
        ::vnResetTrk(static_cast<uint16_t>(t));
    }
    ::vnSetCurrentTrack(0);
    ::vnSetCurrentPattern(0);
    // Empties the queue without running the hook, so no NoticeWindow records what the reset
    // posted.
    platform::Message m{};
    while (platform::MessageQueue::peek(m)) {
    }
}

void PrintTo(const Notice& n, std::ostream* os) {
    *os << "{" << n.name << ", " << n.wParam << ", " << n.lParam << "}";
}

std::string MessageName(uint16_t id) {
    for (std::size_t i = 0; i < client::messageCount(); ++i)
        if (client::messageIdAt(i) == id) return client::messageNameAt(i);
    return "#" + std::to_string(id);
}

NoticeWindow::NoticeWindow() {
    window_ = platform::createWindow();
    ::vnSetNotifyWnd(window_);
    gWindow = this;
    platform::setMessageHook([](const platform::Message& m) {
        if (!gWindow || m.window != gWindow->window_) return false;
        gWindow->got_.push_back(Notice{MessageName(m.message), m.wParam, m.lParam});
        return true;
    });
}

NoticeWindow::~NoticeWindow() {
    // Pending messages are delivered while the hook and gWindow still stand, so none is left over
    // for the next window.
    DeliverMessages();
    platform::setMessageHook(nullptr);
    gWindow = nullptr;
    // The handle stays in the engine's notify list; posts to it are dropped from now on.
    platform::destroyWindow(window_);
}

std::vector<Notice> NoticeWindow::Take() {
    DeliverMessages();
    std::vector<Notice> out;
    out.swap(got_);
    return out;
}

std::vector<Notice> NoticeWindow::TakeWrites() {
    std::vector<Notice> out;
    // Take has emptied the list, so notices that are not step writes are dropped here and a later
    // Take will not return them.
    for (Notice& n : Take())
        if (writeNames().count(n.name)) out.push_back(std::move(n));
    return out;
}

void DeliverMessages() {
    // An application object delivers its own messages; without one, the queue is emptied by hand
    // through the same hook.
    if (gui::TApplication* app = gui::Application()) {
        app->ProcessPostedMessages();
        return;
    }
    platform::Message m{};
    while (platform::MessageQueue::peek(m)) platform::runMessageHook(m);
}

}  // namespace vn::step_painter::test
