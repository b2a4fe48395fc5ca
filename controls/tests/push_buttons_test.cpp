/*
 * Tests TYPushButton from its drawn looks to its effect on dialogs, with one check of
 * TYCustomButton used directly. modelPixel and onFocusRect predict the picture of a button without
 * a caption, and expectLook compares it with a snapshot and the reported draw state. The fixture
 * supplies an active window with two buttons and an edit, because focus decides which look applies
 * and which button Enter reaches. The later tests follow a click or key until it closes a form,
 * where the input has to be queued before the blocking modal call.
 */
#include "controls/push_buttons.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <memory>

#include "controls/panel.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/edit.h"
#include "platform/gui/form.h"
#include "platform/gui/testing/qt_test_env.h"

namespace vn::controls {
namespace {

using namespace vn::gui;

TColor pixelAt(const QImage& image, int x, int y) { return FromPixel(image.pixel(x, y)); }

// Fixed colours, so that the expected pixels do not depend on the system palette.
constexpr TColor kFace = RGB(192, 192, 192);
constexpr TColor kHighlight = clWhite;
constexpr TColor kShadow = RGB(128, 128, 128);

// The colour that the look of a draw state gives pixel (x, y) of a w x h button without a
// caption; the focus rectangle is checked on its own.
TColor modelPixel(int state, int x, int y, int w, int h) {
    auto ringOf = [&](int k) {
        // The top and left lines stop one pixel short, at w - 2 - k and h - 2 - k. On a 75 x 25
        // button the corner (74, 0) therefore belongs to the right side of ring 0.
        const bool onTopLeft =
            (y == k && x >= k && x <= w - 2 - k) || (x == k && y >= k && y <= h - 2 - k);
        const bool onBottomRight = (x == w - 1 - k && y >= k && y <= h - 1 - k) ||
                                   (y == h - 1 - k && x >= k && x <= w - 1 - k);
        return onBottomRight ? 2 : (onTopLeft ? 1 : 0);
    };
    // A ring can be left out altogether, or drawn with its bottom and right sides alone.
    struct Ring {
        bool topLeft;  // top and left sides drawn
        TColor top, bottom;
        bool drawn;
    };
    const Ring none{false, 0, 0, false};
    const Ring allBlack{true, clBlack, clBlack, true};
    const Ring blackEdge{false, clBlack, clBlack, true};
    const Ring raised{true, kHighlight, kShadow, true};
    const Ring allShadow{true, kShadow, kShadow, true};
    // Indexed by the draw state, then by ring from the outside in, so the rows must stay in the
    // order of the state values.
    const Ring looks[5][3] = {
        {allBlack, blackEdge, raised},  // default
        {blackEdge, raised, none},      // disabled
        {allBlack, allShadow, none},    // pressed
        {allBlack, blackEdge, raised},  // focused
        {blackEdge, raised, none},      // normal
    };
    for (int k = 0; k < 3; ++k) {
        const Ring& r = looks[state][k];
        const int side = ringOf(k);
        if (!r.drawn || side == 0) continue;
        // A pixel on an undrawn top or left side matches neither return and ends up as face. In
        // the default look (5, 1) is such a pixel: ring 1 has no top side there, and ring 2 starts
        // at row 2.
        if (side == 2) return r.bottom;
        if (r.topLeft) return r.top;
    }
    return kFace;
}

bool onFocusRect(int x, int y, int w, int h) {
    const TRect r = Rect(4, 4, w - 4, h - 4);
    const bool edge = ((x == r.Left || x == r.Right - 1) && y >= r.Top && y < r.Bottom) ||
                      ((y == r.Top || y == r.Bottom - 1) && x >= r.Left && x < r.Right);
    // Every second pixel of the rectangle is dotted: (4, 4) has the even sum 8 and is set, (5, 4)
    // is not.
    return edge && (x + y) % 2 == 0;
}

// A dialog-like window: the button under test, a second push button and an edit field.
class PushButtons : public ::testing::Test {
  protected:
    void SetUp() override {
        window = std::make_unique<QWidget>();
        window->resize(300, 100);
        buttonOwner = std::make_unique<TYPushButton>(window.get());
        button = buttonOwner.get();
        button->setBounds(10, 10, 75, 25);
        button->setColorFace(kFace);
        button->setColorHighlight(kHighlight);
        button->setColorShadow(kShadow);
        secondOwner = std::make_unique<TYPushButton>(window.get());
        second = secondOwner.get();
        second->setBounds(100, 10, 75, 25);
        editOwner = std::make_unique<QLineEdit>(window.get());
        edit = editOwner.get();
        edit->setGeometry(190, 10, 80, 25);
        button->OnClick = [this](TControl*) { ++clicks; };
        window->show();
        window->activateWindow();
        // Widgets hold the focus only in an active window, so the looks below depend on this wait.
        // If it fails, the test body is not run.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    void expectLook(int state, const char* name) {
        const QImage image = button->Snapshot();
        EXPECT_EQ(button->DrawState(), state);
        const int w = image.width(), h = image.height();
        // The default look has the same rings as the focused one but no focus rectangle.
        const bool focusRect = state == dsPressed || state == dsFocused;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                TColor want = modelPixel(state, x, y, w, h);
                // The dots invert what lies beneath them: a face value of 192 becomes 63.
                if (focusRect && onFocusRect(x, y, w, h)) want = want ^ 0xFFFFFF;
                ASSERT_EQ(pixelAt(image, x, y), want) << name << " at " << x << "," << y;
            }
        testing::SaveImage(std::string("push_button_") + name, image);
    }
    // Members are destroyed in reverse order, so the window has to be declared before the owners.
    // If it went first, it would delete its children and the owners would delete them again.
    std::unique_ptr<QWidget> window;
    // The children go before their window.
    std::unique_ptr<TYPushButton> buttonOwner, secondOwner;
    std::unique_ptr<QLineEdit> editOwner;
    // Plain pointers to the widgets owned above, for shorter use in the tests.
    TYPushButton* button = nullptr;
    TYPushButton* second = nullptr;
    QLineEdit* edit = nullptr;
    int clicks = 0;
};

TEST(YPushButton, StartsWithItsDefaults) {
    TYPushButton b;
    EXPECT_FALSE(b.IsDefault());
    EXPECT_FALSE(b.Pressed());
    EXPECT_EQ(b.DrawState(), dsNormal);
    EXPECT_EQ(b.ColorFace(), clBtnFace);
    EXPECT_EQ(b.ColorHighlight(), clBtnHighlight);
    EXPECT_EQ(b.ColorShadow(), clBtnShadow);
    EXPECT_TRUE(b.Texture().isNull());
    EXPECT_EQ(b.Font().Color, clBtnText);
}

TEST_F(PushButtons, NormalLook) {
    // Keeps the focus away from the button, which would otherwise have the focused look.
    edit->setFocus();
    expectLook(dsNormal, "normal");
}

TEST_F(PushButtons, DefaultLookWhileAnotherKindOfControlHasTheFocus) {
    button->setDefault(true);
    edit->setFocus();
    EXPECT_TRUE(button->IsDefault());
    expectLook(dsDefault, "default");
    second->setFocus();  // a button with the focus acts as the default button itself
    EXPECT_FALSE(button->IsDefault());
    EXPECT_TRUE(second->IsDefault());
    // The button loses the default look for as long as the other button has the focus, although
    // its own default setting was not changed.
    expectLook(dsNormal, "default_while_other_button_focused");
}

TEST_F(PushButtons, FocusedLookEvenOnTheDefaultButton) {
    button->setDefault(true);
    button->setFocus();
    // Focus wins over default. The rings are the same in both looks, so the focus rectangle and
    // the draw state tell them apart.
    expectLook(dsFocused, "focused");
}

TEST_F(PushButtons, PressedLookWhileHeld) {
    QTest::mousePress(button, Qt::LeftButton, Qt::NoModifier, QPoint(30, 12));
    // The press alone gives the button the focus, and that is why the look after the release is
    // focused rather than normal.
    EXPECT_TRUE(button->hasFocus());
    expectLook(dsPressed, "pressed");
    EXPECT_TRUE(button->Pressed());
    QTest::mouseRelease(button, Qt::LeftButton, Qt::NoModifier, QPoint(30, 12));
    EXPECT_EQ(clicks, 1);
    expectLook(dsFocused, "focused_after_click");
}

TEST_F(PushButtons, DisabledLookHasNoFocusRectangle) {
    // The focus comes first, to show that disabling the button also removes the rectangle.
    button->setFocus();
    button->setEnabled(false);
    expectLook(dsDisabled, "disabled");
}

TEST_F(PushButtons, CaptionIsCentredMovedWhenPressedAndEngravedWhenDisabled) {
    TFont f;
    f.Name = "Arial";
    f.Height = -11;
    f.Style = fsBold;
    f.Color = clNavy;
    button->setFont(f);
    button->setCaption("&OK");
    edit->setFocus();
    auto bounds = [](const QImage& image, TColor colour) {
        QRect r;
        // Leaves out the three outer pixels, which hold the edge rings. Their shadow and highlight
        // colours would otherwise be taken for the engraved caption.
        for (int y = 3; y < image.height() - 3; ++y)
            for (int x = 3; x < image.width() - 3; ++x)
                if (pixelAt(image, x, y) == colour) r |= QRect(x, y, 1, 1);
        return r;
    };
    const QRect normal = bounds(button->Snapshot(), clNavy);
    // An empty rectangle means that no pixel matched, and the position checks below would be
    // meaningless.
    ASSERT_FALSE(normal.isEmpty());
    EXPECT_NEAR(normal.center().x(), 37, 2);
    EXPECT_NEAR(normal.center().y(), 11, 2);
    testing::SaveImage("push_button_caption_normal", button->Snapshot());
    QTest::mousePress(button, Qt::LeftButton, Qt::NoModifier, QPoint(30, 12));
    // Size and shape stay the same; the caption just moves one pixel right and down.
    EXPECT_EQ(bounds(button->Snapshot(), clNavy), normal.translated(1, 1));
    testing::SaveImage("push_button_caption_pressed", button->Snapshot());
    QTest::mouseRelease(button, Qt::LeftButton, Qt::NoModifier, QPoint(30, 12));
    button->setEnabled(false);
    const QImage disabled = button->Snapshot();
    EXPECT_TRUE(bounds(disabled, clNavy).isEmpty());
    // The disabled caption consists of two copies, a shadow one at the normal place and a
    // highlight one a pixel right and down. They overlap, so only the far corner of the light copy
    // is compared.
    const QRect dark = bounds(disabled, kShadow);
    const QRect light = bounds(disabled, kHighlight);
    EXPECT_EQ(dark, normal);
    EXPECT_EQ(light.bottomRight(), normal.bottomRight() + QPoint(1, 1));
    testing::SaveImage("push_button_caption_disabled", disabled);
}

TEST_F(PushButtons, ColourSettersRedrawOnlyOnChangeAndATextureAlways) {
    edit->setFocus();
    QApplication::processEvents();
    // Returns true if the change caused no redraw. Pending paints are processed before the mark is
    // set, or one of them could wipe it out and look like a redraw. The second round lets a
    // deferred repaint happen.
    auto markSurvives = [&](const std::function<void()>& change) {
        QApplication::processEvents();
        button->Canvas().SetPixel(20, 12, clRed);
        change();
        QApplication::processEvents();
        return button->Image().pixel(20, 12) == ToPixel(clRed);
    };
    // SetUp has already given the button these two colours, so nothing changes. The colours in the
    // next two lines are new.
    EXPECT_TRUE(markSurvives([&] { button->setColorFace(kFace); }));
    EXPECT_TRUE(markSurvives([&] { button->setColorShadow(kShadow); }));
    EXPECT_FALSE(markSurvives([&] { button->setColorFace(clTeal); }));
    EXPECT_FALSE(markSurvives([&] { button->setColorHighlight(clYellow); }));
    // Even the button's own texture, handed back to it, causes a redraw.
    EXPECT_FALSE(markSurvives([&] { button->setTexture(button->Texture()); }));
}

TEST_F(PushButtons, ASmallTextureRepeatsFromTheCornerAndMovesWhenPressed) {
    // One yellow pixel marks the corner of each green 4 x 4 tile, so on the released button yellow
    // falls where both coordinates are multiples of 4.
    QImage tile(4, 4, QImage::Format_ARGB32);
    tile.fill(QColor(0, 128, 0));
    tile.setPixel(0, 0, qRgb(255, 255, 0));
    button->setTexture(tile);
    edit->setFocus();
    QImage image = button->Snapshot();
    // Tile corners inside the edges and the focus rectangle's reach.
    for (int y : {8, 12, 16})
        for (int x : {8, 12, 40, 60}) EXPECT_EQ(pixelAt(image, x, y), clYellow) << x << "," << y;
    EXPECT_EQ(pixelAt(image, 9, 8), RGB(0, 128, 0));
    testing::SaveImage("push_button_texture", image);
    QTest::mousePress(button, Qt::LeftButton, Qt::NoModifier, QPoint(30, 12));
    image = button->Snapshot();
    // Pressing moves the pattern by one pixel, so the corner seen at (8, 8) is now at (9, 9).
    EXPECT_EQ(pixelAt(image, 9, 9), clYellow);
    EXPECT_EQ(pixelAt(image, 8, 8), RGB(0, 128, 0));
    QTest::mouseRelease(button, Qt::LeftButton, Qt::NoModifier, QPoint(30, 12));
}

TEST_F(PushButtons, ADoubleClickIsTwoPressesAndTwoClicks) {
    // Counts presses separately from clicks. The position (30, 12) in the button is (40, 22) in
    // the window, to which the events are sent.
    int downs = 0;
    button->OnMouseDown = [&](TControl*, TMouseButton, TShiftState, int, int) { ++downs; };
    // Through the window: press, release, double click (in place of the second press), release.
    QTest::mouseDClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                       button->mapTo(window.get(), QPoint(30, 12)));
    // The second release clicks as well, since the double click is treated as an ordinary press.
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(downs, 2);
}

