// Drum description files: bytes to rows and back, the code page, and opens and saves that
// fail without losing the old file.
#include "drum_editor/drum_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QStringDecoder>
#include <QStringEncoder>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "drum_editor/designed_map.h"
#include "platform/tests/support/test_env.h"
#include "tests/support/file_bytes.h"
#include "tests/support/test_session.h"

namespace vn::drum_editor {
namespace {

namespace fs = std::filesystem;
using platform::test::TempFolder;
using vn::test::readFileBytes;
using vn::test::writeFileBytes;
using namespace std::string_literals;

// Runs f and hands back the text of the EDrumFileError it throws. An empty result means that f
// returned normally, and an exception of another type passes through and fails the test.
std::string errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const EDrumFileError& e) {
        return e.what();
    }
    return "";
}

// Directory iteration has no fixed order, so the names are sorted before the tests compare them.
// Comparing the whole list also shows a save that leaves a stray file beside the drum file.
std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string sha256(const std::string& bytes) {
    return QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

// Each case gives the bytes of a whole file and the UTF-8 rows they must become. The s suffix on a
// literal keeps its length past a NUL, where a plain literal would end.
TEST(DrumFileTest, BytesGiveRows) {
    struct Case {
        const char* what;
        std::string bytes;
        DrumRows rows;
    };
    // 255 bytes is the longest row kept. With a y as byte 256 the row comes out as x255 again, so
    // the excess is cut without an error.
    const std::string x255(255, 'x');
    // CR LF counts as one line end, but LF CR counts as two and CR CR LF as CR plus CR LF. Ctrl-Z
    // ends the text wherever it stands: the 5000 bytes after it raise no length error. A last line
    // without a line end is still a row, while a final line end adds no empty one.
    const Case cases[] = {
        {"CR LF", "a\r\nb\r\n", {"a", "b"}},
        {"LF", "a\nb\n", {"a", "b"}},
        {"CR", "a\rb\r", {"a", "b"}},
        {"mixed", "a\r\nb\nc\rd\r\n", {"a", "b", "c", "d"}},
        {"LF then CR", "\n\r", {"", ""}},
        {"CR CR LF", "\r\r\n", {"", ""}},
        {"Ctrl-Z in mid-line",
         "ab\x1A"
         "cd\r\nef\r\n",
         {"ab"}},
        {"Ctrl-Z after the last line", "a\r\nb\r\n\x1A", {"a", "b"}},
        {"Ctrl-Z before more lines",
         "a\r\n\x1A"
         "b\r\nc\r\n",
         {"a"}},
        {"CR right before Ctrl-Z", "a\r\x1A\n", {"a"}},
        {"no final line end", "a\r\nb", {"a", "b"}},
        {"empty lines", "a\r\n\r\n\nb\r\n", {"a", "", "", "b"}},
        {"one empty line", "\r\n", {""}},
        {"tab and controls", "a\tb\x01\x7F\r\n", {"a\tb\x01\x7F"}},
        {"NUL is kept", "a\0b\r\n"s, {"a\0b"s}},
        {"255 bytes", x255 + "\r\n", {x255}},
        {"256 bytes", x255 + "y\r\n", {x255}},
        {"4096 bytes", std::string(4096, 'x') + "\r\n", {x255}},
        {"long line after Ctrl-Z", "a\x1A" + std::string(5000, 'x'), {"a"}},
        {"high bytes", "G\xFCiro \x80\x81\x9F\xFF", {"G\u00FCiro \u20AC\u0081\u0178\u00FF"}},
        {"empty file", "", {}},
        {"only Ctrl-Z", "\x1A", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseDrumText(c.bytes), c.rows) << c.what;
}

TEST(DrumFileTest, LineOverFourKilobytesIsTooLong) {
    // The table above accepts 4096 bytes and cuts them to 255; one byte more throws. The limit
    // counts the line as read, before the cut, and one such line in the middle refuses the whole
    // text.
    EXPECT_EQ(errorOf([] { ParseDrumText(std::string(4097, 'x')); }), "Line too long");
    EXPECT_EQ(errorOf([] { ParseDrumText("a\r\n" + std::string(4097, 'x') + "\r\nb\r\n"); }),
              "Line too long");
    // Line ends of any kind split the text, so no block rule applies to CR-only files.
    std::string crOnly;
    // The rows come to 6190 bytes, more than the 4096 allowed for one line, so the text parses
    // only if a lone CR ends a line.
    for (int i = 0; i < 300; ++i) crOnly += "Row " + std::to_string(i) + " of a CR file\r";
    ASSERT_GT(crOnly.size(), 6000u);
    const DrumRows rows = ParseDrumText(crOnly);
    ASSERT_EQ(rows.size(), 300u);
    EXPECT_EQ(rows[299], "Row 299 of a CR file");
}

// The way back: rows are UTF-8, the file has one byte per character, and CR LF follows every row,
// the last one included. An empty row is a bare CR LF, while no rows at all give an empty file.
TEST(DrumFileTest, RowsGiveBytes) {
    struct Case {
        const char* what;
        DrumRows rows;
        std::string bytes;
    };
    const Case cases[] = {
        {"no rows", {}, ""},
        {"every row ends with CR LF", {"a", "", "b"}, "a\r\n\r\nb\r\n"},
        {"code page", {"G\u00FCiro \u20AC\u0081\u0178\u00E9"}, "G\xFCiro \x80\x81\x9F\xE9\r\n"},
        {"NUL", {"a\0b"s}, "a\0b\r\n"s},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatDrumText(c.rows), c.bytes) << c.what;
}

TEST(DrumFileTest, WriterRefusesCharactersWithoutAByte) {
    // U+0080 is refused because byte 0x80 stands for the euro sign. Malformed UTF-8, such as the
    // lone lead byte at the end of the last entry, is an error too and is not replaced by a
    // substitute character.
    const char* refused[] = {"\u0151",  // o with double acute
                             "\u0080", "\u20AD", "\U0001F941", "bad \xFF utf-8", "cut \xC3"};
    // The good row in front shows that one bad row fails the whole text, not just itself.
    for (const char* row : refused)
        EXPECT_EQ(errorOf([&] { FormatDrumText({"fine", row}); }), "Stream write error") << row;
}

// Spot checks tell which row moved; the size and the hash catch a change in any other designed
// line. A deliberate edit of the designed map has to update both numbers here.
TEST(DrumFileTest, DesignedLinesGiveTheirKnownBytes) {
    const DrumRows rows = DesignedDrumLines();
    ASSERT_EQ(rows.size(), 128u);
    EXPECT_EQ(rows[0], "000 --");
    EXPECT_EQ(rows[34], "034 --");
    EXPECT_EQ(rows[35], "035 Acoustic Bass Drum");
    EXPECT_EQ(rows[38], "038 Acoustic Snare");
    EXPECT_EQ(rows[81], "081 Open Triangle");
    EXPECT_EQ(rows[82], "082 --");
    EXPECT_EQ(rows[127], "127 --");
    const std::string bytes = FormatDrumText(rows);
    EXPECT_EQ(bytes.size(), 1453u);
    EXPECT_EQ(sha256(bytes), "26312c28e9b68a0900e90415d2cb9ca58df1c4a7dc3594aef94ec956dffa2934");
    EXPECT_EQ(ParseDrumText(bytes), rows);
}

TEST(DrumFileTest, EveryByteOfALineRoundTrips) {
    std::string line;
    // Leaves out LF, CR and Ctrl-Z, which end a line or the text. That makes 255 - 3 = 252 bytes,
    // under the 255 at which a row is cut, so the line must come back whole.
    for (int b = 1; b < 256; ++b)
        if (b != 10 && b != 13 && b != 26) line += static_cast<char>(b);
    ASSERT_EQ(line.size(), 252u);
    const DrumRows rows = ParseDrumText(line + "\r\n");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(FormatDrumText(rows), line + "\r\n");
}

// Checks the editor's own code page table against Qt's codec, and skips where this Qt build has no
// such codec.
TEST(DrumFileTest, CodePageAgreesWithThePlatformCodec) {
    QStringDecoder decoder("windows-1252");
    QStringEncoder encoder("windows-1252");
    if (!decoder.isValid() || !encoder.isValid()) GTEST_SKIP() << "no windows-1252 codec here";
    for (int b = 0; b < 256; ++b) {
        const char byte = static_cast<char>(b);
        // One byte at a time, so that a mismatch names the byte that caused it.
        const QString platform = decoder(QByteArray(&byte, 1));
        ASSERT_EQ(platform.size(), 1) << b;
        EXPECT_EQ(static_cast<char32_t>(platform[0].unicode()),
                  Windows1252Char(static_cast<unsigned char>(b)))
            << b;
        EXPECT_EQ(DecodeWindows1252(std::string(1, byte)), platform.toStdString()) << b;
        // Going from byte to character and back must end at the same byte for all 256 values, so
        // no two bytes share a character.
        EXPECT_EQ(Windows1252Byte(Windows1252Char(static_cast<unsigned char>(b))),
                  static_cast<unsigned char>(b));
    }
    // The characters of the C1 block that the code page replaces have no byte.
    for (char32_t c = 0x80; c < 0xA0; ++c) {
        // Byte 0x81 maps to U+0081 itself and is passed over. Byte 0x80 maps to U+20AC, so U+0080
        // is left without a byte.
        if (Windows1252Char(static_cast<unsigned char>(c)) != c) {
            EXPECT_FALSE(Windows1252Byte(c)) << static_cast<unsigned>(c);
        }
    }
}

TEST(DrumFileTest, ReadFailuresCarryTheirTexts) {
    TempFolder dir("vn-drum");
    const std::string missing = dir.file("missing.DRM");
    // Opening a FIFO for reading normally blocks until a writer comes. No writer exists here, so a
    // reader that waited would hang the test.
    ASSERT_EQ(::mkfifo(dir.file("fifo.DRM").c_str(), 0600), 0);
    const std::string texts[][2] = {
        {missing, "Cannot open file " + missing},
        {dir.path(), "Cannot open file " + dir.path()},
        {dir.file("fifo.DRM"), "Cannot open file " + dir.file("fifo.DRM")},  // not waited on
        // A regular file whose reading fails after it opened.
        {"/proc/self/mem", "Stream read error"},
    };
    for (const auto& t : texts) EXPECT_EQ(errorOf([&] { ReadDrumFile(t[0]); }), t[1]) << t[0];
}

TEST(DrumFileTest, SavedFileReadsBack) {
    TempFolder dir("vn-drum");
    const std::string path = dir.file("Mixed Case.DRM");
    const DrumRows rows = {"000 K\u00FCck", "", "002 \u20AC"};
    WriteDrumFile(path, rows);
    // The literal is split after \xFC because the c of "ck" is a hex digit and would be read as
    // part of the escape.
    EXPECT_EQ(readFileBytes(path),
              "000 K\xFC"
              "ck\r\n\r\n002 \x80\r\n");
    EXPECT_EQ(ReadDrumFile(path), rows);
    // The name keeps its mixed case, and nothing else is left in the folder.
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"Mixed Case.DRM"});
}

