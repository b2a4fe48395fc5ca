/*
 * Runs the install sequence on small fixture files in a scratch folder and checks what it copies,
 * asks, shows and sends to the program manager. InstallRun ties the pieces together: it fills a
 * source folder, hands its fakes to a new InstallSequence for each install and keeps what they
 * recorded. The path under test is fixed: the target is checked and perhaps created, files are
 * copied in table order with a status before each, and the group commands go out last. Errors and
 * refusals are therefore judged by how far the records got.
 */
#include "installer/install_sequence.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "installer/tests/install_fakes.h"
#include "platform/core/io_error.h"
#include "platform/tests/support/test_env.h"

namespace vn::installer {
namespace {

using namespace vn::installer::test;
using gui::IDCANCEL;
using gui::IDNO;
using gui::IDYES;
using gui::MB_ICONERROR;
using gui::MB_OK;
using gui::MB_YESNO;
using platform::test::TempFolder;
namespace fs = std::filesystem;

// Every box ticked; installAll turns this list into the set that the sequence asks about.
constexpr Component kAll[] = {
    Component::TrackEditor,   Component::StepGrid,   Component::MuteControls,
    Component::PhraseEditor,  Component::SongEditor, Component::PlaybackControls,
    Component::QuibboScrimbo, Component::HelpFiles,  Component::SampleFiles};

std::string cwd() { return fs::current_path().string(); }

int framesFor(std::size_t size) {
    // Rounds the size up to whole blocks and adds one for the read that finds the end. With blocks
    // of 2048 bytes, 0 bytes give 1 frame, 2048 give 2 and 2049 give 3.
    return static_cast<int>((size + kBlockSize - 1) / kBlockSize) + 1;
}

// A source folder of fixtures, a target folder beside it, the fakes and one sequence.
class InstallRun {
  public:
    // The recorder keeps a reference to frames, so frames has to be declared before status and
    // live as long.
    InstallRun() : status(frames), progMan(std::make_unique<RecordingTransport>()) {
        // By now the members are built, made_ included, so the source folder exists and can take
        // the files.
        makeSource(source());
    }

    std::string source() const { return scratch.file("src"); }
    std::string target() const { return scratch.file("VNUK2"); }
    RecordingTransport& transport() {
        // The cast holds because the constructor gave progMan a RecordingTransport.
        return static_cast<RecordingTransport&>(progMan.Transport());
    }
    std::vector<std::string> commands() { return transport().Texts(); }

    bool install(const std::set<Component>& boxes, const std::string& targetText) {
        // The sequence is new for each call but the fakes and progMan are not, so the records of
        // several installs on one InstallRun add up.
        InstallSequence sequence(questions, status, frames, progMan);
        // The source folder is passed with its closing slash, as file names are put straight after
        // it.
        return sequence.DoInstall(source() + "/", targetText,
                                  [&](Component c) { return boxes.count(c) > 0; });
    }
    bool install(const std::set<Component>& boxes) { return install(boxes, target()); }
    bool installAll(const std::string& targetText) {
        return install(std::set<Component>(std::begin(kAll), std::end(kAll)), targetText);
    }
    bool installAll() { return installAll(target()); }

    // Comes first among the members because made_ needs its path, and members are built in the
    // order of their declaration.
    TempFolder scratch{"vn-install"};
    ScriptedQuestions questions;
    FrameCounter frames;
    StatusRecorder status;
    TProgMan progMan;

