// The whole system across processes: the host starts the engine, client programs bind it at
// run time from their own folders, and all of them meet in one session.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/api/message_names.h"
#include "host/tests/child_process.h"
#include "host/tests/wav_level.h"
#include "platform/messages/messages.h"
#include "platform/shared_state/session.h"
#include "tests/support/other_user.h"
#include "tests/support/test_session.h"

namespace vn::test {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::seconds;

// Limit for one wait, not for a whole test: a test makes many waits in a row, so a failing one can
// take several times this long.
constexpr auto kWait = seconds(30);

std::string bin(const std::string& name) { return binDir() + "/" + name; }

// A temporary folder that holds a copy of the client program, as an editor's install folder,
// with or without the engine library beside it.
class ProgramFolder {
  public:
    explicit ProgramFolder(bool withEngine) {
        // mkdtemp writes the chosen name over the six X in place, so this has to be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/vn-system-XXXXXX";
        const char* made = mkdtemp(pattern);
        dir_ = made ? made : "/tmp";
        try {
            // Copied, not linked: the binding looks beside the program's own file.
            fs::copy_file(bin("vn_engine_probe"), probe(), fs::copy_options::overwrite_existing);
            // canonical makes the link target absolute; a relative one would be resolved from the
            // new folder and lead nowhere. It also throws when the library does not exist, which
            // ends the construction here.
            fs::create_symlink(fs::canonical(bin("libvn_platform.so")), dir_ / "libvn_platform.so");
            if (withEngine)
                fs::create_symlink(fs::canonical(bin("libvnseq001.so")), dir_ / "libvnseq001.so");
        } catch (...) {
            // A constructor that throws gets no destructor call, so the half-filled folder is
            // removed here before the exception goes on to the test.
            std::error_code ignored;
            fs::remove_all(dir_, ignored);
            throw;
        }
    }
    ~ProgramFolder() {
        // The overload with an error code reports a failed removal without throwing; an exception
        // leaving a destructor would end the whole test program. Links are removed as links, so
        // the libraries they point to stay.
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    std::string probe() const { return (dir_ / "vn_engine_probe").string(); }
    // An empty name yields the folder with a trailing slash, the form in which the "edit" command
    // receives it.
    std::string path(const std::string& name) const { return (dir_ / name).string(); }

  private:
    fs::path dir_;
};

// Searching backwards from position 0 can match only at the very start, so the rest of the line is
// not scanned.
bool startsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

// The seed of a randomised test: VEXLOR_TEST_SEED when given, else a fresh one; printed, so
// that a failure can be replayed.
unsigned testSeed() {
    // Text that is no number parses as 0, which is a usable seed; a fresh seed lies between 0 and
    // 999999999. A replay repeats the sequence of random numbers, not the scheduling of the
    // processes.
    const char* given = std::getenv("VEXLOR_TEST_SEED");
    const unsigned seed = given ? static_cast<unsigned>(std::strtoul(given, nullptr, 10))
                                : std::random_device{}() % 1000000000u;
    std::cout << "seed " << seed << " (VEXLOR_TEST_SEED replays it)" << std::endl;
    testing::Test::RecordProperty("seed", std::to_string(seed));
    return seed;
}

// Splits at runs of white space; an empty line gives an empty vector, so callers may index the
// result only when they know the line's form.
std::vector<std::string> words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// "message NAME NUMBER W L" from a client, for the named message with these parameters.
std::optional<int> clientGot(ChildProcess& client, const std::string& name, int w, int l,
                             std::size_t from = 0) {
    // The number is not known beforehand, so name and parameters are matched from the two ends of
    // the line. For w 0 and l 3 the tail is " 0 3", which fits "message vnm_SETSONGCELL 500 0 3";
    // its leading space keeps a W of 10 from passing as 0.
    const std::string tail = " " + std::to_string(w) + " " + std::to_string(l);
    auto line = client.waitForLine(
        [&](const std::string& s) {
            return startsWith(s, "message " + name + " ") && s.size() > tail.size() &&
                   s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
        },
        kWait, from);
    if (!line) return std::nullopt;
    // The words are "message", the name, then the number, hence index 2.
    return std::stoi(words(*line)[2]);
}

// "message NUMBER W L" from the host.
bool hostGot(ChildProcess& host, int number, int w, int l, std::size_t from = 0) {
    // The host prints no name, so callers first learn the number from clientGot or
    // registerMessage. The whole line is compared, and with the default `from` a matching line
    // printed long ago counts as well.
    const std::string want =
        "message " + std::to_string(number) + " " + std::to_string(w) + " " + std::to_string(l);
    return host.waitForLine([&](const std::string& s) { return s == want; }, kWait, from)
        .has_value();
}

// Stops the process and tells whether its main thread was executing code of the engine
// library, whose exports hold the engine lock while they work; the process stays stopped.
bool stopInsideEngine(pid_t pid) {
    kill(pid, SIGSTOP);
    const std::string proc = "/proc/" + std::to_string(pid);
    // SIGSTOP takes effect some time after kill returns, so the state is polled for about a second
    // at most (500 times 2 ms). The stat file is reopened in each pass, because a stream already
    // read would not give the new state.
    for (int i = 0; i < 500; ++i) {
        std::ifstream status(proc + "/stat");
        std::string pidText, name, state;
        status >> pidText >> name >> state;
        if (state == "T" || state == "t") break;
        std::this_thread::sleep_for(milliseconds(2));
    }
    // For a stopped process that is in no system call the kernel gives three fields: -1, the stack
    // pointer and the program counter. Inside a call the line starts with the call's number and is
    // longer, and a process still running reads as the single word "running"; both count as not
    // caught, as does a file that cannot be read.
    std::ifstream syscall(proc + "/syscall");
    std::vector<std::string> fields;
    for (std::string w; syscall >> w;) fields.push_back(w);
    if (fields.size() != 3 || fields[0] != "-1") return false;  // not running user code
    // The field is hexadecimal with a 0x prefix, which base 16 accepts.
    const uintptr_t pc = std::stoull(fields[2], nullptr, 16);
    std::ifstream maps(proc + "/maps");
    for (std::string line; std::getline(maps, line);) {
        if (line.find("libvnseq001.so") == std::string::npos) continue;
        uintptr_t low = 0, high = 0;
        char perms[5] = {};
        // A library is mapped in several pieces, and only an executable one can hold the program
        // counter. The end address is exclusive. A process that is just then in another library
        // called by the engine has its counter outside these ranges and is not counted, so a false
        // answer does not prove that the lock is free.
        if (std::sscanf(line.c_str(), "%lx-%lx %4s", &low, &high, perms) == 3 && perms[2] == 'x' &&
            pc >= low && pc < high)
            return true;
    }
    return false;
}

// Catches the process inside the engine, up to 1000 tries, and leaves it stopped there; answers
// whether it was caught (otherwise it runs on).
bool catchInsideEngine(pid_t pid, std::mt19937& random) {
    // Between tries the process runs on for 1 to 5 ms, so that the next stop finds it somewhere
    // else. Each failed try draws from the caller's generator; how many draws a round uses
    // therefore depends on timing, and later rounds of a replayed seed can get other numbers.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        if (stopInsideEngine(pid)) return true;
        kill(pid, SIGCONT);
        std::this_thread::sleep_for(milliseconds(1 + random() % 5));
    }
    return false;
}

// Kills the process with the signal; a stopped process gets SIGINT only once it runs again.
void killVictim(ChildProcess& victim, int signal) {
    // The signal is sent before SIGCONT so that it is already pending when a stopped process
    // resumes; the other way round, the process could first run on from the place where it was
    // caught. SIGKILL needs no such help, as it ends a stopped process too.
    victim.signal(signal);
    if (signal == SIGINT) victim.signal(SIGCONT);
}

// Gives each test its own session, a program folder with the engine beside the client, and the
// environment that host and clients share; the same VEXLOR_SESSION is what brings them together.
// Tests change env_ before starting a process, since it is handed over at the start. Processes
// held in a test's local variables are destroyed before these members, so the folder outlives
// them.
class HostSystemTest : public testing::Test {
  protected:
    void SetUp() override {
        // Has to come first: env_ stores the session name as its own string and would not follow a
        // later change.
        newSession();
        logPath_ = folder_.path("midi.log");
        env_ = {{"VEXLOR_MIDI", "loopback:2,2"},
                {"VEXLOR_MIDI_LOG", logPath_},
                {"VEXLOR_SESSION", session()}};
    }