// Saving through a symbolic link must change the file it points to. A save that renamed a new file
// over the link itself would leave a plain file there and the old text in the target.
TEST(DrumFileTest, SaveKeepsTheModeAndTheLink) {
    TempFolder dir("vn-drum");
    const std::string target = dir.file("target.DRM");
    writeFileBytes(target, "old\r\n");
    // 0640 differs from the 0644 a new file gets under the common umask, so a save that makes a
    // new file without copying the mode is noticed.
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    const std::string link = dir.file("link.DRM");
    fs::create_symlink(target, link);
    WriteDrumFile(link, {"new"});
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(readFileBytes(target), "new\r\n");
    struct stat st;
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    // The mask drops the file type bits, which st_mode also holds.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"link.DRM", "target.DRM"}));
}

// Three ways to fail: the folder does not exist, the path is a folder, and a row has no form in
// the code page. The last has a valid first row, so a writer that emptied the file before
// converting every row would lose the old text.
TEST(DrumFileTest, FailedSaveKeepsTheOldFile) {
    TempFolder dir("vn-drum");
    const std::string old = dir.file("old.DRM");
    writeFileBytes(old, "000 old\r\n");
    const std::string noFolder = dir.file("nowhere/new.DRM");
    EXPECT_EQ(errorOf([&] { WriteDrumFile(noFolder, {"a"}); }), "Cannot create file " + noFolder);
    EXPECT_EQ(errorOf([&] { WriteDrumFile(dir.path(), {"a"}); }),
              "Cannot create file " + dir.path());
    EXPECT_EQ(errorOf([&] { WriteDrumFile(old, {"fine", "\u0151"}); }), "Stream write error");
    EXPECT_EQ(readFileBytes(old), "000 old\r\n");
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"old.DRM"});
}

