/*
 * Exercises shared memory segments, the private session folders they live in and a mutex stored
 * inside them, against the real file system and real processes. Tests steer the location through
 * VEXLOR_SESSION and XDG_RUNTIME_DIR, create or open a segment, then check the returned handle,
 * the text on standard error and the files on disk. Both variables belong to the whole process, so
 * a changed value reaches later tests unless it is put back. The mutex tests lay the mutex at the
 * start of a segment, so that a peer process can reach it by the segment's name and be killed
 * while it holds the lock.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "platform/shared_state/session.h"
#include "platform/shared_state/shared_mutex.h"
#include "platform/shared_state/shared_segment.h"
#include "platform/tests/support/peer_process.h"
#include "platform/tests/support/test_env.h"
#include "tests/support/test_session.h"

namespace vn::platform {
namespace {

using test::PeerProcess;
using test::ScopedEnv;
using test::SmallFileSystem;
using test::TempFolder;

// Uses lstat, so a link counts as existing even when its target is missing. Any failure of lstat
// reads as absent.
bool exists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

std::string folderOf(const std::string& path) { return path.substr(0, path.rfind('/')); }

// The object name is a dummy, as only the folder in front of it is kept. The result follows the
// environment at the time of the call.
std::string sessionFolder() { return folderOf(sharedObjectName("x")); }

// What the call wrote to standard error.
template <typename Call>
std::string errorsOf(Call call) {
    // googletest allows one capture of standard error at a time, so calls to this helper must not
    // be nested.
    testing::internal::CaptureStderr();
    call();
    return testing::internal::GetCapturedStderr();
}

// The folder of the user's sessions where XDG_RUNTIME_DIR is unset.
std::string fallbackRoot() {
    const std::string run = "/run/user/" + std::to_string(geteuid());
    struct stat st {};
    // The run folder counts only if it is a real directory, not a link, belongs to this user and
    // gives group and others no bits: 0700 & 077 is 0 and passes, 0755 & 077 is 055 and does not.
    if (lstat(run.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
        (st.st_mode & 077) == 0)
        return run + "/vexlor";
    return "/dev/shm/vexlor-" + std::to_string(geteuid());
}

void expectPrivate(const std::string& path, mode_t type, mode_t mode) {
    struct stat st {};
    // A failed ASSERT leaves only this helper; the calling test goes on. Because lstat does not
    // follow links, a link to a suitable folder fails the type check below.
    ASSERT_EQ(lstat(path.c_str(), &st), 0) << path;
    EXPECT_EQ(st.st_mode & S_IFMT, type) << path;
    EXPECT_EQ(st.st_mode & 07777, mode) << path;
    EXPECT_EQ(st.st_uid, geteuid()) << path;
}

TEST(Session, ObjectsAreFilesInAPrivateFolderOfTheSession) {
    TempFolder runtime;
    struct Case {
        std::optional<std::string> runtimeFolder;
        std::string root;
    };
    const Case cases[] = {{runtime.path(), runtime.path() + "/vexlor"},
                          {std::nullopt, fallbackRoot()}};
    for (const Case& c : cases) {
        ScopedEnv xdg("XDG_RUNTIME_DIR", c.runtimeFolder);
        const std::string folder = c.root + "/" + vn::test::session();
        EXPECT_EQ(sessionName(), vn::test::session());
        EXPECT_EQ(sharedObjectName("engine"), folder + "/engine");
        // Creation comes before the checks below, which need the root, the session folder and the
        // file on disk.
        auto segment = SharedSegment::createOrOpen("engine", 4096);
        ASSERT_TRUE(segment) << c.root;
        expectPrivate(c.root, S_IFDIR, 0700);
        expectPrivate(folder, S_IFDIR, 0700);
        expectPrivate(folder + "/engine", S_IFREG, 0600);
        SharedSegment::unlink("engine");
    }
}

TEST(Session, UnsetSessionIsDefault) {
    const std::string saved = vn::test::session();
    // This test uses EXPECT rather than ASSERT, so a failure still reaches the last line, which
    // restores the session name for the tests that follow.
    unsetenv("VEXLOR_SESSION");
    EXPECT_EQ(sessionName(), "default");
    setenv("VEXLOR_SESSION", "", 1);
    EXPECT_EQ(sessionName(), "default");
    setenv("VEXLOR_SESSION", saved.c_str(), 1);
}

// Checks both sides of the limit: a name of 255 bytes works and one of 256 is refused. The refusal
// must give the same reason from sessionProblem() and on standard error.
TEST(Session, NamesUpToTheLimitWorkAndOthersAreRefusedSayingWhy) {
    struct Case {
        std::string name;
        std::string problem;  // empty: usable
    };
    const Case cases[] = {
        {std::string(kMaxSessionName, 'n'), ""},
        {"with/slash", ""},
        {std::string(kMaxSessionName + 1, 'n'),
         "VEXLOR_SESSION is 256 bytes long; a session name has at most 255"},
        {std::string(300, 'n'), "VEXLOR_SESSION is 300 bytes long; a session name has at most 255"},
        {".", "VEXLOR_SESSION \".\" is no session name"},
        {"..", "VEXLOR_SESSION \"..\" is no session name"},
    };
    const std::string saved = vn::test::session();
    for (const Case& c : cases) {
        setenv("VEXLOR_SESSION", c.name.c_str(), 1);
        // No problem is turned into an empty string, which matches the empty text of the usable
        // cases.
        EXPECT_EQ(sessionProblem().value_or(""), c.problem) << c.name.size();
        std::unique_ptr<SharedSegment> segment;
        const std::string errors =
            errorsOf([&] { segment = SharedSegment::createOrOpen("engine", 4096); });
        EXPECT_EQ(segment != nullptr, c.problem.empty()) << c.name.size();
        if (!c.problem.empty()) {
            EXPECT_NE(errors.find(c.problem), std::string::npos) << errors;
        }
        // Drops the mapping before the session's objects are removed, so that the next name starts
        // without a segment still held from this one.
        segment.reset();
        removeSessionObjects(c.name);
    }
    setenv("VEXLOR_SESSION", saved.c_str(), 1);
}

// Plants one fault per round in a fresh runtime folder, so that faults cannot mask each other. The
// refusal must name the folder at fault, which may lie below the one XDG_RUNTIME_DIR names.
TEST(Session, EveryFolderOnTheWayMustBeAPrivateFolderOfTheUser) {
    const bool root = geteuid() == 0;
    const std::string session = vn::test::session();
    struct Fault {
        std::string runtimeFolder;  // what XDG_RUNTIME_DIR names
        std::string named;          // what the refusal names
    };
    struct Case {
        const char* what;
        std::function<Fault(const std::string& runtime)> make;
        bool needsRoot;
    };
    // mkdir applies the umask, so the mode is set by a separate chmod: with a umask of 022, asking
    // mkdir for 0777 would give only 0755.
    const auto sessionsFolder = [](const std::string& runtime, mode_t mode) {
        const std::string folder = runtime + "/vexlor";
        mkdir(folder.c_str(), 0700);
        chmod(folder.c_str(), mode);
        return folder;
    };
    const Case cases[] = {
        {"runtime folder open to others",
         [](const std::string& runtime) {
             chmod(runtime.c_str(), 0755);
             return Fault{runtime, runtime};
         },
         false},
        {"runtime folder of another user",
         [](const std::string& runtime) {
             // Giving a folder to another user takes root's rights, hence the needsRoot flag on
             // this case.
             EXPECT_EQ(chown(runtime.c_str(), 65534, 65534), 0);
             return Fault{runtime, runtime};
         },
         true},
        {"missing runtime folder",
         [](const std::string& runtime) {
             return Fault{runtime + "/missing", runtime + "/missing"};
         },
         false},
        {"folder of the sessions open to others",
         [&](const std::string& runtime) {
             return Fault{runtime, sessionsFolder(runtime, 0777)};
         },
         false},
        {"folder of the sessions a link to a private folder",
         [](const std::string& runtime) {
             mkdir((runtime + "/elsewhere").c_str(), 0700);
             // The relative target resolves inside the runtime folder. It is a 0700 folder of this
             // user, so being reached through a link is the only thing wrong with it.
             symlink("elsewhere", (runtime + "/vexlor").c_str());
             return Fault{runtime, runtime + "/vexlor"};
         },
         false},
        {"session folder of another user",
         [&](const std::string& runtime) {
             const std::string folder = sessionsFolder(runtime, 0700) + "/" + session;
             mkdir(folder.c_str(), 0700);
             EXPECT_EQ(chown(folder.c_str(), 65534, 65534), 0);
             return Fault{runtime, folder};
         },
         true},
        {"session folder a plain file",
         [&](const std::string& runtime) {
             const std::string file = sessionsFolder(runtime, 0700) + "/" + session;
             // Owner and mode are those of a private file, which leaves the type as the only
             // fault.
             close(open(file.c_str(), O_CREAT | O_WRONLY, 0600));
             return Fault{runtime, file};
         },
         false},
    };
    for (const Case& c : cases) {
        if (c.needsRoot && !root) continue;
        TempFolder runtime;
        const Fault fault = c.make(runtime.path());
        ScopedEnv xdg("XDG_RUNTIME_DIR", fault.runtimeFolder);
        const std::optional<std::string> problem = sessionProblem();
        ASSERT_TRUE(problem) << c.what;
        EXPECT_NE(problem->find(fault.named), std::string::npos) << c.what << ": " << *problem;
        std::unique_ptr<SharedSegment> segment;
        const std::string errors =
            errorsOf([&] { segment = SharedSegment::createOrOpen("engine", 4096); });
        EXPECT_FALSE(segment) << c.what;
        EXPECT_NE(errors.find(*problem), std::string::npos) << c.what << ": " << errors;
        // Refusing is not enough: no session folder may have been made through the link either. In
        // the other cases "elsewhere" does not exist and this holds anyway.
        EXPECT_FALSE(exists(runtime.file("elsewhere/" + session))) << c.what;
        chmod(runtime.path().c_str(), 0700);
    }
}

TEST(SharedSegment, LookingForASegmentOfASessionNotStartedLeavesNothingBehind) {
    // Moves to a session whose folder nobody has made yet; otherwise the last check could fail
    // because of an earlier segment.
    vn::test::newSession();
    std::unique_ptr<SharedSegment> found;
    // A segment that is not there is an ordinary answer for open(): null, with nothing printed.
    EXPECT_EQ(errorsOf([&] { found = SharedSegment::open("engine", 4096); }), "");
    EXPECT_FALSE(found);
    EXPECT_FALSE(exists(sessionFolder()));
}

TEST(SharedSegment, CreatedZeroedWhollyBackedAndSeenByASecondMapping) {
    constexpr std::size_t kSize = 1 << 20;
    auto first = SharedSegment::createOrOpen("seg-a", kSize);
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->created());
    struct stat st {};
    ASSERT_EQ(stat(sharedObjectName("seg-a").c_str(), &st), 0);
    // st_blocks counts units of 512 bytes, so 1 MiB needs at least 2048 of them. A sparse file
    // would report the full st_size but fewer blocks.
    EXPECT_GE(static_cast<std::size_t>(st.st_blocks) * 512, kSize);  // no page left to fault in
    auto* bytes = static_cast<unsigned char*>(first->data());
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[kSize - 1], 0);
    std::strcpy(reinterpret_cast<char*>(bytes), "shared");

    auto second = SharedSegment::open("seg-a", kSize);
    ASSERT_TRUE(second);
    EXPECT_FALSE(second->created());
    EXPECT_STREQ(static_cast<const char*>(second->data()), "shared");

    auto third = SharedSegment::createOrOpen("seg-a", kSize);
    ASSERT_TRUE(third);
    EXPECT_FALSE(third->created());
    SharedSegment::unlink("seg-a");
}

TEST(SharedSegment, AnotherSizeIsRefusedWhileInUseAndMadeAnewOnceUnused) {
    EXPECT_FALSE(SharedSegment::open("seg-missing", 4096));
    // A process of another build maps the segment in its size and keeps it.
    PeerProcess other({"map", "seg-b", "4096"});
    // Waits for the peer's report, so that the attempts below surely meet a segment in use.
    ASSERT_EQ(other.readLine(), "mapped");
    const std::string refusal = "session " + vn::test::session() + " is in use by another build";
    std::unique_ptr<SharedSegment> opened, created;
    const std::string errors = errorsOf([&] {
        opened = SharedSegment::open("seg-b", 8192);
        // Both attempts share one capture, so the check of the text shows that at least one of
        // them printed the refusal, not which one.
        created = SharedSegment::createOrOpen("seg-b", 8192);
    });
    EXPECT_FALSE(opened);
    EXPECT_FALSE(created);
    EXPECT_NE(errors.find(refusal), std::string::npos) << errors;
    struct stat st {};
    ASSERT_EQ(stat(sharedObjectName("seg-b").c_str(), &st), 0);
    // The refused attempts must leave the file's size alone. Had it been cut, the peer's access to
    // pages past the new end would raise SIGBUS.
    EXPECT_EQ(st.st_size, 4096);
    // The peer is let go and reaped before the next creation, because the segment counts as in use
    // as long as the peer maps it.
    other.closeInput();
    EXPECT_EQ(other.readLine(), "intact");
    EXPECT_EQ(other.wait(), 0);  // exited, not killed by SIGBUS

    // Nobody maps it now: a leftover, made anew in this build's size.
    auto fresh = SharedSegment::createOrOpen("seg-b", 8192);
    ASSERT_TRUE(fresh);
    EXPECT_TRUE(fresh->created());
    EXPECT_EQ(static_cast<unsigned char*>(fresh->data())[0], 0);
    SharedSegment::unlink("seg-b");
}

TEST(SharedSegment, AnObjectThatIsNoPrivateFileOfTheUserIsRefusedAndNeverMapped) {
    const bool root = geteuid() == 0;
    // The folders must be in order first, so that the refusals below can come only from the
    // planted object. The plants also need the session folder in place, as open() and mkfifo()
    // make no folders.
    ASSERT_FALSE(sessionProblem());
    const std::string path = sharedObjectName("engine");
    TempFolder elsewhere;
    const std::string target = elsewhere.file("private");
    struct Case {
        const char* what;
        std::function<void()> plant;
        bool needsRoot;
    };
    const auto makeFile = [&](mode_t mode) {
        close(open(path.c_str(), O_CREAT | O_WRONLY, 0600));
        // Sets the exact mode whatever the umask: 0666 at creation could end up as 0644.
        chmod(path.c_str(), mode);
    };
    const Case cases[] = {
        {"file open to others", [&] { makeFile(0666); }, false},
        {"file of another user",
         [&] {
             makeFile(0600);
             EXPECT_EQ(chown(path.c_str(), 65534, 65534), 0);
         },
         true},
        {"link to a private file of the user",
         [&] {
             // The target would pass if it were opened directly, so the link itself must be what
             // is refused.
             close(open(target.c_str(), O_CREAT | O_WRONLY, 0600));
             symlink(target.c_str(), path.c_str());
         },
         false},
        {"named pipe", [&] { mkfifo(path.c_str(), 0600); }, false},
    };
    for (const Case& c : cases) {
        if (c.needsRoot && !root) continue;
        // Clears the object of the round before. For a link this removes the link and not its
        // target; in a round with nothing there the failure is harmless.
        unlink(path.c_str());
        c.plant();
        std::unique_ptr<SharedSegment> segment;
        const std::string errors =
            errorsOf([&] { segment = SharedSegment::createOrOpen("engine", 4096); });
        EXPECT_FALSE(segment) << c.what;
        EXPECT_NE(errors.find(path + " is not a private file of this user"), std::string::npos)
            << c.what << ": " << errors;
        struct stat st {};
        // Planted files are empty, so a size of 4096 here would mean the refused call had grown
        // one. stat follows the link, so the target's size is checked too; a pipe counts as 0.
        EXPECT_EQ(stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? st.st_size : 0, 0)
            << c.what << ": resized";
    }
    unlink(path.c_str());
}

TEST(SharedSegment, AFullFileSystemIsAnErrorAtCreationNeverASignalLater) {
    SmallFileSystem small("1m");
    if (!small.ok()) GTEST_SKIP() << small.whyNot();
    ScopedEnv xdg("XDG_RUNTIME_DIR", small.path());
    std::unique_ptr<SharedSegment> big;
    const std::string errors =
        errorsOf([&] { big = SharedSegment::createOrOpen("big", std::size_t{4} << 20); });
    EXPECT_FALSE(big);
    EXPECT_NE(errors.find(sharedObjectName("big") + ": no room for 4 MB"), std::string::npos)
        << errors;
    EXPECT_NE(errors.find(std::strerror(ENOSPC)), std::string::npos) << errors;
    // The failed creation must take its file away again, or the name and the space would stay
    // taken.
    EXPECT_FALSE(exists(sharedObjectName("big")));

    // What fits is backed whole at once, so it can be used to its last byte.
    constexpr std::size_t kFits = 640 << 10;  // once, not twice
    auto fits = SharedSegment::createOrOpen("fits", kFits);
    ASSERT_TRUE(fits) << "nothing was left behind by the refused one";
    // Touches each byte: a page without backing would end the test with SIGBUS here.
    std::memset(fits->data(), 1, kFits);
    std::unique_ptr<SharedSegment> more;
    errorsOf([&] { more = SharedSegment::createOrOpen("more", kFits); });
    // Two segments of 655,360 bytes need 1,310,720, more than the 1,048,576 of the file system, so
    // the second is refused while the first is held.
    EXPECT_FALSE(more);
    EXPECT_FALSE(fits->back(0, std::size_t{2} << 20));
    // Runs while XDG_RUNTIME_DIR still points at the small file system, as the session's folder is
    // looked up through it.
    removeSessionObjects(vn::test::session());
}

TEST(Session, RemoveSessionObjectsRemovesEveryObjectOfTheSessionAndItsFolder) {
    auto a = SharedSegment::createOrOpen("rm-a", 4096);
    auto b = SharedSegment::createOrOpen("rm-b", 4096);
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(exists(sharedObjectName("rm-a")));
    // Both segments are still mapped at this point, so removal must not depend on their being
    // released.
    removeSessionObjects(vn::test::session());
    EXPECT_FALSE(exists(sharedObjectName("rm-a")));
    EXPECT_FALSE(exists(sharedObjectName("rm-b")));
    EXPECT_FALSE(exists(sessionFolder()));
}

TEST(Session, NewTestSessionStartsWithoutObjectsLeftUnderItsName) {
    // Test sessions are named "t<pid>-<n>": a killed earlier process with this pid left a
    // segment under the name this process takes next.
    const std::string current = vn::test::session();
    const std::size_t dash = current.rfind('-');
    ASSERT_NE(dash, std::string::npos);
    // Raises the number after the last dash by one: "t123-4" becomes "t123-5".
    const std::string next =
        current.substr(0, dash + 1) + std::to_string(std::stoi(current.substr(dash + 1)) + 1);
    setenv("VEXLOR_SESSION", next.c_str(), 1);
    ASSERT_NE(SharedSegment::createOrOpen("engine", 4096), nullptr);
    vn::test::newSession();
    // Guards the test's premise: had newSession() chosen another name, the missing object below
    // would prove nothing.
    ASSERT_EQ(vn::test::session(), next);
    EXPECT_FALSE(exists(sharedObjectName("engine")));
}

// Puts a mutex at the start of a fresh segment. The pointer leads into the mapping and is valid
// only as long as the segment member lives. It stays null when creation fails, so tests assert on
// it first. Each construction runs init(), so it must come before a peer locks the mutex.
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
    // Starts only after the second unlock. A mutex still held by the first thread would leave this
    // one blocked and the join below hanging.
    other = std::thread([&] {
        SharedLockGuard guard(*s.mutex);
        otherGotIt = true;
    });
    other.join();
    EXPECT_TRUE(otherGotIt);
    // An ordinary release must not be counted as the recovery of a dead holder.
    EXPECT_EQ(s.mutex->recoveries(), 0u);
}

TEST(SharedMutex, HolderKilledWhileLockedIsRecoveredByTheNextLocker) {
    MutexSegment s("mutex-kill");
    ASSERT_TRUE(s.mutex);
    test::PeerProcess holder({"lock", "mutex-kill"});
    // The kill may come only after this line is read, or the peer could die before it holds the
    // lock.
    ASSERT_EQ(holder.readLine(), "locked");
    holder.killHard();
    // Reaps the peer, so its death is complete before the lock below is tried.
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
        // While the thread runs, the file holds the word "running" instead of a number; the
        // extraction then fails and the loop reads the file afresh.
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
    // A plain string is enough, because both threads append to it only while they hold the mutex.
    std::string order;
    std::atomic<pid_t> waiterTid{0};
    s.mutex->lock();
    std::thread waiter([&] {
        // Published before the lock is tried, so a known thread id does not yet mean that the
        // thread waits; waitsInFutex() settles that.
        waiterTid = static_cast<pid_t>(syscall(SYS_gettid));
        SharedLockGuard guard(*s.mutex);
        order += 'W';
    });
    while (waiterTid == 0) std::this_thread::yield();
    ASSERT_TRUE(waitsInFutex(waiterTid));
    s.mutex->unlock();
    // Has to block until the waiter has had its turn. If the unlocker could take the mutex
    // straight back, the order would read "UW".
    s.mutex->lock();
    order += 'U';
    s.mutex->unlock();
    waiter.join();
    EXPECT_EQ(order, "WU");
}

// Its address also serves as the context argument, which lets countRepair() check that lock()
// passes the pointer through unchanged.
int gRepairs = 0;
void countRepair(void* context) {
    ++gRepairs;
    EXPECT_EQ(context, &gRepairs);
}
// SIGKILL cannot be caught, so the process ends inside the callback with the repair unfinished and
// the mutex still held.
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
        // Inherits the mutex from the killed peer and dies in the callback. The _exit below is
        // reached only if no repair ran, and then the WIFSIGNALED check fails.
        s.mutex->lock(&dieWhileRepairing, nullptr);
        _exit(0);
    }
    int status = 0;
    waitpid(repairer, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    gRepairs = 0;
    // The repair cut short does not count as done, so this locker runs it again and the count goes
    // from 0 to 1.
    s.mutex->lock(&countRepair, &gRepairs);
    s.mutex->unlock();
    EXPECT_EQ(gRepairs, 1);
    // The previous holder unlocked normally, so this lock must not call the repair and the count
    // stays at 1.
    s.mutex->lock(&countRepair, &gRepairs);
    s.mutex->unlock();
    EXPECT_EQ(gRepairs, 1);
}

}  // namespace
}  // namespace vn::platform
