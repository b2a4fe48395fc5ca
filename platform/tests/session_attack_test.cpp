// A session against another user of the machine, who tries what the session's objects once
// allowed: taking their names first, reading and writing them, and flooding the wake-ups.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/messages/messages.h"
#include "platform/shared_state/session.h"
#include "platform/shared_state/shared_segment.h"
#include "platform/tests/support/peer_process.h"
#include "platform/tests/support/test_env.h"
#include "tests/support/other_user.h"
#include "tests/support/test_session.h"

namespace vn::platform {
namespace {

namespace fs = std::filesystem;
using test::PeerProcess;
using vn::test::OtherUser;

// Asks for the path of an arbitrary object and cuts off its last part, so the tests follow the
// session's location wherever it is placed.
std::string sessionFolder() {
    const std::string any = sharedObjectName("x");
    return any.substr(0, any.rfind('/'));
}

// A newline at the end adds no empty line, so the size can be compared directly with the number of
// expected answers.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Every object in the session's folder is this user's and closed to everyone else.
void expectOnlyPrivateObjects() {
    for (const auto& e : fs::directory_iterator(sessionFolder())) {
        struct stat st {};
        // lstat looks at the entry itself, so a symbolic link is judged by its own owner and not
        // by its target's.
        ASSERT_EQ(lstat(e.path().c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, geteuid()) << e.path();
        // 077 covers the bits of group and others: mode 0600 passes, while 0640 leaves 040 and
        // fails.
        EXPECT_EQ(st.st_mode & 077, 0u) << e.path();
    }
}

// Needs a second account on the machine. Where none can be created, SetUp skips with the reason
// and the test body does not run, so the tests use other_ without checking it.
class SessionAttack : public testing::Test {
  protected:
    void SetUp() override {
        std::string whyNot;
        other_ = OtherUser::create(&whyNot);
        if (!other_) GTEST_SKIP() << whyNot;
    }
    // Runs the program as the other user to its end and returns what it printed, so its effects
    // are complete when this returns.
    std::string attack(const std::vector<std::string>& args) const {
        return other_->run(vn::test::attackerProgram(), args).output;
    }
    // An attacker that keeps what it made until the test ends.
    std::unique_ptr<PeerProcess> attackAndStay(const std::vector<std::string>& args) const {
        // The caller has to keep the returned process in a variable for as long as it needs what
        // the process holds.
        const auto c = other_->command(vn::test::attackerProgram(), args);
        return std::make_unique<PeerProcess>(c.program, c.args);
    }

    std::unique_ptr<OtherUser> other_;
};

TEST_F(SessionAttack, AnotherUserCanNeitherCreateNorReadNorBindTheSessionsObjects) {
    // The window and the segment come first, so that the session's folder exists and has objects
    // in it when the other user tries.
    ASSERT_NE(createWindow(), 0);
    auto engine = SharedSegment::createOrOpen("engine", 4096);
    ASSERT_TRUE(engine);
    const std::string folder = sessionFolder();
    // The parent folder. The last name below lies directly in it, beside the session's own folder,
    // so the refusal is checked one level up as well.
    const std::string sessions = folder.substr(0, folder.rfind('/'));
    const std::vector<std::string> names = {folder + "/engine", folder + "/messages",
                                            folder + "/host", folder + "/synthfwd",
                                            sessions + "/another"};
    std::vector<std::string> args = {"create"};
    args.insert(args.end(), names.begin(), names.end());
    const std::vector<std::string> lines = linesOf(attack(args));
    ASSERT_EQ(lines.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(lines[i], names[i] + " refused EACCES");
    EXPECT_EQ(attack({"read", folder + "/engine"}), "refused EACCES\n");
    EXPECT_EQ(attack({"bind", folder + "/wake.200.1"}), "refused EACCES\n");
    expectOnlyPrivateObjects();
}

TEST_F(SessionAttack, AFloodOfDatagramsFromAnotherUserReachesNoQueue) {
    const WindowHandle window = createWindow();
    ASSERT_NE(window, 0);
    Message m{};
    // Empties the queue first, so that a wake-up seen later can only come from something sent
    // after this point.
    while (MessageQueue::peek(m)) {
    }
    std::string socket;
    // Finds the wake-up socket by its prefix, since the rest of the name is not known here.
    for (const auto& e : fs::directory_iterator(sessionFolder()))
        if (e.path().filename().string().rfind("wake.", 0) == 0) socket = e.path();
    ASSERT_FALSE(socket.empty());
    EXPECT_EQ(attack({"flood", socket, "100000"}), "sent 0 refused 100000\n");
    pollfd p{MessageQueue::wakeFd(), POLLIN, 0};
    // A timeout of 0 only looks. That is enough because the flood has already ended when attack()
    // returns.
    EXPECT_EQ(poll(&p, 1, 0), 0) << "woken by the other user";
    // The queue must still work for its own user: one post wakes it, and that message is the next
    // one read.
    ASSERT_TRUE(postMessage(window, 0xC400, 1, 2));
    EXPECT_EQ(poll(&p, 1, 60000), 1);
    ASSERT_TRUE(MessageQueue::peek(m));
    EXPECT_EQ(m.message, 0xC400);
    EXPECT_EQ(MessageQueue::overflowCount(), 0u);
}

TEST_F(SessionAttack, ObjectsTakenFirstUnderTheFormerNamesChangeNothing) {
    // The names that a session's objects had in /dev/shm and in the abstract socket namespace,
    // where anyone could take them before the session's processes started.
    const std::string session = "attack-" + std::to_string(getpid());
    const std::string former = "vexlor." + std::to_string(geteuid()) + "." + session + ".";
    std::vector<std::string> planted;
    for (const char* purpose : {"engine", "messages", "host", "synthfwd"})
        planted.push_back("/dev/shm/" + former + purpose);
    std::vector<std::string> args = {"create"};
    args.insert(args.end(), planted.begin(), planted.end());
    // The premise of the test: creating these files has to succeed, or the names would not be
    // taken at all.
    for (const std::string& line : linesOf(attack(args)))
        EXPECT_NE(line.find(" created"), std::string::npos) << line;
    // A bound socket name lasts only as long as its process, so this one stays alive through the
    // whole exchange. Waiting for its line makes sure the name is taken before the session starts.
    const auto squatter = attackAndStay({"bind", "@" + former + "wake.0.1"});
    ASSERT_EQ(squatter->readLine(), "bound");

    // Switches to the new session only after its former names are occupied; the peer started below
    // has to see the same session name.
    test::ScopedEnv name("VEXLOR_SESSION", session);
    const uint16_t message = registerMessage("vnm_TestSquatted");
    ASSERT_NE(message, 0);
    PeerProcess receiver({"receive", std::to_string(message), "3"});
    // The receiver prints its window handle first and its result later, so the posts cannot start
    // before the window exists.
    const auto window = static_cast<WindowHandle>(std::stoi(receiver.readLine()));
    ASSERT_NE(window, 0);
    // The number goes into both parameters, which lets the receiver tell whether the three
    // messages came in order.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(postMessage(window, message, static_cast<uint16_t>(i), i));
    EXPECT_EQ(receiver.readLine(), "received 3 inorder");
    for (const std::string& path : planted) {
        // The files were created empty, so a size above 0 would mean that the session had sized or
        // written one of them.
        EXPECT_EQ(fs::file_size(path), 0u) << path << " was used";
        fs::remove(path);
    }
    removeSessionObjects(session);
}

TEST_F(SessionAttack, AFolderTakenFirstWhereTheSessionsFallBackIsRefusedNamingIt) {
    std::string whyNot;
    const auto victim = OtherUser::create(&whyNot);
    if (!victim) GTEST_SKIP() << whyNot;
    // The victim has no runtime folder (it never logged in): its sessions fall back here.
    const std::string fallback = "/dev/shm/vexlor-" + std::to_string(victim->uid());
    if (!fs::is_directory("/dev/shm")) GTEST_SKIP() << "no /dev/shm";
    // Mode 777 lets the victim write into the folder, so the refusal has to come from the check of
    // owner and mode and not from a failed access.
    ASSERT_EQ(attack({"mkdir", fallback, "777"}), "made\n");
    const std::string peer = vn::test::binDir() + "/vn_platform_peer";
    const std::vector<std::string> env = {"VEXLOR_SESSION=victim"};
    const OtherUser::Result refused = victim->run(peer, {"window"}, env);
    EXPECT_NE(refused.output.find(fallback + " is not a private folder of this user (owner uid " +
                                  std::to_string(other_->uid()) + ", mode 0777): refused"),
              std::string::npos)
        << refused.output;
    // The output holds the complaint as well, so the handle is taken from the last line; 0 means
    // that no window was created.
    EXPECT_EQ(linesOf(refused.output).back(), "0");

    // The way out the refusal points to: a private runtime folder.
    test::TempFolder runtime;
    // The folder was made by the test's own user, and a runtime folder has to belong to the one
    // who uses it.
    ASSERT_EQ(chown(runtime.path().c_str(), victim->uid(), victim->gid()), 0);
    const OtherUser::Result served = victim->run(
        peer, {"window"}, {"VEXLOR_SESSION=victim", "XDG_RUNTIME_DIR=" + runtime.path()});
    // A single line is the handle alone, with no complaint before it. The fallback folder is still
    // occupied at this point, so it was not needed.
    EXPECT_EQ(linesOf(served.output).size(), 1u) << served.output;
    EXPECT_NE(linesOf(served.output).front(), "0") << served.output;
    fs::remove_all(fallback);
}

}  // namespace
}  // namespace vn::platform