// The size limit stops root too. The child lowers it for itself only. A small map goes
// through the write buffer, a large one past it.
TEST(DrumFileTest, WriteErrorKeepsTheOldFileByteForByte) {
    // 20000 rows of 21 bytes plus their digits make 508890 bytes, well over the 100000 allowed in
    // the second case.
    DrumRows large;
    for (int i = 0; i < 20000; ++i) large.push_back(std::to_string(i) + " a longer drum name");
    struct Case {
        const char* what;
        DrumRows rows;
        rlim_t limit;
    };
    // Each limit lies below the size of its map, 1453 bytes against 1000 in the first case, so the
    // write has to fail partway.
    const Case cases[] = {{"designed map", DesignedDrumLines(), 1000},
                          {"large map", large, 100000}};
    for (const Case& c : cases) {
        TempFolder dir("vn-drum");
        const std::string old = dir.file("old.DRM");
        // 3012 bytes, more than the first limit: a save that wrote over the old file in place
        // could not even put it back.
        const std::string oldBytes = "000 kept\r\n" + std::string(3000, 'k') + "\r\n";
        writeFileBytes(old, oldBytes);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // SIGXFSZ ends the process by default. When it is ignored, the write returns an error
            // instead, which is the path under test.
            std::signal(SIGXFSZ, SIG_IGN);
            const struct rlimit limit = {c.limit, c.limit};
            // Stays 3 if the limit cannot be set. The child leaves through _exit, so the
            // destructors and exit handlers it copied from the test process do not run a second
            // time.
            int status = 3;
            if (::setrlimit(RLIMIT_FSIZE, &limit) == 0) {
                const std::string error = errorOf([&] { WriteDrumFile(old, c.rows); });
                status = error == "Stream write error" ? 0 : error.empty() ? 1 : 2;
            }
            ::_exit(status);
        }
        int status = -1;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // A child killed by a signal has no exit status to read, so this must hold before the next
        // check.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0)
            << c.what << " (1: saved anyway, 2: another error, 3: no limit)";
        EXPECT_EQ(readFileBytes(old), oldBytes) << c.what;
        EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"old.DRM"}) << c.what;
    }
}