    // Waits for the ready line because a client started earlier could find no initialised engine
    // and exit. When the line does not come, the failure is recorded and the process is still
    // returned, so the test goes on.
    std::unique_ptr<ChildProcess> startHost(const std::vector<std::string>& args) {
        auto host = std::make_unique<ChildProcess>(bin("vexlor"), args, env_);
        EXPECT_TRUE(host->waitFor("vexlor: ready", kWait)) << dump(*host);
        return host;
    }

    // Runs the copy in folder_, which has the engine library beside it. Returning after the ready
    // line means that commands can be sent at once and that later messages find the client
    // attached.
    std::unique_ptr<ChildProcess> startClient() {
        auto client =
            std::make_unique<ChildProcess>(folder_.probe(), std::vector<std::string>{}, env_);
        EXPECT_TRUE(client->waitFor("ready ", kWait)) << dump(*client);
        return client;
    }

    // The line count is taken before sending, so that the answer to an earlier, equal question
    // cannot be mistaken for this one; "cell 0 3" is asked repeatedly within one test. Without an
    // answer in time the failure is recorded and an empty string returned, which also fails a
    // comparison with the expected text.
    std::string ask(ChildProcess& p, const std::string& command, const std::string& answer) {
        const std::size_t from = p.lineCount();
        p.send(command);
        auto line = p.waitFor(answer, kWait, from);
        EXPECT_TRUE(line) << command << "\n" << dump(p);
        return line.value_or("");
    }

    // A log that does not exist yet counts as empty, so callers can compare sizes taken before the
    // first output.
    std::uintmax_t midiLogSize() const {
        std::error_code ec;
        const auto size = fs::file_size(logPath_, ec);
        return ec ? 0 : size;
    }

    static std::string dump(const ChildProcess& p) {
        std::string all;
        for (const auto& l : p.lines()) all += l + "\n";
        return all;
    }