TEST_F(PushButtons, AReleaseOutsideTheButtonDoesNotClick) {
    QTest::mousePress(button, Qt::LeftButton, Qt::NoModifier, QPoint(30, 12));
    QTest::mouseMove(button, QPoint(200, 80));
    // The mask drops the alpha byte. A black corner rules out the normal look, whose top-left
    // corner shows the face.
    EXPECT_EQ(button->Snapshot().pixel(0, 0) & 0xFFFFFF, static_cast<uint32_t>(0));  // focused look
    // Dragging off the button ends the pressed look while the mouse button is still down; the
    // focus stays.
    EXPECT_EQ(button->DrawState(), dsFocused);
    QTest::mouseRelease(button, Qt::LeftButton, Qt::NoModifier, QPoint(200, 80));
    EXPECT_EQ(clicks, 0);
}

TEST_F(PushButtons, SpaceClicksOnItsRelease) {
    button->setFocus();
    QTest::keyPress(button, Qt::Key_Space);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(button->Snapshot().isNull(), false);
    // The key held down looks the same as the mouse held down, and the click has yet to come.
    EXPECT_EQ(button->DrawState(), dsPressed);
    QTest::keyRelease(button, Qt::Key_Space);
    EXPECT_EQ(clicks, 1);
}

TEST_F(PushButtons, EnterClicksTheDefaultButtonAndEscTheCancelButton) {
    int secondClicks = 0;
    second->OnClick = [&](TControl*) { ++secondClicks; };
    button->setDefault(true);
    second->Cancel = true;
    edit->setFocus();
    // The keys are typed into the edit, so they have to travel from there to the button that
    // answers them.
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(clicks, 1);
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_EQ(secondClicks, 1);
    button->setFocus();  // Esc on another button still reaches the cancel button
    QTest::keyClick(button, Qt::Key_Escape);
    EXPECT_EQ(secondClicks, 2);
    second->setFocus();  // Enter goes to the focused button
    QTest::keyClick(second, Qt::Key_Return);
    EXPECT_EQ(secondClicks, 3);
    // Still 1 from the first Enter: the default button is passed over while another button has the
    // focus.
    EXPECT_EQ(clicks, 1);
}