TEST(DrumFileTest, ShippedMapsFollowTheConvention) {
    struct Map {
        const char* name;
        // Whether the map must contain a byte of 0x80 or above; a map with one proves the code
        // page on real data, not only ASCII.
        bool highByte;
    };
    for (const Map& m : {Map{"ZORVA.DRM", false}, Map{"DK200.DRM", true}}) {
        const std::string path = vn::test::binDir() + "/" + m.name;
        const std::string bytes = readFileBytes(path);
        ASSERT_FALSE(bytes.empty()) << path;
        const DrumRows rows = ReadDrumFile(path);
        ASSERT_EQ(rows.size(), 128u) << m.name;
        for (int note = 0; note < 128; ++note) {
            char number[8];
            // Row 7 must begin with "007 ". Searching backwards from position 0 can match only at
            // the start of the row.
            std::snprintf(number, sizeof number, "%03d ", note);
            EXPECT_EQ(rows[static_cast<std::size_t>(note)].rfind(number, 0), 0u) << m.name;
        }
        // Equal bytes after reading and writing show that nothing was cut, that every line ends in
        // CR LF and that no Ctrl-Z closes the file.
        EXPECT_EQ(FormatDrumText(rows), bytes) << m.name << ": not CR LF Windows-1252";
        const bool high = std::any_of(bytes.begin(), bytes.end(),
                                      [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
        EXPECT_EQ(high, m.highByte) << m.name;
    }
    const DrumRows dk200 = ReadDrumFile(vn::test::binDir() + "/DK200.DRM");
    // The row is looked up in UTF-8, so it is found only if the file's single byte for the u
    // umlaut was decoded.
    EXPECT_NE(std::find(dk200.begin(), dk200.end(), "057 G\u00FCiro Short"), dk200.end());
}

}  // namespace
}  // namespace vn::drum_editor
