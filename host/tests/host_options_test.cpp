/*
 * Checks the parsing of the host's command line and its usage text. Tests of accepted command
 * lines go through a small helper that drops the error text and look only at the returned options,
 * while the test of refused ones calls the parser directly because it also needs that text.
 * Parsing starts no host and opens no device, so the tests are independent of each other.
 */
#include "host/host_options.h"

#include <gtest/gtest.h>

namespace vn::host {
namespace {

std::optional<HostOptions> parse(const std::vector<std::string>& args) {
    std::string error;
    return parseHostOptions(args, error);
}

TEST(HostOptions, WithoutArgumentsOpensOutputZeroAndPlaysNothing) {
    const auto o = parse({});
    ASSERT_TRUE(o);
    EXPECT_EQ(o->outputs, std::vector<int>{0});
    EXPECT_TRUE(o->inputs.empty());
    EXPECT_FALSE(o->play);
    EXPECT_FALSE(o->seconds);
    EXPECT_FALSE(o->playMode);
    EXPECT_TRUE(o->songPath.empty());
}

TEST(HostOptions, EveryOptionIsStored) {
    const auto o = parse({"--out", "1", "--out", "2", "--in", "0", "--mode", "2", "--song-end",
                          "15", "--play", "--seconds", "2.5", "--messages", "song.vnk"});
    ASSERT_TRUE(o);
    EXPECT_EQ(o->outputs, (std::vector<int>{1, 2}));
    EXPECT_EQ(o->inputs, std::vector<int>{0});
    EXPECT_EQ(o->playMode, 2);
    EXPECT_EQ(o->songEnd, 15);
    EXPECT_TRUE(o->play);
    EXPECT_TRUE(o->showMessages);
    // value_or turns a missing value into a failed comparison with 0; value() would throw instead.
    EXPECT_DOUBLE_EQ(o->seconds.value_or(0), 2.5);
    EXPECT_EQ(o->songPath, "song.vnk");
}

TEST(HostOptions, HelpAndListAreFlags) {
    EXPECT_TRUE(parse({"--help"})->help);
    EXPECT_TRUE(parse({"-h"})->help);
    EXPECT_TRUE(parse({"--list"})->list);
}

TEST(HostOptions, FaultyCommandLinesAreRefused) {
    // The number cases cover a missing value, text, an empty string, a trailing unit and values
    // out of range; a second song path is refused too.
    const std::vector<std::vector<std::string>> cases = {
        {"--out"},       {"--out", "x"},      {"--out", "256"},    {"--out", "-1"},
        {"--mode", "4"}, {"--seconds", "-1"}, {"--seconds", "1s"}, {"--song-end", "2000"},
        {"--unknown"},   {"a.vnk", "b.vnk"},  {"--in", ""},
    };
    for (const auto& args : cases) {
        std::string error;
        EXPECT_FALSE(parseHostOptions(args, error)) << args.front();
        EXPECT_FALSE(error.empty());
    }
}

TEST(HostOptions, UsageNamesEveryOption) {
    const std::string usage = hostUsage();
    for (const char* o : {"--list", "--out", "--in", "--mode", "--play", "--seconds", "--help"})
        EXPECT_NE(usage.find(o), std::string::npos) << o;
}

}  // namespace
}  // namespace vn::host
