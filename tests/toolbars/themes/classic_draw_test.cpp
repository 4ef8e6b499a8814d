/*
 * Checks the classic drawing helpers pixel by pixel against the classic palette. It covers edges
 * and how BF_ADJUST shrinks their rect, the check boxes, radio buttons, scroll arrows and caption
 * close button drawn by DrawFrameControl, and the text helpers that map DT_ flags to Qt, shorten
 * text with ellipses and measure with DT_CALCRECT. Each check paints into a blank image from
 * BlankImage and reads colours back with PixelColor, comparing them with Sys of a classic colour
 * constant. The fixture's ScopedClassicPalette lives through each whole test, so those colours
 * stay fixed.
 */
#include "ClassicPalette.h"

#include "toolbars/themes/TTKXClassicDraw.h"

#include <QFontMetrics>
#include <QPainter>
#include <gtest/gtest.h>

namespace quarn::test {
namespace {

class ClassicDrawTest : public ::testing::Test {
protected:
    ScopedClassicPalette palette_;
};

TEST_F(ClassicDrawTest, EdgesPaintTheirRingsInTheClassicColours) {
    const TColor blank = FromQColor(QColor::fromRgb(kBlank));
    const struct {
        const char* name;
        int edge;
        int flags;
        // clNone marks a ring or middle that is not drawn; expect maps it to the blank background
        // colour.
        TColor outerTopLeft, outerBottomRight, innerTopLeft, innerBottomRight, middle;
    } cases[] = {
        {"raised", EDGE_RAISED, BF_RECT, cl3DLight, cl3DDkShadow, clBtnHighlight, clBtnShadow, clNone},
        {"sunken", EDGE_SUNKEN, BF_RECT, clBtnShadow, clBtnHighlight, cl3DDkShadow, cl3DLight, clNone},
        {"etched", EDGE_ETCHED, BF_RECT, clBtnShadow, clBtnHighlight, clBtnHighlight, clBtnShadow, clNone},
        {"raised inner", BDR_RAISEDINNER, BF_RECT, clBtnHighlight, clBtnShadow, clNone, clNone, clNone},
        {"sunken outer", BDR_SUNKENOUTER, BF_RECT, clBtnShadow, clBtnHighlight, clNone, clNone, clNone},
        {"flat", BDR_SUNKENOUTER, BF_RECT | BF_FLAT, clBtnShadow, clBtnShadow, clNone, clNone, clNone},
        {"raised with middle", EDGE_RAISED, BF_RECT | BF_MIDDLE, cl3DLight, cl3DDkShadow, clBtnHighlight,
         clBtnShadow, clBtnFace},
    };
    const auto expect = [&](TColor color) { return color == clNone ? blank : Sys(color); };
    for (const auto& c : cases) {
        QImage image = BlankImage(10, 10);
        {
            QPainter painter(&image);
            // An 8 x 8 rect at (1, 1) covers pixels 1 to 8: the outer ring lies on rows and
            // columns 1 and 8, the inner ring on 2 and 7, and (5, 5) is in the middle. (0, 0) lies
            // outside, so it must stay blank.
            DrawEdge(painter, QRect(1, 1, 8, 8), c.edge, c.flags);
        }
        EXPECT_EQ(PixelColor(image, 1, 1), expect(c.outerTopLeft)) << c.name;
        EXPECT_EQ(PixelColor(image, 8, 8), expect(c.outerBottomRight)) << c.name;
        // The corners across belong to the right and bottom sides.
        EXPECT_EQ(PixelColor(image, 8, 1), expect(c.outerBottomRight)) << c.name;
        EXPECT_EQ(PixelColor(image, 1, 8), expect(c.outerBottomRight)) << c.name;
        // Single-ring borders leave the inner square untouched, so its top-left pixel must still
        // be the background.
        if (c.innerTopLeft == clNone) {
            EXPECT_EQ(PixelColor(image, 2, 2), blank) << c.name;
        } else {
            EXPECT_EQ(PixelColor(image, 2, 2), expect(c.innerTopLeft)) << c.name;
            EXPECT_EQ(PixelColor(image, 7, 7), expect(c.innerBottomRight)) << c.name;
        }
        // The middle stays blank unless BF_MIDDLE is given, which fills it with the face colour.
        EXPECT_EQ(PixelColor(image, 5, 5), expect(c.middle)) << c.name;
        EXPECT_EQ(PixelColor(image, 0, 0), blank) << c.name;
    }
}

TEST_F(ClassicDrawTest, AdjustShrinksByTheRingsOnTheSidesDrawn) {
    QImage image = BlankImage(20, 20);
    // One painter serves every case, because only the rect that DrawEdge leaves behind is checked.
    QPainter painter(&image);
    const struct {
        int edge;
        int flags;
        QRect expected;
    } cases[] = {
        {EDGE_RAISED, BF_RECT | BF_ADJUST, QRect(3, 3, 12, 12)},
        {BDR_RAISEDINNER, BF_RECT | BF_ADJUST, QRect(2, 2, 14, 14)},
        {EDGE_ETCHED, BF_TOP | BF_ADJUST, QRect(1, 3, 16, 14)},
        {EDGE_SUNKEN, BF_RECT, QRect(1, 1, 16, 16)},
    };
    for (const auto& c : cases) {
        // A fresh rect for each case, since DrawEdge changes it in place. With BF_ADJUST it
        // shrinks by one pixel per ring on each side drawn: EDGE_RAISED has two rings, so (1, 1,
        // 16, 16) becomes (3, 3, 12, 12). EDGE_ETCHED with BF_TOP only moves the top down by 2,
        // which gives (1, 3, 16, 14). Without BF_ADJUST the rect is left unchanged.
        QRect rect(1, 1, 16, 16);
        DrawEdge(painter, rect, c.edge, c.flags);
        EXPECT_EQ(rect, c.expected) << c.edge << " " << c.flags;
    }
}

// Counts the pixels of area, right and bottom edges included, whose colour equals the palette
// value of color.
int CountColor(const QImage& image, const QRect& area, TColor color) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            count += PixelColor(image, x, y) == Sys(color) ? 1 : 0;
        }
    }
    return count;
}

