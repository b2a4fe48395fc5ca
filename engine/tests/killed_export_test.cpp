// A process killed at any point inside an export leaves the song as it was before the export
// or as it is after it: killed at every point the export keeps something (the test hook of
// keep()), and killed at random moments while it edits without pause.
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/api/files.h"
#include "engine/api/mutes.h"
#include "engine/api/phrases.h"
#include "engine/api/song_grid.h"
#include "engine/api/tracks.h"
#include "engine/api/transport.h"
#include "engine/engine.h"
#include "engine/tests/file_test_util.h"
#include "engine/tests/support/engine_fixture.h"

namespace vn::engine::test {
namespace {

// What must hold whatever was killed where; empty when it holds.
std::string brokenInvariant(const State& s) {
    // The counts are checked before the tables, because tableHolds reads as many slots as the
    // count says and would run past the array if the count were above capacity.
    if (s.trackCount > kMaxTracks) return "track count above capacity";
    if (s.columnCount < s.trackCount) return "a track without its song column";
    if (s.columnCount > kMaxSongColumns) return "column count above capacity";
    if (s.phrases.count < 1 || s.phrases.count > kMaxPhrases) return "phrase count out of range";
    if (s.muteSets.count < 0 || s.muteSets.count > kMaxMuteSets)
        return "mute set count out of range";
    // With no tracks there is no valid index, so currentTrack is not judged then.
    if (s.trackCount > 0 && s.currentTrack >= s.trackCount) return "current track past the last";
    // The first count slots must name different storage places that are marked used, and no other
    // place may be marked. With a count of 2 and slots 3 and 0, exactly places 0 and 3 have to be
    // in use: a third one would be storage that nothing refers to, and slots 3 and 3 would be two
    // entries sharing one record.
    auto tableHolds = [](const uint8_t* slots, const uint8_t* used, int count, int capacity) {
        int inUse = 0;
        for (int i = 0; i < capacity; ++i) inUse += used[i] ? 1 : 0;
        std::vector<bool> seen(capacity);
        for (int i = 0; i < count; ++i) {
            if (!used[slots[i]] || seen[slots[i]]) return false;
            seen[slots[i]] = true;
        }
        return inUse == count;
    };
    if (!tableHolds(s.trackSlot, s.trackStoreUsed, s.trackCount, kTrackSlots))
        return "track table and its storage disagree";
    // Columns are checked against their own count, since there may be more columns than tracks.
    if (!tableHolds(s.columnSlot, s.columnStoreUsed, s.columnCount, kMaxSongColumns))
        return "column table and its storage disagree";
    for (int t = 0; t < s.trackCount; ++t) {
        // The table gives the order and the store holds the records, so track t is found through
        // its slot. The names used here are printable ASCII, so any other character points to a
        // half-written record.
        const auto& name = s.trackStore[s.trackSlot[t]].Name;
        if (name.len < 1 || name.len > kNameCapacity)
            return "track " + std::to_string(t) + " has a name length of " +
                   std::to_string(name.len);
        for (int i = 0; i < name.len; ++i)
            if (name.text[i] < ' ' || name.text[i] > '~')
                return "track " + std::to_string(t) + " has a torn name";
    }
    return "";
}

std::string invariantNow() {
    // Starts out non-empty, so a callback that is never run counts as a failure.
    std::string broken = "no engine state";
    withStateForTests(
        [](State& s, void* out) { *static_cast<std::string*>(out) = brokenInvariant(s); }, &broken);
    return broken;
}

// The parts of the state a song file holds, and the current track.
struct Snapshot {
    // The bytes of the saved song file, which makes the comparison exact for everything such a
    // file holds.
    Bytes song;
    uint8_t currentTrack = 0;
    bool operator==(const Snapshot&) const = default;
};

// Counts keep() calls in a child and ends the child at the chosen one, holding the lock.
std::atomic<int> gKeepsLeft{0};
// Set in the child just before the edit, so the parent's copy is not affected.
int gSignal = SIGKILL;
void dieAtChosenKeep() {
    // The counter reaches zero exactly once, at the chosen call; calls before it go through.
    if (--gKeepsLeft == 0) raise(gSignal);
}

class KilledExport : public EngineFixture {
  protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // Song a is where the edits start and song b is what LoadFile brings in. They differ in
        // track count and names, so the snapshots cannot be equal by chance. The order matters: b
        // is made last and is still loaded when the template is saved.
        makeSong("a.vnk", 8, "A");
        makeSong("b.vnk", 5, "B");
        const platform::ShortString t = ss(file("t.tpl"));
        vnSaveTemplate(&t);  // a template of song b's tracks
        clearPosted();
        withStateForTests(
            [](State& s, void* out) { *static_cast<HostChannel**>(out) = &s.playback.host; },
            &channel_);
    }