    ProgramFolder folder_{true};
    std::string logPath_;
    std::map<std::string, std::string> env_;
};

TEST_F(HostSystemTest, ClientFromFolderWithoutEngineCannotLoadIt) {
    ProgramFolder bare(false);
    ChildProcess client(bare.probe(), {}, env_);
    EXPECT_TRUE(client.waitFor("load false", kWait)) << dump(client);
    // The client's exit status tells the stages apart: 3 when the library cannot be loaded, 4 in
    // the next test, where it loads but finds no initialised engine.
    EXPECT_EQ(client.wait(kWait), 3);
}

TEST_F(HostSystemTest, ClientWithEngineButNoHostFindsItNotInitialised) {
    ChildProcess client(folder_.probe(), {}, env_);
    EXPECT_TRUE(client.waitFor("inited false", kWait)) << dump(client);
    EXPECT_EQ(client.wait(kWait), 4);
}

TEST_F(HostSystemTest, ClientsBindEveryEntryOfTheRealEngine) {
    auto host = startHost({});
    auto client = startClient();
    // startClient has already seen this line; waiting for it again is only the way to get its
    // text.
    const auto ready = client->waitFor("ready ", kWait);
    ASSERT_TRUE(ready);
    EXPECT_EQ(words(*ready).at(2), "179/179") << dump(*client);
}

TEST_F(HostSystemTest, EditInOneClientReachesTheOtherAndTheHost) {
    auto host = startHost({"--messages"});
    auto a = startClient();
    auto b = startClient();
    EXPECT_EQ(ask(*a, "tracks", "tracks "), "tracks 1");
    // Both clients have to agree before the edit, so that the later difference can come only from
    // the edit.
    EXPECT_EQ(ask(*a, "cell 0 3", "cell 0 3 "), ask(*b, "cell 0 3", "cell 0 3 "));

    ask(*a, "setcell 0 3 7", "done setcell");
    const auto inA = clientGot(*a, "vnm_SETSONGCELL", 0, 3);
    const auto inB = clientGot(*b, "vnm_SETSONGCELL", 0, 3);
    ASSERT_TRUE(inA && inB) << dump(*a) << dump(*b);
    EXPECT_EQ(*inA, *inB);
    // The test program registers the name itself, as one more process, and must get the number the
    // clients saw.
    EXPECT_EQ(*inA, platform::registerMessage("vnm_SETSONGCELL"));
    EXPECT_TRUE(hostGot(*host, *inA, 0, 3)) << dump(*host);
    // The message carries 0 and 3 but not the new value 7, so the other client has to read the
    // cell to show that the song itself is shared.
    EXPECT_EQ(ask(*b, "cell 0 3", "cell 0 3 "), "cell 0 3 7");
}

TEST_F(HostSystemTest, CustomMessageReachesEveryClientWithTheSenderIncluded) {
    auto host = startHost({"--messages"});
    auto a = startClient();
    auto b = startClient();
    std::set<std::string> numbers;
#define VN_ENGINE_NAME(index, name)
#define VN_CLIENT_NAME(name) #name,
    // The list macro hands its entries to two macros. The one for engine names expands to nothing
    // and the one for client names to a string and a comma, so the loop runs over the client names
    // alone.
    for (const char* name : {VN_MESSAGE_NAMES(VN_ENGINE_NAME, VN_CLIENT_NAME)}) {
        const std::string inA = ask(*a, std::string("id ") + name, "id ");
        EXPECT_EQ(inA, ask(*b, std::string("id ") + name, "id "));
        EXPECT_NE(words(inA).at(2), "0") << name;
        numbers.insert(words(inA).at(2));
    }
#undef VN_CLIENT_NAME
#undef VN_ENGINE_NAME
    // A set drops equal entries, so a size of 4 also shows that no two of these names share a
    // number.
    EXPECT_EQ(numbers.size(), 4u);

    ask(*b, "custom vnm_HELPON", "done custom");
    const auto inA = clientGot(*a, "vnm_HELPON", 0, 0);
    const auto inB = clientGot(*b, "vnm_HELPON", 0, 0);
    ASSERT_TRUE(inA && inB) << dump(*a) << dump(*b);
    EXPECT_EQ(*inA, *inB);
    EXPECT_TRUE(hostGot(*host, *inA, 0, 0)) << dump(*host);
}

TEST_F(HostSystemTest, HostCloseTellsEveryClientToShutDown) {
    auto host = startHost({"--play"});
    auto a = startClient();
    auto b = startClient();
    host->signal(SIGTERM);
    EXPECT_EQ(host->wait(kWait), 0) << dump(*host);
    // No "quit" is sent: the clients have to end by themselves, with status 0, because of the
    // message.
    for (ChildProcess* c : {a.get(), b.get()}) {
        EXPECT_TRUE(clientGot(*c, "vnm_SHUTDOWN", 0, 0)) << dump(*c);
        EXPECT_TRUE(c->waitFor("shutdown", kWait)) << dump(*c);
        EXPECT_EQ(c->wait(kWait), 0);
    }
}

TEST_F(HostSystemTest, KilledClientLeavesHostPlayingAndOtherClientWorking) {
    auto host = startHost({"--messages", "--play"});
    auto a = startClient();
    // Steps 1 to 32 are filled so that playback has notes to send; the check on the growing MIDI
    // log at the end depends on them.
    for (int step = 1; step <= 32; ++step)
        ask(*a, "setstep 0 0 " + std::to_string(step) + " 1", "done setstep");
    const int playedStep = platform::registerMessage("vnm_PLAYEDSTEP");
    const auto playedLine = [&](const std::string& s) {
        return startsWith(s, "message " + std::to_string(playedStep) + " ");
    };

    // Clients killed while they call heavy exports: each one stopped until it is caught inside
    // the engine (holding its lock), then killed there; and some killed at random moments.
    const unsigned seed = testSeed();
    std::mt19937 random(seed);
    int killedInside = 0;
    for (int round = 0; round < 6; ++round) {
        auto victim = startClient();
        ask(*victim, "hammer", "hammering");
        // Rounds 0, 2 and 4 try to catch the victim inside the engine, each success adding 1 to
        // the count; the odd rounds kill it after 20 to 219 ms wherever it is. Several rounds are
        // needed because one catch may fail, and the test asks for one success at least.
        if (round % 2 == 0)
            killedInside += catchInsideEngine(victim->pid(), random);
        else
            std::this_thread::sleep_for(milliseconds(20 + random() % 200));
        victim->signal(SIGKILL);
        // Death by a signal is reported as 128 plus its number, as a shell does: 137 for SIGKILL,
        // which is 9.
        EXPECT_EQ(victim->wait(kWait), 128 + SIGKILL);
    }
    RecordProperty("killedInsideEngine", killedInside);
    EXPECT_GT(killedInside, 0) << "no client was caught inside the engine";

    // Taken after the last kill. Steps played and MIDI written before it would otherwise satisfy
    // the checks below even if the host had stopped.
    const std::size_t hostFrom = host->lineCount();
    const auto logBefore = midiLogSize();
    EXPECT_TRUE(host->waitForLine(playedLine, kWait, hostFrom)) << "host stopped playing";
    EXPECT_EQ(ask(*a, "playing", "playing "), "playing 1");
    // An edit needs the engine lock, so it could not finish if a dead client still held it.
    ask(*a, "setcell 0 5 9", "done setcell");
    EXPECT_TRUE(clientGot(*a, "vnm_SETSONGCELL", 0, 5));
    EXPECT_EQ(ask(*a, "cell 0 5", "cell 0 5 "), "cell 0 5 9");
    // Checks ten times a second for up to 30 s and stops as soon as the log has grown; the
    // expectation after the loop decides.
    for (int i = 0; i < 300 && midiLogSize() <= logBefore; ++i)
        std::this_thread::sleep_for(milliseconds(100));
    EXPECT_GT(midiLogSize(), logBefore) << "no MIDI output after the kills";

    // A client that comes later still attaches.
    auto late = startClient();
    EXPECT_EQ(ask(*late, "cell 0 5", "cell 0 5 "), "cell 0 5 9");
}

// Editors killed (SIGKILL, SIGINT) in the middle of loads, template loads, resets, track
// deletes, moves and duplicates and position inserts and deletes never leave a torn song: every
// track keeps its column and its whole name, and the host plays on.
TEST_F(HostSystemTest, EditorsKilledInsideStructuralEditsLeaveTheSongWhole) {
    auto host = startHost({"--messages", "--play"});
    auto a = startClient();
    // These files must exist before the first victim starts, because the "edit" command gets only
    // a seed and this folder.
    ask(*a, "makesong " + folder_.path("b.vnk") + " 6 B", "done makesong");
    ask(*a, "savetemplate " + folder_.path("t.tpl"), "done savetemplate");
    ask(*a, "makesong " + folder_.path("a.vnk") + " 12 A", "done makesong");
    EXPECT_EQ(ask(*a, "check", "check "), "check ok");

    const unsigned seed = testSeed();
    std::mt19937 random(seed);
    int killedInside = 0;
    for (int round = 0; round < 12; ++round) {
        auto victim = startClient();
        // The victim's seed is drawn from the test's generator, so each round brings a different
        // series of edits that still derives from the one printed seed.
        ask(*victim, "edit " + std::to_string(random() % 1000000) + " " + folder_.path(""),
            "editing");
        if (round % 2 == 0)
            killedInside += catchInsideEngine(victim->pid(), random);
        else
            std::this_thread::sleep_for(milliseconds(5 + random() % 100));
        // SIGINT falls on rounds 3, 7 and 11. These are odd, so it goes to victims killed at a
        // random moment, while those caught inside the engine get SIGKILL.
        const int signal = round % 4 == 3 ? SIGINT : SIGKILL;
        killVictim(*victim, signal);
        EXPECT_EQ(victim->wait(kWait), 128 + signal) << "seed " << seed << " round " << round;
        // Checked after each kill and not once at the end, so that a failure names the round that
        // tore the song. The surviving client asks, which also shows that it can still use the
        // engine.
        EXPECT_EQ(ask(*a, "check", "check "), "check ok") << "seed " << seed << " round " << round;
    }
    RecordProperty("killedInsideEngine", killedInside);
    EXPECT_GT(killedInside, 0) << "no editor was caught inside the engine";
    EXPECT_EQ(ask(*a, "playing", "playing "), "playing 1");
    const std::size_t hostFrom = host->lineCount();
    const int playedStep = platform::registerMessage("vnm_PLAYEDSTEP");
    EXPECT_TRUE(host->waitForLine(
        [&](const std::string& s) {
            return startsWith(s, "message " + std::to_string(playedStep) + " ");
        },
        kWait, hostFrom))
        << "host stopped playing";
}

// Waits for the host to play a step after its line `from`.
bool hostPlaysOn(ChildProcess& host, std::size_t from) {
    // Only the number is matched, because the parameters differ from step to step. The trailing
    // space keeps a number such as 50 from matching a line for 501.
    const std::string played =
        "message " + std::to_string(platform::registerMessage("vnm_PLAYEDSTEP")) + " ";
    return host
        .waitForLine([&](const std::string& s) { return startsWith(s, played); }, kWait, from)
        .has_value();
}

// The host owns the clock: a client's start, tempo change and stop are carried out by the
// host's timer, and playback that a client started goes on when the client has gone.
TEST_F(HostSystemTest, ClientsStartTempoAndStopAreCarriedOutByTheHostsClock) {
    auto host = startHost({"--messages"});
    auto a = startClient();
    ask(*a, "setstep 0 0 1 1", "done setstep");
    ask(*a, "start", "done start");
    EXPECT_EQ(ask(*a, "playing", "playing "), "playing 1");
    // Searching from the first line is right here: this host was started without --play, so a
    // played step can only come from the client's start.
    EXPECT_TRUE(hostPlaysOn(*host, 0)) << dump(*host);
    const int setTempo = platform::registerMessage("vnm_SETTEMPO");
    ask(*a, "tempo 0 30", "done tempo");
    EXPECT_TRUE(hostGot(*host, setTempo, 0, 30)) << dump(*host);

    a->send("quit");
    EXPECT_EQ(a->wait(kWait), 0);
    // Line count and log size are read after the client's exit has been seen, so only what the
    // host does without that client counts.
    const std::size_t afterExit = host->lineCount();
    const auto logAtExit = midiLogSize();
    EXPECT_TRUE(hostPlaysOn(*host, afterExit)) << "playback ended with the client";
    for (int i = 0; i < 300 && midiLogSize() <= logAtExit; ++i)
        std::this_thread::sleep_for(milliseconds(100));
    EXPECT_GT(midiLogSize(), logAtExit) << "no MIDI output from the host's devices";

    auto b = startClient();
    EXPECT_EQ(ask(*b, "playing", "playing "), "playing 1");
    const int stopPlay = platform::registerMessage("vnm_STOPPLAY");
    // Read before the command is sent; the host may print the message before the client's answer
    // arrives, and a later count would skip it.
    const std::size_t beforeStop = host->lineCount();
    ask(*b, "stop", "done stop");
    EXPECT_TRUE(hostGot(*host, stopPlay, 0, 0, beforeStop)) << dump(*host);
    EXPECT_EQ(ask(*b, "playing", "playing "), "playing 0");
}

// Clients killed (SIGKILL, SIGINT) while they start, stop and change the tempo, inside the
// engine or anywhere: whatever the engine then says, the host's clock does; it plays on when
// the engine says playing, and starts and stops for the next client when it says stopped.
TEST_F(HostSystemTest, ClientsKilledInStartsStopsAndTempoChangesLeaveTheHostsClockRight) {
    auto host = startHost({"--messages"});
    auto a = startClient();
    // Sets steps 1, 5, 9 and so on to 29, eight in all.
    for (int step = 1; step <= 32; step += 4)
        ask(*a, "setstep 0 0 " + std::to_string(step) + " 1", "done setstep");
    // A stop sweeps every note of every track: the more tracks, the longer it holds the lock.
    for (int t = 1; t < 32; ++t) ask(*a, "newtrack", "newtrack ");
    const int stopPlay = platform::registerMessage("vnm_STOPPLAY");
    const unsigned seed = testSeed();
    std::mt19937 random(seed);
    int killedInside = 0;
    for (int round = 0; round < 8; ++round) {
        const std::string where =
            "seed " + std::to_string(seed) + " round " + std::to_string(round);
        auto victim = startClient();
        ask(*victim, "transport " + std::to_string(random() % 1000000), "transporting");
        // Such a client waits on the host most of the time: caught inside the engine only twice.
        if (round % 4 == 0)
            killedInside += catchInsideEngine(victim->pid(), random);
        else
            std::this_thread::sleep_for(milliseconds(5 + random() % 100));
        // SIGINT falls on rounds 2 and 5, never on rounds 0 and 4, where the victim may be stopped
        // inside the engine.
        const int signal = round % 3 == 2 ? SIGINT : SIGKILL;
        killVictim(*victim, signal);
        EXPECT_EQ(victim->wait(kWait), 128 + signal) << where;
        // The victim can die after a start or after a stop, so both states are right; what matters
        // is that the host's clock matches the engine's answer. A playing engine is left playing
        // for the next round, a stopped one is started and stopped again by the surviving client.
        if (ask(*a, "playing", "playing ") == "playing 1") {
            EXPECT_TRUE(hostPlaysOn(*host, host->lineCount())) << where << ": plays nothing";
            continue;
        }
        ask(*a, "start", "done start");
        EXPECT_TRUE(hostPlaysOn(*host, host->lineCount())) << where << ": does not start";
        // Counted anew in each round, since stop messages of earlier rounds look the same.
        const std::size_t beforeStop = host->lineCount();
        ask(*a, "stop", "done stop");
        EXPECT_TRUE(hostGot(*host, stopPlay, 0, 0, beforeStop)) << where;
    }
    RecordProperty("killedInsideEngine", killedInside);
    EXPECT_GT(killedInside, 0) << "no client was caught inside the engine";
}

TEST_F(HostSystemTest, ClientKilledWhilePlayingLeavesTheHostPlaying) {
    auto host = startHost({"--messages"});
    auto a = startClient();
    ask(*a, "start", "done start");
    a->signal(SIGKILL);
    EXPECT_EQ(a->wait(kWait), 128 + SIGKILL);
    // The line count is read only now, after the client's death, so the step has to be played
    // without it.
    EXPECT_TRUE(hostPlaysOn(*host, host->lineCount())) << "playback ended with the client";
    auto b = startClient();
    EXPECT_EQ(ask(*b, "playing", "playing "), "playing 1");
}

TEST_F(HostSystemTest, AfterTheHostIsKilledClientsSeeNoEngineRunning) {
    auto host = startHost({"--play"});
    auto client = startClient();
    EXPECT_EQ(ask(*client, "inited", "inited "), "inited 1");
    EXPECT_EQ(ask(*client, "playing", "playing "), "playing 1");
    host->signal(SIGKILL);
    EXPECT_EQ(host->wait(kWait), 128 + SIGKILL);
    // A host ended by SIGKILL cannot mark its engine as closed, so the living client must find out
    // by itself that the host has gone.
    EXPECT_EQ(ask(*client, "inited", "inited "), "inited 0");
    EXPECT_EQ(ask(*client, "playing", "playing "), "playing 0");
}

TEST_F(HostSystemTest, SecondHostInTheSameSessionIsRefused) {
    auto host = startHost({"--play"});
    auto client = startClient();
    ask(*client, "setcell 0 2 4", "done setcell");

    ChildProcess second(bin("vexlor"), {}, env_);
    EXPECT_EQ(second.wait(kWait), 1);
    // The lines a process printed can still be searched after it has ended, so the status is
    // checked first and the message afterwards.
    EXPECT_TRUE(second.waitFor("vexlor: a host is already running", kWait)) << dump(second);
    // The first host's engine is untouched.
    EXPECT_EQ(ask(*client, "cell 0 2", "cell 0 2 "), "cell 0 2 4");
    EXPECT_EQ(ask(*client, "playing", "playing "), "playing 1");
}

TEST_F(HostSystemTest, HostStartsAgainAfterTheLastOneWasKilledWhilePlaying) {
    auto first = startHost({"--play", "--in", "0"});
    auto client = startClient();
    first->signal(SIGKILL);
    EXPECT_EQ(first->wait(kWait), 128 + SIGKILL);

    // The dead host's engine is closed: its client is told, and the new host opens the
    // devices that still read as opened.
    auto second = startHost({"--play", "--in", "0"});
    EXPECT_TRUE(clientGot(*client, "vnm_SHUTDOWN", 0, 0)) << dump(*client);
    EXPECT_EQ(client->wait(kWait), 0);
    auto late = startClient();
    // The new host starts with a fresh song of one track, and it plays because it was given
    // --play, not because the dead one was playing.
    EXPECT_EQ(ask(*late, "tracks", "tracks "), "tracks 1");
    EXPECT_EQ(ask(*late, "playing", "playing "), "playing 1");
}

// One way for the host to fail at its start: the suffix of the test's name, the value for
// VEXLOR_MIDI, the arguments, and a piece of text that some line of the output must contain.
struct HostFailure {
    const char* name;
    const char* midi;
    std::vector<std::string> args;
    const char* message;
};

// googletest finds this function through the namespace of the type, so it has to stay beside the
// struct; without it a failure would show the raw bytes of the parameter.
void PrintTo(const HostFailure& c, std::ostream* os) { *os << c.name; }

class HostStartFailureTest : public HostSystemTest,
                             public testing::WithParamInterface<HostFailure> {};

TEST_P(HostStartFailureTest, HostReportsAndExitsNonZero) {
    const HostFailure& c = GetParam();
    std::vector<std::string> args = c.args;
    // Files made for the case: one that is not a song, one that ends inside a chunk.
    for (auto& a : args) {
        if (a == "FOREIGN") {
            a = folder_.path("foreign.txt");
            std::ofstream(a) << "not a song\n";
        } else if (a == "TRUNCATED") {
            a = folder_.path("truncated.vnk");
            std::ofstream(a, std::ios::binary) << "VNUK" << '\x01';
        }
    }
    env_["VEXLOR_MIDI"] = c.midi;
    ChildProcess host(bin("vexlor"), args, env_);
    const auto code = host.wait(kWait);
    // An empty result means that the host was still running at the deadline; reading the status
    // below would then be invalid, so the test stops here.
    ASSERT_TRUE(code);
    EXPECT_NE(*code, 0);
    EXPECT_TRUE(host.waitForLine(
        [&](const std::string& s) { return s.find(c.message) != std::string::npos; }, kWait))
        << dump(host);
}

// loopback:2,2 provides outputs 0 and 1, which is why --out 5 names a missing one; loopback:1,0
// provides an input but no output at all.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostStartFailureTest,
    testing::Values(HostFailure{"NoOutputDevice", "loopback:1,0", {}, "no MIDI output device"},
                    HostFailure{
                        "MissingSong", "loopback:2,2", {"/nonexistent/song.vnk"}, "song.vnk"},
                    HostFailure{"ForeignFile", "loopback:2,2", {"FOREIGN"}, "not a vexlorNUK song"},
                    HostFailure{"TruncatedSong", "loopback:2,2", {"TRUNCATED"}, "truncated.vnk"},
                    HostFailure{"MissingOutput", "loopback:2,2", {"--out", "5"}, "output device 5"},
                    HostFailure{"BadOption", "loopback:2,2", {"--bogus"}, "unknown option"}),
    [](const testing::TestParamInfo<HostFailure>& info) { return info.param.name; });