TEST_F(ClassicDrawTest, CheckBoxesAndRadioButtonsShowTheirState) {
    const struct {
        int state;
        TColor centre;
    } cases[] = {
        {DFCS_BUTTONCHECK, clWindow},
        {DFCS_BUTTONCHECK | DFCS_CHECKED, clWindowText},
        {DFCS_BUTTONCHECK | DFCS_CHECKED | DFCS_INACTIVE, clGrayText},
        {DFCS_BUTTONCHECK | DFCS_PUSHED, clBtnFace},
        {DFCS_BUTTONRADIO, clWindow},
        {DFCS_BUTTONRADIO | DFCS_CHECKED, clWindowText},
    };
    for (const auto& c : cases) {
        QImage image = BlankImage(13, 13);
        {
            QPainter painter(&image);
            // A 13 x 13 control has its centre at (6, 6). A checked box shows the glyph colour
            // there, grey when also inactive; a pushed box shows the face colour; an unchecked one
            // shows the window colour.
            DrawFrameControl(painter, QRect(0, 0, 13, 13), DFC_BUTTON, c.state);
        }
        EXPECT_EQ(PixelColor(image, 6, 6), Sys(c.centre)) << c.state;
    }
}

TEST_F(ClassicDrawTest, ScrollArrowsPointTheirWay) {
    // The base of the triangle lies opposite its point: that half holds more of the arrow.
    const struct {
        int state;
        QRect point;
        QRect base;
    } cases[] = {
        {DFCS_SCROLLUP, QRect(0, 0, 24, 12), QRect(0, 12, 24, 12)},
        {DFCS_SCROLLDOWN, QRect(0, 12, 24, 12), QRect(0, 0, 24, 12)},
        {DFCS_SCROLLLEFT, QRect(0, 0, 12, 24), QRect(12, 0, 12, 24)},
        {DFCS_SCROLLRIGHT, QRect(12, 0, 12, 24), QRect(0, 0, 12, 24)},
    };
    for (const auto& c : cases) {
        QImage image = BlankImage(24, 24);
        {
            QPainter painter(&image);
            DrawFrameControl(painter, QRect(0, 0, 24, 24), DFC_SCROLL, c.state);
        }
        // The point and base rects are the two 12-pixel halves of the 24 x 24 control. More than 8
        // text pixels in all shows that an arrow was drawn, and a heavier base half shows which
        // way it points.
        const int pointSide = CountColor(image, c.point, clBtnText);
        const int baseSide = CountColor(image, c.base, clBtnText);
        EXPECT_GT(pointSide + baseSide, 8) << c.state;
        EXPECT_GT(baseSide, pointSide) << c.state;
    }
}

TEST_F(ClassicDrawTest, CaptionCloseButtonIsARaisedButtonWithACrossThatMovesWhenPushed) {
    QImage normal = BlankImage(16, 14);
    QImage pushed = BlankImage(16, 14);
    {
        QPainter painter(&normal);
        DrawFrameControl(painter, QRect(0, 0, 16, 14), DFC_CAPTION, DFCS_CAPTIONCLOSE);
        // Both painters end when the block closes, so both images are complete before they are
        // read.
        QPainter painter2(&pushed);
        DrawFrameControl(painter2, QRect(0, 0, 16, 14), DFC_CAPTION, DFCS_CAPTIONCLOSE | DFCS_PUSHED);
    }
    // The top-left pixel belongs to the outer ring: light when the button is raised, shadow when
    // it is pushed.
    EXPECT_EQ(PixelColor(normal, 0, 0), Sys(cl3DLight));
    EXPECT_EQ(PixelColor(pushed, 0, 0), Sys(clBtnShadow));
    const int crossNormal = CountColor(normal, QRect(0, 0, 16, 14), clBtnText);
    EXPECT_GT(crossNormal, 10);
    // Pushing moves the cross but draws exactly as many text pixels as the normal state.
    EXPECT_EQ(CountColor(pushed, QRect(0, 0, 16, 14), clBtnText), crossNormal);
    // Both diagonals carry the glyph.
    EXPECT_GT(CountColor(normal, QRect(3, 3, 4, 4), clBtnText), 0);
    EXPECT_GT(CountColor(normal, QRect(9, 3, 4, 4), clBtnText), 0);
}