    std::string file(const std::string& name) const { return dir.file(name); }

    // The host channel of this process's mapping, which stays valid throughout the test; taken
    // without the lock, as other processes write it.
    HostChannel& hostChannel() const { return *channel_; }

    void load(const std::string& name) {
        const platform::ShortString p = ss(file(name));
        ASSERT_TRUE(vnLoadFile(&p));
    }

    // A song with named tracks, every cell set, a few phrases and mute sets.
    void makeSong(const std::string& name, int tracks, const std::string& prefix) {
        // The reset leaves one track, which is why the loop below begins at 1.
        vnResetSong();
        for (int t = 1; t < tracks; ++t) vnNewTrk();
        for (int t = 0; t < tracks; ++t) {
            const platform::ShortString n = ss(prefix + std::to_string(t));
            vnSetTrkName(static_cast<uint16_t>(t), &n);
        }
        vnSetSongGrid(0, 0, static_cast<int16_t>(tracks - 1), 1999, static_cast<int16_t>(tracks));
        // The grid was just filled with one value throughout. Giving the first hundred positions
        // different contents makes an insertion or deletion at position 5 visible.
        for (int16_t p = 0; p < 100; ++p) vnSetSongCol(p, p);
        for (int i = 0; i < 3; ++i) vnNewPhrase();
        for (int i = 0; i < 4; ++i) {
            const platform::ShortString m = ss(prefix + "mutes" + std::to_string(i));
            vnSaveMutes(&m, static_cast<int16_t>(i));
        }
        const platform::ShortString p = ss(file(name));
        ASSERT_TRUE(vnSaveFile(&p));
    }

    Snapshot snapshot() {
        // Saves to a scratch file and reads that back. The current track is added separately.
        const platform::ShortString p = ss(file("now.vnk"));
        EXPECT_TRUE(vnSaveFile(&p));
        return Snapshot{readBytes(file("now.vnk")), vnGetCurrentTrack()};
    }

    void startState() {
        load("a.vnk");
        // Track 6 exists among the eight of song a but not among the five of song b, so loading b
        // has to bring currentTrack back into range as part of the same edit.
        vnSetCurrentTrack(6);
        clearPosted();
    }

