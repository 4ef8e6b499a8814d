// Pixel probes of the OfficeXP theme's item painting: pop-up menu items and their separators, the
// pop-up frame joined to its item, and split buttons.
#include "OfficeXPPalette.h"
#include "toolbars/items/TTKCustomImageList.h"
#include "toolbars/items/TTKSettings.h"
#include "toolbars/themes/TTKXNexus.h"
#include "toolbars/themes/TTKXOfficeXPTheme.h"

#include <QImage>
#include <QPainter>
#include <functional>
#include <gtest/gtest.h>

namespace quarn {
namespace {

using test::CountColor;
using test::kUnpainted;
using test::Paint;
using test::PixelColor;

// Each test gets the OfficeXP theme selected by name and a pointer to it. The palette_ member is
// constructed before SetUp runs, so it is in place before the theme is selected.
class OfficeXPPaint : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterOfficeXPTheme();
        SelectCurrentTheme("OfficeXP");
        // The cast gives null if the current theme is not the OfficeXP class, for example when
        // selecting by name left another theme current. A fatal failure in SetUp makes gtest skip
        // the test body, so no test dereferences a null theme_.
        theme_ = dynamic_cast<TTKXOfficeXPTheme*>(&CurrentTheme());
        ASSERT_NE(theme_, nullptr);
    }
    // The table is read from the theme at every call, so each probe compares against the colours
    // the theme holds at that moment.
    const TTKXOfficeXPColors& Colors() const { return theme_->Colors(); }

    // The margin of 22 is the width the pop-up probes below measure their columns from.
    static TTKXItemInfo MenuItem() {
        TTKXItemInfo info;
        info.ViewType = tvt::PopupMenu;
        info.Enabled = 1;
        info.PopupMargin = 22;
        return info;
    }
    // A toolbar-style item on a normal toolbar with no hover state, which is the resting look the
    // toolbar probes start from.
    static TTKXItemInfo Button() {
        TTKXItemInfo info;
        info.ViewType = tvt::NormalToolbar;
        info.ItemOptions = tio::ToolbarStyle;
        info.Enabled = 1;
        return info;
    }

    test::ClassicPalette palette_;
    TTKXOfficeXPTheme* theme_ = nullptr;
};

// In a pop-up with margin 22, the image column covers x 0..23 (margin + 2 = 24 wide) in toolbar
// background. Columns 24..30 stay unpainted, and the line runs from x 31 (22 + 9) to the right
// edge on the middle row, y 3 of 7.
TEST_F(OfficeXPPaint, SeparatorsByContainer) {
    const TTKXItemInfo menu = MenuItem();
    const QImage popup = Paint(
        {100, 7}, [&](QPainter& c) { theme_->DrawSeparator(c, QRect(0, 0, 100, 7), false, true, menu); });
    EXPECT_EQ(PixelColor(popup, 23, 0), Colors().toolbarBackground); // the image column, margin + 2 wide
    EXPECT_EQ(PixelColor(popup, 24, 3), kUnpainted);
    EXPECT_EQ(PixelColor(popup, 30, 3), kUnpainted);
    EXPECT_EQ(PixelColor(popup, 31, 3), Colors().popupSeparator); // from margin + 9
    EXPECT_EQ(PixelColor(popup, 99, 3), Colors().popupSeparator);

    // On a toolbar, a true first flag draws a one-pixel horizontal line on row 3 only, so row 2
    // stays unpainted. Both flags false give a vertical line at x 3 of a 6-wide rect that covers
    // all 20 rows.
    const TTKXItemInfo button = Button();
    const QImage across = Paint(
        {100, 7}, [&](QPainter& c) { theme_->DrawSeparator(c, QRect(0, 0, 100, 7), true, true, button); });
    EXPECT_EQ(PixelColor(across, 0, 3), Colors().toolbarSeparator);
    EXPECT_EQ(PixelColor(across, 0, 2), kUnpainted);
    const QImage upright = Paint(
        {6, 20}, [&](QPainter& c) { theme_->DrawSeparator(c, QRect(0, 0, 6, 20), false, false, button); });
    EXPECT_EQ(PixelColor(upright, 3, 0), Colors().toolbarSeparator);
    EXPECT_EQ(PixelColor(upright, 3, 19), Colors().toolbarSeparator);
    EXPECT_EQ(PixelColor(upright, 2, 10), kUnpainted);
}