TEST_F(ClassicDrawTest, DrawTextFlagsMapToQt) {
    const struct {
        int format;
        int expected;
    } cases[] = {
        {DT_SINGLELINE | DT_VCENTER,
         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic},
        {DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_HIDEPREFIX,
         Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextHideMnemonic},
        {DT_SINGLELINE | DT_RIGHT | DT_BOTTOM | DT_NOPREFIX,
         Qt::AlignRight | Qt::AlignBottom | Qt::TextSingleLine},
        // Vertical placement is for single lines only.
        {DT_VCENTER | DT_WORDBREAK | DT_NOPREFIX, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap},
        {DT_EXPANDTABS | DT_NOCLIP | DT_NOPREFIX,
         Qt::AlignLeft | Qt::AlignTop | Qt::TextExpandTabs | Qt::TextDontClip},
    };
    for (const auto& c : cases) {
        // std::hex prints a failing format as a hex flag mask.
        EXPECT_EQ(QtTextFlags(c.format), c.expected) << std::hex << c.format;
    }
}

TEST_F(ClassicDrawTest, EllipsesShortenAtTheEndOrInThePathKeepingTheFileName) {
    const QFontMetrics metrics(QApplication::font());
    const QString path = "C:\\Programme\\Quarn\\Mailbox\\Rundsprueche\\datei.txt";
    // The width is the advance of a shortened form, narrower than the full path, so both ellipsis
    // modes have to cut.
    const int width = metrics.horizontalAdvance("C:\\Prog\\datei.txt");

    const QString end = EllipsizedText(metrics, path, width, DT_END_ELLIPSIS | DT_NOPREFIX);
    // U+2026 is the single-character ellipsis.
    EXPECT_TRUE(end.endsWith(QChar(0x2026))) << end.toStdString();
    EXPECT_LE(metrics.horizontalAdvance(end), width);

    const QString middle = EllipsizedText(metrics, path, width, DT_PATH_ELLIPSIS | DT_NOPREFIX);
    // Path ellipsis keeps the last path component and the start of the path, and puts the ellipsis
    // between them.
    EXPECT_TRUE(middle.endsWith("\\datei.txt")) << middle.toStdString();
    EXPECT_TRUE(middle.startsWith("C:")) << middle.toStdString();
    EXPECT_TRUE(middle.contains(QChar(0x2026))) << middle.toStdString();
    EXPECT_LE(metrics.horizontalAdvance(middle), width);

    // Too narrow even for the file name: it is cut at its end after all.
    const QString tiny = EllipsizedText(metrics, path, metrics.horizontalAdvance("datei"), DT_PATH_ELLIPSIS);
    EXPECT_LE(metrics.horizontalAdvance(tiny), metrics.horizontalAdvance("datei"));
    EXPECT_FALSE(tiny.isEmpty());

    // What fits stays as it is; without an ellipsis flag nothing is cut.
    EXPECT_EQ(EllipsizedText(metrics, "kurz", 500, DT_END_ELLIPSIS), "kurz");
    // Width 10 with only DT_SINGLELINE returns the path whole, however wide it is.
    EXPECT_EQ(EllipsizedText(metrics, path, 10, DT_SINGLELINE), path);
    // Accelerator marks do not count towards the width.
    const QString accel = "&Datei";
    // The & is not measured: "&Datei" fits exactly into the advance of "Datei", so it comes back
    // unchanged.
    EXPECT_EQ(EllipsizedText(metrics, accel, metrics.horizontalAdvance("Datei"), DT_END_ELLIPSIS), accel);
}

TEST_F(ClassicDrawTest, CalcRectMeasuresWithoutPainting) {
    QImage image = BlankImage(200, 40);
    QPainter painter(&image);
    painter.setFont(QApplication::font());
    const QRect measured =
        DrawTextFormatted(painter, QRect(5, 5, 0, 0), "Verbinden", DT_SINGLELINE | DT_CALCRECT);
    const QFontMetrics metrics(QApplication::font());
    EXPECT_EQ(measured.topLeft(), QPoint(5, 5));
    EXPECT_EQ(measured.width(), metrics.horizontalAdvance("Verbinden"));
    EXPECT_EQ(measured.height(), metrics.height());
    // The painter must end before the image is read; the count of zero text-coloured pixels shows
    // that nothing was painted.
    painter.end();
    EXPECT_EQ(CountColor(image, image.rect(), clBtnText), 0);
}

} // namespace
} // namespace quarn::test
