// Objects that live until the process ends: made once, never destroyed, and for the
// per-process kind made afresh in a child made by fork().
#include "platform/core/immortal.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <set>
#include <thread>
#include <vector>

namespace vn::platform {
namespace {

std::atomic<int> gMade{0};

struct Counted {
    Counted() { ++gMade; }
    int value = 0;
};

Counted& immortal() {
    static Immortal<Counted> instance;
    return *instance;
}

Counted& perProcess() {
    static ImmortalPerProcess<Counted> instance;
    return *instance;
}

// Where each of eight threads that reach the object at once finds it.
std::set<Counted*> firstUseFromThreads(Counted& (*get)()) {
    std::vector<Counted*> seen(8);
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (Counted*& s : seen)
        threads.emplace_back([&] {
            while (!go) std::this_thread::yield();
            s = &get();
        });
    go = true;
    for (std::thread& t : threads) t.join();
    return {seen.begin(), seen.end()};
}

TEST(Immortal, ThreadsReachingItAtOnceMakeOneObject) {
    for (Counted& (*get)() : {immortal, perProcess}) {
        const int before = gMade;
        const std::set<Counted*> found = firstUseFromThreads(get);
        EXPECT_EQ(found.size(), 1u);
        EXPECT_EQ(gMade - before, 1);
        EXPECT_EQ(&get(), *found.begin());
    }
}

// Writes a byte to the pipe when destroyed.
int gWitnessPipe = -1;
struct ExitWitness {
    ~ExitWitness() {
        const char byte = 'x';
        [[maybe_unused]] const ssize_t n = write(gWitnessPipe, &byte, 1);
    }
};

TEST(Immortal, OutlivesTheExitOfItsProcess) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    gWitnessPipe = fds[1];
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(fds[0]);
        static Immortal<ExitWitness> kept;
        static ExitWitness destroyed;  // proves that this exit runs the destructors of statics
        (void)*kept;
        std::exit(0);
    }
    close(fds[1]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    char bytes[4];
    EXPECT_EQ(read(fds[0], bytes, sizeof bytes), 1);  // from the plain static alone
    close(fds[0]);
}

TEST(ImmortalPerProcess, AForkedChildGetsItsOwnAndTheParentKeepsItsOne) {
    Counted& parents = perProcess();
    parents.value = 7;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Counted& childs = perProcess();
        const bool ok = &childs != &parents && childs.value == 0 && parents.value == 7 &&
                        &perProcess() == &childs;
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(&perProcess(), &parents);
    EXPECT_EQ(parents.value, 7);
}

}  // namespace
}  // namespace vn::platform
