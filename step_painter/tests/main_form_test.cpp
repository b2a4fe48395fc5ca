// The painter's window against the real engine, off screen, driven with Qt Test's mouse and
// key events. The test process started the engine; its exports, called directly or from a
// child process, stand for the other programs and for playback.
#include "step_painter/main_form.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "client/engine_binding.h"
#include "engine/api/notifications.h"
#include "engine/api/steps.h"
#include "engine/api/track_settings.h"
#include "engine/api/tracks.h"
#include "engine/api/transport.h"
#include "engine/tests/support/engine_fixture.h"
#include "platform/gui/application.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/help.h"
#include "platform/gui/testing/qt_test_env.h"
#include "step_painter/tests/support/engine_calls.h"
#include "step_painter/tests/support/painter_engine.h"
#include "tests/support/test_session.h"

namespace vn::step_painter {
namespace {

using namespace vn::gui;
using namespace vn::step_painter::test;
using engine::test::runInChild;

constexpr TColor kShadow = RGB(128, 128, 128);  // clBtnShadow, classic palette
constexpr TColor kHighlight = RGB(255, 255, 255);

// Calls the engine's export directly and not the client binding, so the check does not lean on the
// painter's own path. It reads the engine's current pattern: after a pattern change the same call
// returns other steps.
std::vector<int> notesOf(uint16_t track) {
    std::vector<int> v;
    for (uint8_t k = 1; k <= 32; ++k) v.push_back(::vnGetNote(track, k));
    return v;
}
std::vector<int> attacksOf(uint16_t track) {
    std::vector<int> v;
    for (uint8_t k = 1; k <= 32; ++k) v.push_back(::vnGetAttack(track, k));
    return v;
}
std::vector<int> wordsOf(uint16_t track) {
    std::vector<int> v;
    // The cast gives the signed view that the bars have, so both lists can be compared directly.
    for (uint8_t k = 1; k <= 32; ++k) v.push_back(static_cast<int16_t>(::vnGetDataWord1(track, k)));
    return v;
}
// Builds an expected list from a rule on the step number, which runs from 1 to 32; element 0
// belongs to step 1.
std::vector<int> steps(const std::function<int(int)>& f) {
    std::vector<int> v;
    for (int k = 1; k <= 32; ++k) v.push_back(f(k));
    return v;
}

// The program's message loop, as main runs it after the form's start; a loop that the program
// did not end is ended here with 99, so the test cannot hang.
int runTheLoop() {
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    bound.start(10000);
    return Application()->exec();
}

// Posts a message by its registered number to every window, as another program does with
// vnSndCustomMsg.
void postToAll(uint16_t id) { ::vnSndCustomMsg(id, 0, 0); }

// The painter as the program makes it: the window, then its two dialogs, over 3 note tracks
// whose notes are 10 + k, attacks 40 + k; track 0 and pattern 0 current.
class PainterWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetSong(3);
        for (uint8_t k = 1; k <= 32; ++k) {
            ::vnSetNote(0, k, 10 + k);
            ::vnSetAttack(0, k, 40 + k);
        }
        notices = std::make_unique<NoticeWindow>();
        form = std::make_unique<TSDIAppForm>();
        setValue = std::make_unique<TSetValueDlg>();
        setRandom = std::make_unique<TSetRandomDlg>();
        // The form only borrows the two dialogs; the fixture owns them and must keep them alive as
        // long as the form.
        form->UseDialogs(setValue.get(), setRandom.get());
        form->setProgramFolder(vn::test::binDir() + "/");
        form->Create();
        ASSERT_TRUE(form->EngineLoaded());
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        // Taking also delivers what is still queued, so the painter has handled the notices of the
        // set-up and each test counts only its own.
        notices->Take();
    }
    void TearDown() override {
        // These hooks are global and may refer to a test's local variables, so they are cleared
        // before anything is destroyed.
        TForm::SetModalResponder(nullptr);
        SetDialogResponder(nullptr);
        SetHelpOpener(nullptr);
        // The form goes first because it was given plain pointers to both dialogs.
        form.reset();
        setRandom.reset();
        setValue.reset();
        notices.reset();
    }

    std::vector<int> bars() {
        std::vector<int> v;
        for (uint8_t k = 1; k <= 32; ++k) v.push_back(form->DrawBox1->GetValue(k));
        return v;
    }
    // FUndo starts with step 1 at index 0, so this list lines up with bars().
    std::vector<int> snapshot() {
        const auto& u = form->Editor().FUndo;
        return std::vector<int>(u.begin(), u.end());
    }
    void click(QWidget* w, Qt::MouseButton b = Qt::LeftButton) {
        QTest::mouseClick(w, b, Qt::NoModifier, QPoint(w->width() / 2, w->height() / 2));
    }
    void clickTab(int i) {
        const TRect r = form->TabSet1->TabRect(i);
        QTest::mouseClick(form->TabSet1, Qt::LeftButton, Qt::NoModifier,
                          QPoint((r.Left + r.Right) / 2, 5));
    }
    // Set To answered with `text` in the number edit and OK.
    void setTo(const std::string& text) {
        // The responder stands in for the dialog's modal loop. It is in place only for the one
        // click; a later dialog in the same test then runs for real or gets its own responder.
        TForm::SetModalResponder([text](TForm* f) {
            static_cast<TSetValueDlg*>(f)->Value->setText(text);
            return mrOk;
        });
        click(form->YPushButton7);
        TForm::SetModalResponder(nullptr);
    }
    // The press sets bar 1 and the 31 moves set bars 2 to 32, which makes 32 writes. The release
    // lies over bar 32 again and adds none. Row 0 gives 127 and row 64 gives 64 on a byte track.
    void drag(int y, Qt::MouseButton b = Qt::LeftButton) {
        TDrawBox* box = form->DrawBox1;
        QTest::mousePress(box, b, Qt::NoModifier, QPoint(4, y));
        for (int k = 2; k <= 32; ++k) QTest::mouseMove(box, QPoint((k - 1) * 8 + 4, y));
        QTest::mouseRelease(box, b, Qt::NoModifier, QPoint(31 * 8 + 4, y));
    }
    // Types into an edit as the user does, then Enter.
    void typeAndEnter(TEdit* edit, const char* text) {
        edit->setFocus();
        // Key clicks insert into the text that is there, so the old number has to go first.
        edit->setText("");
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }

