/*
 * Checks the widgets that switch pages, show a picture or a text, and pick a folder, partly by
 * their state and partly by what they draw. For the drawn ones the widget is grabbed into a QImage
 * and pixels are compared with TColor values through FromPixel. The folder tests use real
 * directories and count OnChange, which stays silent when code sets the folder or the drive and
 * fires when a key, the mouse or a choice in the drive box does it.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include "platform/gui/directory_list_box.h"
#include "platform/gui/drive_combo_box.h"
#include "platform/gui/image.h"
#include "platform/gui/memo.h"
#include "platform/gui/notebook.h"
#include "platform/gui/testing/qt_test_env.h"

using namespace vn::gui;

TEST(Notebook, PagesByIndexAndByName) {
    TNotebook book;
    for (const char* name : {"Splash", "Agreement", "Install", "Status", "Finished"})
        book.AddPage(name);
    EXPECT_EQ(book.PageIndex(), 0);
    EXPECT_EQ(book.ActivePage(), "Splash");
    EXPECT_TRUE(book.setActivePage("Status"));
    EXPECT_EQ(book.PageIndex(), 3);
    EXPECT_EQ(book.currentWidget(), book.Page(3));
    EXPECT_FALSE(book.setActivePage("Nowhere"));
    book.setPageIndex(4);
    EXPECT_EQ(book.ActivePage(), "Finished");
    // Five pages have the indexes 0 to 4. Page 4 is already shown, so the check holds whether an
    // index too large is ignored or cut to the last page.
    book.setPageIndex(9);
    EXPECT_EQ(book.PageIndex(), 4);
}

TEST(Image, AutoSizeStretchAndCentre) {
    QImage red(4, 2, QImage::Format_ARGB32);
    red.fill(QColor(255, 0, 0));
    QWidget parent;
    parent.setAutoFillBackground(true);
    QPalette p = parent.palette();
    p.setColor(QPalette::Window, QColor(0, 0, 128));
    parent.setPalette(p);
    parent.resize(40, 40);
    auto* fitted = new TImage(&parent);  // owned by the parent
    fitted->setAutoSize(true);
    fitted->setPicture(red);
    EXPECT_EQ(fitted->size(), QSize(4, 2));
    auto* stretched = new TImage(&parent);
    stretched->setBounds(0, 10, 20, 10);
    stretched->setStretch(true);
    stretched->setPicture(red);
    auto* centred = new TImage(&parent);
    centred->setBounds(20, 10, 20, 10);
    centred->setCenter(true);
    centred->setPicture(red);
    const QImage img = parent.grab().toImage();
    // The stretched box covers columns 0 to 19 and rows 10 to 19, so its last pixel is red only if
    // the 4 by 2 picture fills all of it.
    EXPECT_EQ(FromPixel(img.pixel(19, 19)), clRed);
    // In its 20 by 10 box the centred picture starts at 20 + (20 - 4) / 2 = 28 and 10 + (10 - 2) /
    // 2 = 14, so it covers columns 28 to 31 and rows 14 and 15.
    EXPECT_EQ(FromPixel(img.pixel(30, 14)), clRed);
    EXPECT_EQ(FromPixel(img.pixel(21, 11)), clNavy);  // the parent around the centred one
}

TEST(Memo, LinesCentredReadOnlyAndADisabledMemoKeepsItsTextColour) {
    const std::vector<std::string> lines = {"VexlorNUK is finished installing.", "",
                                            "Be sure to familiarize yourself with the on-line ",
                                            "We hope you enjoy the software!"};
    TMemo m;
    m.setBounds(17, 70, 467, 183);
    m.setBorderStyle(bsNone);
    m.setColor(clNavy);
    TFont f;
    f.Name = "Arial";
    f.Style = fsBold;
    f.Height = -21;
    f.Color = clAqua;
    m.setFont(f);
    m.setAlignment(taCenter);
    m.setReadOnly(true);
    m.setScrollBars(ssVertical);
    m.setLines(lines);
    // The blank second line and the space at the end of the third must survive the way through the
    // text document.
    EXPECT_EQ(m.Lines(), lines);
    EXPECT_EQ(m.document()->defaultTextOption().alignment(), Qt::AlignHCenter);
    EXPECT_EQ(m.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    m.setScrollBars(ssNone);
    m.setEnabled(false);
    const QImage img = m.grab().toImage();
    vn::gui::testing::SaveImage("memo_disabled", img);
    // With no aqua pixel leftmost would stay at the image width and pass its check below, so the
    // count has to be checked as well. Only the exact colour counts, not the blended edges of
    // smoothed letters.
    int aqua = 0, leftmost = img.width();
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (FromPixel(img.pixel(x, y)) == clAqua) {
                ++aqua;
                leftmost = std::min(leftmost, x);
            }
    EXPECT_GT(aqua, 100);     // the text is still drawn in its colour
    EXPECT_GT(leftmost, 20);  // and centred, not at the left edge
    EXPECT_EQ(FromPixel(img.pixel(2, 2)), clNavy);
}

TEST(DirectoryListBox, RootAncestorsThenSortedSubfoldersWithoutHiddenOnes) {
    QTemporaryDir tmp;
    // Symbolic links are resolved first, since a linked temporary folder would otherwise make the
    // path comparisons below depend on the machine.
    const QString base = QDir(tmp.path()).canonicalPath();
    for (const char* d : {"b", "a", ".hidden", "C"}) QDir(base).mkpath(d);
    TDirectoryListBox list;
    int changes = 0;
    list.OnChange = [&](TDirectoryListBox*) { ++changes; };
    ASSERT_TRUE(list.setDirectory(base.toStdString() + "/"));
    EXPECT_EQ(list.Directory(), base.toStdString());
    EXPECT_EQ(changes, 0);
    // For a base of /tmp/x depth is 2: "/" is row 0, "tmp" row 1 and "x", the current folder, row
    // 2. The three visible subfolders follow in rows 3 to 5, six rows in all.
    const int depth = static_cast<int>(base.split('/', Qt::SkipEmptyParts).size());
    ASSERT_EQ(list.Count(), 1 + depth + 3);
    EXPECT_EQ(list.Item(0), "/");
    EXPECT_EQ(list.PathAt(0), "/");
    EXPECT_EQ(list.ItemIndex(), depth);
    EXPECT_EQ(list.PathAt(depth), base.toStdString());
    // Each level is indented by two blanks, so subfolders at depth 2 get six. The order a, b, C
    // ignores case; by bytes C would come first.
    const std::string indent(2 * (depth + 1), ' ');
    EXPECT_EQ(list.Item(depth + 1), indent + "a");
    EXPECT_EQ(list.Item(depth + 2), indent + "b");
    EXPECT_EQ(list.Item(depth + 3), indent + "C");

    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    // Setting the index only moves the highlight; the Return key opens the folder.
    list.setItemIndex(depth + 2);
    QTest::keyClick(&list, Qt::Key_Return);
    EXPECT_EQ(list.Directory(), base.toStdString() + "/b");
    EXPECT_EQ(changes, 1);
    // The ancestors stay on top after entering b, so row depth is still the base folder and a
    // double click on it goes back up.
    const QRect up = list.visualRect(list.model()->index(depth, 0));
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, up.center());
    EXPECT_EQ(list.Directory(), base.toStdString());
    EXPECT_EQ(changes, 2);
    EXPECT_FALSE(list.setDirectory(base.toStdString() + "/missing"));
    EXPECT_EQ(list.Directory(), base.toStdString());
}

TEST(DriveComboBox, MountPointsAndTheBoundFolderList) {
    TDirectoryListBox list;
    QTemporaryDir tmp;
    list.setDirectory(tmp.path().toStdString());
    int changes = 0;
    list.OnChange = [&](TDirectoryListBox*) { ++changes; };
    TDriveComboBox drives;
    const std::vector<std::string> roots = drives.Items();
    ASSERT_FALSE(roots.empty());
    EXPECT_NE(std::find(roots.begin(), roots.end(), "/"), roots.end());
    // The list is declared before the box and so destroyed after it, which keeps this pointer
    // valid as long as the box lives.
    drives.setDirList(&list);
    EXPECT_FALSE(drives.Drive().empty());
    drives.setDrive("/");
    EXPECT_EQ(drives.Drive(), "/");
    EXPECT_EQ(changes, 0);
    // Qt sends activated only for a choice by the user, so setDrive leaves the list alone and the
    // test has to emit the signal itself.
    emit drives.activated(drives.ItemIndex());  // as a choice of the user
    EXPECT_EQ(list.Directory(), "/");
    EXPECT_EQ(changes, 1);
}
