#include "platform/gui/ini_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using vn::gui::TIniFile;
namespace fs = std::filesystem;

namespace {

class IniFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("vn-ini-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string path() const { return (dir_ / "test.ini").string(); }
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
    EXPECT_EQ(lines[0], "LONG=" + std::string(255, 'v'));
    EXPECT_EQ(lines[1], "A=1");
}

TEST_F(IniFileTest, KeyNamesAreListedUpTo8192Bytes) {
    std::string text = "[S]\n";
    for (int i = 0; i < 1000; ++i)
        text += "KEY" + std::to_string(10000 + i) + "=x\n";  // 9 bytes each
    write(text);
    EXPECT_EQ(TIniFile(path()).ReadSection("S").size(), 8192u / 9);
}

TEST_F(IniFileTest, WritesCreateFileAndSectionAndKeepOtherLines) {
    TIniFile ini(path());
    ini.WriteString("First", "A", "1");
    ini.WriteString("Second", "B", "2");
    ini.WriteString("first", "C", "3");
    ini.WriteString("FIRST", "a", "4");
    EXPECT_EQ(read(), "[First]\na=4\nC=3\n\n[Second]\nB=2\n");
    ini.DeleteKey("first", "C");
    EXPECT_EQ(read(), "[First]\na=4\n\n[Second]\nB=2\n");
    EXPECT_FALSE(fs::exists(path() + ".tmp." + std::to_string(::getpid())));
}

TEST_F(IniFileTest, LineBreaksInAWriteAreRefusedAndTheFileKept) {
    write("[S]\nA=1\n");
    TIniFile ini(path());
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    };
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
