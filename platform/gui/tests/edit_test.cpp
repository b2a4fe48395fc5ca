/*
 * Checks what a TEdit does with characters that are typed, pasted or set by code, and how these
 * pass through OnKeyPress, CharFilter, the length limit and OnChange. Typing goes through key
 * events and pasting through the clipboard and Ctrl+V, so both take the user's path, while setText
 * stands for the program's own. Further tests cover Del shared with a menu shortcut, the painting
 * of an edit without a frame, and the Windows-1252 conversion that the filter here relies on.
 */
#include "platform/gui/edit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QTest>
#include <string>
#include <vector>

#include "platform/gui/ansi.h"
#include "platform/gui/form.h"
#include "platform/gui/menu.h"
#include "platform/gui/testing/qt_test_env.h"

using namespace vn::gui;

namespace {

// The drum editor's rule: a character needs a Windows-1252 byte and must not end a line or
// the text.
bool drumNameChar(char32_t ch) {
    uint8_t b = 0;
    // The conversion comes first, as b holds the character's byte only when it succeeds. A letter
    // such as ő, which has no byte, is refused there; 0, 10, 13 and 26 have one and are refused by
    // value.
    return AnsiFromChar(ch, b) && b != 0 && b != 10 && b != 13 && b != 26;
}

// Types each character as a key event carrying it (QTest knows ASCII keys only).
void type(TEdit& e, const QString& text) {
    // Sends one UTF-16 unit per event, so a character outside the basic plane would arrive as two
    // halves; the texts used here have none.
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(&e, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(&e, &release);
    }
}

// Replaces whatever the clipboard held, then pastes at the cursor or over the selection.
void paste(TEdit& e, const QString& text) {
    QApplication::clipboard()->setText(text);
    QTest::keyClick(&e, Qt::Key_V, Qt::ControlModifier);
}

}  // namespace

TEST(Edit, KeyPressSeesEachTypedKeyAndZeroDropsIt) {
    TEdit e;
    std::vector<int> seen;
    e.OnKeyPress = [&](TEdit*, char& key) {
        // Recorded before the key may be zeroed, so dropped keys are listed too. The cast keeps
        // bytes above 127, such as 0xE9, from turning negative where char is signed.
        seen.push_back(static_cast<unsigned char>(key));
        // Backspace (8) and Enter (13) come through the same event as characters, so they must be
        // let through by name or Backspace would stop deleting.
        const bool pass = (key >= '0' && key <= '9') || key == 8 || key == 13;
        if (!pass) key = 0;
    };
    e.show();
    QTest::keyClicks(&e, "a1b2");
    EXPECT_EQ(e.Text(), "12");
    QTest::keyClick(&e, Qt::Key_Backspace);
    EXPECT_EQ(e.Text(), "1");
    QTest::keyClick(&e, Qt::Key_Return);
    // All three reach the handler but none is a digit, so the text stays as it was.
    type(e, QString::fromUtf8("é€ő"));
    EXPECT_EQ(e.Text(), "1");
    // Windows-1252 bytes; a character without one comes as '?'.
    const std::vector<int> expected = {'a', '1', 'b', '2', 8, 13, 0xE9, 0x80, '?'};
    EXPECT_EQ(seen, expected);
}

TEST(Edit, AKeyChangedByTheHandlerTypesTheNewCharacter) {
    TEdit e;
    e.OnKeyPress = [](TEdit*, char& key) {
        if (key == 'x') key = 'y';
    };
    QTest::keyClicks(&e, "axb");
    EXPECT_EQ(e.Text(), "ayb");
}

TEST(Edit, CharFilterCoversTypingAndPastingButNotTheCode) {
    struct Case {
        QString input;
        std::string kept;
    };
    // Each input is tried both pasted and typed. The text with character 0 is put together from
    // pieces, since a plain literal would end at it.
    const Case cases[] = {
        {QString::fromUtf8("é€"), "é€"},
        {QString::fromUtf8("aőb"), "ab"},
        {QString("a\rb\nc"), "abc"},
        {QString("a") + QChar(0) + "b" + QChar(26) + "c", "abc"},
    };
    for (const Case& c : cases) {
        TEdit e;
        e.CharFilter = drumNameChar;
        paste(e, c.input);
        EXPECT_EQ(e.Text(), c.kept) << c.input.toStdString();
        // A second, empty edit, because the first already holds the pasted text.
        TEdit typed;
        typed.CharFilter = drumNameChar;
        type(typed, c.input);
        EXPECT_EQ(typed.Text(), c.kept) << "typed " << c.input.toStdString();
    }
    TEdit e;
    e.CharFilter = drumNameChar;
    e.setText(std::string("a\rb"));
    EXPECT_EQ(e.Text(), "a\rb");  // the program's own text is its business
}

TEST(Edit, RefusedCharactersOverASelectionLeaveTextAndSelection) {
    struct Case {
        const char* name;
        QString brought;
        bool pasted;
        std::string text;      // afterwards
        std::string selected;  // afterwards
    };
    const Case cases[] = {
        {"refused typed", QString::fromUtf8("ő"), false, "12345", "23"},
        {"refused pasted", QString::fromUtf8("őő"), true, "12345", "23"},
        {"accepted typed", "9", false, "1945", ""},
        {"partly refused pasted", QString::fromUtf8("ő9ő"), true, "1945", ""},
    };
    for (const Case& c : cases) {
        TEdit e;
        e.CharFilter = drumNameChar;
        e.setText("12345");
        // Selects 2 characters from index 1, the "23" of "12345". An accepted 9 replaces them and
        // gives "1945"; if the filter leaves nothing to insert, the selection must not be deleted
        // either.
        e.setSelection(1, 2);
        if (c.pasted)
            paste(e, c.brought);
        else
            type(e, c.brought);
        EXPECT_EQ(e.Text(), c.text) << c.name;
        EXPECT_EQ(e.selectedText().toStdString(), c.selected) << c.name;
    }
}