// One environment variable with a value that the host must refuse. Value and message are
// std::string because some cases build them at run time, such as a name of 256 characters.
struct BadSetting {
    const char* name;
    const char* variable;
    std::string value;
    std::string message;
};

void PrintTo(const BadSetting& c, std::ostream* os) { *os << c.name; }

class HostSettingTest : public HostSystemTest, public testing::WithParamInterface<BadSetting> {};

TEST_P(HostSettingTest, HostRefusesTheSettingInOneLineWithStatusTwo) {
    const BadSetting& c = GetParam();
    env_[c.variable] = c.value;
    ChildProcess host(bin("vexlor"), {}, env_);
    EXPECT_EQ(host.wait(kWait), 2) << dump(host);
    // Comparing the whole list of lines also fails the test when the host prints anything besides
    // this one message.
    EXPECT_EQ(host.lines(), std::vector<std::string>{"vexlor: " + c.message});
}

// Common end of the messages about VEXLOR_MIDI. A case puts the variable and the refused value in
// front, so the value "garbage" gives "VEXLOR_MIDI=garbage is not valid: use ...".
const std::string kValidMidi =
    " is not valid: use loopback:IN,OUT (IN 0 to 64, OUT 0 to 256) for loopback devices, or "
    "leave it unset for the system's devices";

