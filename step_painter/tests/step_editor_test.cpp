/*
 * Drives a StepEditor and its TDrawBox against a running engine and compares the stored steps, the
 * bars and the write notices a window received. A test writes steps through the vn calls, lets
 * start() load them and discard the notices so far, then edits by command or by synthetic mouse
 * events. Engine state outlives a test, so SetUp resets the song before it builds the bars, the
 * window and the editor. Edits from another program are made in a child process through
 * runInChild. Routing and StaleView repeat their tests over tables of track settings and of
 * commands.
 */
#include "step_painter/step_editor.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/engine_binding.h"
#include "engine/api/steps.h"
#include "engine/api/track_settings.h"
#include "engine/api/tracks.h"
#include "engine/api/transport.h"
#include "engine/tests/support/engine_fixture.h"
#include "platform/gui/testing/qt_test_env.h"
#include "step_painter/notifications.h"
#include "step_painter/tests/support/painter_engine.h"

namespace vn::step_painter {
namespace {

using namespace vn::step_painter::test;
using engine::test::runInChild;

// The four bytes of a step record.
struct Record {
    int note, attack, release, duration;
    bool operator==(const Record&) const = default;
};
// GoogleTest finds this by argument-dependent lookup and uses it in failure messages, in place of
// a dump of raw bytes.
void PrintTo(const Record& r, std::ostream* os) {
    *os << "{" << r.note << ", " << r.attack << ", " << r.release << ", " << r.duration << "}";
}

Record recordOf(uint16_t track, uint8_t step) {
    return {::vnGetNote(track, step), ::vnGetAttack(track, step), ::vnGetRelease(track, step),
            ::vnGetDuration(track, step)};
}
// These are four separate engine calls, so the notices they cause must be taken before a test
// counts those of the painter.
void setRecord(uint16_t track, uint8_t step, const Record& r) {
    ::vnSetNote(track, step, static_cast<uint16_t>(r.note));
    ::vnSetAttack(track, step, static_cast<uint16_t>(r.attack));
    ::vnSetRelease(track, step, static_cast<uint16_t>(r.release));
    ::vnSetDuration(track, step, static_cast<uint16_t>(r.duration));
}
// Every byte of every step tells which byte and step it is.
Record ownRecord(int k) { return {k, 30 + k, 64 + k, 90 + k}; }

std::vector<int> wordsOf(uint16_t track) {
    std::vector<int> v;
    // Steps are numbered from 1 in the engine calls. The word is read as signed 16 bits: 16384
    // stays as it is, but 0xFFFF would show as -1.
    for (uint8_t k = 1; k <= 32; ++k) v.push_back(static_cast<int16_t>(::vnGetDataWord1(track, k)));
    return v;
}
std::vector<int> notesOf(uint16_t track) {
    std::vector<int> v;
    for (uint8_t k = 1; k <= 32; ++k) v.push_back(::vnGetNote(track, k));
    return v;
}

// One write notice per step, in ascending order, for the given message and track.
std::vector<Notice> writesOf(const std::string& name, uint16_t track, std::vector<int> steps) {
    // A notice carries the track in wParam and the step in lParam, so comparing whole lists checks
    // order and count as well as targets.
    std::vector<Notice> v;
    for (int k : steps) v.push_back({name, track, k});
    return v;
}
std::vector<int> allSteps() {
    std::vector<int> v;
    for (int k = 1; k <= 32; ++k) v.push_back(k);
    return v;
}

void mouse(QWidget* w, QEvent::Type type, int x, int y, Qt::MouseButton button,
           Qt::MouseButtons held) {
    // `button` is the one that caused the event, `held` the ones down after it: a move has no
    // cause, a release has nothing held. sendEvent delivers at once, so the widget has handled the
    // event when this returns.
    const QPointF p(x, y);
    QMouseEvent e(type, p, w->mapToGlobal(p), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// The painter's bars over the real engine: 3 note tracks, track 0 and pattern 0 current.
class Painter : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetSong(3);
        // 32 bars of 8 pixels fill the width of 256 set below.
        bars.SetElementWidth(8);
        bars.setBounds(10, 10, 256, 128);
        bars.SetMax(127);
        bars.SetMin(0);
        // The window is registered after the reset, so what the reset posted does not end up in
        // its list.
        notices = std::make_unique<NoticeWindow>();
        editor = std::make_unique<StepEditor>(bars);
    }
    // Starts the painter and forgets what came before.
    void start() {
        editor->Start();
        notices->Take();
    }
    std::vector<int> shown() {
        std::vector<int> v;
        for (uint8_t k = 1; k <= 32; ++k) v.push_back(bars.GetValue(k));
        return v;
    }
    // A drag along the row y over every bar, pressed with `button`.
    void drag(int y, Qt::MouseButton button) {
        // Bar k has its centre at x = (k - 1) * 8 + 4, which is 4 for the first and 252 for the
        // last. The press and 31 moves visit each bar once; the release repeats the last position
        // and must add no write.
        mouse(&bars, QEvent::MouseButtonPress, 4, y, button, button);
        for (int k = 2; k <= 32; ++k)
            mouse(&bars, QEvent::MouseMove, (k - 1) * 8 + 4, y, Qt::NoButton, button);
        mouse(&bars, QEvent::MouseButtonRelease, 31 * 8 + 4, y, button, Qt::NoButton);
    }

    // Members are destroyed in reverse order, so the editor goes first, while the window and the
    // bars it was built on still exist. Keep this order.
    TDrawBox bars;
    std::unique_ptr<NoticeWindow> notices;
    std::unique_ptr<StepEditor> editor;
};

// One row of settings with the place where a step's value must land. The pointer to member lets a
// single test body read and change whichever byte the row expects.
struct RouteCase {
    const char* name;
    uint8_t type, useMSB, mode;
    int Record::*field;  // null: a word (note and attack)
    bool nothing;        // types 5 and above
};
void PrintTo(const RouteCase& c, std::ostream* os) { *os << c.name; }

class Routing : public Painter, public ::testing::WithParamInterface<RouteCase> {
  protected:
    // In a word, the note is the low byte and the attack the high byte. For step 1 of ownRecord
    // that is 1 + 256 * 31 = 7937.
    int routed(const Record& r) const {
        const RouteCase& c = GetParam();
        return c.field ? r.*c.field : r.note + 256 * r.attack;
    }
};

TEST_P(Routing, TheRoutedFieldShowsAndOnlyItIsWritten) {
    const RouteCase& c = GetParam();
    ::vnSetTrkType(0, c.type);
    ::vnSetUseMSB(0, c.useMSB);
    for (uint8_t k = 1; k <= 32; ++k) setRecord(0, k, ownRecord(k));
    // Refresh has to replace this 5 with the routed value, or leave it where the type routes
    // nowhere.
    for (uint8_t k = 1; k <= 32; ++k) bars.PutValue(k, 5);  // what the bars held before
    // The tab is set directly and not through SelectMode, so the Refresh that follows is what
    // brings the new route into the bars.
    editor->FMode = c.mode;
    editor->Refresh();
    notices->Take();

    const bool word = c.field == nullptr;
    // With nothing routed, the bars keep the maximum of 127 from SetUp, although RouteFor gives 0
    // for such a type.
    EXPECT_EQ(bars.Max(), word && !c.nothing ? 16384 : 127);
    for (uint8_t k = 1; k <= 32; ++k)
        EXPECT_EQ(bars.GetValue(k), c.nothing ? 5 : routed(ownRecord(k))) << "step " << int(k);

    editor->SetAllTo(100);
    for (uint8_t k = 1; k <= 32; ++k) {
        Record want = ownRecord(k);
        if (!c.nothing) {
            if (word) {
                // 100 is 0x0064, so writing it as a word puts 100 into the note and clears the
                // attack. The release and the duration must keep their own values in every row.
                want.note = 100;
                want.attack = 0;
            } else {
                want.*c.field = 100;
            }
        }
        ASSERT_EQ(recordOf(0, k), want) << "step " << int(k);
    }
    // A word counts as one write for its step, although it covers two bytes.
    EXPECT_EQ(notices->TakeWrites().size(), c.nothing ? 0u : 32u);

    // 200 lies above a byte route's maximum and is held at 127. A word route has a maximum of
    // 16384 and stores it unchanged.
    editor->SetAllTo(200);
    for (uint8_t k = 1; k <= 32; ++k) {
        const Record r = recordOf(0, k);
        if (c.nothing) {
            EXPECT_EQ(r, ownRecord(k));
        } else {
            EXPECT_EQ(routed(r), word ? 200 : 127) << "step " << int(k);
        }
    }
}

// In these rows the tab picks the byte only for type 0. Types 1 and 2 use the word and type 3 the
// note byte on whatever tab is listed; type 4 depends on UseMSB.
INSTANTIATE_TEST_SUITE_P(
    TypeUseMSBAndTab, Routing,
    ::testing::Values(RouteCase{"NoteTab", 0, 0, 1, &Record::note, false},
                      RouteCase{"DurationTab", 0, 0, 2, &Record::duration, false},
                      RouteCase{"AttackTab", 0, 0, 3, &Record::attack, false},
                      RouteCase{"ReleaseTab", 0, 0, 4, &Record::release, false},
                      RouteCase{"NoteTrackWithUseMSB", 0, 1, 1, &Record::note, false},
                      RouteCase{"PitchBend", 1, 0, 1, nullptr, false},
                      RouteCase{"PitchBendOnAttackTab", 1, 0, 3, nullptr, false},
                      RouteCase{"Modulation", 2, 1, 1, nullptr, false},
                      RouteCase{"ProgramChange", 3, 0, 1, &Record::note, false},
                      RouteCase{"ProgramChangeWithUseMSB", 3, 1, 4, &Record::note, false},
                      RouteCase{"ControllerWithUseMSB", 4, 1, 1, nullptr, false},
                      RouteCase{"ControllerWithoutUseMSB", 4, 0, 2, &Record::note, false},
                      RouteCase{"TypeSeven", 7, 0, 1, nullptr, true}),
    [](const ::testing::TestParamInfo<RouteCase>& info) { return std::string(info.param.name); });

TEST_F(Painter, RefreshOnlyReadsAndTakesTheSnapshot) {
    // The highest value is 32 * 3 = 96, below Max, so no step is clamped and bars and engine can
    // be compared directly.
    for (uint8_t k = 1; k <= 32; ++k) ::vnSetNote(0, k, k * 3);
    start();
    editor->Refresh();
    EXPECT_TRUE(notices->TakeWrites().empty());
    for (uint8_t k = 1; k <= 32; ++k) {
        EXPECT_EQ(bars.GetValue(k), k * 3);
        // FUndo counts from 0, the engine's steps from 1.
        EXPECT_EQ(editor->FUndo[k - 1], k * 3);
    }
    EXPECT_EQ(editor->Shown(), (StepEditor::Context{0, 0, 0, 0}));
}

TEST_F(Painter, ADragAcrossEveryBarWritesOncePerMoveWithEitherButton) {
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
        // Without a fresh song, the 64s left by the first button would satisfy the check for the
        // second.
        ResetSong(3);
        start();
        drag(64, button);
        EXPECT_EQ(notices->TakeWrites(), writesOf("vnm_SETNOTE", 0, allSteps())) << button;
        // Another process sees the drawn row in every step.
        EXPECT_TRUE(runInChild([] {
            for (uint8_t k = 1; k <= 32; ++k) EXPECT_EQ(::vnGetNote(0, k), 64) << int(k);
        }));
    }
}

TEST_F(Painter, ACommandOnEveryBarWritesAllThirtyTwoStepsInOrder) {
    for (uint8_t k = 1; k <= 32; ++k) ::vnSetNote(0, k, 7);
    start();
    editor->SetAllTo(7);  // nothing changes, every step is still written
    EXPECT_EQ(notices->TakeWrites(), writesOf("vnm_SETNOTE", 0, allSteps()));
}

// A second generator with the same seed predicts the values. This also fixes how the draws are
// used: one per step, in ascending order, with the same bound each time.
TEST_F(Painter, RandomDrawsAFreshValueForEveryStepBelowTheMaximum) {
    struct Case {
        int16_t min, max;
    } cases[] = {{60, 64}, {64, 64}, {64, 60}, {0, 127}};
    for (const Case& c : cases) {
        start();
        editor->Randomizer.Seed = 2024;
        RandomGenerator replica;
        replica.Seed = 2024;
        editor->SetAllRandom(c.min, c.max);
        std::vector<int> want;
        for (int k = 1; k <= 32; ++k) {
            // The bound is exclusive and unsigned. 60 and 64 draw below 4 and give 60 to 63; 64
            // and 60 give -4, which becomes 65532 as uint16_t. The sum is then cut to signed 16
            // bits before it is clamped.
            const auto v =
                static_cast<int16_t>(static_cast<uint16_t>(c.min) +
                                     replica.Random(static_cast<uint16_t>(c.max - c.min)));
            // The bars hold values between Min and Max, and the engine receives what they hold, so
            // the prediction is clamped the same way.
            want.push_back(std::clamp<int>(v, 0, 127));
        }
        EXPECT_EQ(notesOf(0), want) << c.min << "/" << c.max;
        EXPECT_EQ(notices->TakeWrites().size(), 32u);
        for (int v : notesOf(0)) {
            // These two checks do not depend on the replica, so they would also catch a mistake
            // shared by both generators.
            if (c.min == 60) {
                EXPECT_TRUE(v >= 60 && v <= 63) << v;
            }
            if (c.min == c.max) {
                EXPECT_EQ(v, 64);
            }
        }
    }
}

TEST_F(Painter, RandomWithReversedBoundsSpreadsOverSixteenBits) {
    start();
    editor->Randomizer.Seed = 99;
    editor->SetAllRandom(64, 60);
    // 64 plus a draw below 65532, wrapped to 16 bits: nearly all land above Max or below 0.
    int high = 0, low = 0;
    // A draw of 10000 gives 10064, which is held as 127. A draw of 40000 gives 40064, which wraps
    // to -25472 and is held as 0.
    for (int v : notesOf(0)) {
        high += v == 127;
        low += v == 0;
    }
    EXPECT_GT(high, 0);
    EXPECT_GT(low, 0);
}

TEST_F(Painter, AliasAveragesTheOddNeighboursOfEachEvenStep) {
    ::vnSetTrkType(0, 1);
    // Type 1 is used for its maximum of 16384. The even steps start at 3, far from their
    // neighbours, so an averaged step is easily told from an untouched one.
    for (uint8_t k = 1; k <= 32; ++k) ::vnSetDataWord1(0, k, k % 2 ? 16384 : 3);
    ::vnSetDataWord1(0, 31, 16383);
    start();
    editor->Alias();
    // Two neighbours of 16384 give 16384: the sum needs more than 16 bits.
    std::vector<int> want(32, 16384);
    // The sum is 32767, and integer division drops the half: 16383.
    want[30 - 1] = (16384 + 16383) / 2;  // step 30 lies between 29 and 31
    want[31 - 1] = 16383;                // odd steps keep their values
    // It has no odd neighbour on its right, as the steps end at 32.
    want[32 - 1] = 3;                    // step 32 is never changed
    EXPECT_EQ(wordsOf(0), want);
    // Fifteen notices: the odd steps and step 32 are not written at all, not even with the value
    // they already have.
    EXPECT_EQ(
        notices->TakeWrites(),
        writesOf("vnm_SETDATAWORD1", 0, {2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30}));
}

TEST_F(Painter, RotatingLeftThenRightRestoresTheValuesWithSixtyFourWrites) {
    for (uint8_t k = 1; k <= 32; ++k) ::vnSetNote(0, k, k + 10);
    const std::vector<int> before = notesOf(0);
    start();
    editor->RotateLeft();
    // Each value moves one step down and the first wraps round to step 32: 11, 12, ..., 42 becomes
    // 12, ..., 42, 11.
    std::vector<int> left(before.begin() + 1, before.end());
    left.push_back(before.front());
    EXPECT_EQ(notesOf(0), left);
    editor->RotateRight();
    EXPECT_EQ(notesOf(0), before);
    // Both directions must write from step 1 to step 32, so the same list is expected twice.
    const std::vector<Notice> once = writesOf("vnm_SETNOTE", 0, allSteps());
    std::vector<Notice> want = once;
    want.insert(want.end(), once.begin(), once.end());
    EXPECT_EQ(notices->TakeWrites(), want);
}

TEST_F(Painter, UpStopsAtMaxAndDownAtZero) {
    ::vnSetNote(0, 1, 127);
    ::vnSetNote(0, 2, 0);
    ::vnSetNote(0, 3, 50);
    start();
    editor->StepUp();
    EXPECT_EQ(::vnGetNote(0, 1), 127);
    EXPECT_EQ(::vnGetNote(0, 3), 51);
    // Step 2 goes 0, 1, 0, 0 over the three commands, so the second Down is the one that meets the
    // lower limit. Step 3 goes 50, 51, 50, 49.
    editor->StepDown();
    editor->StepDown();
    EXPECT_EQ(::vnGetNote(0, 2), 0);
    EXPECT_EQ(::vnGetNote(0, 3), 49);
    // A step that is already at a limit is still written, so each of the three commands sends 32
    // notices.
    EXPECT_EQ(notices->TakeWrites().size(), 3u * 32);
}

TEST_F(Painter, UndoAfterSetToWritesEachStepsOwnValueBack) {
    for (uint8_t k = 1; k <= 32; ++k) ::vnSetNote(0, k, k * 2);
    const std::vector<int> before = notesOf(0);
    start();
    // This takes the snapshot that Undo uses, before 50 is applied to the bars.
    editor->SetAllTo(50);
    notices->Take();
    editor->Undo();
    EXPECT_EQ(notesOf(0), before);
    EXPECT_EQ(shown(), before);  // the bars show it at once
    EXPECT_EQ(notices->TakeWrites(), writesOf("vnm_SETNOTE", 0, allSteps()));
    for (uint8_t k = 1; k <= 32; ++k) EXPECT_EQ(editor->FUndo[k - 1], k * 2);
}

// A drag takes no snapshot of its own, so Undo goes back to what start() loaded and reverses the
// whole drag at once.
TEST_F(Painter, UndoAfterADragRestoresTheLastSnapshot) {
    for (uint8_t k = 1; k <= 32; ++k) ::vnSetNote(0, k, 100 - k);
    const std::vector<int> before = notesOf(0);
    start();
    drag(0, Qt::LeftButton);
    editor->Undo();
    EXPECT_EQ(notesOf(0), before);
    EXPECT_EQ(shown(), before);
}

TEST_F(Painter, UndoAfterSwitchingToAttackWritesTheAttacksShownAtTheSwitch) {
    for (uint8_t k = 1; k <= 32; ++k) setRecord(0, k, ownRecord(k));
    start();
    editor->SetAllTo(1);  // notes changed, then the tab
    // The switch reads the attacks into the bars and takes them as the new snapshot. The notes
    // from before SetAllTo are no longer held, so Undo cannot bring them back.
    editor->SelectMode(kModeAttack);
    std::vector<int> attacks;
    for (int k = 1; k <= 32; ++k) attacks.push_back(ownRecord(k).attack);
    EXPECT_EQ(shown(), attacks);
    drag(0, Qt::LeftButton);
    notices->Take();
    editor->Undo();
    EXPECT_EQ(notices->TakeWrites(), writesOf("vnm_SETATTACK", 0, allSteps()));
    // The note stays 1 because Undo now writes attacks only. The release and the duration were not
    // touched by any command here.
    for (uint8_t k = 1; k <= 32; ++k)
        EXPECT_EQ(recordOf(0, k), (Record{1, 30 + k, 64 + k, 90 + k}));
}

TEST_F(Painter, AStepAboveMaxIsHeldAsMaxAndWrittenBackAsMax) {
    ::vnSetNote(0, 4, 200);
    start();
    EXPECT_EQ(bars.GetValue(4), 127);
    EXPECT_EQ(editor->FUndo[3], 127);
    editor->SetAllTo(10);
    // Undo writes the 127 held in the snapshot, so the stored 200 does not come back.
    editor->Undo();
    EXPECT_EQ(::vnGetNote(0, 4), 127);
}

TEST_F(Painter, TypeFiveAndAboveChangesTheBarsButWritesNothing) {
    for (uint8_t k = 1; k <= 32; ++k) ::vnSetNote(0, k, 40);
    // The steps are loaded while the track is still of type 0, so the bars have values to keep
    // once the type routes nowhere.
    start();
    ::vnSetTrkType(0, 9);
    editor->Refresh();
    EXPECT_EQ(shown(), std::vector<int>(32, 40));  // nothing read: the bars keep their values
    notices->Take();
    editor->StepUp();
    EXPECT_EQ(shown(), std::vector<int>(32, 41));
    editor->SetAllTo(3);  // the snapshot holds 41 now
    EXPECT_EQ(shown(), std::vector<int>(32, 3));
    editor->Undo();
    EXPECT_EQ(shown(), std::vector<int>(32, 41));
    EXPECT_TRUE(notices->TakeWrites().empty());
    // The bars went through 41, 3 and 41 again, while the engine kept its 40s throughout.
    EXPECT_EQ(notesOf(0), std::vector<int>(32, 40));
}

TEST_F(Painter, APatternChangeToTheSamePatternDoesNotReload) {
    start();
    // These 9s exist in the bars alone, so a reload would replace them with the engine's values
    // and show itself.
    for (uint8_t k = 1; k <= 32; ++k) bars.PutValue(k, 9);
    editor->PatternChange();
    EXPECT_EQ(shown(), std::vector<int>(32, 9));
    ::vnSetCurrentPattern(3);
    ::vnSetNote(0, 1, 77);
    // The current pattern is 3 by now, so the 77 was stored there. Step 2 must show 0 and not the
    // old 9, which proves that the whole pattern was loaded.
    editor->PatternChange();
    EXPECT_EQ(editor->FPattern, 3);
    EXPECT_EQ(bars.GetValue(1), 77);
    EXPECT_EQ(bars.GetValue(2), 0);
}

TEST(Notifications, EachMessageHasItsReaction) {
    // This test has no fixture, so it starts the engine itself; the call does nothing if an
    // earlier test has done so.
    StartEngine();
    using namespace vn::client;
    // Step writes such as vnm_SETNOTE have no reaction, so the notices caused by the painter's own
    // edits do not make it reload.
    struct Case {
        uint16_t id;
        Reaction reaction;
    } cases[] = {{vnm_NEWTRACK, Reaction::Refresh},
                 {vnm_LOADSONG, Reaction::Refresh},
                 {vnm_DELETETRACK, Reaction::Refresh},
                 {vnm_MOVETRACK, Reaction::Refresh},
                 {vnm_RESETTRACK, Reaction::Refresh},
                 {vnm_DUPETRACK, Reaction::Refresh},
                 {vnm_SETTRACKTYPE, Reaction::Refresh},
                 {vnm_SETUSEMSB, Reaction::Refresh},
                 {vnm_TRACKCHANGE, Reaction::TrackChange},
                 {vnm_PATTERNCHANGE, Reaction::PatternChange},
                 {vnm_SHUTDOWN, Reaction::Shutdown},
                 {vnm_SETNOTE, Reaction::None},
                 {vnm_SETDATAWORD1, Reaction::None},
                 {vnm_HELPON, Reaction::None},
                 {vnm_HELPOFF, Reaction::None},
                 {vnm_PLAYEDSTEP, Reaction::None},
                 {vnm_SETCTRL, Reaction::None},
                 {0, Reaction::None},
                 {0x1234, Reaction::None}};
    // An id without a name in the message table is printed as a number, 0x1234 as #4660.
    for (const Case& c : cases) EXPECT_EQ(ReactionTo(c.id), c.reaction) << MessageName(c.id);
}

// A writing command that meets a track or pattern the painter has not taken yet.
struct StaleCase {
    const char* name;
    std::function<void(StepEditor&)> command;
};
void PrintTo(const StaleCase& c, std::ostream* os) { *os << c.name; }

class StaleView : public Painter, public ::testing::WithParamInterface<StaleCase> {};

TEST_P(StaleView, ACommandAfterAnUntakenPatternChangeLeavesTheNewPatternAlone) {
    for (uint8_t k = 1; k <= 32; ++k) ::vnSetNote(0, k, 10 + k);
    start();
    editor->SetAllTo(5);  // a snapshot and bars that differ from pattern 1
    // Playback or another program moves on; the notification is still on its way.
    ASSERT_TRUE(runInChild([] {
        ::vnSetCurrentPattern(1);
        // The child makes pattern 1 current first, so these values, 91 to 122, go there and
        // pattern 0 is not changed.
        for (uint8_t k = 1; k <= 32; ++k) ::vnSetNote(0, k, 90 + k);
    }));
    notices->Take();  // the other program's own writes
    // The editor has not been told of the change and still shows pattern 0. Writing from its bars
    // or its snapshot would put those values into pattern 1, so the command has to notice the
    // difference first and reload without writing.
    GetParam().command(*editor);
    EXPECT_TRUE(notices->TakeWrites().empty());
    std::vector<int> want;
    for (int k = 1; k <= 32; ++k) want.push_back(90 + k);
    EXPECT_EQ(notesOf(0), want);
    EXPECT_EQ(shown(), want);  // refreshed instead
    EXPECT_EQ(editor->Shown().pattern, 1);
}

TEST_P(StaleView, ACommandAfterAnUntakenTrackChangeLeavesTheNewTrackAlone) {
    ::vnSetTrkType(1, 1);
    // 1001 to 1032 lie above 127, so a reload that kept the old maximum would show 127 in every
    // bar.
    for (uint8_t k = 1; k <= 32; ++k) ::vnSetDataWord1(1, k, 1000 + k);
    start();
    editor->SetAllTo(5);
    ASSERT_TRUE(runInChild([] { ::vnSetCurrentTrack(1); }));
    notices->Take();
    // Here the type changes along with the track, so the command has to take a new route and a new
    // maximum as well as new values.
    GetParam().command(*editor);
    EXPECT_TRUE(notices->TakeWrites().empty());
    std::vector<int> want;
    for (int k = 1; k <= 32; ++k) want.push_back(1000 + k);
    EXPECT_EQ(wordsOf(1), want);
    EXPECT_EQ(bars.Max(), 16384);
    EXPECT_EQ(shown(), want);
}

// Both StaleView tests run for each of these commands. A new command that writes steps belongs in
// this table too.
INSTANTIATE_TEST_SUITE_P(
    EveryWritingCommand, StaleView,
    ::testing::Values(StaleCase{"SetTo", [](StepEditor& e) { e.SetAllTo(64); }},
                      StaleCase{"Random", [](StepEditor& e) { e.SetAllRandom(0, 127); }},
                      StaleCase{"Alias", [](StepEditor& e) { e.Alias(); }},
                      StaleCase{"Left", [](StepEditor& e) { e.RotateLeft(); }},
                      StaleCase{"Right", [](StepEditor& e) { e.RotateRight(); }},
                      StaleCase{"Up", [](StepEditor& e) { e.StepUp(); }},
                      StaleCase{"Down", [](StepEditor& e) { e.StepDown(); }},
                      StaleCase{"Undo", [](StepEditor& e) { e.Undo(); }}),
    [](const ::testing::TestParamInfo<StaleCase>& info) { return std::string(info.param.name); });

TEST_F(Painter, AStepEditedElsewhereKeepsThatEditUnderACommand) {
    for (uint8_t k = 1; k <= 32; ++k) ::vnSetNote(0, k, 20);
    start();
    ASSERT_TRUE(runInChild([] { ::vnSetNote(0, 5, 90); }));
    notices->Take();  // vnm_SETNOTE reloads nothing
    EXPECT_EQ(bars.GetValue(5), 20);
    // The command has to start from the engine's values. Step 5 goes from 90 to 91; working from
    // the bar's 20 would give 21 and lose the other program's edit.
    editor->StepUp();
    std::vector<int> want(32, 21);
    want[4] = 91;
    EXPECT_EQ(notesOf(0), want);
    EXPECT_EQ(shown(), want);
}

TEST_F(Painter, ASnapshotIsTakenOnlyAtRefreshTabSetToAndRandom) {
    for (uint8_t k = 1; k <= 32; ++k) ::vnSetNote(0, k, 30);
    start();
    const std::array<int16_t, 32> at30 = editor->FUndo;
    drag(0, Qt::LeftButton);
    editor->Alias();
    editor->RotateLeft();
    editor->StepUp();
    // Undo puts 30 back into the bars, which is why the snapshot SetAllTo takes next equals at30
    // as well.
    editor->Undo();
    EXPECT_EQ(editor->FUndo, at30);
    editor->SetAllTo(40);
    EXPECT_EQ(editor->FUndo, at30);  // taken before the values were applied
    // The draw is below 51 - 50 = 1, so every step becomes 50, while the snapshot holds the 40s
    // from before.
    editor->SetAllRandom(50, 51);
    EXPECT_EQ(editor->FUndo[0], 40);
    editor->SelectMode(kModeRelease);
    // This test sets no releases, so the tab loads the 0 of a reset track into the snapshot.
    EXPECT_EQ(editor->FUndo[0], 0);
}

}  // namespace
}  // namespace vn::step_painter
