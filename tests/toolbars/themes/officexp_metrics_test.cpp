// The OfficeXP look's rows of the metric tables.
#include "OfficeXPPalette.h"
#include "toolbars/themes/TTKXOfficeXPThemeMetrics.h"
#include "toolbars/themes/TTKXOfficeXPThemeParts.h"

#include <gtest/gtest.h>

namespace quarn {
namespace {

TEST(OfficeXPMetrics, IntegerMetricsByIndex) {
    // Each pair is an index and its expected value. The indices 11, 50 and 99 have no entry and
    // give -1.
    const std::pair<int, int> expected[] = {
        {10, 12}, {20, 8}, {21, 3}, {30, 3}, {31, 1}, {32, 0}, {33, 8},  {34, 3},  {35, 3},  {36, 2},
        {37, 2},  {40, 6}, {60, 1}, {61, 2}, {62, 2}, {64, 0}, {65, 14}, {11, -1}, {50, -1}, {99, -1},
    };
    for (const auto& [index, value] : expected) {
        EXPECT_EQ(OfficeXPIntegerMetric(index), value) << index;
    }
}

TEST(OfficeXPMetrics, BooleanMetricsAndMargins) {
    EXPECT_TRUE(OfficeXPBooleanMetric(1));
    // Indices 1 and 3 are true; 2 and 4 are false.
    EXPECT_FALSE(OfficeXPBooleanMetric(2)); // never visual styles
    EXPECT_TRUE(OfficeXPBooleanMetric(3));
    EXPECT_FALSE(OfficeXPBooleanMetric(4));
    // Index 1 gives 2 on all four sides; index 3 gives 1,3,1,1.
    EXPECT_EQ(OfficeXPElementMargins(1), (std::array<int, 4>{2, 2, 2, 2}));
    EXPECT_EQ(OfficeXPElementMargins(3), (std::array<int, 4>{1, 3, 1, 1}));
}

TEST(OfficeXPMetrics, ViewBorders) {
    // The frame size of 4 by 5 is passed in. Every type in the table with 0x0800 set gets the
    // frame less one each way (3 by 4), 0x2001 gets 1 by 2, type 0 gets no border, and the rest
    // get 2 by 2.
    const QSize frame(4, 5);
    const struct {
        std::uint32_t viewType;
        QSize border;
    } cases[] = {
        {0x1001 | 0x0800 | 0x0400, {3, 4}}, // floating: the system frame less 1
        {0x1001 | 0x0800, {3, 4}},
        {0x4000 | 0x0800, {3, 4}},
        {0x1001, {2, 2}},
        {0x1002, {2, 2}},
        {0x1001 | 0x0200, {2, 2}},
        {0x4000, {2, 2}},
        {0x2001, {1, 2}}, // a pop-up menu is a pixel narrower across
        {0x2002, {2, 2}},
        {0x2004, {2, 2}},
        {0x2008, {2, 2}},
        {0x0000, {0, 0}},
    };
    for (const auto& c : cases) {
        // The message prints the view type in hex.
        EXPECT_EQ(OfficeXPViewBorder(c.viewType, frame), c.border) << std::hex << c.viewType;
    }
}

TEST(OfficeXPMetrics, ViewColoursPerViewType) {
    const test::ClassicPalette palette;
    const TTKXOfficeXPColors colors = ComputeOfficeXPColors(false, 32);
    const struct {
        std::uint32_t viewType;
        TColor color;
    } cases[] = {
        {0x1002, colors.barColor},
        {0x1002 | 0x0800, colors.barColor},
        {0x1001, colors.toolbarBackground},
        {0x1001 | 0x0800 | 0x0400, colors.toolbarBackground},
        {0x2001, colors.popupBackground},
        {0x2008, colors.popupBackground},
        {0x2002, clWindow},
        {0x2004, colors.popupBackground},
        {0x4000, colors.panelBackground},
        {0x0000, clBtnFace},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OfficeXPViewColor(c.viewType, colors), c.color) << std::hex << c.viewType;
    }
    // The bar and toolbar colours must differ, or the rows that tell them apart would prove
    // nothing.
    EXPECT_NE(colors.barColor, colors.toolbarBackground);
}

TEST(OfficeXPMetrics, ItemStatesPickTheirTableRows) {
    const struct {
        bool enabled;
        int hover;
        bool parent;
        bool pushed;
        bool checked;
        int state;
    } toolbar[] = {
        {true, 0, false, false, false, oxsNormal},    {true, 2, false, false, false, oxsHot},
        {true, 0, false, false, true, oxsChecked},    {true, 2, false, false, true, oxsCheckedHot},
        {true, 2, false, true, true, oxsPushed},      {true, 2, true, true, false, oxsPopupParent},
        {false, 0, false, false, false, oxsDisabled}, {false, 1, false, false, false, oxsDisabledHot},
        {false, 2, true, true, true, oxsDisabled},
    };
    for (const auto& c : toolbar) {
        // The message streams the five inputs in order.
        EXPECT_EQ(OfficeXPToolbarState(c.enabled, c.hover, c.parent, c.pushed, c.checked), c.state)
            << c.enabled << c.hover << c.parent << c.pushed << c.checked;
    }
    EXPECT_EQ(OfficeXPPopupState(true, 0), oxpNormal);
    EXPECT_EQ(OfficeXPPopupState(true, 2), oxpHot);
    EXPECT_EQ(OfficeXPPopupState(false, 0), oxpDisabled);
    // For a pop-up item, a disabled item with hover 2 stays disabled, and only hover 1 gives the
    // disabled-hot state.
    EXPECT_EQ(OfficeXPPopupState(false, 2), oxpDisabled);
    EXPECT_EQ(OfficeXPPopupState(false, 1), oxpDisabledHot);
}

} // namespace
} // namespace quarn