    std::unique_ptr<NoticeWindow> notices;
    std::unique_ptr<TSDIAppForm> form;
    std::unique_ptr<TSetValueDlg> setValue;
    std::unique_ptr<TSetRandomDlg> setRandom;
};

// The rectangles are relative to each control's parent. DrawBox1 at 10,10 sits in RadPanel1 at
// 0,17, so in the window it lies at 10,27, which the picture test relies on.
TEST_F(PainterWindow, EveryControlSitsWhereTheFormPutsIt) {
    struct Place {
        const char* name;
        QWidget* widget;
        QRect rect;
    };
    const Place places[] = {
        {"Panel1", form->Panel1, {0, 0, 399, 17}},
        {"SetTo", form->YPushButton7, {0, 0, 80, 17}},
        {"Random", form->YPushButton6, {80, 0, 80, 17}},
        {"Alias", form->YPushButton2, {160, 0, 80, 17}},
        {"Undo", form->YPushButton3, {240, 0, 80, 17}},
        {"Help", form->YPushButton1, {320, 0, 79, 17}},
        {"RadPanel1", form->RadPanel1, {0, 17, 277, 198}},
        {"RadBevel1", form->RadBevel1, {9, 9, 258, 130}},
        {"DrawBox1", form->DrawBox1, {10, 10, 256, 128}},
        {"TabSet1", form->TabSet1, {2, 146, 273, 20}},
        {"Panel2", form->Panel2, {2, 166, 273, 30}},
        {"RadBevel2", form->RadBevel2, {84, 4, 27, 23}},
        {"PatEdit", form->PatEdit, {88, 7, 21, 17}},
        {"LengthSpin", form->LengthSpin, {110, 3, 15, 24}},
        {"RadBevel4", form->RadBevel4, {176, 4, 27, 23}},
        {"TrackEdit", form->TrackEdit, {180, 7, 21, 17}},
        {"SpinButton1", form->SpinButton1, {202, 3, 15, 24}},
        {"RadPanel2", form->RadPanel2, {277, 17, 122, 198}},
        {"RadBevel3", form->RadBevel3, {23, 60, 78, 78}},
        {"RoundBtn6", form->RoundBtn6, {44, 43, 36, 36}},
        {"RoundBtn3", form->RoundBtn3, {6, 81, 36, 36}},
        {"RoundBtn4", form->RoundBtn4, {82, 81, 36, 36}},
        {"RoundBtn7", form->RoundBtn7, {44, 119, 36, 36}},
    };
    for (const Place& p : places) EXPECT_EQ(p.widget->geometry(), p.rect) << p.name;
    EXPECT_EQ(form->Label1->pos(), QPoint(56, 8));
    EXPECT_EQ(form->Label2->pos(), QPoint(139, 8));
    EXPECT_EQ(form->Label1->Caption(), "Patt:");
    EXPECT_EQ(form->Label2->Caption(), "Track:");
    std::vector<std::string> captions;
    for (auto* b : {form->YPushButton7, form->YPushButton6, form->YPushButton2, form->YPushButton3,
                    form->YPushButton1})
        captions.push_back(b->Caption());
    EXPECT_EQ(captions, (std::vector<std::string>{"Set To", "Random", "Alias", "Undo", "Help"}));
    EXPECT_EQ(form->YPushButton7->Align(), alLeft);
}

