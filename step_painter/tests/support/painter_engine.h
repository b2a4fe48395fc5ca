#pragma once
// The real engine for the step painter's tests, in the test process itself: started once in
// the process's session (one loopback input and output, the manual clock), with the client's
// entries bound to it from the test's own folder. Tests call the engine's exports directly as
// "the other program" and count the painter's writes by the notifications that a second
// window of the notify list receives.
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "platform/messages/messages.h"

namespace vn::step_painter::test {

// vnInitMidi once per process, LoadEngine(binDir() + "/"). Idempotent.
void StartEngine();
// Makes `tracks` tracks exist (type 0, cleared steps), track 0 and pattern 0 current, and
// drops every waiting message.
void ResetSong(int tracks);

// One notification: its registered name and parameters.
struct Notice {
    std::string name;
    uint16_t wParam = 0;
    int32_t lParam = 0;
    bool operator==(const Notice&) const = default;
};
void PrintTo(const Notice& n, std::ostream* os);

// A window in the engine's notify list whose messages are taken out before the application's
// hook sees them (the painter reacts to its own window's copies only).
class NoticeWindow {
  public:
    NoticeWindow();
    ~NoticeWindow();
    NoticeWindow(const NoticeWindow&) = delete;
    NoticeWindow& operator=(const NoticeWindow&) = delete;

    // Delivers every waiting message (the painter's too) and returns this window's since the
    // last call.
    std::vector<Notice> Take();
    // Only the step writes among them (vnm_SETNOTE, vnm_SETDATAWORD1, ...).
    std::vector<Notice> TakeWrites();
    platform::WindowHandle Handle() const { return window_; }

  private:
    platform::WindowHandle window_ = 0;
    std::vector<Notice> got_;
};

// Delivers every waiting message of this process to its hooks (the application's included).
void DeliverMessages();

// The name of a registered message number ("#<n>" when it has none).
std::string MessageName(uint16_t id);

}  // namespace vn::step_painter::test