  private:
    // Makes the source folder while the members are being built, ahead of the constructor's body.
    struct MakeSource {
        explicit MakeSource(const std::string& folder) { fs::create_directory(folder); }
    };
    MakeSource made_{scratch.file("src")};
};

std::vector<std::string> groupCommands() {
    // These two commands come before the items in every install that reaches the group step, even
    // when there are no items.
    return {"[CreateGroup(VexlorNUK 2.5)]\r\n", "[ShowGroup(VexlorNUK 2.5,1)]\r\n"};
}

std::vector<std::string> plus(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(LinuxFileName, RenamesByTheTableRules) {
    TempFolder source("vn-names");
    // The help rule looks for an existing file whatever its case: with this one there, vexlor.hlp
    // becomes VEXLOR.html, while absent.hlp has no match and keeps its own spelling.
    writeFile(source.file("VEXLOR.html"), "help");
    const std::string folder = source.path() + "/";
    struct Case {
        const char* name;
        const char* linux;
    } cases[] = {{"VNSEQ001.DLL", "libvnseq001.so"}, {"vnseq001.dll", "libvnseq001.so"},
                 {"Other.Dll", "libother.so"},       {"vexlor.exe", "vexlor"},
                 {"KORBEL.EXE", "korbel"},           {"Melwix.Exe", "melwix"},
                 {"vexlor.hlp", "VEXLOR.html"},      {"VEXLOR.HLP", "VEXLOR.html"},
                 {"absent.hlp", "absent.html"},      {"ZORVA.DRM", "ZORVA.DRM"},
                 {"pavlet.txt", "pavlet.txt"},       {"libvn_gui.so", "libvn_gui.so"},
                 {"setup.exe.bak", "setup.exe.bak"}, {".exe", ".exe"}};
    for (const Case& c : cases) EXPECT_EQ(LinuxFileName(c.name, folder), c.linux) << c.name;
}

TEST(LinuxFileName, TheTableNamesTheFixtureFiles) {
    TempFolder source("vn-names");
    writeFile(source.file("VEXLOR.html"), "help");
    std::vector<std::string> names;
    for (const InstallRow& row : InstallTable())
        names.push_back(LinuxFileName(row.file, source.path() + "/"));
    // Ties the fixtures to the real table, order included; the other tests take file i of the
    // fixtures to be row i of the table.
    EXPECT_EQ(names, installedNames());
}

TEST(TargetFolder, DropsTrailingSlashesButKeepsTheRoot) {
    struct Case {
        const char* text;
        // This step only trims: an empty text stays empty and a relative one stays relative, and
        // DoInstall refuses them later.
        const char* folder;
    } cases[] = {{"/home/u/VNUK2", "/home/u/VNUK2"},
                 {"/home/u/VNUK2/", "/home/u/VNUK2"},
                 {"/home/u/VNUK2///", "/home/u/VNUK2"},
                 {"/", "/"},
                 {"//", "/"},
                 {"", ""},
                 {"rel/", "rel"}};
    for (const Case& c : cases)
        EXPECT_EQ(InstallSequence::TargetFolder(c.text), c.folder) << c.text;
}

TEST(InstallSequence, EveryBoxOnCopiesTheTableAndMakesTheGroup) {
    InstallRun run;
    // The target is there beforehand, so the run has nothing to ask, as the last check confirms.
    fs::create_directory(run.target());
    const std::string before = cwd();
    ASSERT_TRUE(run.installAll());

    // The status texts in order, each shown before its file's frames.
    const std::vector<std::string> expectedTexts = {
        "Copying Sequencing Engine ... ",     "Copying Sequencing Engine ... ",
        "Copying Sequencing Engine ... ",     "Copying Sequencing Engine ... ",
        "Copying System File ... ",           "Copying System File ... ",
        "Copying System File ... ",           "Copying System File ... ",
        "Copying Track Editor ... ",          "Copying Track Editor ... ",
        "Copying Drum Config Editor ... ",    "Copying Song Editor ... ",
        "Copying Scrimbo Extension ... ",     "Copying VexlorNUK Help File ... ",
        "Creating Program Manager Groups ..."};
    // Fourteen files and the group make 15 texts. The test stops here on a mismatch, since the
    // loop indexes both lists.
    ASSERT_EQ(run.status.shown.size(), expectedTexts.size());
    const std::vector<Fixture> files = tableFixtures();
    // The four sizes take 1, 2, 2 and 3 frames, 8 for each round of four. The fifth text is thus
    // shown at step 8, and the group's text at 27, after three full rounds and files of 1 and 2
    // frames.
    int steps = 0;
    for (std::size_t i = 0; i < expectedTexts.size(); ++i) {
        EXPECT_EQ(run.status.shown[i].text, expectedTexts[i]) << i;
        // One frame per block read and one for the read that finds the end, running on from
        // the file before.
        EXPECT_EQ(run.status.shown[i].stepsBefore, steps) << i;
        // The last text belongs to the group and has no file, so it adds no frames.
        if (i < files.size()) steps += framesFor(files[i].size);
    }
    EXPECT_EQ(run.frames.steps, steps);
    EXPECT_EQ(run.frames.stops, 1);
    EXPECT_EQ(run.status.fronts, 1);

    const std::string t = run.target() + "/";
    // Four of the fourteen files get a menu item; the libraries and data files are copied without
    // one.
    const std::vector<std::string> items = {t + "vexlor,vexlorNUK", t + "pavlet.txt,Read ME!!",
                                            t + "korbel,Drum Config Editor",
                                            t + "VEXLOR.html,vexlorNUK 2.5 Help"};
    EXPECT_EQ(run.progMan.programItems(), items);
    EXPECT_EQ(run.commands(),
              plus(groupCommands(), {"[AddItem(" + t + "vexlor,vexlorNUK)]\r\n",
                                     "[AddItem(" + t + "pavlet.txt,Read ME!!)]\r\n",
                                     "[AddItem(" + t + "korbel,Drum Config Editor)]\r\n",
                                     "[AddItem(" + t + "VEXLOR.html,vexlorNUK 2.5 Help)]\r\n"}));
    ASSERT_EQ(run.transport().commands.size(), 6u);
    // Commands 0 and 1 make and show the group, so the items start at 2, with vexlor first.
    EXPECT_TRUE(run.transport().commands[2].terminal);  // the host is a console program
    EXPECT_FALSE(run.transport().commands[3].terminal);
    EXPECT_EQ(run.progMan.TerminalCommands, std::vector<std::string>{t + "vexlor"});

    // Byte for byte, with the permission bits kept, and nothing else in the folder.
    EXPECT_EQ(contentsOf(run.target()), contentsOf(run.source()));
    // cmp reads both files itself, so this comparison does not depend on the helpers used above.
    for (const Fixture& f : files)
        EXPECT_EQ(
            std::system(
                ("cmp -s '" + run.source() + "/" + f.name + "' '" + t + f.name + "'").c_str()),
            0)
            << f.name;
    // The source modes take turns between 0755 and 0640, so giving each copy one fixed mode would
    // fail here.
    for (const Fixture& f : files) EXPECT_EQ(modeOf(t + f.name), f.mode) << f.name;
    EXPECT_EQ(cwd(), before);
    EXPECT_TRUE(run.questions.asked.empty());
}

TEST(InstallSequence, TheChosenBoxesDecideTheFilesAndItems) {
    struct Case {
        const char* what;
        std::set<Component> boxes;
        std::vector<std::string> files;
        std::vector<std::string> itemNames;
    } cases[] = {
        {"no box", {}, {}, {}},
        {"only sample files", {Component::SampleFiles}, {}, {}},
        {"the dropped programs' boxes",
         {Component::MuteControls, Component::PhraseEditor, Component::PlaybackControls},
         {},
         {}},
        {"only help files", {Component::HelpFiles}, {"VEXLOR.html"}, {"VEXLOR.html"}},
        {"only step grid", {Component::StepGrid}, {"korbel"}, {"korbel"}},
        {"song editor and quibbo",
         {Component::SongEditor, Component::QuibboScrimbo},
         {"melwix", "quibbo"},
         {}},
    };
    for (const Case& c : cases) {
        // Each case gets its own folders and fakes, so no file or command of an earlier case is
        // counted.
        InstallRun run;
        fs::create_directory(run.target());
        EXPECT_TRUE(run.install(c.boxes)) << c.what;
        std::vector<std::string> copied;
        for (const auto& [name, bytes] : contentsOf(run.target())) copied.push_back(name);
        std::vector<std::string> expected = c.files;
        // contentsOf returns a map, so the copied names come sorted and the expected ones must be
        // too.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(copied, expected) << c.what;
        const std::vector<std::string> sent = run.commands();
        ASSERT_EQ(sent.size(), 2 + c.itemNames.size()) << c.what;
        EXPECT_EQ(std::vector<std::string>(sent.begin(), sent.begin() + 2), groupCommands())
            << c.what;
        // The comma ends the path in the command, so a longer file name with the same beginning
        // does not pass.
        for (std::size_t i = 0; i < c.itemNames.size(); ++i)
            EXPECT_EQ(sent[2 + i].rfind("[AddItem(" + run.target() + "/" + c.itemNames[i] + ",", 0),
                      0u)
                << c.what;
        EXPECT_EQ(run.status.shown.back().text, kGroupStatus) << c.what;
    }
}

TEST(InstallSequence, AMissingFileAsksAndTheAnswerDecides) {
    // Cancel counts as yes here: the file is skipped and the run goes on. No alone stops it. The
    // result is false either way, because a file is missing from the target.
    struct Case {
        int answer;
        bool goesOn;
    } cases[] = {{IDYES, true}, {IDCANCEL, true}, {IDNO, false}};
    for (const Case& c : cases) {
        InstallRun run;
        fs::create_directory(run.target());
        // pavlet.txt sits in the middle of the table, with vexlor before it and korbel after it,
        // so the checks can tell whether the run went on.
        fs::remove(run.source() + "/pavlet.txt");
        run.questions.answers = {c.answer};
        EXPECT_FALSE(run.installAll()) << c.answer;

        ASSERT_EQ(run.questions.asked.size(), 1u);
        EXPECT_EQ(run.questions.asked[0].text,
                  "File " + run.source() + "/pavlet.txt doesn't seem to exist.  Skip it?");
        EXPECT_EQ(run.questions.asked[0].caption, "Error");
        EXPECT_EQ(run.questions.asked[0].flags, MB_YESNO | MB_ICONERROR);
        const std::string t = run.target() + "/";
        EXPECT_TRUE(fs::exists(t + "vexlor")) << c.answer;
        EXPECT_FALSE(fs::exists(t + "pavlet.txt")) << c.answer;
        EXPECT_EQ(fs::exists(t + "korbel"), c.goesOn) << c.answer;
        EXPECT_EQ(fs::exists(t + "VEXLOR.html"), c.goesOn) << c.answer;
        if (c.goesOn) {
            // The skipped file keeps its item, and the group is made.
            EXPECT_EQ(run.commands().size(), 6u);
            EXPECT_EQ(run.progMan.programItems()[1], t + "pavlet.txt,Read ME!!");
        } else {
            // Stopping leaves the files copied so far in place, but the group step is not reached
            // and nothing is sent.
            EXPECT_TRUE(run.commands().empty());
            EXPECT_EQ(run.progMan.programItems(), std::vector<std::string>{t + "vexlor,vexlorNUK"});
            EXPECT_EQ(run.status.shown.back().text, "Copying Track Editor ... ");
        }
    }
}

TEST(InstallSequence, AMissingTargetIsCreatedOnlyWhenTheUserSaysYes) {
    struct Case {
        // Unlike with a missing file, cancel counts as no here, and nothing is created or copied.
        int answer;
        bool created;
    } cases[] = {{IDYES, true}, {IDNO, false}, {IDCANCEL, false}};
    for (const Case& c : cases) {
        InstallRun run;
        run.questions.answers = {c.answer};
        EXPECT_EQ(run.install({Component::HelpFiles}), c.created) << c.answer;
        ASSERT_EQ(run.questions.asked.size(), 1u);
        EXPECT_EQ(run.questions.asked[0].text, "Target directory doesn't exist!  Create it?");
        EXPECT_EQ(run.questions.asked[0].caption, "Error");
        EXPECT_EQ(run.questions.asked[0].flags, MB_YESNO | MB_ICONERROR);
        EXPECT_EQ(fs::is_directory(run.target()), c.created) << c.answer;
        EXPECT_EQ(fs::exists(run.target() + "/VEXLOR.html"), c.created) << c.answer;
        // Two commands for the group and one for the help file's item.
        EXPECT_EQ(run.commands().size(), c.created ? 3u : 0u) << c.answer;
    }
}

TEST(InstallSequence, CreatingATargetWhoseParentIsMissingRaisesTheSystemError) {
    InstallRun run;
    // Two levels are missing and creating the target makes just the last one, so the system call
    // fails. The empty script has already said yes to creating it.
    const std::string target = run.scratch.file("missing/VNUK2");
    try {
        run.install({Component::HelpFiles}, target);
        FAIL() << "no error";
    } catch (const platform::IoError& e) {
        // The message is the path followed by the system's own text for the error number.
        EXPECT_EQ(std::string(e.what()), target + ": No such file or directory");
        EXPECT_EQ(e.errorNumber(), ENOENT);
    }
    EXPECT_TRUE(run.commands().empty());
    // The folder is made before the first status is shown, so the failure leaves no trace in the
    // records.
    EXPECT_TRUE(run.status.shown.empty());
}

TEST(InstallSequence, RefusedTargetsWriteNothing) {
    InstallRun run;
    const std::string src = run.source();
    // A link to the source has another path but is the same folder; copying into it would put each
    // file over itself.
    fs::create_symlink(src, run.scratch.file("link"));
    // A comma parts the path from the title in the AddItem command, so a path with one could not
    // be read back correctly.
    const std::string comma = run.scratch.file("a,b");
    const std::string control = run.scratch.file("a\tb");
    struct Case {
        // The first six cases spell the source folder in different ways, the next three are no
        // full paths, and the last two hold a comma and a tab.
        std::string target;
        const char* message;
    } cases[] = {{src, kOwnFolderText},
                 {src + "/", kOwnFolderText},
                 {src + "/.", kOwnFolderText},
                 {src + "/../src", kOwnFolderText},
                 {run.scratch.file("link"), kOwnFolderText},
                 {run.scratch.file("link/"), kOwnFolderText},
                 {"VNUK2", kFullPathText},
                 {"./VNUK2", kFullPathText},
                 {"", kFullPathText},
                 {comma, kBadCharacterText},
                 {control, kBadCharacterText}};
    const auto sourceBefore = contentsOf(src);
    const std::string before = cwd();
    // A relative target would end up in the current folder, so its entries are compared before and
    // after.
    const auto cwdEntries = [] {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(fs::current_path()))
            names.insert(e.path().filename().string());
        return names;
    };
    const auto entriesBefore = cwdEntries();
    for (const Case& c : cases) {
        // The cases share one InstallRun, so the record is emptied to count the questions of this
        // case alone.
        run.questions.asked.clear();
        EXPECT_FALSE(run.installAll(c.target)) << c.target;
        // A single message means the refusal came before the question whether to create the
        // folder, which would have been answered with yes.
        ASSERT_EQ(run.questions.asked.size(), 1u) << c.target;
        EXPECT_EQ(run.questions.asked[0].text, c.message) << c.target;
        EXPECT_EQ(run.questions.asked[0].caption, "Error");
        EXPECT_EQ(run.questions.asked[0].flags, MB_OK | MB_ICONERROR);
    }
    EXPECT_EQ(contentsOf(src), sourceBefore);
    EXPECT_FALSE(fs::exists(comma));
    EXPECT_FALSE(fs::exists(control));
    EXPECT_EQ(cwd(), before);
    EXPECT_EQ(cwdEntries(), entriesBefore);
    EXPECT_TRUE(run.commands().empty());
    EXPECT_EQ(run.frames.steps, 0);
    EXPECT_FALSE(fs::exists(run.target()));
}

TEST(CopyFileAnimated, MovesOneFramePerBlockAndOneForTheEnd) {
    struct Case {
        // For 10000 bytes there are four full blocks, 8192 bytes, and one of 1808, so five frames
        // and one more for the end. At 2048 and 4096 the block is just full and adds no extra read
        // beyond that last one.
        std::size_t size;
        int frames;
    } cases[] = {{0, 1}, {1, 2}, {2047, 2}, {2048, 2}, {2049, 3}, {4096, 3}, {10000, 6}};
    for (const Case& c : cases) {
        InstallRun run;
        const std::string from = run.scratch.file("from");
        const std::string to = run.scratch.file("to");
        // 0604 is an unlikely default, so finding it on the copy shows that the mode came from the
        // source.
        writeFile(from, fixtureBytes(c.size, 7), 0604);
        InstallSequence sequence(run.questions, run.status, run.frames, run.progMan);
        sequence.CopyFileAnimated(from, to);
        EXPECT_EQ(run.frames.steps, c.frames) << c.size;
        EXPECT_EQ(readFile(to), readFile(from)) << c.size;
        EXPECT_EQ(modeOf(to), 0604u) << c.size;
    }
}

TEST(CopyFileAnimated, ReplacesAnOldFileWithTheSourceMode) {
    InstallRun run;
    const std::string from = run.scratch.file("from");
    const std::string to = run.scratch.file("to");
    writeFile(from, "new bytes", 0640);
    // The old file is longer and has another mode, so leftover bytes at the end or a kept mode
    // would both show.
    writeFile(to, "old bytes that were longer", 0755);
    InstallSequence sequence(run.questions, run.status, run.frames, run.progMan);
    sequence.CopyFileAnimated(from, to);
    EXPECT_EQ(readFile(to), "new bytes");
    EXPECT_EQ(modeOf(to), 0640u);
}

// The names in a folder that look like temporary copies.
std::vector<std::string> temporaries(const std::string& folder) {
    std::vector<std::string> names;
    // Listing a folder this way leaves out the entries for itself and its parent, so a leading dot
    // means a real file.
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename().string().front() == '.') names.push_back(e.path().string());
    return names;
}

TEST(InstallSequence, AShortWriteRaisesAndKeepsTheOldFile) {
    InstallRun run;
    fs::create_directory(run.target());
    const std::string engine = run.target() + "/libvnseq001.so";
    writeFile(engine, "the old engine", 0755);
    // The engine is the first row of the table, so the failure comes before anything else is
    // copied. Its 5000 bytes are well over the limit set below.
    writeFile(run.source() + "/libvnseq001.so", fixtureBytes(5000, 3), 0755);

    // The limit is the process's own, so the run goes in a child.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default this signal ends the process; ignored, it lets the write fail with an error
        // that the code under test can raise.
        signal(SIGXFSZ, SIG_IGN);
        // The first block of 2048 bytes fits under 3000 and the second does not, so the copy
        // breaks off halfway.
        const rlimit limit{3000, 3000};
        setrlimit(RLIMIT_FSIZE, &limit);
        // Stays 10 if the install returns without an error.
        int code = 10;
        try {
            run.installAll();
        } catch (const platform::IoError& e) {
            const bool named = std::string(e.what()) == engine + ": File too large";
            // Checked in this order: the message must name the target file, no command may have
            // been sent and the window must not have been brought to the front.
            code = !named ? 11 : !run.commands().empty() ? 12 : !run.status.fronts ? 0 : 13;
        } catch (...) {
            code = 14;
        }
        // Leaves without running destructors, so the child does not tidy up the scratch folder
        // that the parent still needs, and does not go on with the other tests.
        _exit(code);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10 no error, 11 other message, 12 group made, 13 front";
    // The old engine is whole although half a copy was written, so the new bytes did not go into
    // it directly, and the next check shows that no partial copy was left behind.
    EXPECT_EQ(readFile(engine), "the old engine");
    EXPECT_EQ(modeOf(engine), 0755u);
    EXPECT_TRUE(temporaries(run.target()).empty());
}

TEST(InstallSequence, ARunAfterAnErrorSendsNoItemTwice) {
    InstallRun run;
    fs::create_directory(run.target());
    // A folder where korbel goes: the copy cannot replace it.
    fs::create_directory(run.target() + "/korbel");
    EXPECT_THROW(run.installAll(), platform::IoError);
    const std::string t = run.target() + "/";
    // The two items before korbel were noted, but items are sent only with the group, which this
    // run did not reach.
    EXPECT_EQ(run.progMan.programItems(),
              (std::vector<std::string>{t + "vexlor,vexlorNUK", t + "pavlet.txt,Read ME!!"}));
    EXPECT_TRUE(run.commands().empty());
    EXPECT_EQ(run.status.shown.back().text, "Copying Drum Config Editor ... ");
    EXPECT_TRUE(temporaries(run.target()).empty());

    // This removes a folder only when it is empty, so it also relies on the failed copy having put
    // nothing inside.
    fs::remove(run.target() + "/korbel");
    EXPECT_TRUE(run.installAll());
    // The second run uses the same progMan, which still holds two items from the first. Four and
    // not six shows that the list starts afresh.
    EXPECT_EQ(run.progMan.programItems().size(), 4u);
    // Two for the group and four for the items; the failed run added none.
    EXPECT_EQ(run.commands().size(), 6u);
}

TEST(InstallSequence, ReinstallsOverARunningProgram) {
    InstallRun run;
    fs::create_directory(run.target());
    const std::string program = run.target() + "/vexlor";
    // A real program is needed because the system must be able to run it; the fixture bytes are no
    // executable.
    fs::copy_file("/bin/sleep", program);
    fs::copy_file("/bin/sleep", run.source() + "/vexlor", fs::copy_options::overwrite_existing);
    ::chmod(program.c_str(), 0755);
    pid_t running = 0;
    // The arguments are arrays because the call takes pointers to writable characters. Thirty
    // seconds is far longer than the install takes.
    char arg0[] = "vexlor", arg1[] = "30";
    char* argv[] = {arg0, arg1, nullptr};
    // posix_spawn returns the error number itself, so 0 means the program was started.
    ASSERT_EQ(posix_spawn(&running, program.c_str(), nullptr, nullptr, argv, environ), 0);
    bool ok = false;
    // Linux refuses to open a running program's file for writing, so the install succeeds only if
    // it puts a new file in the old one's place.
    EXPECT_NO_THROW(ok = run.install({Component::TrackEditor}));
    // The program is ended and waited for before the results are checked, so none is left running
    // or unreaped.
    kill(running, SIGKILL);
    waitpid(running, nullptr, 0);
    EXPECT_TRUE(ok);
    EXPECT_EQ(readFile(program), readFile(run.source() + "/vexlor"));
}

}  // namespace
}  // namespace vn::installer