INSTANTIATE_TEST_SUITE_P(
    Cases, HostSettingTest,
    testing::Values(BadSetting{"MidiWithoutCounts", "VEXLOR_MIDI",
                               "loopback:", "VEXLOR_MIDI=loopback:" + kValidMidi},
                    BadSetting{"MidiWithOneCount", "VEXLOR_MIDI", "loopback:1",
                               "VEXLOR_MIDI=loopback:1" + kValidMidi},
                    BadSetting{"MidiNegative", "VEXLOR_MIDI", "loopback:-1,1",
                               "VEXLOR_MIDI=loopback:-1,1" + kValidMidi},
                    BadSetting{"MidiTooMany", "VEXLOR_MIDI", "loopback:99999,1",
                               "VEXLOR_MIDI=loopback:99999,1" + kValidMidi},
                    BadSetting{"MidiUpperCase", "VEXLOR_MIDI", "LOOPBACK:1,1",
                               "VEXLOR_MIDI=LOOPBACK:1,1" + kValidMidi},
                    BadSetting{"MidiGarbage", "VEXLOR_MIDI", "garbage",
                               "VEXLOR_MIDI=garbage" + kValidMidi},
                    BadSetting{"SessionOneTooLong", "VEXLOR_SESSION", std::string(256, 's'),
                               "VEXLOR_SESSION is 256 bytes long; a session name has at most 255"},
                    BadSetting{"SessionFarTooLong", "VEXLOR_SESSION", std::string(300, 's'),
                               "VEXLOR_SESSION is 300 bytes long; a session name has at most 255"},
                    BadSetting{"SessionParentFolder", "VEXLOR_SESSION", "..",
                               "VEXLOR_SESSION \"..\" is no session name"}),
    [](const testing::TestParamInfo<BadSetting>& info) { return info.param.name; });

