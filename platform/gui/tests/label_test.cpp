/*
 * Checks how a caption label sizes itself, places its text and fills its background. Sizes come
 * from the widget's geometry; placement and colours come from a grabbed picture, in which
 * inkColumns finds how far the caption reaches.
 */
#include "platform/gui/label.h"

#include <gtest/gtest.h>

#include <QTest>

#include "platform/gui/testing/qt_test_env.h"

using namespace vn::gui;

namespace {

// First and last column holding a pixel of the text colour.
std::pair<int, int> inkColumns(const QImage& img, TColor ink) {
    // Scanning goes from left to right, so the first hit sets first and later ones move last.
    // Without a pixel of exactly this colour the result is {-1, -1}.
    int first = -1, last = -1;
    for (int x = 0; x < img.width(); ++x)
        for (int y = 0; y < img.height(); ++y)
            if (FromPixel(img.pixel(x, y)) == ink) {
                if (first < 0) first = x;
                last = x;
            }
    return {first, last};
}

TFont blackArial() {
    TFont f;
    f.Name = "Arial";
    f.Style = fsBold;
    f.Color = clBlack;
    return f;
}

}  // namespace

TEST(Label, AutoSizeFitsTheCaptionAndGivenBoundsStay) {
    TLabel l;
    l.setFont(blackArial());
    l.setLeftTop(10, 12);
    l.setCaption("Start:");
    EXPECT_TRUE(l.AutoSize());
    EXPECT_EQ(l.pos(), QPoint(10, 12));
    EXPECT_EQ(l.size(), l.sizeHint());
    EXPECT_LT(l.width(), 60);
    // Moving the label with setLeftTop left AutoSize on; giving it a size turns AutoSize off, so
    // the longer caption no longer changes the geometry.
    l.setBounds(136, 244, 329, 24);
    l.setCaption("Copying Song Editor ... ");
    EXPECT_FALSE(l.AutoSize());
    EXPECT_EQ(l.geometry(), QRect(136, 244, 329, 24));
}

TEST(Label, AlignmentPlacesTheCaption) {
    struct Case {
        TAlignment a;
        int minFirst, maxFirst, minLast, maxLast;
    };
    // The bounds are columns of a label 100 pixels wide, 0 to 99, and leave room for differences
    // in glyph widths.
    const Case cases[] = {{taLeftJustify, 0, 2, 10, 60},
                          {taRightJustify, 40, 90, 93, 99},
                          {taCenter, 20, 45, 55, 80}};
    for (const Case& c : cases) {
        TLabel l;
        l.setFont(blackArial());
        l.setColor(clWhite);
        l.setBounds(0, 0, 100, 14);
        l.setAlignment(c.a);
        l.setCaption("Set value");
        const QImage img = l.grab().toImage();
        const auto [first, last] = inkColumns(img, clBlack);
        EXPECT_GE(first, c.minFirst) << c.a;
        EXPECT_LE(first, c.maxFirst) << c.a;
        EXPECT_GE(last, c.minLast) << c.a;
        EXPECT_LE(last, c.maxLast) << c.a;
        if (c.a == taCenter) {
            // 99 - last is the free space on the right. With ink from 22 to 76 that is 23 against
            // 22 on the left, a difference of 1.
            EXPECT_LE(std::abs(first - (99 - last)), 4);
        }
    }
}

TEST(Label, TransparentShowsTheParentAndColourFills) {
    QWidget parent;
    parent.setAutoFillBackground(true);
    QPalette p = parent.palette();
    p.setColor(QPalette::Window, ToQColor(clNavy));
    parent.setPalette(p);
    parent.resize(100, 40);
    auto* l = new TLabel(&parent);  // owned by the parent
    l->setBounds(0, 0, 100, 14);
    auto* filled = new TLabel(&parent);
    filled->setBounds(0, 20, 100, 14);
    filled->setColor(clMaroon);
    // A label without a colour of its own is transparent; setColor ends that.
    EXPECT_TRUE(l->Transparent());
    EXPECT_FALSE(filled->Transparent());
    const QImage img = parent.grab().toImage();
    EXPECT_EQ(FromPixel(img.pixel(50, 7)), clNavy);
    EXPECT_EQ(FromPixel(img.pixel(50, 27)), clMaroon);
}
