/*
 * Tests TBag as a store of named text items, as a reader and writer of one INI section, and as a
 * keeper of window placements. The fixture points XDG_CONFIG_HOME at a temporary folder, so the
 * bare name "vexlor2.ini" leads to a file there, which tests write and read directly to compare
 * exact text. The last tests use TIniFile from two processes at once and a path that cannot be
 * written.
 */
#include "controls/bag.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QWidget>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/gui/ini_file.h"
#include "platform/gui/testing/qt_test_env.h"

using namespace vn;
using controls::EBagError;
using controls::TBag;
namespace fs = std::filesystem;

namespace {

// Each test keeps its INI files in a folder of its own.
class BagTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps parallel runs apart and the test name keeps the tests of one run
        // apart. Leftovers of an earlier process with the same id are removed first.
        dir_ = fs::temp_directory_path() /
               ("vn-bag-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string file() const { return (dir_ / "vexlor2.ini").string(); }
    void write(const std::string& text) { std::ofstream(file()) << text; }
    std::string read() const {
        std::ifstream in(file());
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    TBag bag(const std::string& section) {
        TBag b;
        b.IniFile = "vexlor2.ini";
        b.IniSect = section;
        return b;
    }
    fs::path dir_;
};

// Returns "" when nothing was thrown. The prefix marks EBagError, so a comparison checks the
// exception's type as well as its text; the EBagError handler must stay first for that.
std::string messageOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const EBagError& e) {
        return "EBagError: " + std::string(e.what());
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

}  // namespace

TEST_F(BagTest, ErrorsCarryTheirFixedMessages) {
    TBag empty;
    struct Case {
        std::function<void()> op;
        const char* message;
    };
    const Case cases[] = {
        {[&] { empty.GetValue(""); }, "EBagError: No item specified"},
        {[&] { empty.SetValue("", "x"); }, "EBagError: No item specified"},
        {[&] { empty.LoadFromIni(); }, "EBagError: No INI file specified"},
        {[&] { empty.SaveToIni(); }, "EBagError: No INI file specified"},
        {[&] {
             TBag b;
             b.IniFile = "vexlor2.ini";
             b.LoadFromIni();
         },
         "EBagError: No INI file section specified"},
        {[&] {
             TBag b = bag("S");
             b.SaveToIni();
         },
         "EBagError: No items to write to INI file"},
        {[&] { empty.RestoreWindowPlacement("", nullptr); }, "EBagError: No item specified"},
    };
    for (const Case& c : cases) EXPECT_EQ(messageOf(c.op), c.message);
    // An unknown name is no error, unlike an empty one.
    EXPECT_EQ(empty.GetValue("anything"), "");
    EXPECT_FALSE(fs::exists(file()));  // the failed save touched no file
}

TEST_F(BagTest, NamesAreUpperCasedAndValuesKept) {
    TBag b = bag("MELWIXIT.EXE");
    b.SetValue("MelwixWindow", "0,1,a");
    b.SetValue("melwixwindow", "second value");
    EXPECT_EQ(b.ItemCount(), 1);
    EXPECT_EQ(b.GetValue("MELWIXWINDOW"), "second value");
    EXPECT_EQ(b.GetValue("melwixWINDOW"), "second value");
    // The byte 0xE4 stands before a plain x, so a conversion that depends on the locale would show
    // up in the item name.
    b.SetValue("\xe4x", "v");  // only a to z change
    EXPECT_EQ(b.ItemNames()[1], "\xe4X");
    b.SaveToIni();
    EXPECT_EQ(read(), "[MELWIXIT.EXE]\nMELWIXWINDOW=second value\n\xe4X=v\n");
}

TEST_F(BagTest, LoadMergesUpperCasedLinesAndSkipsEmptyValues) {
    // The section differs from the bag's in case, one value is empty, one line has blanks around
    // key and value, and a later section repeats Path to show that reading stops at the section's
    // end.
    write(
        "; settings\n[Drum Machine]\nPath=c:\\maps\\a.drm\nEmpty=\n Other = x , y "
        "\n[Next]\nPath=no\n");
    TBag b = bag("drum machine");
    b.SetValue("KEEP", "kept");
    b.SetValue("OTHER", "old");
    b.LoadFromIni();
    // Loading upper-cases values too, whereas SetValue keeps them as given.
    EXPECT_EQ(b.GetValue("PATH"), "C:\\MAPS\\A.DRM");
    EXPECT_EQ(b.GetValue("EMPTY"), "");
    EXPECT_EQ(b.GetValue("OTHER"), "X , Y");
    EXPECT_EQ(b.GetValue("KEEP"), "kept");
    // PATH, OTHER and KEEP. The empty value created no item, and OTHER replaced the old one
    // instead of adding a second.
    EXPECT_EQ(b.ItemCount(), 3);
}

TEST_F(BagTest, MissingFileOrSectionLoadsNothing) {
    TBag b = bag("Nowhere");
    EXPECT_NO_THROW(b.LoadFromIni());
    EXPECT_EQ(b.ItemCount(), 0);
    // First the file is missing, now it exists without the section; both must leave the bag empty.
    write("[Other]\nA=1\n");
    EXPECT_NO_THROW(b.LoadFromIni());
    EXPECT_EQ(b.ItemCount(), 0);
}

TEST_F(BagTest, SaveReplacesKeysWithoutCaseAndKeepsTheRest) {
    write(
        "; top comment\n[KORBEL.EXE]\nkorbelwindow=old\nOTHER=stay\n\n[Drum "
        "Machine]\nDEFAULTDRUM=/x.drm\n");
    TBag b = bag("korbel.exe");
    b.SetValue("KORBELWINDOW", "0,1,-1,-1,-1,-1,1,2,3,4");
    b.SetValue("NEWKEY", "a=b;c");
    b.SaveToIni();
    // The existing key keeps its place but takes the bag's spelling, and the new key goes after
    // the section's last line, before the blank line. The comment, OTHER and the other section
    // stay untouched.
    EXPECT_EQ(read(),
              "; top comment\n[KORBEL.EXE]\nKORBELWINDOW=0,1,-1,-1,-1,-1,1,2,3,4\nOTHER=stay\n"
              "NEWKEY=a=b;c\n\n[Drum Machine]\nDEFAULTDRUM=/x.drm\n");
    const gui::TIniFile ini("vexlor2.ini");
    EXPECT_EQ(ini.ReadString("drum machine", "defaultdrum", "?"), "/x.drm");
    EXPECT_EQ(ini.ReadString("KORBEL.EXE", "NEWKEY", "?"), "a=b;c");  // raw, no escapes
}

TEST_F(BagTest, IniFolderIsTheXdgConfigHome) {
    EXPECT_EQ(gui::IniPath("vexlor2.ini"), file());
    // Without the variable the folder falls back to .config under HOME, or under the current
    // folder when HOME is unset too.
    unsetenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    EXPECT_EQ(gui::IniPath("vexlor2.ini"), std::string(home ? home : ".") + "/.config/vexlor2.ini");
    // Put back so that code running later in this test still resolves to the temporary folder.
    setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
}

TEST_F(BagTest, PlacementIsAppliedOnlyWhenWellFormed) {
    struct Case {
        const char* value;
        bool applied;
        const char* error;
    };
    const Case cases[] = {
        {"0,1,-1,-1,-1,-1,120,80,700,500", true, ""},
        {"0,1,-1,-1,-1,-1,120,80,700,500,99", true, ""},  // an eleventh field is ignored
        {"0,1,-1,-1,-1,-1,120,80,700", false, ""},        // nine fields
        {"0,1,-1,,-1,-1,120,80,700,500", false, ""},      // an empty field
        {"0,1,-1,-1,-1,-1,700,80,700,500", false, ""},    // right not greater than left
        {"0,1,-1,-1,-1,-1,120,80,7x0,500", false, "'7x0' is not a valid integer value"},
        {"", false, ""},
    };
    for (const Case& c : cases) {
        QWidget form;
        form.setGeometry(10, 20, 300, 200);
        TBag b = bag("MELWIXIT.EXE");
        // The empty case stores no item at all, so it tests restoring a name the bag does not
        // know.
        if (*c.value) b.SetValue("MELWIXWINDOW", c.value);
        const std::string error =
            messageOf([&] { b.RestoreWindowPlacement("MELWIXWINDOW", &form); });
        // The message for 7x0 has no "EBagError: " prefix, so that failure must come as another
        // exception type, while a wrong field count or an empty field is passed over quietly.
        EXPECT_EQ(error, c.error) << c.value;
        // The last four fields are left, top, right and bottom, while QRect takes a size: 700 -
        // 120 = 580 and 500 - 80 = 420. A rejected placement leaves the form as it was.
        const QRect want = c.applied ? QRect(120, 80, 580, 420) : QRect(10, 20, 300, 200);
        EXPECT_EQ(form.geometry(), want) << c.value;
    }
}

TEST_F(BagTest, ShowCommandOfThePlacementSetsTheWindowState) {
    struct Case {
        const char* value;
        Qt::WindowStates state;
        const char* stored;  // flags and show command read back
    };
    // Show commands 2, 6 and 7 all minimise, but storing writes 2 for each, so the text need not
    // come back unchanged. With flags 2 the minimised window also keeps its maximised state.
    const Case cases[] = {
        {"0,1,-1,-1,-1,-1,120,80,700,500", Qt::WindowNoState, "0,1,"},
        {"0,2,-1,-1,-1,-1,120,80,700,500", Qt::WindowMinimized, "0,2,"},
        {"0,6,-1,-1,-1,-1,120,80,700,500", Qt::WindowMinimized, "0,2,"},
        {"0,7,-1,-1,-1,-1,120,80,700,500", Qt::WindowMinimized, "0,2,"},
        {"2,2,-1,-1,-1,-1,120,80,700,500", Qt::WindowMinimized | Qt::WindowMaximized, "2,2,"},
        {"0,3,-1,-1,-1,-1,120,80,700,500", Qt::WindowMaximized, "0,3,"},
    };
    for (const Case& c : cases) {
        QWidget form;
        TBag b = bag("MELWIXIT.EXE");
        b.SetValue("MELWIXWINDOW", c.value);
        b.RestoreWindowPlacement("MELWIXWINDOW", &form);
        EXPECT_EQ(form.windowState(), c.state) << c.value;
        b.StoreWindowPlacement("MELWIXWINDOW", &form);
        // Four characters cover the two leading one-digit fields with their commas, which leaves
        // the geometry out of the comparison.
        EXPECT_EQ(b.GetValue("MELWIXWINDOW").substr(0, 4), c.stored) << c.value;
    }
}

TEST_F(BagTest, StoredPlacementRoundTrips) {
    QWidget form;
    form.setGeometry(120, 80, 580, 420);
    TBag b = bag("MELWIXIT.EXE");
    b.StoreWindowPlacement("MelwixWindow", &form);
    // Right and bottom are exclusive edges: 120 + 580 = 700 and 80 + 420 = 500.
    EXPECT_EQ(b.GetValue("MELWIXWINDOW"), "0,1,-1,-1,-1,-1,120,80,700,500");
    b.SaveToIni();
    EXPECT_EQ(read(), "[MELWIXIT.EXE]\nMELWIXWINDOW=0,1,-1,-1,-1,-1,120,80,700,500\n");
    TBag again = bag("MELWIXIT.EXE");
    again.LoadFromIni();
    QWidget other;
    // A clearly different start, so the final comparison can only pass if the placement was really
    // applied.
    other.setGeometry(0, 0, 10, 10);
    again.RestoreWindowPlacement("MELWIXWINDOW", &other);
    EXPECT_EQ(other.geometry(), QRect(120, 80, 580, 420));
}

TEST_F(BagTest, TwoProcessesWritingOneFileLoseNothing) {
    constexpr int kKeys = 60;
    write("[Shared]\nSEED=1\n");
    pid_t kids[2];
    for (int k = 0; k < 2; ++k) {
        // Both children start before either is waited for, so their writes can overlap. If one
        // process wrote back an old copy of the file, keys of the other would vanish.
        kids[k] = ::fork();
        ASSERT_GE(kids[k], 0);
        if (kids[k] == 0) {
            // The child reports through its exit code and leaves by _exit, so it does not return
            // into the test framework or run TearDown, which would delete the folder under its
            // sibling.
            int status = 0;
            try {
                gui::TIniFile ini("vexlor2.ini");
                const std::string section = k == 0 ? "Shared" : "Second";
                // Odd keys of both children go to Shared; even keys go to Shared for child 0 and
                // to Second for child 1. So K1_3 lands in Shared and K1_4 in Second, which mixes
                // writes to one section with writes to two.
                for (int i = 0; i < kKeys; ++i)
                    ini.WriteString(i % 2 ? "Shared" : section,
                                    "K" + std::to_string(k) + "_" + std::to_string(i),
                                    std::to_string(i));
            } catch (...) {
                status = 1;
            }
            ::_exit(status);
        }
    }
    for (pid_t kid : kids) {
        // Starts at -1 so that a failed waitpid is not mistaken for a clean exit.
        int status = -1;
        ::waitpid(kid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const gui::TIniFile ini("vexlor2.ini");
    EXPECT_EQ(ini.ReadString("Shared", "SEED", ""), "1");
    for (int k = 0; k < 2; ++k)
        for (int i = 0; i < kKeys; ++i) {
            // Repeats the children's choice of section and must change together with it. The
            // default "lost" makes a missing key differ from every number written.
            const std::string section = i % 2 ? "Shared" : (k == 0 ? "Shared" : "Second");
            EXPECT_EQ(
                ini.ReadString(section, "K" + std::to_string(k) + "_" + std::to_string(i), "lost"),
                std::to_string(i));
        }
}

TEST_F(BagTest, UnwritableFileRaisesUnableToWrite) {
    // A regular file cannot hold entries, so no folder can be created under that path and the
    // write fails even for a user with full rights.
    std::ofstream(dir_ / "plainfile") << "x";  // a file where the folder should be
    TBag b;
    b.IniFile = (dir_ / "plainfile" / "vexlor2.ini").string();
    b.IniSect = "S";
    b.SetValue("A", "1");
    // The bare text, without the "EBagError: " prefix, shows that the error is of another type
    // than the bag's own complaints.
    EXPECT_EQ(messageOf([&] { b.SaveToIni(); }), "Unable to write to " + b.IniFile);
}
