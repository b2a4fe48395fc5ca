#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "platform/shared_state/session.h"
#include "platform/shared_state/shared_mutex.h"
#include "platform/shared_state/shared_segment.h"
#include "platform/tests/support/peer_process.h"
#include "tests/support/test_session.h"

namespace vn::platform {
namespace {

bool shmExists(const std::string& name) {
    struct stat st {};
    return stat(("/dev/shm" + name).c_str(), &st) == 0;
}

TEST(Session, ObjectNamesCarryUserSessionAndPurpose) {
    const std::string expected =
        "/vexlor." + std::to_string(getuid()) + "." + vn::test::session() + ".engine";
    EXPECT_EQ(sessionName(), vn::test::session());
    EXPECT_EQ(sharedObjectName("engine"), expected);
}

TEST(Session, UnsetSessionIsDefault) {
    const std::string saved = vn::test::session();
    unsetenv("VEXLOR_SESSION");
    EXPECT_EQ(sessionName(), "default");
    setenv("VEXLOR_SESSION", "", 1);
    EXPECT_EQ(sessionName(), "default");
    setenv("VEXLOR_SESSION", saved.c_str(), 1);
}

TEST(SharedSegment, CreatedZeroedAndSeenByASecondMapping) {
    auto first = SharedSegment::createOrOpen("seg-a", 8192);
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->created());
    auto* bytes = static_cast<unsigned char*>(first->data());
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[8191], 0);
    std::strcpy(reinterpret_cast<char*>(bytes), "shared");

    auto second = SharedSegment::open("seg-a", 8192);
    ASSERT_TRUE(second);
    EXPECT_FALSE(second->created());
    EXPECT_STREQ(static_cast<const char*>(second->data()), "shared");

    auto third = SharedSegment::createOrOpen("seg-a", 8192);
    ASSERT_TRUE(third);
    EXPECT_FALSE(third->created());
    SharedSegment::unlink("seg-a");
}

TEST(SharedSegment, OpenRefusesMissingOrDifferentlySizedSegment) {
    EXPECT_FALSE(SharedSegment::open("seg-missing", 4096));
    auto created = SharedSegment::createOrOpen("seg-b", 4096);
    ASSERT_TRUE(created);
    EXPECT_FALSE(SharedSegment::open("seg-b", 8192));
    static_cast<char*>(created->data())[0] = 'x';
    // Another size means another build: the segment starts over, zeroed.
    auto resized = SharedSegment::createOrOpen("seg-b", 8192);
    ASSERT_TRUE(resized);
    EXPECT_TRUE(resized->created());
    EXPECT_EQ(static_cast<char*>(resized->data())[0], 0);
    SharedSegment::unlink("seg-b");
}

TEST(Session, RemoveSessionObjectsRemovesEveryObjectOfTheSession) {
    auto a = SharedSegment::createOrOpen("rm-a", 4096);
    auto b = SharedSegment::createOrOpen("rm-b", 4096);
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(shmExists(sharedObjectName("rm-a")));
    removeSessionObjects(vn::test::session());
    EXPECT_FALSE(shmExists(sharedObjectName("rm-a")));
    EXPECT_FALSE(shmExists(sharedObjectName("rm-b")));
}

TEST(Session, NewTestSessionStartsWithoutObjectsLeftUnderItsName) {
    // Test sessions are named "t<pid>-<n>": a killed earlier process with this pid left a
    // segment under the name this process takes next.
    const std::string current = vn::test::session();
    const std::size_t dash = current.rfind('-');
    ASSERT_NE(dash, std::string::npos);
    const std::string next =
        current.substr(0, dash + 1) + std::to_string(std::stoi(current.substr(dash + 1)) + 1);
    setenv("VEXLOR_SESSION", next.c_str(), 1);
    ASSERT_NE(SharedSegment::createOrOpen("engine", 4096), nullptr);
    vn::test::newSession();
    ASSERT_EQ(vn::test::session(), next);
    EXPECT_FALSE(shmExists(sharedObjectName("engine")));
}

