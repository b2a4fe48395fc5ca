// The files the build makes for the installer's table: the two command maps and the read-me.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "installer/tests/install_fakes.h"
#include "tests/support/test_session.h"

namespace vn::installer {
namespace {

using test::readFile;

// The first six bytes of a record, in file order. Records are eight bytes long, and the last two
// are not read.
struct Command {
    uint8_t device, status, data1, trigger, action, param;
};

// The records of a map file; fails the test on a bad magic or length.
std::vector<Command> readMap(const std::string& name) {
    const std::string bytes = readFile(vn::test::binDir() + "/" + name);
    std::vector<Command> commands;
    EXPECT_GE(bytes.size(), 6u) << name;
    // The expectation above does not stop the function, so this return keeps the header reads
    // below within the string.
    if (bytes.size() < 6) return commands;
    EXPECT_EQ(bytes.substr(0, 4), "VMAP") << name;
    const auto u = [&](std::size_t i) { return static_cast<uint8_t>(bytes[i]); };
    // A 16-bit count, low byte first. For 45 records the bytes are 45 and 0, and the file is 6 + 8
    // * 45 = 366 bytes long.
    const std::size_t count = u(4) | (std::size_t{u(5)} << 8);
    EXPECT_EQ(bytes.size(), 6 + 8 * count) << name;
    // The second condition ends the loop at the last whole record when the count promises more
    // than the file holds.
    for (std::size_t i = 0; i < count && 6 + 8 * i + 8 <= bytes.size(); ++i) {
        const std::size_t at = 6 + 8 * i;
        commands.push_back({u(at), u(at + 1), u(at + 2), u(at + 3), u(at + 4), u(at + 5)});
    }
    return commands;
}

// Only the first command of a device, status and data byte ever acts: none may hide another.
void expectNoHiddenCommands(const std::vector<Command>& commands, const std::string& name) {
    std::set<std::tuple<int, int, int>> seen;
    for (const Command& c : commands) {
        // insert gives false in second when the key is already there, which marks the later
        // command as hidden.
        EXPECT_TRUE(seen.insert({c.device, c.status, c.data1}).second)
            << name << ": status " << int(c.status) << " data " << int(c.data1) << " twice";
        EXPECT_LE(c.action, 10) << name;
    }
}

TEST(ShippedFiles, TheSurfaceMapDrivesStepsMutesSetsTransportAndTracks) {
    const std::vector<Command> map = readMap("VEXLOR.MAP");
    ASSERT_EQ(map.size(), 45u);
    expectNoHiddenCommands(map, "VEXLOR.MAP");
    // One tally for each action code, 0 to 10.
    int byAction[11] = {};
    for (const Command& c : map) {
        EXPECT_EQ(c.device, 0);
        EXPECT_EQ(c.status, 0xB0);
        EXPECT_EQ(c.trigger, 127);
        ++byAction[c.action];
        // Steps 1 to 16, tracks 0 to 15, mute sets 0 to 7.
        const int first[] = {20 - 1, 0, 36, 52};
        // The subtraction turns the data byte into a parameter: for action 0, data 20 gives step 1
        // and data 35 gives step 16; for action 3, data 52 gives set 0. The entry for action 1
        // only fills the gap.
        if (c.action == 0 || c.action == 2 || c.action == 3) {
            EXPECT_EQ(c.param, c.data1 - first[c.action]) << int(c.data1);
        }
    }
    EXPECT_EQ(byAction[0], 16);
    EXPECT_EQ(byAction[2], 16);
    EXPECT_EQ(byAction[3], 8);
    // 16 + 16 + 8 + 5 makes the 45 records, so actions 1, 6 and 7 do not occur in this map.
    for (int action : {4, 5, 8, 9, 10}) EXPECT_EQ(byAction[action], 1) << action;
}

TEST(ShippedFiles, TheKeyboardMapChoosesPatternsAndTogglesSteps) {
    const std::vector<Command> map = readMap("WUBA.MAP");
    ASSERT_EQ(map.size(), 144u);
    expectNoHiddenCommands(map, "WUBA.MAP");
    // Order matters here: records 0 to 127 are the program changes, each found at the index of its
    // own program number.
    for (int program = 0; program < 128; ++program) {
        const Command& c = map[static_cast<std::size_t>(program)];
        EXPECT_EQ(c.status, 0xC0);
        EXPECT_EQ(c.data1, program);
        EXPECT_EQ(c.trigger, 0);  // a program change carries no second data byte
        EXPECT_EQ(c.action, 6);
        EXPECT_EQ(c.param, program);
    }
    // The remaining 16 records follow at index 128. Notes 60 to 75 toggle steps 1 to 16, so note
    // 60 gives 1 and note 75 gives 16.
    for (int i = 0; i < 16; ++i) {
        const Command& c = map[static_cast<std::size_t>(128 + i)];
        EXPECT_EQ(c.status, 0x90);
        EXPECT_EQ(c.data1, 60 + i);
        EXPECT_EQ(c.trigger, 127);
        EXPECT_EQ(c.action, 0);
        EXPECT_EQ(c.param, 1 + i);
    }
}

TEST(ShippedFiles, TheReadMeSaysToStartTheHostFirstInPlainText) {
    const std::string text = readFile(vn::test::binDir() + "/pavlet.txt");
    ASSERT_FALSE(text.empty());
    EXPECT_NE(text.find("START THE TRACK EDITOR FIRST"), std::string::npos);
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_LE(line.size(), 78u) << line;
        // getline takes off only the newline, so a carriage return or a tab fails here, as does
        // any byte outside ASCII, whether char is signed or not.
        for (char c : line) EXPECT_TRUE(c >= 0x20 && c < 0x7f) << line;
    }
}

}  // namespace
}  // namespace vn::installer