TEST_F(HostSystemTest, HelpSaysTheValidSettings) {
    ChildProcess help(bin("vexlor"), {"--help"}, env_);
    EXPECT_EQ(help.wait(kWait), 0);
    const std::string text = dump(help);
    EXPECT_NE(text.find("at most 255 bytes"), std::string::npos) << text;
    EXPECT_NE(text.find("loopback:IN,OUT for loopback devices only (IN 0 to 64, OUT 0 to 256)"),
              std::string::npos)
        << text;
}

TEST_F(HostSystemTest, AClientWithASessionNameTooLongSaysWhy) {
    env_["VEXLOR_SESSION"] = std::string(256, 's');
    ChildProcess client(folder_.probe(), {}, env_);
    // The same status as without a host, so the printed line is what tells the two apart.
    EXPECT_EQ(client.wait(kWait), 4) << dump(client);
    EXPECT_TRUE(client.waitFor(
        "vn_engine_probe: VEXLOR_SESSION is 256 bytes long; a session name has at most 255",
        milliseconds(100)))
        << dump(client);
}

TEST_F(HostSystemTest, SessionNamesUpToTheLimitServeTheirClients) {
    // 255 is the longest name allowed; one byte more is refused in the cases above.
    for (const std::size_t length : {std::size_t{239}, std::size_t{240}, std::size_t{255}}) {
        const std::string name(length, 'l');
        env_["VEXLOR_SESSION"] = name;
        {
            // The inner block destroys client and host, in that order, before the objects of their
            // session are removed.
            auto host = startHost({"--messages"});
            auto client = startClient();
            ask(*client, "setcell 0 3 7", "done setcell");
            const auto number = clientGot(*client, "vnm_SETSONGCELL", 0, 3);
            ASSERT_TRUE(number) << length << "\n" << dump(*client);
            EXPECT_TRUE(hostGot(*host, *number, 0, 3)) << length << "\n" << dump(*host);
        }
        // These names are set only in env_ and do not come from newSession(), so the test removes
        // what they left behind.
        platform::removeSessionObjects(name);
    }
}

