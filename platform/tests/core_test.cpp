// Message boxes without a window, and the clocks.
#include <gtest/gtest.h>
#include <time.h>

#include <string>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/message_box.h"

namespace vn::platform {
namespace {

// With no handler there is nobody to ask, so the answer is the agreeing one: Ok for Ok and
// OkCancel, Yes for YesNo. A caption goes before the text with a colon, and an empty one leaves no
// trace.
TEST(MessageBox, WithoutAHandlerTheTextGoesToStandardErrorAndNothingWaits) {
    struct Case {
        std::string caption;
        BoxButtons buttons;
        std::string line;
        int result;
    };
    const std::vector<Case> cases = {
        {"", BoxButtons::Ok, "Device not ready\n", kBoxOk},
        {"vexlor", BoxButtons::OkCancel, "vexlor: Device not ready\n", kBoxOk},
        {"", BoxButtons::YesNo, "Device not ready\n", kBoxYes},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        int result = showMessageBox("Device not ready", c.caption, BoxIcon::None, c.buttons);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
        EXPECT_EQ(result, c.result);
    }
}

TEST(MessageBox, AnInstalledHandlerShowsTheBoxAndGivesTheAnswer) {
    std::vector<std::string> shown;
    // The handler refers to a local vector, so it has to be removed before the test ends. Passing
    // nullptr does that and brings back the output to standard error.
    setMessageBoxHandler([&](const std::string& text, const std::string&, BoxIcon, BoxButtons) {
        shown.push_back(text);
        return kBoxCancel;
    });
    testing::internal::CaptureStderr();
    EXPECT_EQ(showMessageBox("first", "", BoxIcon::Error, BoxButtons::OkCancel), kBoxCancel);
    setMessageBoxHandler(nullptr);
    EXPECT_EQ(showMessageBox("second", "", BoxIcon::None), kBoxOk);
    // The capture spans both calls, so the box shown by the handler wrote nothing.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "second\n");
    EXPECT_EQ(shown, std::vector<std::string>{"first"});
}

TEST(Clock, SystemTimeIsTheMonotonicClockInMilliseconds) {
    const uint64_t before = monotonicMicros() / 1000;
    const uint32_t now = systemTimeMs();
    const uint64_t after = monotonicMicros() / 1000;
    EXPECT_GE(now, static_cast<uint32_t>(before));
    // The differences are taken in 32 bits, like the clock's value: with 1000 before, 1001 now and
    // 1003 after, 1 <= 3 holds.
    EXPECT_LE(now - static_cast<uint32_t>(before), static_cast<uint32_t>(after - before));
}

TEST(Clock, TimeOfDayIsLocalTimeToTheHundredth) {
    // POSIX counts the offset westwards, so "UTC+3" is UTC minus three hours, which is why 3 *
    // 3600 is subtracted below.
    setenv("TZ", "UTC+3", 1);  // three hours behind UTC, no summer time
    tzset();
    // Not time(): it reads a coarser clock, which may not have reached the same second yet.
    auto seconds = [] {
        timespec ts{};
        clock_gettime(CLOCK_REALTIME, &ts);
        return ts.tv_sec;
    };
    const time_t before = seconds();
    const TimeOfDay t = localTimeOfDay();
    const time_t after = seconds();
    EXPECT_LT(t.hundredth, 100);
    const long secondOfDay = t.hour * 3600L + t.minute * 60L + t.second;
    // The second of the local day. At 01:00:00 UTC the local time is 22:00:00 of the day before,
    // which is 79200.
    const long first = static_cast<long>((before - 3 * 3600) % 86400);
    // If first is 86399 and last is 0, the day has changed in between and both 86399 and 0 are
    // accepted.
    const long last = static_cast<long>((after - 3 * 3600) % 86400);
    // Midnight may pass between the two readings.
    const bool between = first <= last ? first <= secondOfDay && secondOfDay <= last
                                       : secondOfDay >= first || secondOfDay <= last;
    EXPECT_TRUE(between) << secondOfDay << " not in " << first << ".." << last;
    // Later tests in this process shouldn't inherit the zone set here.
    unsetenv("TZ");
    tzset();
}

}  // namespace
}  // namespace vn::platform