struct MutexSegment {
    std::unique_ptr<SharedSegment> segment;
    SharedMutex* mutex = nullptr;
    explicit MutexSegment(const char* purpose) {
        segment = SharedSegment::createOrOpen(purpose, 4096);
        if (segment) {
            mutex = static_cast<SharedMutex*>(segment->data());
            mutex->init();
        }
    }
};

TEST(SharedMutex, IsRecursiveAndReleasedByTheLastUnlock) {
    MutexSegment s("mutex-rec");
    ASSERT_TRUE(s.mutex);
    s.mutex->lock();
    s.mutex->lock();
    s.mutex->unlock();
    bool otherGotIt = false;
    std::thread other;
    s.mutex->unlock();
    other = std::thread([&] {
        SharedLockGuard guard(*s.mutex);
        otherGotIt = true;
    });
    other.join();
    EXPECT_TRUE(otherGotIt);
    EXPECT_EQ(s.mutex->recoveries(), 0u);
}

TEST(SharedMutex, HolderKilledWhileLockedIsRecoveredByTheNextLocker) {
    MutexSegment s("mutex-kill");
    ASSERT_TRUE(s.mutex);
    test::PeerProcess holder({"lock", "mutex-kill"});
    ASSERT_EQ(holder.readLine(), "locked");
    holder.killHard();
    holder.wait();
    s.mutex->lock();
    EXPECT_EQ(s.mutex->recoveries(), 1u);
    s.mutex->unlock();
    // Recovered for good: the next lock is an ordinary one.
    s.mutex->lock();
    EXPECT_EQ(s.mutex->recoveries(), 1u);
    s.mutex->unlock();
}

// True once thread `tid` of this process waits in the futex call (bounded: false after 10 s).
bool waitsInFutex(pid_t tid) {
    const std::string path = "/proc/self/task/" + std::to_string(tid) + "/syscall";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream in(path);
        long number = -1;
        if (in >> number && number == SYS_futex) return true;
        std::this_thread::yield();
    }
    return false;
}

// A holder that unlocks and locks again at once cannot take the mutex back from a thread that
// waits for it: so no editor hammering the engine can starve the timer thread.
TEST(SharedMutex, UnlockHandsTheMutexToTheWaiterNotBackToTheUnlocker) {
    MutexSegment s("mutex-handoff");
    ASSERT_TRUE(s.mutex);
    if (!s.mutex->inheritsPriority())
        GTEST_SKIP() << "this kernel has no priority-inheriting futexes";
    std::string order;
    std::atomic<pid_t> waiterTid{0};
    s.mutex->lock();
    std::thread waiter([&] {
        waiterTid = static_cast<pid_t>(syscall(SYS_gettid));
        SharedLockGuard guard(*s.mutex);
        order += 'W';
    });
    while (waiterTid == 0) std::this_thread::yield();
    ASSERT_TRUE(waitsInFutex(waiterTid));
    s.mutex->unlock();
    s.mutex->lock();
    order += 'U';
    s.mutex->unlock();
    waiter.join();
    EXPECT_EQ(order, "WU");
}

int gRepairs = 0;
void countRepair(void* context) {
    ++gRepairs;
    EXPECT_EQ(context, &gRepairs);
}
void dieWhileRepairing(void*) { raise(SIGKILL); }

TEST(SharedMutex, RepairRunsOnceAfterADeadOwnerAndAgainAfterADeadRepairer) {
    MutexSegment s("mutex-repair");
    ASSERT_TRUE(s.mutex);
    test::PeerProcess holder({"lock", "mutex-repair"});
    ASSERT_EQ(holder.readLine(), "locked");
    holder.killHard();
    holder.wait();
    // The first locker after the dead owner repairs, and is killed while it does.
    const pid_t repairer = fork();
    if (repairer == 0) {
        s.mutex->lock(&dieWhileRepairing, nullptr);
        _exit(0);
    }
    int status = 0;
    waitpid(repairer, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    gRepairs = 0;
    s.mutex->lock(&countRepair, &gRepairs);
    s.mutex->unlock();
    EXPECT_EQ(gRepairs, 1);
    s.mutex->lock(&countRepair, &gRepairs);
    s.mutex->unlock();
    EXPECT_EQ(gRepairs, 1);
}

}  // namespace
}  // namespace vn::platform