TEST_F(HostSystemTest, ASessionInUseByAnotherBuildIsRefusedAndLeftAlone) {
    // A process of another build maps the engine's segment in its own size.
    ChildProcess other(bin("vn_platform_peer"), {"map", "engine", "4096"}, env_);
    // The host may start only once the foreign mapping exists; `other` then keeps it in place
    // until the test ends.
    ASSERT_TRUE(other.waitFor("mapped", kWait)) << dump(other);
    ChildProcess host(bin("vexlor"), {}, env_);
    EXPECT_EQ(host.wait(kWait), 1) << dump(host);
    EXPECT_TRUE(host.waitFor("vexlor: session " + session() + " is in use by another build",
                             milliseconds(100)))
        << dump(host);
}

TEST_F(HostSystemTest, AFullRuntimeFolderStopsTheHostAtStartWithAClearError) {
    char pattern[] = "/tmp/vn-full-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    // The user is checked first, so mount is not even tried without root. The new file system
    // holds 8 MB and is open to its owner alone.
    if (geteuid() != 0 || mount("tmpfs", pattern, "tmpfs", 0, "size=8m,mode=0700") != 0) {
        // GTEST_SKIP leaves the test at once, so the folder has to go before it.
        rmdir(pattern);
        GTEST_SKIP() << "a small file system can only be mounted by root";
    }
    env_["XDG_RUNTIME_DIR"] = folder;
    ChildProcess host(bin("vexlor"), {"--play"}, env_);
    const auto status = host.wait(kWait);
    // Cleaned up before the expectations. MNT_DETACH takes the mount out of the tree even if
    // something still uses it, so that rmdir finds a plain empty folder.
    umount2(pattern, MNT_DETACH);
    rmdir(pattern);
    // Writing to a mapped page for which the file system has no room raises SIGBUS, so the host
    // has to meet the shortage earlier and report it as an ordinary error.
    EXPECT_EQ(status, 1) << dump(host);  // not 128 + SIGBUS
    EXPECT_TRUE(host.waitForLine(
        [&](const std::string& s) {
            // The line has to name a file in the session's own folder and carry the system's text
            // for ENOSPC.
            return startsWith(s, "vexlor: " + folder + "/vexlor/" + session() + "/") &&
                   s.find(std::strerror(ENOSPC)) != std::string::npos;
        },
        milliseconds(100)))
        << dump(host);
}