TEST(Edit, PastedTextIsFilteredWhereTheCursorIsAndCutAtMaxLength) {
    TEdit e;
    e.CharFilter = drumNameChar;
    e.setText("1234");
    // The cursor stands between 2 and 3. Only "-" survives the filter, so the cursor moves from 2
    // to 3, not by the three characters pasted.
    e.setCursorPosition(2);
    paste(e, QString::fromUtf8("ő-ő"));
    EXPECT_EQ(e.Text(), "12-34");
    EXPECT_EQ(e.cursorPosition(), 3);

    TEdit limited;
    limited.setMaxLength(255);
    limited.setText(std::string(254, 'a'));
    // Puts the cursor at the end without selecting, so typing adds to the text. With 254
    // characters there, b is the 255th and still fits.
    limited.end(false);
    QTest::keyClicks(&limited, "bc");
    EXPECT_EQ(limited.Text(), std::string(254, 'a') + "b");  // the 256th character is refused
    // Here 0 lifts the limit and keeps the text, so d makes 255 + 1 = 256 characters.
    limited.setMaxLength(0);
    QTest::keyClicks(&limited, "d");
    EXPECT_EQ(limited.Text().size(), 256u);
}

TEST(Edit, OnChangeFiresForTheUserAndForTheCode) {
    TEdit e;
    int changes = 0;
    e.OnChange = [&](TEdit*) { ++changes; };
    QTest::keyClicks(&e, "ab");
    e.setText("x");
    // One for each of the two typed characters and one for setText.
    EXPECT_EQ(changes, 3);
}

TEST(Edit, DelAndBackspaceStayWithTheEditWhenAMenuItemHasDel) {
    TForm form;
    int deletes = 0;
    TMenuItem* edit = form.Menu()->Add("&Edit");
    edit->Add("Delete Selection ...", "Del", [&](TMenuItem*) { ++deletes; });
    auto* e = new TEdit(&form);  // owned by the form
    e->setBounds(10, 10, 80, 20);
    // A plain widget that can take the focus but has no use for Del, so the shortcut can reach the
    // menu.
    auto* other = new QWidget(&form);
    other->setFocusPolicy(Qt::StrongFocus);
    other->setGeometry(10, 40, 20, 20);
    form.setClientSize(120, 80);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    e->setText("abcd");
    e->setFocus();
    // With the cursor after a, Del removes b and leaves "acd"; Backspace then removes a and leaves
    // "cd".
    e->setCursorPosition(1);
    QTest::keyClick(e, Qt::Key_Delete);
    EXPECT_EQ(e->Text(), "acd");
    QTest::keyClick(e, Qt::Key_Backspace);
    EXPECT_EQ(e->Text(), "cd");
    EXPECT_EQ(deletes, 0);
    other->setFocus();
    QTest::keyClick(other, Qt::Key_Delete);
    EXPECT_EQ(deletes, 1);  // elsewhere the menu has it
}

TEST(Edit, AFramelessEditIsFilledWithItsColour) {
    TEdit e;
    e.setBorderStyle(bsNone);
    e.setColor(clBtnFace);
    TFont f;
    f.Name = "Arial";
    f.Style = fsBold;
    f.Color = clRed;
    e.setFont(f);
    e.resize(29, 17);
    EXPECT_FALSE(e.hasFrame());
    const QImage img = e.grab().toImage();
    // The first and last pixels of the 29 by 17 image: a frame would show at these corners, so
    // both must have the fill colour.
    EXPECT_EQ(FromPixel(img.pixel(0, 0)), RGB(192, 192, 192));
    EXPECT_EQ(FromPixel(img.pixel(28, 16)), RGB(192, 192, 192));
    // Font() gives back the TFont with its colour, while font() is Qt's own, which shows that the
    // bold style reached the widget.
    EXPECT_EQ(e.Font().Color, clRed);
    EXPECT_TRUE(e.font().bold());
    vn::gui::testing::SaveImage("edit_frameless", img);
}

TEST(Ansi, EveryByteRoundTripsAndOthersHaveNone) {
    for (int b = 0; b < 256; ++b) {
        // Starts from 0 in each round, so a byte left from the round before cannot pass for a
        // result.
        uint8_t back = 0;
        ASSERT_TRUE(AnsiFromChar(CharFromAnsi(static_cast<uint8_t>(b)), back)) << b;
        EXPECT_EQ(back, b);
    }
    EXPECT_EQ(CharFromAnsi(0x80), U'€');
    // Windows-1252 assigns no character to 0x81; it maps to the control character of the same
    // number, which lets all 256 bytes round trip.
    EXPECT_EQ(CharFromAnsi(0x81), U'\u0081');
    uint8_t b = 0;
    EXPECT_FALSE(AnsiFromChar(U'ő', b));
    EXPECT_FALSE(AnsiFromChar(U'\u2028', b));
}