// A hot split item draws its highlight from x 1, so column 0 keeps the image-column colour. The
// split line sits at 120 - (check + 1) and the arrow tip at 120 - 2*check/3 - 1 with integer
// division: for a check size of 13, that puts the line at 106 and the tip at 120 - 8 - 1 = 111.
TEST_F(OfficeXPPaint, HotSplitMenuItemWithSubmenu) {
    TTKXItemInfo item = MenuItem();
    item.HoverKind = HoverEnabled;
    item.ItemOptions = tio::Combo | tio::HasSubmenu;
    const int check = KitSettings().MenuCheckSize();
    const QImage image =
        Paint({120, 20}, [&](QPainter& c) { theme_->DrawMenuItem(c, QRect(0, 0, 120, 20), item); });
    const TTKXItemStateColors& hot = Colors().popupItems[oxpHot];
    EXPECT_EQ(PixelColor(image, 0, 10), Colors().toolbarBackground); // the image column before the highlight
    EXPECT_EQ(PixelColor(image, 1, 10), hot.frame);
    EXPECT_EQ(PixelColor(image, 60, 10), hot.fill);
    EXPECT_EQ(PixelColor(image, 120 - (check + 1), 10), hot.frame); // the split line, hot
    // The submenu arrow's tip column.
    EXPECT_EQ(PixelColor(image, 120 - 2 * check / 3 - 1, 10), hot.text);

    // Without hover the item gets no fill, so x 60 stays unpainted. The split line is still drawn,
    // but in the pop-up separator colour rather than the hot frame colour.
    item.HoverKind = HoverNone;
    const QImage cold =
        Paint({120, 20}, [&](QPainter& c) { theme_->DrawMenuItem(c, QRect(0, 0, 120, 20), item); });
    EXPECT_EQ(PixelColor(cold, 120 - (check + 1), 10), Colors().popupSeparator);
    EXPECT_EQ(PixelColor(cold, 60, 10), kUnpainted);
}

// A checked item gets a box that runs from (1,1) to (20,18), one pixel in from the item's left,
// top and bottom edges. Column 21 stays toolbar background, inside the image column that margin 22
// gives.
TEST_F(OfficeXPPaint, CheckedMenuItemGetsABoxOverItsImageColumn) {
    TTKXItemInfo item = MenuItem();
    item.Selected = 1;
    const QImage image =
        Paint({120, 20}, [&](QPainter& c) { theme_->DrawMenuItem(c, QRect(0, 0, 120, 20), item); });
    // The box takes its colours from the toolbar checked state, not from the pop-up item table.
    const TTKXItemStateColors& checked = Colors().toolbarItems[oxsChecked];
    EXPECT_EQ(PixelColor(image, 1, 1), checked.frame);
    EXPECT_EQ(PixelColor(image, 20, 18), checked.frame);
    EXPECT_EQ(PixelColor(image, 10, 10), checked.fill);
    EXPECT_EQ(PixelColor(image, 21, 10), Colors().toolbarBackground);
}

// ParentRect is given relative to the frame: y -22 with height 22 ends on the row just above row
// 0. Along the item's width (x 0..39) the top row opens into toolbar background from x 1 to 38.
// The item's own edge columns, 0 and 39, keep the frame colour.
TEST_F(OfficeXPPaint, PopupFrameJoinsItsToolbarItem) {
    TTKXPopupInfo info;
    info.ViewType = tvt::PopupMenu;
    info.ParentRect = QRect(0, -22, 40, 22); // the item sits right above the pop-up
    const QImage image =
        Paint({100, 50}, [&](QPainter& c) { theme_->DrawPopupFrame(c, QRect(0, 0, 100, 50), info); });
    EXPECT_EQ(PixelColor(image, 0, 0), Colors().popupFrame);
    EXPECT_EQ(PixelColor(image, 1, 0), Colors().toolbarBackground);
    EXPECT_EQ(PixelColor(image, 38, 0), Colors().toolbarBackground);
    EXPECT_EQ(PixelColor(image, 39, 0), Colors().popupFrame);
    EXPECT_EQ(PixelColor(image, 0, 20), Colors().popupFrame);
    EXPECT_EQ(PixelColor(image, 50, 20), Colors().popupBackground);

    // With an empty ParentRect there is no item to join, so the whole top row, x 10 included, is
    // frame colour.
    info.ParentRect = QRect();
    const QImage alone =
        Paint({100, 50}, [&](QPainter& c) { theme_->DrawPopupFrame(c, QRect(0, 0, 100, 50), info); });
    EXPECT_EQ(PixelColor(alone, 10, 0), Colors().popupFrame);
}

// The main part covers x 0..19 and the arrow covers x 20..31. Both parts take the pop-up-parent
// colours because IsPopupParent is set. The arrow's last painted column is 20 + 12 - 1 = 31, and x
// 32 lies outside both rects.
TEST_F(OfficeXPPaint, OpenSplitButtonPartsJoin) {
    TTKXItemInfo item = Button();
    item.ItemOptions |= tio::Combo | tio::HasSubmenu;
    item.IsPopupParent = 1;
    item.ComboPart = SplitMain;
    const QImage image = Paint({40, 22}, [&](QPainter& c) {
        theme_->DrawButton(c, QRect(0, 0, 20, 22), item);
        TTKXItemInfo arrow = item;
        arrow.ComboPart = SplitArrow;
        theme_->DrawButton(c, QRect(20, 0, 12, 22), arrow);
    });
    const TTKXItemStateColors& parent = Colors().toolbarItems[oxsPopupParent];
    EXPECT_EQ(PixelColor(image, 0, 10), parent.frame);
    EXPECT_EQ(PixelColor(image, 5, 10), parent.fill);
    // The parts overlap by a pixel, so a single line divides them rather than two frames side by side.
    EXPECT_EQ(PixelColor(image, 18, 10), parent.fill);
    EXPECT_EQ(PixelColor(image, 19, 10), parent.frame);
    EXPECT_EQ(PixelColor(image, 20, 10), parent.fill);
    EXPECT_EQ(PixelColor(image, 31, 10), parent.frame);
    EXPECT_EQ(PixelColor(image, 32, 10), kUnpainted);
}

