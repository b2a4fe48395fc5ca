/*
 * Exercises TIniFile on real files: lookups by section and key, the exact text a write leaves, and
 * the cases in which a write must throw and leave the file as it was. The base fixture gives a
 * test its own scratch folder, and write() and read() pass raw bytes, so order and line ends
 * count. A writer locks a ".lock" file beside the INI file, and later tests hold that lock from
 * outside to make the write fail. The derived fixture does so from a process of a second user.
 */
#include "platform/gui/ini_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/tests/support/peer_process.h"
#include "tests/support/other_user.h"

using vn::gui::TIniFile;
namespace fs = std::filesystem;

namespace {

class IniFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Process id and test name keep the folders of parallel runs apart; remove_all then clears
        // what an aborted run with the same id may have left.
        dir_ = fs::temp_directory_path() /
               ("vn-ini-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string path() const { return (dir_ / "test.ini").string(); }
    // The stream is a temporary that closes at the end of the statement, so the text is in the
    // file before a TIniFile reads it.
    void write(const std::string& text) { std::ofstream(path(), std::ios::binary) << text; }
    std::string read() const {
        std::ifstream in(path(), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    fs::path dir_;
};

}  // namespace

TEST_F(IniFileTest, NamesCompareWithoutCaseAndValuesStayRaw) {
    write("[Sect]\r\nKey = \"quoted\", a\\b %x \r\n;comment=no\r\nkey=second\r\n");
    const TIniFile ini(path());
    // The value loses the blank before \r\n but keeps quotes, comma, backslash and percent sign.
    // Of the two keys that differ only in case the first one answers, while ReadSection lists both
    // as spelled.
    EXPECT_EQ(ini.ReadString("SECT", "KEY", "?"), "\"quoted\", a\\b %x");
    EXPECT_EQ(ini.ReadString("sect", "comment", "?"), "?");
    EXPECT_EQ(ini.ReadSection("sect"), (std::vector<std::string>{"Key", "key"}));
    EXPECT_EQ(ini.ReadString("missing", "key", "dflt"), "dflt");
}

TEST_F(IniFileTest, SectionValuesCutAt255AndSkipEmpty) {
    write("[S]\nLONG=" + std::string(300, 'v') + "\nEMPTY=\nA=1\n");
    const TIniFile ini(path());
    const auto lines = ini.ReadSectionValues("S");
    ASSERT_EQ(lines.size(), 2u);
    // The limit counts the value alone: 300 characters become 255, and with "LONG=" in front the
    // line has 260. A key with an empty value gives no line at all.
    EXPECT_EQ(lines[0], "LONG=" + std::string(255, 'v'));
    EXPECT_EQ(lines[1], "A=1");
}

TEST_F(IniFileTest, KeyNamesAreListedUpTo8192Bytes) {
    std::string text = "[S]\n";
    for (int i = 0; i < 1000; ++i)
        text += "KEY" + std::to_string(10000 + i) + "=x\n";  // 9 bytes each
    write(text);
    // A name such as KEY10000 has 8 characters and takes one byte more, so 910 whole names (8190
    // bytes) fit and the other 90 are left out.
    EXPECT_EQ(TIniFile(path()).ReadSection("S").size(), 8192u / 9);
}

TEST_F(IniFileTest, WritesCreateFileAndSectionAndKeepOtherLines) {
    TIniFile ini(path());
    ini.WriteString("First", "A", "1");
    ini.WriteString("Second", "B", "2");
    // The section is found without regard to case, and the new key goes after its last key, before
    // the blank line that parts it from [Second]. The next write replaces the line "A=1" and takes
    // over the caller's spelling "a".
    ini.WriteString("first", "C", "3");
    ini.WriteString("FIRST", "a", "4");
    EXPECT_EQ(read(), "[First]\na=4\nC=3\n\n[Second]\nB=2\n");
    ini.DeleteKey("first", "C");
    EXPECT_EQ(read(), "[First]\na=4\n\n[Second]\nB=2\n");
    // Nothing beside the file but its lock, which only this user can open.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"test.ini", "test.ini.lock"}));
    struct stat st {};
    ASSERT_EQ(::stat((path() + ".lock").c_str(), &st), 0);
    // The mask drops the file type but keeps the setuid, setgid and sticky bits, so none of those
    // may be set either.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST_F(IniFileTest, LineBreaksInAWriteAreRefusedAndTheFileKept) {
    write("[S]\nA=1\n");
    TIniFile ini(path());
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    };
    // The break sits in the value, the key and the section name in turn. Written as given, the
    // first case would add a section [Other]; a lone \r counts as a break too.
    const Case cases[] = {
        {"S", "B", "x\n[Other]\nKEY=y"},
        {"S", "B\rC", "v"},
        {"S]\n[T", "B", "v"},
    };
    for (const Case& c : cases) {
        try {
            ini.WriteString(c.section, c.key, c.value);
            ADD_FAILURE() << c.key;
        } catch (const std::exception& e) {
            EXPECT_EQ(std::string(e.what()), "Unable to write to " + path());
        }
    }
    EXPECT_EQ(read(), "[S]\nA=1\n");
}

TEST_F(IniFileTest, AWriterThatCannotGetTheLockFailsInsteadOfHanging) {
    write("[S]\nA=1\n");
    TIniFile ini(path());
    ini.WriteString("S", "B", "2");
    // An flock belongs to the open file description, so this separate open conflicts with the
    // writer although both are in one process. The write above must come first: it creates the
    // lock file, and this open has no O_CREAT.
    const int holder = ::open((path() + ".lock").c_str(), O_RDONLY);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    try {
        ini.WriteString("S", "C", "3");
        ADD_FAILURE() << "the write did not fail";
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to write to " + path());
    }
    EXPECT_EQ(read(), "[S]\nA=1\nB=2\n");
    ::close(holder);
    // Closing the descriptor released the lock, so the very write that was refused now goes
    // through.
    ini.WriteString("S", "C", "3");
    EXPECT_EQ(read(), "[S]\nA=1\nB=2\nC=3\n");
}

// Another user of the machine, where the INI file lies in a folder that user can reach.
class IniFileAttack : public IniFileTest {
  protected:
    // The base SetUp comes first because it makes dir_. A skip here also skips the test body, so
    // tests may use other_ without a null check. The folder then becomes readable and searchable
    // for others, but not writable.
    void SetUp() override {
        IniFileTest::SetUp();
        std::string whyNot;
        other_ = vn::test::OtherUser::create(&whyNot);
        if (!other_) GTEST_SKIP() << whyNot;
        fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
    }
    // The attacker holding the lock file until the end of the test.
    std::unique_ptr<vn::platform::test::PeerProcess> hold(const std::string& lockPath) {
        // The peer's first output line is "held" or "refused EACCES"; read it before relying on
        // the lock, or the write may run before the lock is taken.
        const auto c = other_->command(vn::test::attackerProgram(), {"hold", lockPath});
        return std::make_unique<vn::platform::test::PeerProcess>(c.program, c.args);
    }
    // As in /tmp, users may create files here, but the sticky bit keeps them from removing those
    // of others. A second call finds the folder there and returns the same path.
    std::string sticky() {
        const fs::path folder = dir_ / "shared";
        fs::create_directory(folder);
        fs::permissions(folder, fs::perms::all | fs::perms::sticky_bit);
        return folder.string();
    }
    std::unique_ptr<vn::test::OtherUser> other_;
};

TEST_F(IniFileAttack, AnotherUserCanNeitherHoldTheLockNorAnOldOneThatWasOpenToOthers) {
    TIniFile ini(path());
    ini.WriteString("S", "A", "1");
    // The folder can be reached by the other user, so the refusal comes from the mode of the lock
    // file itself.
    EXPECT_EQ(hold(path() + ".lock")->readLine(), "refused EACCES");

    // A lock left readable by an older build, held by the other user: replaced, not waited on.
    ::chmod((path() + ".lock").c_str(), 0644);
    const auto holder = hold(path() + ".lock");
    ASSERT_EQ(holder->readLine(), "held");
    // The peer's lock stays with the old file, so this write can succeed only by not waiting for
    // that one.
    ini.WriteString("S", "B", "2");
    EXPECT_EQ(read(), "[S]\nA=1\nB=2\n");
}

TEST_F(IniFileAttack, InASharedFolderNeitherAPlantedLinkNorAForeignLockIsFollowedOrWaitedOn) {
    const std::string secret = (dir_ / "secret").string();
    std::ofstream(secret) << "private\n";
    ::chmod(secret.c_str(), 0600);
    // The link is made by the other user and leads to a file only this user may open, so a write
    // that followed it would use this user's rights.
    const std::string planted = sticky() + "/vexlor2.ini";
    ASSERT_EQ(other_->run(vn::test::attackerProgram(), {"link", secret, planted}).output,
              "linked\n");
    const std::string held = sticky() + "/other.ini";
    const auto holder = hold(held + ".lock");
    ASSERT_EQ(holder->readLine(), "held");
    for (const std::string& target : {planted, held}) {
        try {
            TIniFile(target).WriteString("S", "A", "1");
            ADD_FAILURE() << target << ": written";
        } catch (const std::exception& e) {
            EXPECT_EQ(std::string(e.what()), "Unable to write to " + target);
        }
    }
    std::ifstream in(secret);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "private");
    // The refusal comes before anything is created: a failed write leaves no empty INI file
    // behind.
    EXPECT_FALSE(fs::exists(held));
}