    ScratchFolder dir;
    HostChannel* channel_ = nullptr;
};

// The table of edits is static while the scratch folder is new for each test, so the folder comes
// in as an argument when the edit runs.
struct Edit {
    const char* name;
    std::function<void(const std::string& folder)> run;
};

// Shows the edit's name in test output instead of the raw bytes of the struct.
void PrintTo(const Edit& e, std::ostream* os) { *os << e.name; }

void loadFrom(const std::string& folder, const char* name) {
    const platform::ShortString p(folder + "/" + name);
    // The result is not looked at. A load that did nothing would leave before equal to after, and
    // the test checks for that.
    vnLoadFile(&p);
}

void templateFrom(const std::string& folder, uint8_t append) {
    const platform::ShortString p(folder + "/t.tpl");
    vnLoadTemplate(&p, append);
}

// Indices are chosen to be valid for song a with its 8 tracks, extra phrases and 4 mute sets. The
// names become part of the test names, so they may hold only letters, digits and underscores.
const Edit kEdits[] = {
    {"LoadFile", [](const std::string& f) { loadFrom(f, "b.vnk"); }},
    {"LoadTemplate", [](const std::string& f) { templateFrom(f, 0); }},
    {"AppendTemplate", [](const std::string& f) { templateFrom(f, 1); }},
    {"ResetSong", [](const std::string&) { vnResetSong(); }},
    {"DeleteTrack", [](const std::string&) { vnDeleteTrk(3); }},
    {"MoveTrack", [](const std::string&) { vnMoveTrk(2, 6); }},
    {"DuplicateTrack", [](const std::string&) { vnDuplicateTrk(4); }},
    {"InsertSongPositions", [](const std::string&) { vnInsertSongCol(5, 40, 3); }},
    {"DeleteSongPositions", [](const std::string&) { vnDeleteSongCol(5, 40); }},
    {"FillSongGrid", [](const std::string&) { vnSetSongGrid(0, 0, 7, 1999, 9); }},
    {"DeletePhrase", [](const std::string&) { vnDeletePhrase(1); }},
    {"DeleteMuteSet", [](const std::string&) { vnDeleteMutes(0); }},
};

class KilledAtEveryPoint : public KilledExport, public testing::WithParamInterface<Edit> {};

TEST_P(KilledAtEveryPoint, LeavesTheSongAsBeforeOrAsAfter) {
    const Edit& edit = GetParam();
    startState();
    // The edit first runs undisturbed in this process, which yields the two states that are
    // allowed after a kill.
    const Snapshot before = snapshot();
    edit.run(dir.path());
    const Snapshot after = snapshot();
    ASSERT_NE(before, after) << "the edit changes nothing to tell apart";

    int points = 0;
    // Round n kills the child at its n-th keep, until a child gets through without reaching it. An
    // edit with five keeps dies in rounds 1 to 5 and finishes in round 6, which makes five points.
    for (int n = 1;; ++n) {
        startState();
        // Each round must start from the same song, or the comparison with before and after would
        // mean nothing.
        ASSERT_EQ(snapshot(), before);
        // Alternates between a signal that cannot be caught and one whose default action ends the
        // process.
        const int signal = n % 2 ? SIGKILL : SIGINT;
        // The counter and the hook are set inside the child, so the parent's own exports are
        // neither counted nor killed.
        const bool finished = runInChild([&] {
            gKeepsLeft = n;
            gSignal = signal;
            setKeepHookForTests(&dieAtChosenKeep);
            edit.run(dir.path());
        });
        if (finished) break;
        ++points;
        // What other processes write without the lock before the next locker undoes the edit
        // (a request to the host, an answer) stays written.
        const uint64_t unanswered = 1000000 + static_cast<uint64_t>(n);
        // The value differs from round to round, so an undo that wrote back an older copy of the
        // channel could not pass unnoticed.
        hostChannel().unanswered.store(unanswered);
        // This is the first look at the state after the kill, so the undo must happen here,
        // between the store above and the load below.
        ASSERT_EQ(invariantNow(), "") << edit.name << " killed at keep " << n;
        EXPECT_EQ(hostChannel().unanswered.load(), unanswered)
            << edit.name << " killed at keep " << n << ": the host channel was written back";
        // Taken only after the invariants hold, because saving walks through the same tables.
        const Snapshot now = snapshot();
        EXPECT_TRUE(now == before || now == after) << edit.name << " killed at keep " << n;
        // Ends the loop should the child never report that it finished.
        ASSERT_LT(n, 100000) << "the edit never finished";
    }
    // Without a single kill the loop would pass and prove nothing.
    EXPECT_GT(points, 0) << "no kill point inside " << edit.name;
    RecordProperty("killPoints", points);
}

INSTANTIATE_TEST_SUITE_P(Edits, KilledAtEveryPoint, testing::ValuesIn(kEdits),
                         [](const testing::TestParamInfo<Edit>& info) { return info.param.name; });

// An export left by an exception (here thrown at its second keep) is undone and posts nothing.
struct Thrown {};
// Counts like dieAtChosenKeep but leaves the export by an exception, so the process lives on and
// must clean up after itself.
void throwAtSecondKeep() {
    if (--gKeepsLeft == 0) throw Thrown{};
}

TEST_F(KilledExport, ExportLeftByAnExceptionIsUndoneAndPostsNothing) {
    startState();
    const Snapshot before = snapshot();
    clearPosted();
    // The first keep goes through and the second throws, so the export is already under way when
    // it is left.
    gKeepsLeft = 2;
    setKeepHookForTests(&throwAtSecondKeep);
    EXPECT_THROW(vnDuplicateTrk(4), Thrown);
    // Removed before the checks, since they call exports that may keep something too.
    setKeepHookForTests(nullptr);
    EXPECT_EQ(invariantNow(), "");
    EXPECT_EQ(snapshot(), before);
    EXPECT_TRUE(posted().empty());
    // Still the 8 tracks of song a; a finished duplicate would have made 9.
    EXPECT_EQ(vnTrkCount(), 8);
}

// A page shared with the children: how many edits the child has finished.
struct SharedCounter {
    SharedCounter() {
        // Shared memory is needed because after a fork ordinary memory is copied on write, and the
        // parent would not see the child count. If the mapping fails, value is null, which the
        // test checks before use.
        void* p = mmap(nullptr, sizeof(std::atomic<long>), PROT_READ | PROT_WRITE,
                       MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        value = p == MAP_FAILED ? nullptr : new (p) std::atomic<long>(0);
    }
    ~SharedCounter() {
        if (value) munmap(value, sizeof(std::atomic<long>));
    }
    std::atomic<long>* value;
};

TEST_F(KilledExport, RandomKillsOfStructuralEditsKeepTheInvariants) {
    const char* given = std::getenv("VEXLOR_TEST_SEED");
    // The seed fixes the edits and the kill targets. The exact moment of the kill still depends on
    // scheduling, so a replay repeats the choices but not necessarily the same interruption.
    const unsigned seed =
        given ? static_cast<unsigned>(std::strtoul(given, nullptr, 10)) : std::random_device{}();
    std::cout << "seed " << seed << " (VEXLOR_TEST_SEED replays it)" << std::endl;
    RecordProperty("seed", std::to_string(seed));
    std::mt19937 random(seed);
    SharedCounter done;
    ASSERT_TRUE(done.value);
    startState();
    for (int round = 0; round < 40; ++round) {
        done.value->store(0);
        // Drawn in the parent in a fixed order, so each round's choices follow from the one seed.
        const unsigned childSeed = random();
        const long target = 1 + static_cast<long>(random() % 12);
        // Output still buffered at the fork would exist in both processes and could be printed
        // twice.
        std::fflush(nullptr);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            detachState();
            std::mt19937 pick(childSeed);
            // The loop has no exit, so the child does not return into the test runner; it ends by
            // the parent's signal.
            for (;;) {
                kEdits[pick() % std::size(kEdits)].run(dir.path());
                // max(1, ...) avoids a division by zero when no track is left. The unary plus
                // turns the count into an int, so both arguments of std::max have the same type.
                const auto t = static_cast<uint16_t>(pick() % std::max(1, +vnTrkCount()));
                vnDeleteTrk(t);
                vnDuplicateTrk(static_cast<uint16_t>(pick() % std::max(1, +vnTrkCount())));
                vnMoveTrk(t, static_cast<uint16_t>(pick() % std::max(1, +vnTrkCount())));
                // Counted once for a whole pass, that is one edit from the table plus a delete, a
                // duplicate and a move.
                ++*done.value;
            }
        }
        // The kill falls after `target` edits, wherever the child is then.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (done.value->load() < target && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        // Read before the kill, but judged only after waitpid, so a failed check does not leave
        // the child running.
        const long reached = done.value->load();
        // Every third round, beginning with round 2, uses SIGINT.
        kill(pid, round % 3 == 2 ? SIGINT : SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        // A child that ended by itself was not killed in the middle of an edit, so the round would
        // not count.
        ASSERT_TRUE(WIFSIGNALED(status)) << "seed " << seed << " round " << round;
        ASSERT_GE(reached, target) << "seed " << seed << " round " << round << ": no progress";
        // No before and after exist for a random moment, so only the invariants are checked. The
        // song is not reloaded between rounds: each child goes on from what the last kill left,
        // and damage missed once can still show up later.
        ASSERT_EQ(invariantNow(), "") << "seed " << seed << " round " << round;
        clearPosted();
    }
}

}  // namespace
}  // namespace vn::engine::test
