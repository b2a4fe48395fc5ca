/*
 * Drives TProgMan through XdgMenuTransport in a temporary home and checks the files that MakeGroup
 * leaves there. A typical test sets the group name and item lines on a Desktop, calls MakeGroup,
 * then reads the folders back and looks at the two error counters. Item lines have the form
 * path,caption,icon, and the line at position n, counted from 1, becomes the entry file that ends
 * in -n. Desktop files are read back through small decoders that undo one layer of escaping each,
 * and the menu file through an XML parser. Where desktop-file-validate is installed, it judges the
 * written files as well.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFile>
#include <QXmlStreamReader>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "installer/progman.h"
#include "installer/tests/install_fakes.h"
#include "platform/tests/support/test_env.h"

namespace vn::installer {
namespace {

using namespace vn::installer::test;
using platform::test::ScopedEnv;
namespace fs = std::filesystem;

// A home of its own with the two XDG folders inside it.
class Desktop : public TemporaryHome {
  public:
    // The temporary home is the base class, so it is set up before progMan is built and torn down
    // after progMan is gone.
    Desktop()
        : TemporaryHome("vn-xdg", Xdg::Inside), progMan(std::make_unique<XdgMenuTransport>()) {
        // The handlers hold this, so a Desktop has to stay where it was built; a copy or a move
        // would leave them counting in the old object.
        progMan.OnGroupError = [this](TProgMan*) { ++groupErrors; };
        progMan.OnItemError = [this](TProgMan*) { ++itemErrors; };
        progMan.programGroup = "VexlorNUK 2.5";
    }
    std::string applications() const { return file("data/applications"); }
    std::string directories() const { return file("data/desktop-directories"); }
    std::string menus() const { return file("config/menus/applications-merged"); }
    // Lists whatever lies in the folder, not just desktop files, so a test also notices leftovers
    // and strangers. The folder must exist, or the iterator throws.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(applications()))
            names.push_back(e.path().filename().string());
        // A directory iterator promises no order, and the tests compare with fixed lists.
        std::sort(names.begin(), names.end());
        return names;
    }

    TProgMan progMan;
    int groupErrors = 0;
    int itemErrors = 0;
};

// The keys of a desktop file's one group, values as written.
std::map<std::string, std::string> keysOf(const std::string& path) {
    // A key that occurs twice keeps its last value. Values stay escaped, so callers that need the
    // real text pass them on to unescapeString.
    std::map<std::string, std::string> keys;
    std::istringstream in(readFile(path));
    for (std::string line; std::getline(in, line);) {
        // The split is at the first equals sign, so Name=a=b gives the key Name and the value a=b.
        // A line without one, such as the [Desktop Entry] header, is skipped.
        const std::size_t eq = line.find('=');
        if (eq != std::string::npos) keys[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return keys;
}

// A value of the string type, read back.
std::string unescapeString(const std::string& value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        // Steps over the escaped character too, so a doubled backslash gives one backslash and its
        // second half is not read as a new escape. An unknown escape loses its backslash and keeps
        // the character.
        const char c = value[++i];
        out += c == 's' ? ' ' : c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
    }
    return out;
}

// One quoted Exec argument, read back; nothing when it is not one well-formed quoted argument.
std::optional<std::string> unquoteExec(const std::string& exec) {
    // The length test comes first because a lone quote would otherwise count as both the opening
    // and the closing one.
    if (exec.size() < 2 || exec.front() != '"' || exec.back() != '"') return std::nullopt;
    std::string out;
    // Runs from after the opening quote to before the closing one. At least one more character
    // follows index i, so the look-ahead reads below stay inside the string.
    for (std::size_t i = 1; i + 1 < exec.size(); ++i) {
        const char c = exec[i];
        if (c == '"' || c == '`' || c == '$') return std::nullopt;  // must be escaped
        if (c == '\\') {
            const char next = exec[++i];
            // Just these four characters may follow a backslash; any other pair makes the argument
            // malformed.
            if (next != '"' && next != '`' && next != '$' && next != '\\') return std::nullopt;
            out += next;
        } else if (c == '%') {
            // A literal percent sign is written twice, so %%%% reads back as %%. A single one
            // followed by something else would be expanded by the launcher, and the path would be
            // lost.
            if (exec[++i] != '%') return std::nullopt;  // a field code
            out += '%';
        } else {
            out += c;
        }
    }
    return out;
}

// desktop-file-validate's verdict: empty when the file passes.
std::optional<std::string> validate(const std::string& path) {
    // No value means the tool is not installed, which callers must keep apart from an empty
    // string, the passing verdict.
    if (std::system("command -v desktop-file-validate >/dev/null 2>&1") != 0) return std::nullopt;
    // Puts the path in single quotes for the shell. A single quote inside closes the string, adds
    // an escaped quote and opens it again, so it's becomes 'it'\''s'.
    std::string quoted = "'";
    for (char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    quoted += "'";
    // Error output is merged in and the exit status is printed last, so one string carries both
    // the messages and the result.
    FILE* pipe = popen(("desktop-file-validate " + quoted + " 2>&1; echo rc=$?").c_str(), "r");
    std::string out;
    char buffer[512];
    while (pipe && std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    if (pipe) pclose(pipe);
    // The status line must be the whole output. A file that exits with 0 but draws a warning is
    // therefore returned as text and fails the comparison with an empty string.
    return out == "rc=0\n" ? std::string() : out;
}

// The tests expect a file made here to be started directly, while one written without this mode is
// opened through xdg-open.
void makeProgram(const std::string& path) { writeFile(path, "#!/bin/sh\n", 0755); }

// Letters and digits survive, a run of anything else becomes one dash, and dashes at the ends are
// dropped. Bytes outside ASCII count as anything else, which is why the two bytes before "ber 1"
// vanish. That literal is split because the hex escape would otherwise swallow the b and e that
// follow. An empty name gives an empty id.
TEST(XdgMenuTransport, GroupIdIsTheNameInLowerCaseWithDashes) {
    struct Case {
        const char* name;
        const char* id;
    } cases[] = {{"VexlorNUK 2.5", "vexlornuk-2-5"},
                 {"  Two  Words  ", "two-words"},
                 {"a--b__c", "a-b-c"},
                 {"Rock & Roll <2>", "rock-roll-2"},
                 {"\xc3\x9c"
                  "ber 1",
                  "ber-1"},
                 {"", ""}};
    for (const Case& c : cases) EXPECT_EQ(XdgMenuTransport::GroupId(c.name), c.id) << c.name;
}

// An unset, an empty and a relative value are treated alike: the folder under the home is used.
// Just an absolute path is taken over.
TEST(XdgMenuTransport, FoldersComeFromTheEnvironmentOrTheHome) {
    const TemporaryHome home("vn-xdg-home");
    struct Case {
        std::optional<std::string> data, config;
        std::string wantData, wantConfig;
    } cases[] = {
        {std::nullopt, std::nullopt, home.file(".local/share"), home.file(".config")},
        {"", "", home.file(".local/share"), home.file(".config")},
        {"relative/data", "relative", home.file(".local/share"), home.file(".config")},
        {"/x/data", "/y/config", "/x/data", "/y/config"},
    };
    for (const Case& c : cases) {
        // Both guards live for one pass of the loop, so they are gone before the next case sets
        // its own values.
        ScopedEnv d("XDG_DATA_HOME", c.data), k("XDG_CONFIG_HOME", c.config);
        EXPECT_EQ(XdgMenuTransport::DataHome(), c.wantData);
        EXPECT_EQ(XdgMenuTransport::ConfigHome(), c.wantConfig);
    }
}

// Compares the written files byte for byte, so the order of the keys and the final newline are
// part of what is checked.
TEST(XdgMenuTransport, WritesTheGroupItsEntriesAndTheMenu) {
    Desktop d;
    const std::string t = d.file("VNUK2") + "/";
    fs::create_directory(t);
    makeProgram(t + "vexlor");
    makeProgram(t + "korbel");
    writeFile(t + "pavlet.txt", "read me");
    writeFile(t + "VEXLOR.html", "<html/>");
    d.progMan.programItems() = {t + "vexlor,vexlorNUK", t + "pavlet.txt,Read ME!!",
                                t + "korbel,Drum Config Editor",
                                t + "VEXLOR.html,vexlorNUK 2.5 Help"};
    // Matched by path: the first entry gets Terminal=true, and the other program in the list stays
    // at false.
    d.progMan.TerminalCommands = {t + "vexlor"};
    d.progMan.MakeGroup();
    EXPECT_EQ(d.groupErrors, 0);
    EXPECT_EQ(d.itemErrors, 0);

    EXPECT_EQ(readFile(d.directories() + "/vexlornuk-2-5.directory"),
              "[Desktop Entry]\nType=Directory\nName=VexlorNUK 2.5\n");
    const std::map<std::string, std::string> expected = {
        {"vexlornuk-2-5-1.desktop", "[Desktop Entry]\nType=Application\nName=vexlorNUK\nExec=\"" +
                                        t + "vexlor\"\nTryExec=" + t + "vexlor\nTerminal=true\n"},
        {"vexlornuk-2-5-2.desktop",
         "[Desktop Entry]\nType=Application\nName=Read ME!!\n"
         "Exec=xdg-open \"" +
             t + "pavlet.txt\"\nTryExec=xdg-open\nTerminal=false\n"},
        {"vexlornuk-2-5-3.desktop",
         "[Desktop Entry]\nType=Application\nName=Drum Config Editor\nExec=\"" + t +
             "korbel\"\nTryExec=" + t + "korbel\nTerminal=false\n"},
        {"vexlornuk-2-5-4.desktop",
         "[Desktop Entry]\nType=Application\nName=vexlorNUK 2.5 Help\nExec=xdg-open \"" + t +
             "VEXLOR.html\"\nTryExec=xdg-open\nTerminal=false\n"},
    };
    // The whole folder is compared, so an extra file fails the test as surely as a wrong one.
    EXPECT_EQ(contentsOf(d.applications()), expected);
    for (const auto& [name, text] : expected)
        EXPECT_EQ(modeOf(d.applications() + "/" + name), 0644u) << name;
    EXPECT_EQ(modeOf(d.directories() + "/vexlornuk-2-5.directory"), 0644u);
    EXPECT_EQ(modeOf(d.menus() + "/vexlornuk-2-5.menu"), 0644u);
}

// The menu file as "element: text" lines in document order, or the parser's error.
std::vector<std::string> menuOutline(const std::string& path) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) return {"cannot open"};
    QXmlStreamReader xml(&file);
    std::vector<std::string> outline;
    // The elements open at this point, outermost first. A start tag pushes and an end tag pops, so
    // the stack spells the path of the text being read.
    std::vector<std::string> open;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            open.push_back(xml.name().toString().toStdString());
        } else if (xml.isEndElement()) {
            // The parser reports an end element just for one that was started, so the stack is not
            // empty here.
            open.pop_back();
        } else if (xml.isCharacters() && !xml.isWhitespace()) {
            // Text of a Filename in an Include two menus deep becomes
            // "/Menu/Menu/Include/Filename: x.desktop". Whitespace between tags is skipped above,
            // so indentation does not matter.
            std::string where;
            for (const std::string& e : open) where += "/" + e;
            outline.push_back(where + ": " + xml.text().toString().toStdString());
        }
    }
    // An error replaces the outline gathered so far, so a file that breaks off halfway cannot
    // match on its good part.
    if (xml.hasError()) return {"error: " + xml.errorString().toStdString()};
    return outline;
}

TEST(XdgMenuTransport, TheMenuFileParsesAndListsTheEntriesInOrder) {
    Desktop d;
    // The name holds the characters that XML must escape. The outline shows them decoded, so a raw
    // ampersand in the file would end in a parser error instead.
    d.progMan.programGroup = "Rock & Roll <2>";
    d.progMan.programItems() = {"/nowhere/a,A", "/nowhere/b,B", "/nowhere/c,C"};
    d.progMan.MakeGroup();
    EXPECT_EQ(
        menuOutline(d.menus() + "/rock-roll-2.menu"),
        (std::vector<std::string>{"/Menu/Name: Applications", "/Menu/Menu/Name: Rock & Roll <2>",
                                  "/Menu/Menu/Directory: rock-roll-2.directory",
                                  "/Menu/Menu/Include/Filename: rock-roll-2-1.desktop",
                                  "/Menu/Menu/Include/Filename: rock-roll-2-2.desktop",
                                  "/Menu/Menu/Include/Filename: rock-roll-2-3.desktop"}));
}

TEST(XdgMenuTransport, TheValidatorPassesEveryFile) {
    // The verdict on /dev/null is of no interest; the call just tells whether the tool is there.
    if (!validate("/dev/null")) GTEST_SKIP() << "desktop-file-validate is not installed";
    Desktop d;
    const std::string t = d.file("VNUK2") + "/";
    fs::create_directory(t);
    makeProgram(t + "vexlor");
    writeFile(t + "pavlet.txt", "read me");
    d.progMan.programItems() = {t + "vexlor,vexlorNUK", t + "pavlet.txt,Read ME!!",
                                t + "vexlor,,icon-name", t + "vexlor"};
    d.progMan.TerminalCommands = {t + "vexlor"};
    d.progMan.MakeGroup();
    // Stops here if entries are missing, since the loop below would pass on an empty folder.
    ASSERT_EQ(d.entries().size(), 4u);
    for (const std::string& name : d.entries())
        EXPECT_EQ(validate(d.applications() + "/" + name), "") << name;
    EXPECT_EQ(validate(d.directories() + "/vexlornuk-2-5.directory"), "");
    // The caption's place taken by the third field, and a line with no caption.
    EXPECT_EQ(keysOf(d.applications() + "/vexlornuk-2-5-3.desktop")["Name"], "icon-name");
    // Once the third field has served as the caption, it is not used a second time as the icon.
    EXPECT_EQ(keysOf(d.applications() + "/vexlornuk-2-5-3.desktop").count("Icon"), 0u);
    EXPECT_EQ(keysOf(d.applications() + "/vexlornuk-2-5-4.desktop")["Name"], "vexlor");
}

// With a caption present the third field keeps its own role, unlike the empty-caption line in the
// validator test.
TEST(XdgMenuTransport, AThirdParameterBecomesTheIcon) {
    Desktop d;
    d.progMan.programItems() = {"/nowhere/a,A,my-icon"};
    d.progMan.MakeGroup();
    const auto keys = keysOf(d.applications() + "/vexlornuk-2-5-1.desktop");
    EXPECT_EQ(keys.at("Name"), "A");
    EXPECT_EQ(keys.at("Icon"), "my-icon");
}

// A round trip: names full of characters that the shell, the quoting rules or field codes treat
// specially are written by MakeGroup, decoded here and compared with the path that went in.
TEST(XdgMenuTransport, ExecGivesBackEveryPath) {
    Desktop d;
    const bool validator = validate("/dev/null").has_value();
    const std::string names[] = {"with space",
                                 "dollar$HOME",
                                 "per%cent",
                                 "per%%two",
                                 "quo\"te",
                                 "back\\slash",
                                 "back\\$both",
                                 "back`tick",
                                 "apo'strophe",
                                 "ha#sh",
                                 "\xc3\xbcnic\xc3\xb6"
                                 "de \xe2\x9c\x93",
                                 "all $ % \" \\ ` ' # \xc3\xa4"};
    std::vector<std::string> lines;
    for (const std::string& name : names) {
        const std::string path = d.file(name);
        makeProgram(path);
        lines.push_back(path + ",Entry");
        // Programs and documents alternate, so even indexes of lines are programs and odd ones are
        // documents. The check loop relies on this.
        writeFile(d.file("doc " + name), "text");
        lines.push_back(d.file("doc " + name) + ",Doc");
    }
    d.progMan.programItems() = lines;
    d.progMan.MakeGroup();
    EXPECT_EQ(d.itemErrors, 0);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Entry files count from 1 and lines from 0, so lines[0] belongs to the file ending in -1.
        const std::string file =
            d.applications() + "/vexlornuk-2-5-" + std::to_string(i + 1) + ".desktop";
        const std::string path = TProgMan::SplitItemLine(lines[i])[0];
        auto keys = keysOf(file);
        // The string escapes have to come off before the Exec quoting. For back\$both, six
        // backslashes and a dollar in the file become three here, and unquoteExec then reads them
        // as one backslash and a dollar.
        std::string exec = unescapeString(keys["Exec"]);
        if (i % 2 == 1) {
            ASSERT_EQ(exec.rfind("xdg-open ", 0), 0u) << exec;
            // Drops the nine characters of "xdg-open ", leaving the quoted argument alone.
            exec.erase(0, 9);
            EXPECT_EQ(keys["TryExec"], "xdg-open");
        } else {
            // TryExec holds a bare path with string escapes and no quotes, so unquoteExec is not
            // applied.
            EXPECT_EQ(unescapeString(keys["TryExec"]), path);
        }
        EXPECT_EQ(unquoteExec(exec), path) << keys["Exec"];
        if (validator) {
            EXPECT_EQ(validate(file), "") << path;
        }
    }
}

// The three bad lines hold a newline in the path, a tab in the caption and a byte that is not
// valid UTF-8. The good line keeps the number 4 of its position; numbers are not closed up after a
// failure.
TEST(XdgMenuTransport, AControlCharacterOrForeignBytesWriteNoFile) {
    Desktop d;
    d.progMan.programItems() = {"/a/line\nbreak,A", "/a/tab,Cap\ttion", "/a/latin\xe9,B",
                                "/a/ok,OK"};
    d.progMan.MakeGroup();
    EXPECT_EQ(d.itemErrors, 3);
    EXPECT_EQ(d.entries(), std::vector<std::string>{"vexlornuk-2-5-4.desktop"});
    EXPECT_EQ(menuOutline(d.menus() + "/vexlornuk-2-5.menu").back(),
              "/Menu/Menu/Include/Filename: vexlornuk-2-5-4.desktop");

    // The group's own name is held to the same rule. The group counter was still 0, so one error
    // here comes from this run.
    d.progMan.programGroup = "Bad\x01Group";
    d.progMan.MakeGroup();
    EXPECT_EQ(d.groupErrors, 1);
    EXPECT_FALSE(fs::exists(d.directories() + "/bad-group.directory"));
}

// A second, shorter run has to remove entries 3 and 4 of the first. Just names made of the group
// id, a dash, a number and the desktop suffix may go.
TEST(XdgMenuTransport, MakingTheGroupAgainLeavesExactlyItsNewEntries) {
    Desktop d;
    d.progMan.programItems() = {"/n/a,A", "/n/b,B", "/n/c,C", "/n/d,D"};
    d.progMan.MakeGroup();
    ASSERT_EQ(d.entries().size(), 4u);
    // Other groups' entries, and names that only look like ours, stay.
    for (const char* other : {"other-1.desktop", "vexlornuk-2-5-beta.desktop", "vexlornuk-2-5.txt"})
        writeFile(d.applications() + "/" + other, "[Desktop Entry]\n");
    d.progMan.programItems() = {"/n/a,A", "/n/b,B"};
    d.progMan.MakeGroup();
    EXPECT_EQ(d.entries(),
              (std::vector<std::string>{"other-1.desktop", "vexlornuk-2-5-1.desktop",
                                        "vexlornuk-2-5-2.desktop", "vexlornuk-2-5-beta.desktop",
                                        "vexlornuk-2-5.txt"}));
    // Five lines: the outer name, the group's name, its directory file and two entries.
    EXPECT_EQ(menuOutline(d.menus() + "/vexlornuk-2-5.menu").size(), 5u);
}

TEST(XdgMenuTransport, AFolderThatCannotBeMadeFailsEveryCommand) {
    Desktop d;
    writeFile(d.file("plain"), "a file, not a folder");
    // The path leads through a regular file, so the data folder cannot be created. The config
    // folder is still usable, which shows that the menu file is held back because the group
    // failed.
    ScopedEnv data("XDG_DATA_HOME", d.file("plain/data"));
    d.progMan.programItems() = {"/n/a,A", "/n/b,B"};
    d.progMan.MakeGroup();
    EXPECT_EQ(d.groupErrors, 1);
    EXPECT_EQ(d.itemErrors, 2);
    EXPECT_FALSE(fs::exists(d.menus() + "/vexlornuk-2-5.menu"));
}

// A directory standing under the name of an entry makes that one write fail. The group and the
// second entry still go through, and the menu lists just the entry that exists.
TEST(XdgMenuTransport, AFailedWriteIsAFailedCommand) {
    Desktop d;
    fs::create_directories(d.applications() + "/vexlornuk-2-5-1.desktop");  // in the way
    d.progMan.programItems() = {"/n/a,A", "/n/b,B"};
    d.progMan.MakeGroup();
    EXPECT_EQ(d.groupErrors, 0);
    EXPECT_EQ(d.itemErrors, 1);
    EXPECT_TRUE(fs::is_regular_file(d.applications() + "/vexlornuk-2-5-2.desktop"));
    EXPECT_EQ(menuOutline(d.menus() + "/vexlornuk-2-5.menu").back(),
              "/Menu/Menu/Include/Filename: vexlornuk-2-5-2.desktop");

    // Now the group's own file is blocked in the same way. The counter stood at 0 after the first
    // run, so the expected 1 belongs to the second.
    fs::remove(d.directories() + "/vexlornuk-2-5.directory");
    fs::create_directories(d.directories() + "/vexlornuk-2-5.directory");
    d.progMan.MakeGroup();
    EXPECT_EQ(d.groupErrors, 1);
}

}  // namespace
}  // namespace vn::installer
