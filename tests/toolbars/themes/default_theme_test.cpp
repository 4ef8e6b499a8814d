// The Default and Stripes themes: their metric tables, colours and the pixels of their small parts.
#include "ThemeFixture.h"

#include "toolbars/themes/TTKXDefaultShapes.h"

#include <QPainter>
#include <functional>
#include <memory>

namespace quarn::test {
namespace {

using DefaultThemeTest = ThemeFixture;

// Each row is an index with its Default and Stripes value. Indexes outside the tables, such as 11,
// 50, 99, 0 and -5, give -1 from both themes.
TEST_F(DefaultThemeTest, IntegerMetricsFollowTheTables) {
    TTKXDefaultTheme defaults;
    TTKXStripesTheme stripes;
    const struct {
        int index;
        int defaultValue;
        int stripesValue;
    } rows[] = {{10, 11, 12}, {20, 8, 8},   {21, 3, 3},   {30, 2, 2},  {31, 0, 0},   {32, 1, 1},
                {33, 2, 2},   {34, 3, 3},   {35, -1, -1}, {36, 2, 1},  {37, 4, 2},   {40, 6, 6},
                {60, 2, 1},   {61, 2, 2},   {62, 1, 2},   {64, 4, 4},  {65, 13, 14}, {11, -1, -1},
                {50, -1, -1}, {99, -1, -1}, {0, -1, -1},  {-5, -1, -1}};
    for (const auto& row : rows) {
        EXPECT_EQ(defaults.IntegerMetric(row.index), row.defaultValue) << "Default " << row.index;
        EXPECT_EQ(stripes.IntegerMetric(row.index), row.stripesValue) << "Stripes " << row.index;
    }
}

TEST_F(DefaultThemeTest, BooleanMetricsAndShadowKinds) {
    TTKXDefaultTheme defaults;
    TTKXStripesTheme stripes;
    for (const bool styles : {false, true}) {
        SetStyles(styles);
        // StylesOpen is true only when styles were enabled and the platform reports an active
        // theme, as the next check requires.
        const bool open = KitShared().StylesOpen;
        EXPECT_EQ(open, styles && IsThemeActive());
        EXPECT_FALSE(defaults.BooleanMetric(tbm::SubmenuOverlapsParent));
        // Default's visual-styles flag follows StylesOpen, while Stripes answers false for indexes
        // 1 to 4 in both passes.
        EXPECT_EQ(defaults.BooleanMetric(tbm::UsesVisualStyles), open);
        EXPECT_FALSE(defaults.BooleanMetric(tbm::Flag3));
        EXPECT_FALSE(defaults.BooleanMetric(4));
        for (const int index : {1, 2, 3, 4}) {
            EXPECT_FALSE(stripes.BooleanMetric(index)) << index << " styles " << styles;
        }
    }
    // Default leaves the popup shadow to the system, while Stripes draws its own.
    EXPECT_EQ(defaults.PopupShadowKind(), ShadowSystem);
    EXPECT_EQ(stripes.PopupShadowKind(), ShadowOwn);
}

TEST_F(DefaultThemeTest, BordersMarginsAndOffsetsPerViewType) {
    TTKXDefaultTheme defaults;
    TTKXStripesTheme stripes;
    const struct {
        std::uint32_t viewType;
        QPoint defaultBorder;
        QPoint stripesBorder;
        TTKXMargins margins;
    } rows[] = {
        {tvt::NormalToolbar | tvt::Floating, {3, 3}, {3, 3}, {4, 4, 2, 1}},
        {tvt::NormalToolbar | tvt::Floating | tvt::Resizable, {4, 4}, {4, 4}, {4, 4, 2, 1}},
        {tvt::MenuBar | tvt::Floating, {3, 3}, {3, 3}, {4, 4, 2, 1}},
        {tvt::Panel | tvt::Floating, {3, 3}, {3, 3}, {}},
        {tvt::NormalToolbar, {2, 2}, {2, 2}, {}},
        {tvt::MenuBar, {2, 2}, {2, 2}, {}},
        {tvt::NormalToolbar | tvt::ItemsOpaque, {2, 2}, {2, 2}, {}},
        {tvt::Panel, {2, 2}, {2, 2}, {}},
        {tvt::PopupMenu, {3, 3}, {3, 3}, {}},
        {tvt::ChevronMenu, {3, 3}, {3, 3}, {}},
        {tvt::ToolboxPopup, {3, 3}, {3, 3}, {}},
        {tvt::ListBox, {1, 1}, {2, 2}, {}},
        {0, {0, 0}, {0, 0}, {}},
    };
    // Floating bars and menus get border 3 (4 when resizable) and margins 4, 4, 2, 1, while a
    // floating panel gets no margins. Docked views get border 2, popups 3, a list box 1 in Default
    // and 2 in Stripes, and view type 0 gets nothing.
    for (const auto& row : rows) {
        EXPECT_EQ(defaults.ViewBorder(row.viewType), row.defaultBorder) << std::hex << row.viewType;
        EXPECT_EQ(stripes.ViewBorder(row.viewType), row.stripesBorder) << std::hex << row.viewType;
        for (const TTKXTheme* theme :
             {static_cast<const TTKXTheme*>(&defaults), static_cast<const TTKXTheme*>(&stripes)}) {
            const TTKXMargins margins = theme->ViewMargins(row.viewType);
            EXPECT_EQ(margins.LeftWidth, row.margins.LeftWidth) << std::hex << row.viewType;
            EXPECT_EQ(margins.RightWidth, row.margins.RightWidth) << std::hex << row.viewType;
            EXPECT_EQ(margins.TopHeight, row.margins.TopHeight) << std::hex << row.viewType;
            EXPECT_EQ(margins.BottomHeight, row.margins.BottomHeight) << std::hex << row.viewType;
        }
    }

    TTKXItemInfo item = ItemInfo(tvt::NormalToolbar, true, HoverEnabled);
    EXPECT_EQ(defaults.ImageOffset(item, nullptr), QPoint(0, 0));
    item.Pushed = 1;
    // A hot item's image stays put; once pushed, Default moves it by (1, 1).
    EXPECT_EQ(defaults.ImageOffset(item, nullptr), QPoint(1, 1));
    item.Pushed = 0;
    item.Selected = 1;
    // Stripes moves the image of a selected item by (1, 1) as well.
    EXPECT_EQ(stripes.ImageOffset(item, nullptr), QPoint(1, 1));
}

TEST_F(DefaultThemeTest, ElementMarginsAreClassicWithoutStylesAndTheStylesContentWithThem) {
    TTKXDefaultTheme defaults;
    TTKXStripesTheme stripes;
    const auto same = [](const TTKXMargins& m, int l, int r, int t, int b) {
        return m.LeftWidth == l && m.RightWidth == r && m.TopHeight == t && m.BottomHeight == b;
    };
    for (const TTKXTheme* theme :
         {static_cast<const TTKXTheme*>(&defaults), static_cast<const TTKXTheme*>(&stripes)}) {
        EXPECT_TRUE(same(theme->ElementMargins(ElementButton), 2, 2, 2, 2));
        EXPECT_TRUE(same(theme->ElementMargins(ElementStatusPanel), 1, 3, 1, 1));
    }
    SetStyles(true);
    // GTEST_SKIP ends the test when enabling styles leaves them closed, so the styled checks run
    // only where the platform style offers them.
    if (!KitShared().StylesOpen) {
        GTEST_SKIP() << "the application style is the classic one";
    }
    // Stripes never asks the styles; Default takes the room the style leaves inside a panel.
    EXPECT_TRUE(same(stripes.ElementMargins(ElementStatusPanel), 1, 3, 1, 1));
    // Only that the room is non-negative and the same on left and right is checked, because the
    // amounts come from the style in use.
    const TTKXMargins styled = defaults.ElementMargins(ElementStatusPanel);
    EXPECT_GE(styled.LeftWidth, 0);
    EXPECT_EQ(styled.LeftWidth, styled.RightWidth);
}

TEST_F(DefaultThemeTest, ViewColorsPerViewType) {
    // The flat menu style is set before either theme is made and before Stripes' Setup runs.
    TTKXNexus::Instance().SetFlatMenuStyle(fmsAuto);
    TTKXDefaultTheme defaults;
    TTKXStripesTheme stripes;
    // Setup runs first because the table reads Stripes' PanelColor.
    stripes.Setup();
    const TTKXSharedColors& shared = KitShared();
    // Default's panel colour is the toolbar colour mixed towards the window colour with weight 64.
    const TColor panelMix = WeightedMixNearest(shared.ToolbarColor, clWindow, 64);
    const struct {
        std::uint32_t viewType;
        TColor defaultColor;
        TColor stripesColor;
    } rows[] = {
        {tvt::NormalToolbar, shared.ToolbarColor, clBtnFace},
        {tvt::MenuBar, shared.ToolbarColor, clBtnFace},
        {tvt::NormalToolbar | tvt::Floating, shared.ToolbarColor, clBtnFace},
        {tvt::PopupMenu, shared.PopupColor, shared.PopupColor},
        {tvt::ChevronMenu, shared.PopupColor, shared.PopupColor},
        {tvt::ListBox, clWindow, clWindow},
        {tvt::ToolboxPopup, shared.ToolbarColor, shared.ToolbarColor},
        {tvt::Popup, shared.ToolbarColor, shared.ToolbarColor},
        {tvt::Panel, panelMix, stripes.PanelColor()},
        {0, shared.ToolbarColor, shared.ToolbarColor},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(defaults.ViewColor(row.viewType), row.defaultColor) << std::hex << row.viewType;
        EXPECT_EQ(stripes.ViewColor(row.viewType), row.stripesColor) << std::hex << row.viewType;
    }
    // The menu colours differ from the toolbar's so the table tells them apart.
    EXPECT_EQ(shared.PopupColor, clMenu);
}

// Paints into a blank image and gives it back.
template <typename Paint> QImage Painted(int width, int height, Paint paint) {
    QImage image = BlankImage(width, height);
    QPainter painter(&image);
    paint(painter);
    // The painter is ended before the image is returned, so all of its drawing is in the copy.
    painter.end();
    return image;
}

TEST_F(DefaultThemeTest, StatePartsOfOtherKindsDrawNothing) {
    TTKXDefaultTheme defaults;
    TTKXStripesTheme stripes;
    for (const bool styles : {false, true}) {
        SetStyles(styles);
        for (TTKXTheme* theme : {static_cast<TTKXTheme*>(&defaults), static_cast<TTKXTheme*>(&stripes)}) {
            for (const int flags : {0, tsp::Checked, tsp::Hot | tsp::Pressed, tsp::Disabled | tsp::Mixed}) {
                const QImage image = Painted(16, 16, [&](QPainter& painter) {
                    // Part 3 must leave the image blank for every flag mix, with styles on or off,
                    // in both themes.
                    theme->DrawStatePart(painter, QRect(1, 1, 13, 13), 3, flags);
                });
                EXPECT_TRUE(ColorsIn(image).empty()) << "flags " << flags << " styles " << styles;
            }
            // A check box itself does paint, so the probe would see a drawing.
            const QImage box = Painted(16, 16, [&](QPainter& painter) {
                theme->DrawStatePart(painter, QRect(1, 1, 13, 13), StatePartCheckBox, tsp::Checked);
            });
            EXPECT_FALSE(ColorsIn(box).empty());
        }
    }
}

TEST_F(DefaultThemeTest, CheckMarkCarriesAHighlightLineWhenEnabledAndIsOneGreyTickWhenNot) {
    TTKXDefaultTheme defaults;
    const QRect rect(0, 0, 16, 16); // centre (8, 8)
    const QImage enabled = Painted(16, 16, [&](QPainter& painter) {
        defaults.DrawCheckMark(painter, rect, ItemInfo(tvt::PopupMenu, true));
    });
    // The enabled mark uses exactly two colours: button text for the tick and button highlight for
    // its line.
    EXPECT_EQ(ColorsIn(enabled), (std::set<TColor>{Sys(clBtnText), Sys(clBtnHighlight)}));
    // The tick's lower left end, and the highlight one pixel outside below it.
    EXPECT_EQ(PixelColor(enabled, 8 - 3, 8 + 1), Sys(clBtnText));
    EXPECT_EQ(PixelColor(enabled, 8 - 1, 8 + 4), Sys(clBtnHighlight));
    // A second highlight pixel, at (12, 7), mirrors (7, 12) across the diagonal.
    EXPECT_EQ(PixelColor(enabled, 8 + 4, 8 - 1), Sys(clBtnHighlight));

    const QImage disabled = Painted(16, 16, [&](QPainter& painter) {
        defaults.DrawCheckMark(painter, rect, ItemInfo(tvt::PopupMenu, false));
    });
    EXPECT_EQ(ColorsIn(disabled), (std::set<TColor>{Sys(clGrayText)}));
    EXPECT_EQ(PixelColor(disabled, 8 - 3, 8 + 1), Sys(clGrayText));
    // The disabled mark has no highlight line, so the pixel that held it stays blank.
    EXPECT_EQ(disabled.pixel(8 - 1, 8 + 4), kBlank);
}

TEST_F(DefaultThemeTest, PageScrollTriangleWithStylesIsButtonTextWhateverPenTheCanvasHeld) {
    SetStyles(true);
    if (!KitShared().StylesOpen) {
        GTEST_SKIP() << "the application style is the classic one";
    }
    TTKXDefaultTheme defaults;
    const QRect rect(0, 0, 24, 16);
    for (const int type : {PageScrollUp, PageScrollDown, PageScrollLeft, PageScrollRight}) {
        for (const bool hot : {false, true}) {
            const QImage image = Painted(24, 16, [&](QPainter& painter) {
                // The last thing drawn left the face's own colour in the pen.
                painter.setPen(ToQColor(clBtnFace));
                defaults.DrawPageScrollButton(painter, rect, type, hot);
            });
            const std::array<QPoint, 3> triangle = PageScrollTriangle(rect, type);
            // The integer centroid of the three corners lies inside the triangle. For the up
            // triangle of a 24 x 16 rect, (6, 11), (18, 11) and (12, 5), it is (12, 9).
            const QPoint inside = (triangle[0] + triangle[1] + triangle[2]) / 3;
            EXPECT_EQ(PixelColor(image, inside.x(), inside.y()), Sys(clBtnText))
                << "type " << type << " hot " << hot;
        }
    }
}

TEST_F(DefaultThemeTest, WithStylesFloatingCaptionsAndEditButtonsComeFromTheStyleLayer) {
    SetStyles(true);
    if (!KitShared().StylesOpen) {
        GTEST_SKIP() << "the application style is the classic one";
    }
    // Style handles for the window and combo box elements, which draw the reference layers below.
    const TThemeData* window = TTKXNexus::Instance().StyleHandle(TThemedElement::teWindow);
    const TThemeData* combo = TTKXNexus::Instance().StyleHandle(TThemedElement::teComboBox);
    ASSERT_NE(window, nullptr);
    ASSERT_NE(combo, nullptr);
    TTKXDefaultTheme defaults;
    const auto layer = [](const TThemeData& theme, int part, int state, const QRect& rect, QSize size) {
        QImage image = BlankImage(size.width(), size.height());
        QPainter painter(&image);
        DrawThemeBackground(theme, painter, part, state, rect);
        return image;
    };

    // A floating window 120 x 40 inside a 3-pixel border, with a 14-pixel caption and a close button.
    TTKXFloatingWindowInfo info;
    info.ClientWidth = 120;
    info.ClientHeight = 40;
    info.ShowCaption = true;
    info.FloatingBorderSize = QPoint(3, 3);
    info.CloseButtonState = tcb::Shown | tcb::Hot;
    info.RedrawPart = tfp::Border | tfp::Caption | tfp::CloseButton;
    // Height 3 + 14 + 40 + 3 = 60 (border, caption, client, border); width 120 + 2 × 3 = 126.
    const QRect rect(0, 0, 126, 3 + 14 + 40 + 3);
    const QRect bar(0, 0, 126, 3 + 14);
    // The reference close button is drawn one pixel inside the rect the theme reports for it.
    const QRect close = defaults.FloatingCloseButtonRect(info, true).adjusted(1, 1, -1, -1);
    for (const bool active : {true, false}) {
        info.Active = active;
        const QImage themed = Painted(rect.width(), rect.height(), [&](QPainter& painter) {
            defaults.DrawFloatingCaption(painter, rect, info);
        });
        // The caption and left frame use state 1 when active and 2 when not; the hot close button
        // is compared with state 2 in both passes.
        const QImage caption = layer(*window, WP_SMALLCAPTION, active ? 1 : 2, bar, rect.size());
        const QImage button = layer(*window, WP_SMALLCLOSEBUTTON, 2, close, rect.size());
        const QImage left =
            layer(*window, WP_SMALLFRAMELEFT, active ? 1 : 2, QRect(0, 17, 3, 40), rect.size());
        // (60, 8) lies in the caption bar, the button's centre in the close button, and (1, 30) in
        // the left border below the caption.
        EXPECT_EQ(themed.pixel(60, 8), caption.pixel(60, 8)) << active;
        EXPECT_EQ(themed.pixel(close.center().x(), close.center().y()),
                  button.pixel(close.center().x(), close.center().y()))
            << active;
        EXPECT_EQ(themed.pixel(1, 30), left.pixel(1, 30)) << active;
    }

    // A hot edit button is the combo box's drop-down button, a pixel larger on each side.
    const QRect buttonRect(2, 2, 14, 18);
    const QImage themedButton = Painted(18, 22, [&](QPainter& painter) {
        defaults.DrawEditButton(painter, buttonRect, 0, teb::Hot, ItemInfo(tvt::NormalToolbar, true));
    });
    // The whole image must equal the combo box layer.
    EXPECT_EQ(themedButton, layer(*combo, CP_DROPDOWNBUTTON, 2, buttonRect.adjusted(-1, -1, 1, 1), {18, 22}));
}

TEST_F(DefaultThemeTest, WithStylesToolbarButtonsSeparatorsAndGrippersComeFromTheStyleLayer) {
    SetStyles(true);
    if (!KitShared().StylesOpen) {
        GTEST_SKIP() << "the application style is the classic one";
    }
    TTKXDefaultTheme defaults;
    const TTKXItemInfo plain = ItemInfo(tvt::NormalToolbar, true);
    const TTKXItemInfo hot = ItemInfo(tvt::NormalToolbar, true, HoverEnabled);
    // A docked toolbar with a single drag handle: the gripper is 6 pixels wide in the middle of its strip.
    TTKXWindowInfo window;
    window.ViewType = tvt::NormalToolbar;
    window.AllowDrag = true;
    window.DragHandleStyle = dhSingle;
    window.ClientWidth = 120;
    window.ClientHeight = 22;
    const QRect strip = defaults.DockedHandleStrip(window);
    // For a strip 10 pixels wide starting at x = 2, the gripper starts at 2 + (10 - 6) / 2 = 4.
    const QRect gripper(strip.left() + (strip.width() - 6) / 2, strip.top(), 6, strip.height());
    const QRect button(0, 0, 24, 22);
    const QRect across(0, 0, 8, 22);
    const QRect along(0, 0, 22, 8);
    const struct {
        const char* name;
        std::function<void(QPainter&)> paint;
        TThemedElement element;
        int part;
        int state;
        QRect rect;
        QSize size;
    } cases[] = {
        {"hot button", [&](QPainter& p) { defaults.DrawButton(p, button, hot); }, TThemedElement::teToolBar,
         TP_BUTTON, 2, button, button.size()},
        {"separator of a horizontal bar",
         [&](QPainter& p) { defaults.DrawSeparator(p, across, false, false, plain); },
         TThemedElement::teToolBar, TP_SEPARATOR, 1, across, across.size()},
        {"separator of a vertical bar",
         [&](QPainter& p) { defaults.DrawSeparator(p, along, true, true, plain); }, TThemedElement::teToolBar,
         TP_SEPARATORVERT, 1, along, along.size()},
        {"gripper", [&](QPainter& p) { defaults.DrawToolbarNonClient(p, window); }, TThemedElement::teRebar,
         RP_GRIPPER, 0, gripper, QSize(130, 22)},
    };
    for (const auto& c : cases) {
        // Styles are switched back on for each case, because the end of the previous case switched
        // them off.
        SetStyles(true);
        const TThemeData* style = TTKXNexus::Instance().StyleHandle(c.element);
        ASSERT_NE(style, nullptr) << c.name;
        const QImage styled = Painted(c.size.width(), c.size.height(), c.paint);
        const QImage layer = Painted(c.size.width(), c.size.height(), [&](QPainter& painter) {
            DrawThemeBackground(*style, painter, c.part, c.state, c.rect);
        });
        // A non-empty image rules out both sides drawing nothing and still comparing equal.
        EXPECT_FALSE(ColorsIn(styled).empty()) << c.name;
        EXPECT_EQ(styled, layer) << c.name;
        SetStyles(false);
        // With styles off the same call must produce a different, classic image.
        EXPECT_NE(styled, Painted(c.size.width(), c.size.height(), c.paint))
            << c.name << ": the classic look";
    }
}

TEST(DefaultThemeShapes, PageScrollTrianglesPointTheirWay) {
    // A 24 x 16 button: centre (12, 8), S = 3/4 of min(12, 8) = 6.
    const QRect rect(0, 0, 24, 16);
    const struct {
        int type;
        std::array<QPoint, 3> points;
    } cases[] = {
        {PageScrollUp, {QPoint(6, 11), QPoint(18, 11), QPoint(12, 5)}},
        {PageScrollDown, {QPoint(6, 4), QPoint(18, 4), QPoint(12, 10)}},
        {PageScrollLeft, {QPoint(15, 2), QPoint(15, 14), QPoint(9, 8)}},
        {PageScrollRight, {QPoint(8, 2), QPoint(8, 14), QPoint(14, 8)}},
    };
    for (const auto& c : cases) {
        // With centre (12, 8) and S = 6, the up triangle's base spans x = 12 ± 6 at y = 11 and its
        // point sits at (12, 5).
        EXPECT_EQ(PageScrollTriangle(rect, c.type), c.points) << c.type;
    }
}

TEST(DefaultThemeShapes, ClassicGripLinesStartByHandleStyleAndCloseButton) {
    // One grip line starts at 2, or at 5 when the second argument is true.
    EXPECT_EQ(ClassicGripLineOffsets(false, false), (std::vector<int>{2}));
    EXPECT_EQ(ClassicGripLineOffsets(false, true), (std::vector<int>{5}));
    // With the first argument true there are two lines, at 2 and 5, which move to 3 and 6 when the
    // second argument is true as well.
    EXPECT_EQ(ClassicGripLineOffsets(true, false), (std::vector<int>{2, 5}));
    EXPECT_EQ(ClassicGripLineOffsets(true, true), (std::vector<int>{3, 6}));
}

} // namespace
} // namespace quarn::test