// Another user of the machine who takes the session's names first, holds the host's lock
// under its former name, and floods the host's wake-up socket while it runs.
TEST_F(HostSystemTest, ASessionAttackedByAnotherUserStillServesItsOwnUser) {
    std::string whyNot;
    const auto other = OtherUser::create(&whyNot);
    if (!other) GTEST_SKIP() << whyNot;
    const auto attacker = [&](const std::vector<std::string>& args) {
        const auto c = other->command(attackerProgram(), args);
        return std::make_unique<ChildProcess>(c.program, c.args);
    };
    // Any shared object of the session would do here: only the folder it lies in is wanted.
    const std::string folder = fs::path(platform::sharedObjectName("host")).parent_path();
    const std::string former = "/dev/shm/vexlor." + std::to_string(geteuid()) + "." + session();
    auto planting = attacker({"create", former + ".engine", former + ".messages",
                              former + ".synthfwd", folder + "/host", folder + "/engine"});
    ASSERT_EQ(planting->wait(kWait), 0);
    const std::vector<std::string> planted = planting->lines();
    // One answer line per path, in the order given: 0 to 2 are the names in /dev/shm, 3 and 4
    // those in the session's folder, where the other user must get EACCES.
    ASSERT_EQ(planted.size(), 5u);
    EXPECT_EQ(planted[3], folder + "/host refused EACCES");
    EXPECT_EQ(planted[4], folder + "/engine refused EACCES");
    auto heldLock = attacker({"hold", former + ".host"});
    ASSERT_TRUE(heldLock->waitFor("held", kWait)) << dump(*heldLock);
    std::vector<std::unique_ptr<ChildProcess>> squatters;
    // Takes four socket names, for slots 0 to 3, before the host starts; `squatters` keeps the
    // processes alive for the rest of the test.
    for (int slot = 0; slot < 4; ++slot) {
        squatters.push_back(
            attacker({"bind", "@vexlor." + std::to_string(geteuid()) + "." + session() + ".wake." +
                                  std::to_string(slot) + ".1"}));
        ASSERT_TRUE(squatters.back()->waitFor("bound", kWait)) << dump(*squatters.back());
    }

    auto host = startHost({"--messages"});
    auto client = startClient();
    // Makes an edit and tells whether client and host both received its message. Each call needs a
    // new position, as with 3 and 4 below: both searches begin at the first line, so a repeated
    // position would be satisfied by the earlier message.
    const auto editReachesBoth = [&](int position) {
        ask(*client, "setcell 0 " + std::to_string(position) + " 7", "done setcell");
        const auto number = clientGot(*client, "vnm_SETSONGCELL", 0, position);
        return number && hostGot(*host, *number, 0, position);
    };
    EXPECT_TRUE(editReachesBoth(3)) << dump(*host) << dump(*client);

    for (const auto& e : fs::directory_iterator(folder)) {
        if (e.path().filename().string().rfind("wake.", 0) != 0) continue;
        auto flood = attacker({"flood", e.path().string(), "200000"});
        // None of the 200000 messages may get through; the edit after the loop then shows that
        // waking still works.
        EXPECT_TRUE(flood->waitFor("sent 0 refused 200000", kWait)) << dump(*flood);
    }
    EXPECT_TRUE(editReachesBoth(4)) << dump(*host) << dump(*client);
    ChildProcess second(bin("vexlor"), {}, env_);
    EXPECT_EQ(second.wait(kWait), 1);
    EXPECT_TRUE(second.waitFor("vexlor: a host is already running", kWait)) << dump(second);

    for (const auto& e : fs::directory_iterator(folder)) {
        struct stat st {};
        // lstat looks at the entry itself, so a symbolic link would be judged by its own owner and
        // not by that of its target.
        ASSERT_EQ(lstat(e.path().c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, geteuid()) << e.path();
        // The mask 077 picks the rights of group and others: mode 0600 leaves 0 and passes, 0640
        // leaves 040 and fails.
        EXPECT_EQ(st.st_mode & 077, 0u) << e.path();
    }
    for (const char* purpose : {".engine", ".messages", ".synthfwd", ".host"}) {
        // A host or client that used a former name would have given the file a size; still empty
        // means untouched.
        EXPECT_EQ(fs::file_size(former + purpose), 0u) << purpose << " was used";
        fs::remove(former + purpose);
    }
}

TEST_F(HostSystemTest, DemoSongRendersSound) {
    const std::string song = folder_.path("demo.vnk");
    ChildProcess maker(bin("make_demo_song"), {song}, env_);
    ASSERT_EQ(maker.wait(kWait), 0) << dump(maker);

    std::map<std::string, std::string> env = env_;
    env["VEXLOR_MIDI"] = "";  // the system's devices: the built-in synthesizer comes first
    ChildProcess list(bin("vexlor"), {"--list"}, env);
    list.wait(kWait);
    // The listing tells whether this build and machine have the synthesizer; without it there is
    // nothing to render, so the test is skipped and not failed.
    if (!list.waitFor("out 0: vexlorNUK Synth", milliseconds(100)))
        GTEST_SKIP() << "no built-in synthesizer:\n" << dump(list);

    const std::string wav = folder_.path("demo.wav");
    env["VEXLOR_SYNTH_WAV"] = wav;
    ChildProcess host(bin("vexlor"),
                      {"--mode", "2", "--song-end", "15", "--play", "--seconds", "4", song}, env);
    // --seconds 4 makes the host end by itself. The WAV is read only after that exit, and the
    // limit is longer than kWait because a whole performance is rendered first.
    ASSERT_EQ(host.wait(seconds(120)), 0) << dump(host);
    const auto level = wavRmsLevel(wav);
    ASSERT_TRUE(level) << "no readable WAV at " << wav << "\n" << dump(host);
    // A readable file is not enough, since silence would also give one; the level must lie clearly
    // above zero.
    EXPECT_GT(*level, 0.01) << "the demo song rendered silence";
}

}  // namespace
}  // namespace vn::test