TEST(YPushButton, AClickEndsItsDialogWithItsModalResult) {
    QDialog dialog;
    // Declared after the dialog, so the button is destroyed first and the dialog does not delete
    // it again.
    auto ok = std::make_unique<TYPushButton>(&dialog);
    ok->setBounds(10, 10, 75, 25);
    ok->ModalResult = mrOk;
    bool handled = false;
    ok->OnClick = [&](TControl*) { handled = dialog.isVisible(); };
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QTest::mouseClick(ok.get(), Qt::LeftButton, Qt::NoModifier, QPoint(30, 12));
    EXPECT_TRUE(handled);  // the handler runs before the dialog closes
    EXPECT_EQ(dialog.result(), mrOk);
    EXPECT_FALSE(dialog.isVisible());
}

TEST(YPushButton, AClickEndsTheModalShowingOfItsForm) {
    TForm form;
    auto* cancel = new TYPushButton(&form);  // owned by the form
    cancel->setBounds(98, 32, 61, 21);
    cancel->ModalResult = mrCancel;
    // ShowModal blocks until the form closes. The click is queued beforehand and runs once the
    // form's own event loop has started.
    QTimer::singleShot(0, cancel, [&] {
        QTest::mouseClick(cancel, Qt::LeftButton, Qt::NoModifier, QPoint(30, 10));
    });
    EXPECT_EQ(form.ShowModal(), mrCancel);
    EXPECT_FALSE(form.isVisible());
    // The result can still be read after the form has closed.
    EXPECT_EQ(form.ModalResult(), mrCancel);
}