// In design mode only the outline is drawn, in the mixed shadow and face colour; the interior at
// (10,10) stays unpainted.
TEST_F(OfficeXPPaint, DesignTimeButtonIsOnlyAFrame) {
    TTKXItemInfo item = Button();
    item.ItemOptions |= tio::DesignMode;
    const QImage image =
        Paint({20, 20}, [&](QPainter& c) { theme_->DrawButton(c, QRect(0, 0, 20, 20), item); });
    EXPECT_EQ(PixelColor(image, 0, 0), WeightedMix(clBtnShadow, clBtnFace, 100));
    EXPECT_EQ(PixelColor(image, 10, 10), kUnpainted);
}

// The window is the 100 x 40 client plus a 2-pixel border on each side, with a caption of
// SmallCaptionHeight - 1 rows. Each pass picks floatingToolbar row 0 when active and row 1 when
// not. Streaming active into each check names the failing pass.
TEST_F(OfficeXPPaint, FloatingCaptionFollowsTheWindowsActiveState) {
    TTKXFloatingWindowInfo info;
    info.ViewType = tvt::NormalToolbar | tvt::Floating;
    info.ClientWidth = 100;
    info.ClientHeight = 40;
    info.ShowCaption = true;
    info.FloatingBorderSize = QPoint(2, 2);
    info.RedrawPart = tfp::Border | tfp::Caption | tfp::CloseButton;
    info.CloseButtonState = tcb::Shown;
    const int caption = KitSettings().SmallCaptionHeight() - 1;
    const QRect window(0, 0, 104, 44 + caption);
    for (const bool active : {true, false}) {
        info.Active = active;
        const QImage image =
            Paint(window.size(), [&](QPainter& c) { theme_->DrawFloatingCaption(c, window, info); });
        const TTKXFloatingColors& row = Colors().floatingToolbar[active ? 0 : 1];
        // Column 0 is the outer ring. Point (3, caption) lies in the caption fill, and the row two
        // below it shows the view colour. Point (50,30) is taken to lie in the client area, which
        // this call does not paint.
        EXPECT_EQ(PixelColor(image, 0, 20), row.border) << active;
        EXPECT_EQ(PixelColor(image, 1, 20), theme_->ViewColor(info.ViewType))
            << active;                                            // the outline inside the ring
        EXPECT_EQ(PixelColor(image, 1, 1), row.border) << active; // its corner cut
        EXPECT_EQ(PixelColor(image, 3, caption), row.captionFill) << active;
        EXPECT_EQ(PixelColor(image, 3, 2 + caption), theme_->ViewColor(info.ViewType)) << active;
        EXPECT_EQ(PixelColor(image, 50, 30), kUnpainted) << active; // the client area is left alone
    }
}

// The list holds one red 16 x 16 image at index 0, placed at x and y 4..19.
TEST_F(OfficeXPPaint, ImagesFadeAtRestAndLiftWhenHot) {
    TTKCustomImageList images(16, 16);
    QPixmap red(16, 16);
    red.fill(Qt::red);
    images.Add(red);
    const QRect place(4, 4, 16, 16);
    // The 24 x 24 canvas leaves room for the shadow one pixel beyond the place's bottom-right
    // corner.
    const auto paintImage = [&](const TTKXItemInfo& info) {
        return Paint({24, 24}, [&](QPainter& c) { theme_->DrawImage(c, place, 0, images, info); });
    };
    // At rest: blended with the window colour, 178 of 255 the image's.
    const QImage rest = paintImage(Button());
    EXPECT_EQ(PixelColor(rest, 10, 10), RGBColor(254, 76, 76));
    // Hot: the image itself, one pixel up-left, its shadow one pixel down-right.
    TTKXItemInfo hot = Button();
    hot.HoverKind = HoverEnabled;
    const QImage lifted = paintImage(hot);
    EXPECT_EQ(PixelColor(lifted, 3, 3), RGBColor(255, 0, 0));
    EXPECT_EQ(PixelColor(lifted, 18, 18), RGBColor(255, 0, 0));
    EXPECT_EQ(PixelColor(lifted, 4, 20), kUnpainted);
    EXPECT_NE(PixelColor(lifted, 20, 20), kUnpainted);
    EXPECT_NE(PixelColor(lifted, 20, 20), RGBColor(255, 0, 0));
    // Disabled: never the image's own colour.
    TTKXItemInfo disabled = Button();
    disabled.Enabled = 0;
    EXPECT_NE(PixelColor(paintImage(disabled), 10, 10), RGBColor(255, 0, 0));
}

} // namespace
} // namespace quarn
