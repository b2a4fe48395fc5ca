/*
 * Drives the engine binding through a small fake library and checks what a client relies on:
 * loading and refusal, name look-up, argument passing, missing exports, message ids and unloading.
 * The bound entries and message ids are globals, so a test that loads the engine changes them for
 * the whole process, and the fixture unloads again afterwards. The fake returns simple functions
 * of its arguments, which lets a result show both that the right export ran and that its arguments
 * arrived in order.
 */
#include "client/engine_binding.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "platform/messages/messages.h"
#include "platform/modules/module.h"

namespace vn::client {
namespace {

const std::string kFakeDir = VN_FAKE_ENGINE_DIR;

// mkdtemp writes the chosen name over the X's, so the pattern must be a writable array. If it
// fails, the path returned names a folder that should not exist, and loading from it fails as
// well.
std::string makeEmptyFolder() {
    char pattern[] = "/tmp/vn-client-test-XXXXXX";
    const char* dir = mkdtemp(pattern);
    return dir ? std::string(dir) + "/" : std::string("/nonexistent-vn-folder/");
}

class EngineBindingTest : public testing::Test {
  protected:
    // Runs even when an ASSERT ends the test early, so no bound entry leaks into the next test.
    void TearDown() override { UnloadEngine(); }
};

TEST_F(EngineBindingTest, FolderWithoutLibraryLoadsNothing) {
    const std::string dir = makeEmptyFolder();
    EXPECT_FALSE(LoadEngine(dir));
    for (std::size_t i = 0; i < entryCount(); ++i) EXPECT_FALSE(entryAt(i).bound()) << i;
    rmdir(dir.c_str());
}

TEST_F(EngineBindingTest, TooLongFolderIsRefused) {
    EXPECT_FALSE(LoadEngine(kFakeDir + std::string(300, 'x') + "/"));
    EXPECT_FALSE(vnMidiInited.bound());
}

TEST_F(EngineBindingTest, TableHoldsEveryBoundNameOnceInBindingOrder) {
    ASSERT_EQ(entryCount(), 179u);
    std::set<std::string> names;
    for (std::size_t i = 0; i < entryCount(); ++i) names.insert(entryAt(i).name());
    // A set drops duplicates, so 179 distinct names from 179 entries means that none is repeated.
    EXPECT_EQ(names.size(), 179u);
    // Positions at the start, middle and end catch an insertion that is balanced by a removal
    // elsewhere.
    EXPECT_STREQ(entryAt(0).name(), "vnCloseMidi");
    EXPECT_STREQ(entryAt(87).name(), "vnqeuepatplay");
    EXPECT_STREQ(entryAt(178).name(), "vnSendShort");

    // The 70 names of the engine and 4 of the clients, once each, in the order of their list.
    std::vector<std::string> listed;
    // The list macro calls one macro for engine names and another for client names. Both append to
    // the same vector, which keeps the list's order, and the second also counts.
    int clientOnly = 0;
#define VN_ENGINE_NAME(index, name) listed.push_back(#name);
#define VN_CLIENT_NAME(name) listed.push_back(#name), ++clientOnly;
    VN_MESSAGE_NAMES(VN_ENGINE_NAME, VN_CLIENT_NAME)
#undef VN_CLIENT_NAME
#undef VN_ENGINE_NAME
    EXPECT_EQ(clientOnly, 4);
    ASSERT_EQ(messageCount(), 74u);
    ASSERT_EQ(listed.size(), 74u);
    std::set<std::string> messages;
    for (std::size_t i = 0; i < messageCount(); ++i) {
        EXPECT_EQ(messageNameAt(i), listed[i]) << i;
        messages.insert(messageNameAt(i));
    }
    EXPECT_EQ(messages.size(), 74u);
}

TEST_F(EngineBindingTest, NamesBindWhateverTheirCase) {
    ASSERT_TRUE(LoadEngine(kFakeDir));
    // The library exports upper-case names; the table asks in mixed and lower case.
    EXPECT_TRUE(vnMidiInited.bound());
    EXPECT_TRUE(vnqeuepatplay.bound());
    EXPECT_TRUE(vnSetCLockMode.bound());
    EXPECT_TRUE(vnGetCLockMode.bound());

    EXPECT_EQ(vnMidiInited(), 1);
    // The fake computes 3 * 1000 + 7, so swapped arguments would give 7003 instead.
    EXPECT_EQ(vnGetSongCell(3, 7), 3007);
    vnSetCLockMode(2);
    EXPECT_EQ(vnGetCLockMode(), 2);
    vnqeuepatplay(0, 0, 0, 0, 0);
    // Loading the library again gives access to the copy the binding already uses, so the counter
    // read here is the one that vnqeuepatplay raised. The extra load is paired with freeModule
    // below.
    const platform::ModuleHandle same = platform::loadModule((kFakeDir + "VNSEQ001.DLL").c_str());
    auto plays = reinterpret_cast<int (*)()>(platform::moduleSymbol(same, "FakeQueuedPlays"));
    ASSERT_NE(plays, nullptr);
    EXPECT_EQ(plays(), 1);
    platform::freeModule(same);
}

TEST_F(EngineBindingTest, StringsAndRecordsCrossAsPointers) {
    ASSERT_TRUE(LoadEngine(kFakeDir));
    const platform::ShortString name("Bass line");
    EXPECT_EQ(vnSetTrkName(0, &name), 1);
    platform::ShortString back;
    vnGetTrkName(0, &back);
    EXPECT_EQ(back.view(), "Bass line");

    // The fake clears the record, then stores the index in action and 7 in trigger. A 5 and a 7
    // here show that both the index and the pointer came through.
    CommandRecord cmd{};
    vnGetCmd(5, &cmd);
    EXPECT_EQ(cmd.action, 5);
    EXPECT_EQ(cmd.trigger, 7);
}

TEST_F(EngineBindingTest, MissingExportStaysNullAndCallsDoNothing) {
    ASSERT_TRUE(LoadEngine(kFakeDir));
    EXPECT_FALSE(vnGetTempo.bound());
    EXPECT_FALSE(vnGetNumOutDevs.bound());

    testing::internal::CaptureStderr();
    EXPECT_EQ(vnGetTempo(0), 0);
    EXPECT_EQ(vnGetTempo(1), 0);
    vnStartPlay();
    const std::string err = testing::internal::GetCapturedStderr();
    // Reported once per entry, however often it is called.
    EXPECT_NE(err.find("vnGetTempo"), std::string::npos);
    // The first and the last occurrence coincide when the name was printed once for the two calls.
    EXPECT_EQ(err.find("vnGetTempo"), err.rfind("vnGetTempo"));
    EXPECT_NE(err.find("vnStartPlay"), std::string::npos);
}

TEST_F(EngineBindingTest, MessageIdsMatchWhatAnyProgramRegisters) {
    ASSERT_TRUE(LoadEngine(kFakeDir));
    for (std::size_t i = 0; i < messageCount(); ++i) {
        // Checked first because two failed registrations would both give 0 and pass the comparison
        // below.
        EXPECT_NE(messageIdAt(i), 0) << messageNameAt(i);
        EXPECT_EQ(messageIdAt(i), platform::registerMessage(messageNameAt(i))) << messageNameAt(i);
    }
    EXPECT_EQ(vnm_SETSONGCELL, platform::registerMessage("vnm_SETSONGCELL"));
    EXPECT_NE(vnm_HELPON, vnm_HELPOFF);
}

TEST_F(EngineBindingTest, UnloadUnbindsAndKeepsMessageIds) {
    ASSERT_TRUE(LoadEngine(kFakeDir));
    // Copied before unloading, since vnm_SHUTDOWN is itself the variable under test.
    const uint16_t shutdown = vnm_SHUTDOWN;
    UnloadEngine();
    EXPECT_FALSE(vnMidiInited.bound());
    testing::internal::CaptureStderr();
    EXPECT_EQ(vnMidiInited(), 0);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(vnm_SHUTDOWN, shutdown);
}

TEST_F(EngineBindingTest, UnloadWithoutLibraryDoesNothing) {
    UnloadEngine();
    UnloadEngine();
    EXPECT_FALSE(vnMidiInited.bound());
}

TEST_F(EngineBindingTest, LoadingTwiceKeepsTheEngineUsable) {
    ASSERT_TRUE(LoadEngine(kFakeDir));
    ASSERT_TRUE(LoadEngine(kFakeDir));
    EXPECT_EQ(vnGetSongCell(1, 2), 1002);
    // One unload must be enough after two loads; the second load may not leave a binding behind.
    UnloadEngine();
    EXPECT_FALSE(vnGetSongCell.bound());
}

TEST(ClientProgramFolder, EndsWithSeparatorAndHoldsThisProgram) {
    const std::string dir = programFolder();
    // An assertion, because back() on an empty string is undefined.
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.back(), '/');
    // The program's file name is written out here, so it must follow the name of the test's
    // executable.
    EXPECT_EQ(access((dir + "client_engine_binding_test").c_str(), X_OK), 0);
}

}  // namespace
}  // namespace vn::client