// A form as the programs' dialogs are: a drawn panel fills it and holds an edit and the
// two buttons.
struct PanelDialog {
    // The form comes first because the members below are built with it, or with the panel, as
    // parent. Those parents delete them, so the plain pointers need no cleanup.
    TForm form;
    TRadPanel* panel = new TRadPanel(&form);
    TEdit* edit = new TEdit(panel);
    TYPushButton* ok = new TYPushButton(panel);
    TYPushButton* cancel = new TYPushButton(panel);
    PanelDialog() {
        form.setClientSize(166, 59);
        panel->setAlign(alClient);
        edit->setBounds(96, 6, 61, 21);
        ok->setBounds(36, 32, 61, 21);
        ok->ModalResult = mrOk;
        // Enter reaches this button through the default setting, and Esc reaches the other one
        // through its Cancel flag. The edit has the focus in both cases.
        ok->setDefault(true);
        cancel->setBounds(98, 32, 61, 21);
        cancel->ModalResult = mrCancel;
        cancel->Cancel = true;
    }
    // The form's real modal run, ended by a key typed in the edit.
    int runWithKey(Qt::Key key) {
        // Queued before ShowModal, which does not return until the form closes. The focus is set
        // inside the callback, when the form is already running.
        QTimer::singleShot(0, edit, [this, key] {
            edit->setFocus();
            QTest::keyClick(edit, key);
        });
        // A run that the key did not end is ended here, so the test cannot hang.
        QTimer::singleShot(10000, &form, [this] { form.setModalResult(99); });
        // A run that the key failed to end returns 99, which matches neither expected result.
        return form.ShowModal();
    }
};

TEST(YPushButton, EnterAndEscInAnEditOnADrawnPanelEndTheFormWithOkAndCancel) {
    PanelDialog d;
    // Both runs use the same form, so the second also shows that an earlier result does not carry
    // over.
    EXPECT_EQ(d.runWithKey(Qt::Key_Return), mrOk);
    EXPECT_EQ(d.runWithKey(Qt::Key_Escape), mrCancel);
}

TEST(YCustomButton, UsedDirectlyShowsThePlaceholder) {
    TYCustomButton b;
    b.setBounds(0, 0, 260, 30);
    const QImage image = b.Snapshot();
    EXPECT_EQ(pixelAt(image, 0, 0), clBlack);  // the default pen
    int dark = 0;
    // Counts the pixels on the middle row that are not white, leaving out two columns at each end
    // so that the border does not count. More than 10 means that something is drawn inside.
    for (int x = 2; x < 258; ++x) dark += pixelAt(image, x, 15) != clWhite;
    EXPECT_GT(dark, 10);
    testing::SaveImage("push_button_custom_placeholder", image);
}

}  // namespace
}  // namespace vn::controls
