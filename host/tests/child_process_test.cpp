// The system tests' child process: what it wrote is all there once its end has been seen.
#include "host/tests/child_process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace vn::test {
namespace {

constexpr auto kWait = std::chrono::seconds(30);

TEST(ChildProcess, AfterTheEndEveryLineItWroteIsThere) {
    // The shell ends at once; a process it leaves behind still writes to the same pipe, as
    // output still in the pipe is read after the end.
    ChildProcess child("/bin/sh",
                       {"-c", "echo first; (sleep 0.3; echo second; printf last) & exit 3"});
    EXPECT_EQ(child.wait(kWait), 3);
    EXPECT_EQ(child.lines(), (std::vector<std::string>{"first", "second", "last"}));
    EXPECT_EQ(child.output(), "first\nsecond\nlast\n");
}

TEST(ChildProcess, AskSendsALineAndTakesTheAnswerAfterIt) {
    ChildProcess child("/bin/sh", {"-c", "echo answer old; while read l; do echo answer $l; done"});
    ASSERT_TRUE(child.waitFor("answer old", kWait));
    EXPECT_EQ(child.ask("new", "answer ", kWait), "answer new");
}

}  // namespace
}  // namespace vn::test