TEST_F(PainterWindow, TheWindowIsFixedStaysOnTopAndHasNoMaximiseBox) {
    EXPECT_EQ(form->Caption(), "Quibbo Scrimbo");
    EXPECT_EQ(form->ClientWidth(), 399);
    EXPECT_EQ(form->ClientHeight(), 215);
    // Equal minimum and maximum sizes are what keep the user from resizing the window.
    EXPECT_EQ(form->minimumSize(), QSize(399, 215));
    EXPECT_EQ(form->maximumSize(), QSize(399, 215));
    EXPECT_EQ(form->pos(), QPoint(103, 181));
    const Qt::WindowFlags f = form->windowFlags();
    EXPECT_TRUE(f & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(f & Qt::WindowSystemMenuHint);
    EXPECT_TRUE(f & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(f & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(f & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(Application()->HelpFile, vn::test::binDir() + "/VEXLOR.HLP");
}

TEST_F(PainterWindow, ControlsCarryTheirDesignedSettings) {
    TDrawBox* box = form->DrawBox1;
    EXPECT_EQ(box->ElementWidth(), 8);
    EXPECT_EQ(box->Max(), 127);
    EXPECT_EQ(box->Min(), 0);
    EXPECT_EQ(box->MinRange, 0);
    EXPECT_EQ(box->MaxRange, 32);
    EXPECT_EQ(form->TabSet1->Tabs(),
              (std::vector<std::string>{"Note", "Duration", "Attack", "Release"}));
    EXPECT_EQ(form->TabSet1->TabIndex(), 0);
    EXPECT_EQ(form->TabSet1->UnselectedColor(), clBtnShadow);
    EXPECT_TRUE(form->TabSet1->isEnabled());
    EXPECT_EQ(form->RadPanel1->BevelWidth(), 2);
    EXPECT_EQ(form->RadPanel1->HiliteColor(), clBtnHighlight);
    EXPECT_EQ(form->RadPanel1->ShadowColor(), clBtnShadow);
    EXPECT_EQ(form->RadPanel2->BevelWidth(), 2);
    EXPECT_EQ(form->RadPanel2->HiliteColor(), form->RadPanel1->HiliteColor());
    EXPECT_EQ(form->RadPanel2->ShadowColor(), form->RadPanel1->ShadowColor());
    EXPECT_EQ(form->Panel1->BevelOuter(), controls::bvNone);
    for (TEdit* e : {form->PatEdit, form->TrackEdit}) {
        EXPECT_EQ(e->BorderStyle(), bsNone);
        EXPECT_EQ(e->Color(), clBtnFace);
        EXPECT_EQ(e->Font(), PainterFont());
    }
    for (TRoundBtn* b : {form->RoundBtn3, form->RoundBtn4, form->RoundBtn6, form->RoundBtn7}) {
        EXPECT_TRUE(b->Cancel);
        EXPECT_TRUE(b->TabStop());
        EXPECT_EQ(b->ColorHilite(), clBtnHighlight);
        EXPECT_EQ(b->ColorShadow(), clBtnShadow);
        EXPECT_EQ(b->ColorFocus(), clBtnHighlight);
        EXPECT_EQ(b->Font().Height, -27);
        EXPECT_EQ(b->Font().Style, static_cast<TFontStyles>(fsBold));
        EXPECT_EQ(b->Font().Color, clBtnShadow);
    }
    EXPECT_EQ(form->RoundBtn3->Caption(), "\u2190");
    EXPECT_EQ(form->RoundBtn4->Caption(), "\u2192");
    EXPECT_EQ(form->RoundBtn6->Caption(), "\u2191");
    EXPECT_EQ(form->RoundBtn7->Caption(), "\u2193");
    // Left, right, up, down.
    EXPECT_EQ(form->RoundBtn3->nextInFocusChain(), form->RoundBtn4);
    EXPECT_EQ(form->RoundBtn4->nextInFocusChain(), form->RoundBtn6);
    EXPECT_EQ(form->RoundBtn6->nextInFocusChain(), form->RoundBtn7);
}

TEST_F(PainterWindow, TheStartShowsTheCurrentPatternOfTheCurrentTrack) {
    EXPECT_EQ(bars(), steps([](int k) { return 10 + k; }));
    EXPECT_EQ(snapshot(), bars());
    EXPECT_EQ(form->PatEdit->Text(), "0");
    EXPECT_EQ(form->TrackEdit->Text(), "0");
    EXPECT_EQ(form->Editor().FMode, kModeNote);
    EXPECT_TRUE(notices->TakeWrites().empty());  // the start only reads
}

// One route as the form shows it. field reads the engine values that the bars stand for; a null
// field marks a type that is neither read nor written, and its max is then unused.
struct FormRoute {
    const char* name;
    uint8_t type, useMSB;
    int tab;
    std::function<std::vector<int>()> field;
    int max;
};
void PrintTo(const FormRoute& r, std::ostream* os) { *os << r.name; }

class PainterRouting : public PainterWindow, public ::testing::WithParamInterface<FormRoute> {};

TEST_P(PainterRouting, SetToWritesTheRoutedFieldHeldAtItsMax) {
    const FormRoute& r = GetParam();
    ::vnSetTrkType(0, r.type);
    ::vnSetUseMSB(0, r.useMSB);
    // The painter learns of the new type and flag from these notices. With them still queued, Set
    // To could find a context that no longer matches, refresh and write nothing.
    DeliverMessages();
    // The tabs still take a click on a track that is not a note track here, because a type change
    // alone does not disable them. The controller cases use tabs 1 and 3 to show that the tab has
    // no say in their route.
    clickTab(r.tab);
    const std::vector<int> notesBefore = notesOf(0);
    if (r.field) {
        std::vector<int> shown = r.field();
        for (int& v : shown) v = std::min(v, r.max);
        EXPECT_EQ(bars(), shown);
    }
    notices->Take();
    setTo("100");
    EXPECT_EQ(notices->TakeWrites().size(), r.field ? 32u : 0u);
    if (r.field) {
        EXPECT_EQ(r.field(), std::vector<int>(32, 100));
    } else {
        // Notes stand in for the unrouted case: nothing may have reached the step record's first
        // byte either.
        EXPECT_EQ(notesOf(0), notesBefore);
    }
    setTo("200");
    if (r.field) {
        // 200 is held at 127 in a byte field and stays 200 in a word field.
        EXPECT_EQ(r.field(), std::vector<int>(32, std::min(200, r.max)));
    }
    // Compared as a std::string, since == on two character pointers would compare addresses.
    if (r.name == std::string("NoteTabAttack")) {
        EXPECT_EQ(notesOf(0), notesBefore);  // only the attacks were written
    }
}

INSTANTIATE_TEST_SUITE_P(
    TypeUseMSBAndTab, PainterRouting,
    ::testing::Values(FormRoute{"NoteTabNote", 0, 0, 0, [] { return notesOf(0); }, 127},
                      FormRoute{"NoteTabAttack", 0, 0, 2, [] { return attacksOf(0); }, 127},
                      FormRoute{"PitchBend", 1, 0, 0, [] { return wordsOf(0); }, 16384},
                      FormRoute{"ControllerWithUseMSB", 4, 1, 1, [] { return wordsOf(0); }, 16384},
                      FormRoute{"ControllerWithoutUseMSB", 4, 0, 3, [] { return notesOf(0); }, 127},
                      FormRoute{"TypeSeven", 7, 0, 0, nullptr, 0}),
    [](const ::testing::TestParamInfo<FormRoute>& info) { return std::string(info.param.name); });

TEST_F(PainterWindow, ADragWritesOncePerMoveAndTheOtherProgramReadsIt) {
    for (Qt::MouseButton b : {Qt::LeftButton, Qt::RightButton}) {
        drag(64, b);
        std::vector<Notice> want;
        // The order is part of the check: one notice per mouse event, for track 0, with steps 1 to
        // 32 ascending.
        for (int k = 1; k <= 32; ++k) want.push_back({"vnm_SETNOTE", 0, k});
        EXPECT_EQ(notices->TakeWrites(), want) << b;
        // Read from another process, so the values must have reached the shared engine and not
        // just the painter's own memory.
        EXPECT_TRUE(runInChild([] { EXPECT_EQ(notesOf(0), std::vector<int>(32, 64)); }));
        // Draws every bar to 127, so the second button's 64 is a change again and cannot pass on
        // what the first button left.
        drag(0, b);
        notices->Take();
    }
}

TEST_F(PainterWindow, RandomOnTheNoteTabChoosesNotesAndDrawsBelowTheMaximum) {
    struct Case {
        // 60 and 64 draw from a range of 4, which gives 60 to 63. 64 and 64 leave a range of 0.
        // With 64 and 60 the difference -4 becomes 65532 as an unsigned word, so most draws land
        // far outside the bars and are limited.
        int min, max;
    } cases[] = {{60, 64}, {64, 64}, {64, 60}};
    for (const Case& c : cases) {
        // A known seed lets a second generator repeat the painter's draws. It is set again for
        // each case, since every command must start from the same point.
        form->Editor().Randomizer.SeedSource = [] { return 31337u; };
        TForm::SetModalResponder([&](TForm* f) {
            auto* d = static_cast<TSetRandomDlg*>(f);
            EXPECT_FALSE(d->Note1->isHidden());  // note mode: FMode 1 on a note track
            d->Note1->setItemIndex(c.min);
            d->Note2->setItemIndex(c.max);
            return mrOk;
        });
        click(form->YPushButton6);
        // Has to draw once per step in ascending order, as the command does; one extra draw would
        // shift every later value.
        RandomGenerator replica;
        replica.Seed = 31337;
        const std::vector<int> want = steps([&](int) {
            const auto v =
                static_cast<int16_t>(static_cast<uint16_t>(c.min) +
                                     replica.Random(static_cast<uint16_t>(c.max - c.min)));
            // The sum is cut to a signed word before it is limited: 64 plus a draw of 40000 is
            // 40064, which reads as -25472 and ends as 0.
            return std::clamp<int>(v, 0, 127);
        });
        EXPECT_EQ(notesOf(0), want) << c.min << "/" << c.max;
        EXPECT_EQ(notices->TakeWrites().size(), 32u);
    }
}

TEST_F(PainterWindow, RandomOnAnotherTabAsksForNumbers) {
    clickTab(1);
    TForm::SetModalResponder([](TForm* f) {
        auto* d = static_cast<TSetRandomDlg*>(f);
        EXPECT_TRUE(d->Note1->isHidden());
        d->Value1->setText("60");
        d->Value2->setText("64");
        return mrOk;
    });
    click(form->YPushButton6);
    for (uint8_t k = 1; k <= 32; ++k) {
        EXPECT_GE(::vnGetDuration(0, k), 60);
        // The upper number is not drawn: 64 - 60 gives a range of 4, so 63 is the highest value.
        EXPECT_LE(::vnGetDuration(0, k), 63);
    }
}

TEST_F(PainterWindow, AliasMeetsTwoFullNeighboursWithAFullBar) {
    ::vnSetTrkType(0, 2);
    // Odd steps are full and even ones empty. The sum of two full neighbours is 32768, one more
    // than a signed word holds, so a mean formed in 16 bits would come out as -16384 and not
    // 16384.
    for (uint8_t k = 1; k <= 32; ++k) ::vnSetDataWord1(0, k, k % 2 ? 16384 : 0);
    DeliverMessages();
    notices->Take();
    click(form->YPushButton2);
    // Step 32 has an odd neighbour on its left only, so it keeps its 0. That leaves the even steps
    // 2 to 30, which are the 15 writes counted next.
    EXPECT_EQ(wordsOf(0), steps([](int k) { return k == 32 ? 0 : 16384; }));
    EXPECT_EQ(notices->TakeWrites().size(), 15u);
}

TEST_F(PainterWindow, LeftThenRightRestoresWithSixtyFourWrites) {
    const std::vector<int> before = notesOf(0);
    click(form->RoundBtn3);
    // k % 32 + 1 is the next step with the wrap at the end: step 31 takes 42 from step 32, and
    // step 32 takes 11 from step 1.
    EXPECT_EQ(notesOf(0), steps([](int k) { return 10 + k % 32 + 1; }));
    click(form->RoundBtn4, Qt::RightButton);  // any button
    EXPECT_EQ(notesOf(0), before);
    EXPECT_EQ(notices->TakeWrites().size(), 64u);
}

TEST_F(PainterWindow, UpAtMaxAndDownAtZeroStay) {
    ::vnSetNote(0, 1, 127);
    ::vnSetNote(0, 2, 0);
    // Writes to single steps do not reload the bars; this message does, so 127 and 0 are shown
    // before the clicks.
    postToAll(client::vnm_LOADSONG);
    DeliverMessages();
    click(form->RoundBtn6);
    EXPECT_EQ(::vnGetNote(0, 1), 127);
    EXPECT_EQ(::vnGetNote(0, 3), 14);
    // Two downs follow one up. Step 2 goes from 0 to 1, back to 0 and is held there, while step 3
    // goes 13, 14, 13, 12.
    click(form->RoundBtn7);
    click(form->RoundBtn7);
    EXPECT_EQ(::vnGetNote(0, 2), 0);
    EXPECT_EQ(::vnGetNote(0, 3), 12);
}

// The second press of a fast pair arrives as a double click event and not as a press. A button
// that listened for presses alone would lose the second step.
TEST_F(PainterWindow, ADoubleClickOnUpAddsTwo) {
    // As the window system delivers it: press, release, double click, release.
    for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                           QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
        const QPointF p(18, 18);
        const bool held = t != QEvent::MouseButtonRelease;
        QMouseEvent e(t, p, form->RoundBtn6->mapToGlobal(p), Qt::LeftButton,
                      held ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(form->RoundBtn6, &e);
    }
    EXPECT_EQ(notesOf(0), steps([](int k) { return 12 + k; }));
}

TEST_F(PainterWindow, HoldingAKeyOnAnArrowRunsOneCommandAtItsRelease) {
    // The base of the expected notes rises by one for each key, so after Space, Return and Escape
    // the notes are 13 + k.
    int step = 10;
    for (auto [key, text] : {std::pair{Qt::Key_Space, " "}, std::pair{Qt::Key_Return, "\r"},
                             std::pair{Qt::Key_Escape, "\x1b"}}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(form->RoundBtn6, &press);
        for (int i = 0; i < 3; ++i) {
            // A held key repeats as pairs of release and press marked as automatic, which is the
            // last argument. Only the unmarked release at the end may run the command; taking
            // these as real would add 1 three times too often.
            QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text, true);
            QApplication::sendEvent(form->RoundBtn6, &up);
            QKeyEvent again(QEvent::KeyPress, key, Qt::NoModifier, text, true);
            QApplication::sendEvent(form->RoundBtn6, &again);
        }
        EXPECT_EQ(notesOf(0), steps([&](int k) { return step + k; }));  // not before the release
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QApplication::sendEvent(form->RoundBtn6, &release);
        ++step;
        EXPECT_EQ(notesOf(0), steps([&](int k) { return step + k; })) << key;
    }
}

TEST_F(PainterWindow, ClickingTheChosenTabLoadsItAgain) {
    for (uint8_t k = 1; k <= 32; ++k) ::vnSetNote(0, k, 3);  // single steps: not shown yet
    DeliverMessages();
    EXPECT_EQ(form->DrawBox1->GetValue(1), 11);
    clickTab(0);
    EXPECT_EQ(bars(), std::vector<int>(32, 3));
    // The snapshot moves along with the bars, so a later undo goes back to 3 and no longer to the
    // notes of the start.
    EXPECT_EQ(snapshot(), bars());
    EXPECT_EQ(form->Editor().FMode, kModeNote);
}

TEST_F(PainterWindow, TheDialogsRunAboveTheWindowAndTheWindowGoesBackOnTop) {
    std::vector<bool> lowered;
    TForm::SetModalResponder([&](TForm* f) {
        // Read while the dialog is open, the only moment at which the window must have given up
        // its place on top.
        lowered.push_back(Application()->TopMostsNormalized());
        // Both buttons come through this responder; only the Set To dialog gets the empty edit,
        // and the random dialog keeps its own values.
        if (auto* d = dynamic_cast<TSetValueDlg*>(f)) d->Value->setText("");
        return mrOk;
    });
    std::vector<DialogRequest> boxes;
    SetDialogResponder([&](const DialogRequest& r) {
        boxes.push_back(r);
        return mrOk;
    });
    click(form->YPushButton7);  // the empty edit raises after the dialog
    // The failed conversion leaves the command through an exception, so the window must go back on
    // top on that path as well as on the normal one.
    EXPECT_FALSE(Application()->TopMostsNormalized());
    EXPECT_EQ(notesOf(0), steps([](int k) { return 10 + k; }));  // Set To changed nothing
    click(form->YPushButton6);
    EXPECT_EQ(lowered, (std::vector<bool>{true, true}));
    EXPECT_FALSE(Application()->TopMostsNormalized());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "'' is not a valid integer value");
}

TEST_F(PainterWindow, UndoAfterSetToRestoresTheEngineAndTheBars) {
    setTo("5");
    // Drops the 32 writes of Set To, so the count at the end is that of Undo alone.
    notices->Take();
    click(form->YPushButton3);
    EXPECT_EQ(notesOf(0), steps([](int k) { return 10 + k; }));
    EXPECT_EQ(bars(), notesOf(0));
    EXPECT_EQ(notices->TakeWrites().size(), 32u);
}

// A drag takes no snapshot of its own. Undo therefore goes back over the whole drag to the
// snapshot of the last refresh.
TEST_F(PainterWindow, UndoAfterADragRestoresTheStart) {
    drag(0);
    click(form->YPushButton3);
    EXPECT_EQ(notesOf(0), steps([](int k) { return 10 + k; }));
    EXPECT_EQ(bars(), notesOf(0));
}

TEST_F(PainterWindow, UndoAfterSwitchingToAttackWritesTheShownAttacks) {
    drag(0);  // notes drawn to 127, then the tab
    // Choosing a tab replaces the snapshot with the values of the new parameter. Undo can then
    // reach only the attacks, and the notes drawn before the click stay at 127.
    clickTab(2);
    EXPECT_EQ(bars(), steps([](int k) { return 40 + k; }));
    drag(100);
    click(form->YPushButton3);
    EXPECT_EQ(attacksOf(0), steps([](int k) { return 40 + k; }));
    EXPECT_EQ(notesOf(0), std::vector<int>(32, 127));
    EXPECT_EQ(bars(), attacksOf(0));
}

TEST_F(PainterWindow, AStoredTwoHundredComesBackAsMax) {
    ::vnSetNote(0, 9, 200);
    postToAll(client::vnm_RESETTRACK);
    DeliverMessages();
    EXPECT_EQ(form->DrawBox1->GetValue(9), 127);
    setTo("3");
    click(form->YPushButton3);
    // The snapshot is taken from the bars, which had already limited 200 to 127, so undo writes
    // 127 and the stored 200 does not return.
    EXPECT_EQ(::vnGetNote(0, 9), 127);
}

// One message that must make the painter reload. The number is read through a function when the
// test runs, since a registered number is known only at run time and the list of cases is built
// earlier.
struct Refreshing {
    const char* name;
    std::function<uint16_t()> id;
};
void PrintTo(const Refreshing& r, std::ostream* os) { *os << r.name; }

class RefreshMessage : public PainterWindow, public ::testing::WithParamInterface<Refreshing> {};

TEST_P(RefreshMessage, ReloadsTheBarsAndTheSnapshot) {
    const uint16_t id = GetParam().id();
    // The child writes the steps first and sends the message last, so a reload that the message
    // causes must find all 32 new values.
    ASSERT_TRUE(runInChild([id] {
        for (uint8_t k = 1; k <= 32; ++k) ::vnSetNote(0, k, 90);  // single steps: no reload
        ::vnSndCustomMsg(id, 0, 0);
    }));
    EXPECT_EQ(bars(), steps([](int k) { return 10 + k; }));  // not yet taken
    DeliverMessages();
    EXPECT_EQ(bars(), std::vector<int>(32, 90));
    EXPECT_EQ(snapshot(), std::vector<int>(32, 90));
}

INSTANTIATE_TEST_SUITE_P(
    EachOne, RefreshMessage,
    ::testing::Values(Refreshing{"NEWTRACK", [] { return client::vnm_NEWTRACK; }},
                      Refreshing{"LOADSONG", [] { return client::vnm_LOADSONG; }},
                      Refreshing{"DELETETRACK", [] { return client::vnm_DELETETRACK; }},
                      Refreshing{"MOVETRACK", [] { return client::vnm_MOVETRACK; }},
                      Refreshing{"RESETTRACK", [] { return client::vnm_RESETTRACK; }},
                      Refreshing{"DUPETRACK", [] { return client::vnm_DUPETRACK; }},
                      Refreshing{"SETTRACKTYPE", [] { return client::vnm_SETTRACKTYPE; }},
                      Refreshing{"SETUSEMSB", [] { return client::vnm_SETUSEMSB; }},
                      Refreshing{"TRACKCHANGE", [] { return client::vnm_TRACKCHANGE; }}),
    [](const ::testing::TestParamInfo<Refreshing>& info) { return std::string(info.param.name); });

TEST_F(PainterWindow, OtherMessagesAndTheSamePatternReloadNothing) {
    // Leaves the engine at 90 while the bars still show 11 to 42, so a reload by one of the
    // messages below would be seen.
    for (uint8_t k = 1; k <= 32; ++k) ::vnSetNote(0, k, 90);
    for (uint16_t id :
         {client::vnm_SETNOTE, client::vnm_HELPON, client::vnm_HELPOFF, client::vnm_SETDATAWORD1,
          client::vnm_PLAYEDSTEP, client::vnm_SETCTRL, client::vnm_SETSTEP})
        postToAll(id);
    ::vnSetCurrentPattern(0);  // the pattern shown
    DeliverMessages();
    EXPECT_EQ(bars(), steps([](int k) { return 10 + k; }));
}

TEST_F(PainterWindow, AnotherPatternIsTakenAndShown) {
    ASSERT_TRUE(runInChild([] {
        ::vnSetCurrentPattern(7);
        ::vnSetNote(0, 1, 77);
    }));
    // The child's change reaches the painter only with this delivery; until then it still shows
    // pattern 0.
    DeliverMessages();
    EXPECT_EQ(form->Editor().FPattern, 7);
    EXPECT_EQ(form->PatEdit->Text(), "7");
    EXPECT_EQ(form->DrawBox1->GetValue(1), 77);
}

TEST_F(PainterWindow, APatternChangeToTheShownPatternCostsOneGetter) {
    // Counts from here on, so the calls of the painter's start are not included.
    EngineCalls calls;
    for (int i = 0; i < 10; ++i)
        platform::postMessage(Application()->Handle(), client::vnm_PATTERNCHANGE, 0, 0);
    Application()->ProcessPostedMessages();
    // Ten messages cost ten calls, all of them getters: the handler reads the current pattern,
    // finds it equal to the one shown and stops. A refresh would read 32 steps for each message.
    EXPECT_EQ(calls.Total(), 10);
    EXPECT_EQ(calls.Getters(), 10);
}

TEST_F(PainterWindow, ATrackChangeReroutesTheNextSetTo) {
    ::vnSetTrkType(1, 1);
    ASSERT_TRUE(runInChild([] { ::vnSetCurrentTrack(1); }));
    DeliverMessages();
    EXPECT_EQ(form->TrackEdit->Text(), "1");
    // Track 1 now has type 1 and is routed to the word, so the bars' limit rises before the next
    // command writes.
    EXPECT_EQ(form->DrawBox1->Max(), 16384);
    notices->Take();
    // 200 lies above the byte limit, so finding it unchanged on track 1 proves both the new route
    // and the new range. Track 0 must keep its notes.
    setTo("200");
    EXPECT_EQ(wordsOf(1), std::vector<int>(32, 200));
    EXPECT_EQ(notesOf(0), steps([](int k) { return 10 + k; }));
    std::vector<Notice> want;
    for (int k = 1; k <= 32; ++k) want.push_back({"vnm_SETDATAWORD1", 1, k});
    EXPECT_EQ(notices->TakeWrites(), want);
}

TEST_F(PainterWindow, TheTabsFollowTrackChangesNotTypeChanges) {
    ::vnSetTrkType(0, 1);
    DeliverMessages();
    EXPECT_TRUE(form->TabSet1->isEnabled());  // vnm_SETTRACKTYPE refreshes only
    ::vnSetCurrentTrack(0);
    DeliverMessages();
    EXPECT_FALSE(form->TabSet1->isEnabled());
    testing::SaveImage("step_painter_word_track", form->grab().toImage());
    ::vnSetTrkType(0, 0);
    DeliverMessages();
    // The track is a note track again, yet the tabs stay off: they are set by a track change, and
    // the next one does it although it selects the same track.
    EXPECT_FALSE(form->TabSet1->isEnabled());
    ::vnSetCurrentTrack(0);
    DeliverMessages();
    EXPECT_TRUE(form->TabSet1->isEnabled());
}

TEST_F(PainterWindow, ShutdownWithADialogOpenCancelsItWritesNothingAndEnds) {
    // The click below does not return while the dialog is open, so the shutdown is queued first
    // and fires inside the dialog's own loop.
    QTimer::singleShot(0, form.get(), [] { postToAll(client::vnm_SHUTDOWN); });
    // A dialog that did not end is ended here, so the test cannot hang.
    QTimer::singleShot(10000, setValue.get(), [this] { setValue->setModalResult(mrOk); });
    click(form->YPushButton7);
    // The end of the program counts as Cancel, which is why Set To goes on to write nothing.
    EXPECT_EQ(setValue->ModalResult(), mrCancel);
    EXPECT_FALSE(setValue->isVisible());
    EXPECT_TRUE(notices->TakeWrites().empty());
    EXPECT_EQ(notesOf(0), steps([](int k) { return 10 + k; }));
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(Application()->Terminated());
    // The quit came while no outer loop was running. It must still end the loop started here, with
    // 0 and not with the helper's 99.
    EXPECT_EQ(runTheLoop(), 0);
}

TEST_F(PainterWindow, ShutdownEndsAnOpenDialogEvenWithAnEmptyEdit) {
    // This text would raise a conversion error if Set To still read the edit after the shutdown
    // had closed the dialog.
    setValue->Value->setText("");
    std::vector<DialogRequest> boxes;
    SetDialogResponder([&](const DialogRequest& r) {
        boxes.push_back(r);
        return mrOk;
    });
    QTimer::singleShot(0, form.get(), [] { postToAll(client::vnm_SHUTDOWN); });
    QTimer::singleShot(10000, setValue.get(), [this] { setValue->setModalResult(mrOk); });
    click(form->YPushButton7);
    EXPECT_TRUE(boxes.empty());  // no conversion error while the program ends
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(runTheLoop(), 0);
}

TEST_F(PainterWindow, ThePatternEditTakesDigitsAndSendsTheLowByteOnEnter) {
    // 300 - 256 is 44. The edit shows 44 only once the engine's notice has been delivered and the
    // painter has refreshed.
    typeAndEnter(form->PatEdit, "300");
    EXPECT_EQ(::vnGetCurrentPattern(), 44);
    DeliverMessages();
    EXPECT_EQ(form->PatEdit->Text(), "44");
    typeAndEnter(form->PatEdit, "300");  // the same pattern: no refresh
    DeliverMessages();
    EXPECT_EQ(form->PatEdit->Text(), "300");
    // The letters are refused as they are typed, so 12 is left here and 2 in the track edit below.
    typeAndEnter(form->PatEdit, "a1b2");
    EXPECT_EQ(::vnGetCurrentPattern(), 12);
    typeAndEnter(form->TrackEdit, "x2");
    EXPECT_EQ(::vnGetCurrentTrack(), 2);
    DeliverMessages();
    EXPECT_EQ(form->TrackEdit->Text(), "2");
}

TEST_F(PainterWindow, AnEmptyEditShowsTheConversionErrorAndCallsNothing) {
    std::vector<DialogRequest> boxes;
    SetDialogResponder([&](const DialogRequest& r) {
        boxes.push_back(r);
        return mrOk;
    });
    for (TEdit* edit : {form->PatEdit, form->TrackEdit}) {
        // Made anew for each edit. A total of 0 shows that the conversion fails before any engine
        // call, reads included.
        EngineCalls calls;
        typeAndEnter(edit, "");
        EXPECT_EQ(calls.Total(), 0);
    }
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "'' is not a valid integer value");
    EXPECT_EQ(::vnGetCurrentPattern(), 0);
    EXPECT_EQ(::vnGetCurrentTrack(), 0);
}

TEST_F(PainterWindow, TheSpinsStepThePatternAroundAndTheTrackUpToTheLast) {
    auto press = [](TSpinButton* s, bool up) {
        // The control is 15 by 24, so row 4 lies in its upper half, which steps up, and row 18 in
        // its lower half, which steps down.
        QTest::mouseClick(s, Qt::LeftButton, Qt::NoModifier, QPoint(7, up ? 4 : 18));
    };
    press(form->LengthSpin, false);
    EXPECT_EQ(::vnGetCurrentPattern(), 255);
    EXPECT_EQ(form->PatEdit->Text(), "0");  // shown only by the notification
    DeliverMessages();
    EXPECT_EQ(form->PatEdit->Text(), "255");
    // The pattern is a ring of 256 in both directions: 0 goes down to 255, and 255 goes up to 0.
    press(form->LengthSpin, true);
    EXPECT_EQ(::vnGetCurrentPattern(), 0);
    // No messages are delivered between the track clicks, so each one has to start from the
    // engine's current track and not from the number in the edit. Unlike the pattern, the track
    // wraps only downwards.
    press(form->SpinButton1, false);
    EXPECT_EQ(::vnGetCurrentTrack(), 2);  // from 0 down to the last
    press(form->SpinButton1, true);
    EXPECT_EQ(::vnGetCurrentTrack(), 2);  // the last stays
    press(form->SpinButton1, false);
    EXPECT_EQ(::vnGetCurrentTrack(), 1);
}

TEST_F(PainterWindow, ACommandAfterAnUntakenPatternChangeLeavesTheNewPatternAlone) {
    // Pattern 1 is filled and shown, so the bars hold values that would stand out if they landed
    // in pattern 2.
    ASSERT_TRUE(runInChild([] {
        ::vnSetCurrentPattern(1);
        for (uint8_t k = 1; k <= 32; ++k) ::vnSetNote(0, k, 99);
    }));
    notices->Take();  // delivers: the painter takes the change
    ASSERT_TRUE(runInChild([] { ::vnSetCurrentPattern(2); }));
    // Not taken yet (the handler runs before any message is taken): Up meets pattern 2 and
    // only refreshes.
    form->RoundBtn6MouseUp();
    // Pattern 2 is still empty. A command working on its old copy would have left 99 + 1 = 100 in
    // every step.
    EXPECT_EQ(notesOf(0), std::vector<int>(32, 0));
    EXPECT_TRUE(notices->TakeWrites().empty());
    EXPECT_EQ(form->PatEdit->Text(), "2");
}

TEST_F(PainterWindow, HelpOpensTheStepPainterContext) {
    std::vector<QUrl> opened;
    // Receives the address in place of a real viewer, so the test can look at it.
    SetHelpOpener([&](const QUrl& u) {
        opened.push_back(u);
        return true;
    });
    click(form->YPushButton1);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_TRUE(opened[0].toString().endsWith("VEXLOR.html#context-52"))
        << opened[0].toString().toStdString();
}

TEST_F(PainterWindow, PicturesOfTheBarsBevelArcsAndTabs) {
    // PutValue reports no change, so these three values are drawn without reaching the engine.
    form->DrawBox1->PutValue(1, 64);
    form->DrawBox1->PutValue(2, 1);
    form->DrawBox1->PutValue(3, 127);
    QApplication::processEvents();
    const QImage img = form->grab().toImage();
    auto at = [&](int x, int y) { return FromPixel(img.pixel(x, y)); };
    // The bars lie at 10,27 in the window: maroon above red, value 64 from row 64 down.
    const int top = 17 + 10;
    EXPECT_EQ(at(10 + 3, top + 63), clMaroon);
    // 64 of 127 is 50 percent after truncation, which fills 64 of the 128 rows: rows 64 to 127,
    // counted from the top.
    EXPECT_EQ(at(10 + 3, top + 64), clRed);
    EXPECT_EQ(at(10 + 3, top + 127), clRed);
    EXPECT_EQ(at(18 + 3, top + 127), clMaroon);  // 1 fills nothing
    EXPECT_EQ(at(26 + 3, top + 0), clRed);       // 127 fills everything
    // The lowered frame around the bars: shadow left and top, highlight right and bottom.
    EXPECT_EQ(at(9, top - 1 + 60), kShadow);
    EXPECT_EQ(at(9 + 100, top - 1), kShadow);
    // The frame is 258 by 130 and starts at 9,26, one pixel outside the bars on each side. Its
    // last column is therefore 9 + 257 and its last row 26 + 129.
    EXPECT_EQ(at(9 + 257, top - 1 + 60), kHighlight);
    EXPECT_EQ(at(9 + 100, top - 1 + 129), kHighlight);
    // The left arrow's arcs: light at the upper left, dark at the lower right.
    const int bx = 277 + 6, by = 17 + 81;
    EXPECT_EQ(at(bx + 2, by + 12), kHighlight);
    EXPECT_EQ(at(bx + 33, by + 24), kShadow);
    // An unselected tab in the button-shadow colour.
    const TRect tab = form->TabSet1->TabRect(1);
    // Tab 1 is Duration. Note is the chosen tab at the start, so the colour read here is that of
    // an unselected one.
    EXPECT_EQ(at(2 + tab.Left + 6, 17 + 146 + 4), kShadow);
    testing::SaveImage("step_painter_window", img);

    clickTab(2);
    drag(40);
    testing::SaveImage("step_painter_attack_drawn", form->grab().toImage());
}

}  // namespace
}  // namespace vn::step_painter
