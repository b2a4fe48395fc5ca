// The atomic save of every file the programs write: against links planted by another user and
// against savers that were killed.
#include "platform/core/atomic_save.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/io_error.h"
#include "platform/tests/support/peer_process.h"
#include "platform/tests/support/test_env.h"
#include "tests/support/other_user.h"

namespace vn::platform {
namespace {

using test::PeerProcess;
using test::TempFolder;
using vn::test::OtherUser;

// A view, not a copy: the text has to outlive its use. A temporary made from a literal lives until
// the end of the full expression, which covers the save it is passed to.
std::span<const uint8_t> bytesOf(const std::string& text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// The unnamed stream is closed at the end of its statement, so the bytes are in the file before
// chmod. The mode is set that way because the umask would cut down a mode given at creation.
void writeText(const std::string& path, const std::string& text, mode_t mode = 0600) {
    std::ofstream(path, std::ios::binary) << text;
    chmod(path.c_str(), mode);
}

// A file that can't be opened reads as an empty string, so a missing file fails a comparison with
// expected text.
std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Hidden names are included, which is how a leftover temporary file shows up. Sorting is needed
// because the directory's own order is unspecified.
std::vector<std::string> entries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Looks at a link itself, not at what it names. If the call fails the struct stays zero, so the
// mode checks fail too.
struct stat lstatOf(const std::string& path) {
    struct stat st {};
    lstat(path.c_str(), &st);
    return st;
}

TEST(AtomicSave, ReplacesTheFileKeepsItsModeAndLeavesNoTemporaryFile) {
    TempFolder folder;
    const std::string song = folder.file("song");
    writeText(song, "old", 0640);
    saveAtomically(song, bytesOf("new"));
    EXPECT_EQ(readText(song), "new");
    // The mask keeps the permission and special bits and drops the file type.
    EXPECT_EQ(lstatOf(song).st_mode & 07777, 0640u);
    const std::string fresh = folder.file("fresh");
    // A file that didn't exist takes the mode passed in, less the umask: 0664 without 022 is 0644.
    // The process's own umask is put back right after the save.
    const mode_t mask = umask(022);
    saveAtomically(fresh, bytesOf("x"), 0664);
    umask(mask);
    EXPECT_EQ(lstatOf(fresh).st_mode & 07777, 0644u);
    EXPECT_EQ(entries(folder.path()), (std::vector<std::string>{"fresh", "song"}));
}

TEST(AtomicSave, APieceWiseSaveReplacesOnlyOnCommitWithTheModeItIsGiven) {
    TempFolder folder;
    const std::string program = folder.file("program");
    writeText(program, "old", 0600);
    {
        // Goes out of scope without a commit, which has to discard the half-written bytes and the
        // temporary file with them.
        AtomicSave abandoned(program);
        abandoned.write(bytesOf("half"));
    }
    EXPECT_EQ(readText(program), "old");
    EXPECT_EQ(entries(folder.path()), std::vector<std::string>{"program"});

    AtomicSave save(program);
    save.write(bytesOf("new "));
    save.write(bytesOf("bytes"));
    save.setMode(0755);
    // Everything is written and the mode is set, yet readers still see the old file until the
    // commit.
    EXPECT_EQ(readText(program), "old");
    save.commit();
    EXPECT_EQ(readText(program), "new bytes");
    EXPECT_EQ(lstatOf(program).st_mode & 07777, 0755u);
    EXPECT_EQ(entries(folder.path()), std::vector<std::string>{"program"});
}

TEST(AtomicSave, TemporaryNamesAreKnownOnlyInTheirOwnForm) {
    struct Case {
        const char* name;
        pid_t owner;
    };
    // The accepted form is a dot, the target's name (which may be empty, as in the second row),
    // ".vnsave-", a process number above zero, a hyphen and sixteen hexadecimal digits. The answer
    // is the process number, or 0 for a name that isn't a temporary file of a save.
    const Case cases[] = {
        {".song.vnk.vnsave-4321-0123456789abcdef", 4321},
        {"..vnsave-7-ffffffffffffffff", 7},
        {"song.vnk.vnsave-4321-0123456789abcdef", 0},   // not hidden
        {".song.vnk.vnsave-4321-0123456789abcdeg", 0},  // not hexadecimal
        {".song.vnk.vnsave-4321-0123456789abcde", 0},   // too short
        {".song.vnk.vnsave--0123456789abcdef", 0},      // no process
        {".song.vnk.vnsave-0-0123456789abcdef", 0},
        {".song.vnk.vnsave-12x-0123456789abcdef", 0},
        {".song.vnk.tmp4321-0-0", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(saveTemporaryOwner(c.name), c.owner) << c.name;
}

// A process that has ended and been reaped: its number names no process.
pid_t deadProcess() {
    const pid_t pid = fork();
    // _exit leaves at once, without running the exit handlers and flushing the buffers copied from
    // the test process.
    if (pid == 0) _exit(0);
    // Until it is reaped, an ended child still occupies its process number and would look alive.
    waitpid(pid, nullptr, 0);
    return pid;
}

std::string temporaryOf(pid_t pid) {
    return ".song.vnsave-" + std::to_string(pid) + "-0123456789abcdef";
}

TEST(AtomicSave, TemporaryFilesOfDeadSaversGoWithTheNextSaveInTheirFolder) {
    TempFolder folder, other;
    const pid_t dead = deadProcess();
    // A child that only sleeps, so that its number names a running process until the test kills
    // it.
    const pid_t live = fork();
    if (live == 0) {
        pause();
        _exit(0);
    }
    const std::string deadName = temporaryOf(dead);
    writeText(folder.file(deadName), "left by a killed save");
    writeText(folder.file(temporaryOf(live)), "being written");
    // Of a saver in another process-id space: its number means nothing here, its lock does.
    const std::string lockedName = ".locked.vnsave-" + std::to_string(dead) + "-0123456789abcdef";
    writeText(folder.file(lockedName), "being written elsewhere");
    // The lock belongs to this open descriptor, so it has to stay open until the save has been
    // checked; closing it gives the lock up.
    const int lock = open(folder.file(lockedName).c_str(), O_RDONLY);
    ASSERT_EQ(flock(lock, LOCK_EX), 0);
    // The link dangles, since its target is never made. It has to stay although its name has the
    // right form and a dead owner.
    const std::string linkName = ".link.vnsave-" + std::to_string(dead) + "-0123456789abcdef";
    ASSERT_EQ(symlink(other.file("target").c_str(), folder.file(linkName).c_str()), 0);
    // The last character is g, so the name isn't in the form of a temporary file, dead owner or
    // not.
    const std::string lookAlike = ".song.vnsave-" + std::to_string(dead) + "-0123456789abcdeg";
    writeText(folder.file(lookAlike), "not ours");
    std::string foreignName;
    // Only root can give a file to another user, so this part is left out for ordinary users and
    // foreignName stays empty.
    if (geteuid() == 0) {
        foreignName = ".foreign.vnsave-" + std::to_string(dead) + "-0123456789abcdef";
        writeText(folder.file(foreignName), "another user's");
        ASSERT_EQ(chown(folder.file(foreignName).c_str(), 65534, 65534), 0);
    }
    writeText(other.file(deadName), "in another folder");

    saveAtomically(folder.file("song"), bytesOf("saved"));

    // Only the temporary file of the dead saver is gone; the same name in the other folder stays,
    // as the clean-up is limited to the folder saved into.
    std::vector<std::string> kept = {"song", temporaryOf(live), lockedName, linkName, lookAlike};
    if (!foreignName.empty()) kept.push_back(foreignName);
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(entries(folder.path()), kept);
    EXPECT_EQ(entries(other.path()), std::vector<std::string>{deadName});
    close(lock);
    kill(live, SIGKILL);
    waitpid(live, nullptr, 0);
}

TEST(AtomicSave, ASaverKilledInsideTheSaveLeavesAPrivateFileThatTheNextSaveRemoves) {
    TempFolder folder;
    const std::string song = folder.file("song");
    writeText(song, "before", 0644);
    // The peer is ended by SIGXFSZ, the signal for writing past the file size limit, so it dies in
    // the middle of a save and gets no chance to clean up.
    PeerProcess saver({"save-over-limit", song});
    const int status = saver.wait();
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "status " << status;
    const std::vector<std::string> left = entries(folder.path());
    // Exactly the song and one temporary file; the line below relies on there being two entries.
    ASSERT_EQ(left.size(), 2u);
    const std::string temporary = left[0] == "song" ? left[1] : left[0];
    EXPECT_EQ(saveTemporaryOwner(temporary), saver.pid()) << temporary;
    // Private while it is written, whatever the target's mode.
    EXPECT_EQ(lstatOf(folder.file(temporary)).st_mode & 07777, 0600u);
    EXPECT_EQ(readText(song), "before");

    // The saver was reaped by wait(), so its number no longer names a process and its file may be
    // removed.
    saveAtomically(song, bytesOf("after"));
    EXPECT_EQ(entries(folder.path()), std::vector<std::string>{"song"});
    EXPECT_EQ(readText(song), "after");
}

// Gives each test a second user and a private file that links can point to. Where no other user
// can be had, the skip in SetUp keeps the test body from running.
class AtomicSaveLinks : public testing::Test {
  protected:
    void SetUp() override {
        std::string whyNot;
        other_ = OtherUser::create(&whyNot);
        if (!other_) GTEST_SKIP() << whyNot;
        // Reachable by the other user, as a shared folder of the machine is.
        chmod(base_.path().c_str(), 0755);
        // Closed to the other user, who can still make a link that names the file inside.
        ASSERT_EQ(mkdir(privateFolder().c_str(), 0700), 0);
        writeText(privateFile(), "secret");
    }
    std::string privateFolder() const { return base_.file("private"); }
    std::string privateFile() const { return base_.file("private/file"); }

    std::unique_ptr<OtherUser> other_;
    TempFolder base_;
};

TEST_F(AtomicSaveLinks, ALinkIsFollowedOnlyWhereTheKernelsProtectedLinksRuleAllowsIt) {
    struct Case {
        const char* what;
        mode_t folderMode;
        bool folderOfOther;
        bool linkOfOther;
        bool linkOnTheWay;  // the link names a folder of the path, not the file
        bool follows;
    };
    // Another user's link is refused where others than the folder's owner may write and the link
    // isn't the folder owner's. So 0770 is refused without a sticky bit, 0755 is followed because
    // only its owner could have put the link there, and in the fifth row the folder and the link
    // have the same owner.
    const Case cases[] = {
        {"own link in a sticky folder", 01777, false, false, false, true},
        {"another user's link in a sticky folder", 01777, false, true, false, false},
        {"another user's link in a folder its group may write", 0770, false, true, false, false},
        {"another user's link in a folder only its owner writes", 0755, false, true, false, true},
        {"the link of the sticky folder's owner", 01777, true, true, false, true},
        {"another user's link to a folder on the way", 01777, false, true, true, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string shared = base_.file("shared" + std::to_string(n++));
        ASSERT_EQ(mkdir(shared.c_str(), 0700), 0);
        // Set separately because mkdir's mode is subject to the umask.
        chmod(shared.c_str(), c.folderMode);
        if (c.folderOfOther) {
            ASSERT_EQ(chown(shared.c_str(), other_->uid(), other_->gid()), 0);
        }
        const std::string link = shared + (c.linkOnTheWay ? "/folder" : "/song");
        ASSERT_EQ(symlink((c.linkOnTheWay ? privateFolder() : privateFile()).c_str(), link.c_str()),
                  0);
        if (c.linkOfOther) {
            // lchown changes the link itself; chown would follow it and give away the private
            // file.
            ASSERT_EQ(lchown(link.c_str(), other_->uid(), other_->gid()), 0);
        }
        // Both forms lead to the same private file: either the last part of the path is the link,
        // or the link stands for the folder and "/file" follows it.
        const std::string path = c.linkOnTheWay ? link + "/file" : link;
        // A case that follows its link overwrites the file, so each case starts from "secret"
        // again.
        writeText(privateFile(), "secret");
        try {
            saveAtomically(path, bytesOf("song"));
            EXPECT_TRUE(c.follows) << c.what << ": followed";
        } catch (const IoError& e) {
            EXPECT_FALSE(c.follows) << c.what << ": " << e.what();
            // The refusal carries the path as the caller gave it, not the one the link leads to.
            EXPECT_EQ(e.errorNumber(), EACCES) << c.what;
            EXPECT_EQ(e.path(), path) << c.what;
        }
        EXPECT_EQ(readText(privateFile()), c.follows ? "song" : "secret") << c.what;
        // A followed link isn't replaced by the saved file: the new content lands at its target
        // and the link stays. The two checks after this show that no temporary file remains on
        // either side.
        EXPECT_TRUE(S_ISLNK(lstatOf(link).st_mode)) << c.what;
        EXPECT_EQ(entries(shared).size(), 1u) << c.what;
        EXPECT_EQ(entries(privateFolder()), std::vector<std::string>{"file"}) << c.what;
    }
}

// The table above changes the owner of links it made itself; here a process running as the other
// user makes the link.
TEST_F(AtomicSaveLinks, ALinkPlantedByAnotherUserInAStickyFolderIsNotFollowed) {
    const std::string sticky = base_.file("sticky");
    ASSERT_EQ(mkdir(sticky.c_str(), 0700), 0);
    chmod(sticky.c_str(), 01777);
    const std::string planted = sticky + "/song.vnk";
    const auto planting =
        other_->run(vn::test::attackerProgram(), {"link", privateFile(), planted});
    ASSERT_EQ(planting.output, "linked\n");
    EXPECT_THROW(saveAtomically(planted, bytesOf("song")), IoError);
    EXPECT_EQ(readText(privateFile()), "secret");
    // The refused save left the planted link in place, still owned by its maker.
    EXPECT_EQ(lstatOf(planted).st_uid, other_->uid());

    // The user's own link there is followed as before.
    const std::string mine = sticky + "/mine.vnk";
    ASSERT_EQ(symlink(privateFile().c_str(), mine.c_str()), 0);
    saveAtomically(mine, bytesOf("song"));
    EXPECT_EQ(readText(privateFile()), "song");
    EXPECT_EQ(entries(sticky), (std::vector<std::string>{"mine.vnk", "song.vnk"}));
}

}  // namespace
}  // namespace vn::platform
