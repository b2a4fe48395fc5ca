/*
 * Checks a form's menu: how items are stored and found, how they run their handlers, and how the
 * bar shares the window with the client area. Items wrap Qt actions, so the tests compare the
 * item's own view with the QAction and QMenu beneath it. Handlers are reached both through Click
 * and through real key events in a shown form.
 */
#include "platform/gui/menu.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <string>

#include "platform/gui/control.h"
#include "platform/gui/form.h"
#include "platform/gui/testing/qt_test_env.h"

using namespace vn::gui;

TEST(Menu, ItemsShowTheirShortcutsAsWritten) {
    TForm form;
    TMenuItem* edit = form.Menu()->Add("&Edit");
    for (const char* s : {"Ins", "Del", "Ctrl+S", "Shift+F1", "Shift+F2", "Alt+F4"})
        edit->Add(std::string("item ") + s, s);
    edit->AddSeparator();
    edit->Add("Balloon Help");
    // Separators don't count as items: six shortcuts and "Balloon Help" make 7, while Qt's list
    // has 8 actions with the separator at index 6. Items(6) is therefore the action at index 7.
    ASSERT_EQ(edit->Count(), 7);
    const char* const expected[] = {"Ins", "Del", "Ctrl+S", "Shift+F1", "Shift+F2", "Alt+F4", ""};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(edit->Items(i)->ShortCut(), expected[i]) << i;
    EXPECT_EQ(edit->Menu()->actions().size(), 8);
    EXPECT_TRUE(edit->Menu()->actions()[6]->isSeparator());
    EXPECT_EQ(edit->Items(0)->Action()->shortcut(), QKeySequence(Qt::Key_Insert));
    // Find takes the caption as it was added, with its ampersand.
    EXPECT_EQ(form.Menu()->Find("&Edit"), edit);
    EXPECT_EQ(edit->Find("Balloon Help"), edit->Items(6));
    EXPECT_EQ(form.Menu()->Bar()->actions()[0]->text(), "&Edit");
}

TEST(Menu, ChoosingRunsOnClickAndLeavesTheCheckMarkToTheProgram) {
    TForm form;
    TMenuItem* help = form.Menu()->Add("&Help");
    int clicks = 0;
    // A checkable QAction flips its mark when triggered, so the item has to keep its state against
    // that, already by the time the handler runs.
    TMenuItem* balloon = help->Add("Balloon Help", "", [&](TMenuItem* item) {
        ++clicks;
        EXPECT_TRUE(item->Checked());  // not toggled by the choice
    });
    balloon->setChecked(true);
    balloon->Click();
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(balloon->Checked());
    EXPECT_TRUE(balloon->Action()->isChecked());
    balloon->setChecked(false);
    EXPECT_FALSE(balloon->Action()->isChecked());
    balloon->setEnabled(false);
    // Click on a disabled item does nothing, so the count stays at 1.
    balloon->Click();
    EXPECT_EQ(clicks, 1);
}

TEST(Menu, ShortcutsWorkInTheActiveForm) {
    TForm form;
    int saves = 0, inserts = 0;
    TMenuItem* edit = form.Menu()->Add("&Edit");
    edit->Add("Set to pattern ...", "Ctrl+S", [&](TMenuItem*) { ++saves; });
    edit->Add("Insert Pattern ...", "Ins", [&](TMenuItem*) { ++inserts; });
    form.setClientSize(200, 100);
    form.show();
    // Qt delivers shortcuts only in the active window, so it isn't enough to wait until the form
    // is exposed.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    QTest::keyClick(&form, Qt::Key_S, Qt::ControlModifier);
    QTest::keyClick(&form, Qt::Key_Insert);
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(inserts, 1);
}

TEST(Menu, TheClientAreaLiesBelowTheBar) {
    TForm form;
    form.Menu()->Add("&File")->Add("Exit", "Alt+F4");
    form.setBorderStyle(bsSingle);
    form.setClientSize(230, 358);
    auto* panel = new TControl(&form);  // owned by the form
    panel->setAlign(alClient);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // The bar's height depends on font and style, so it is measured and the rest derived from it.
    // With a bar of 22 the form is 358 + 22 = 380 high and the panel starts at row 22, still 358
    // high.
    const int bar = form.MenuHeight();
    EXPECT_GT(bar, 10);
    EXPECT_EQ(form.ClientWidth(), 230);
    EXPECT_EQ(form.ClientHeight(), 358);
    EXPECT_EQ(form.height(), 358 + bar);
    EXPECT_EQ(form.Menu()->Bar()->geometry(), QRect(0, 0, 230, bar));
    EXPECT_EQ(panel->geometry(), QRect(0, bar, 230, 358));
    vn::gui::testing::SaveImage("menu_form", form.grab().toImage());
}
