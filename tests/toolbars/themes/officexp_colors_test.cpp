// The OfficeXP look's colour cache and item tables, worked out by hand from a fixed classic palette.
#include "OfficeXPPalette.h"
#include "toolbars/themes/TTKXOfficeXPThemeColors.h"

#include <gtest/gtest.h>

namespace quarn {
namespace {

using test::ClassicPalette;
using test::Grey;

// The palette object stays alive while the colours are computed. The first argument is false (the
// plain case, not the low-colour one) and the second is 32.
TEST(OfficeXPColors, DerivedFromTheClassicPalette) {
    const ClassicPalette palette;
    const TTKXOfficeXPColors c = ComputeOfficeXPColors(false, 32);
    // The same selection colour is expected for the selection entry, the hot toolbar item and the
    // hot pop-up item.
    const TColor selection = RGBColor(179, 179, 217);
    const struct {
        const char* entry;
        TColor actual;
        TColor expected;
    } cases[] = {
        {"bar", c.barColor, RGBColor(212, 208, 200)},
        {"toolbar", c.toolbarBackground, RGBColor(219, 216, 209)},
        {"popup", c.popupBackground, RGBColor(249, 248, 247)},
        {"panel", c.panelBackground, RGBColor(249, 248, 247)},
        {"popup frame", c.popupFrame, Grey(102)},
        {"selection", c.selection, selection},
        {"popup separator", c.popupSeparator, Grey(166)},
        {"toolbar separator", c.toolbarSeparator, Grey(166)},
        {"grip", c.grip, Grey(160)},
        {"dark selection", c.darkSelectionTint, RGBColor(134, 134, 163)},
        {"floating border", c.floatingToolbar[0].border, Grey(109)},
        {"floating caption", c.floatingToolbar[0].captionFill, Grey(128)},
        {"floating text", c.floatingToolbar[0].captionText, clWhite},
        {"inactive border", c.floatingToolbar[1].border, Grey(109)},
        {"inactive caption", c.floatingToolbar[1].captionFill, RGBColor(212, 208, 200)},
        {"panel caption text", c.floatingPanel[0].captionText, clBlack},
        {"normal text", c.toolbarItems[oxsNormal].text, clBlack},
        {"checked fill", c.toolbarItems[oxsChecked].fill, RGBColor(211, 209, 218)},
        {"checked frame", c.toolbarItems[oxsChecked].frame, RGBColor(0, 0, 128)},
        {"pushed fill", c.toolbarItems[oxsPushed].fill, RGBColor(128, 128, 192)},
        {"pushed text", c.toolbarItems[oxsPushed].text, clWhite},
        {"hot fill", c.toolbarItems[oxsHot].fill, selection},
        {"hot text", c.toolbarItems[oxsHot].text, clBlack},
        {"hot frame", c.toolbarItems[oxsHot].frame, RGBColor(0, 0, 128)},
        {"disabled hot text", c.toolbarItems[oxsDisabledHot].text, Grey(141)},
        {"parent fill", c.toolbarItems[oxsPopupParent].fill, RGBColor(219, 216, 209)},
        {"parent frame", c.toolbarItems[oxsPopupParent].frame, Grey(102)},
        {"popup disabled text", c.popupItems[oxpDisabled].text, Grey(166)},
        {"popup hot fill", c.popupItems[oxpHot].fill, selection},
        {"popup disabled hot fill", c.popupItems[oxpDisabledHot].fill, RGBColor(249, 248, 247)},
    };
    for (const auto& entry : cases) {
        // A mismatch prints the entry's name and the actual colour in hex.
        EXPECT_EQ(entry.actual, entry.expected) << entry.entry << " " << std::hex << entry.actual;
    }
    // Unpainted parts stay unpainted.
    EXPECT_EQ(c.toolbarItems[oxsNormal].fill, clNone);
    EXPECT_EQ(c.toolbarItems[oxsDisabled].frame, clNone);
    EXPECT_EQ(c.popupItems[oxpNormal].fill, clNone);
}

TEST(OfficeXPColors, ContrastPushesColoursTooCloseToTheirBackground) {
    const ClassicPalette palette;
    const TTKXOfficeXPColors c = ComputeOfficeXPColors(false, 32);
    // The status-bar blend sits too close to the face and is moved lighter, away from it.
    const TColor blend = PercentMix(clWindow, clBtnFace, 30);
    // The mix of window and face at 30 comes out as 225,222,217. The status-bar colour must differ
    // from it, lie more than 29.5 from the face, and be brighter than the mix.
    EXPECT_EQ(blend, RGBColor(225, 222, 217));
    EXPECT_NE(c.statusBar, blend);
    EXPECT_GT(ColorDistance(c.statusBar, clBtnFace), 29.5F);
    EXPECT_GT(Luminance(c.statusBar), Luminance(blend));
}

TEST(OfficeXPColors, LowColourTakesThePlainSystemColours) {
    const ClassicPalette palette;
    // With the low-colour flag and 8 as the second argument, each entry is a plain system colour
    // and no blend is made.
    const TTKXOfficeXPColors c = ComputeOfficeXPColors(true, 8);
    EXPECT_EQ(c.barColor, clBtnFace);
    EXPECT_EQ(c.toolbarBackground, clBtnFace);
    EXPECT_EQ(c.popupBackground, clWindow);
    EXPECT_EQ(c.panelBackground, clWindow);
    EXPECT_EQ(c.popupFrame, clBtnText);
    EXPECT_EQ(c.popupSeparator, clBtnShadow);
    EXPECT_EQ(c.toolbarSeparator, clBtnShadow);
    EXPECT_EQ(c.grip, clBtnText);
    EXPECT_EQ(c.darkSelectionTint, clBtnFace);
    EXPECT_EQ(c.statusBar, clBtnShadow);
    for (const auto& row : c.floatingToolbar) {
        EXPECT_EQ(row.border, clBtnShadow);
        EXPECT_EQ(row.captionFill, clBtnShadow);
        EXPECT_EQ(row.captionText, clBtnHighlight);
    }
    for (const auto& row : c.floatingPanel) {
        EXPECT_EQ(row.captionFill, clBtnFace);
        EXPECT_EQ(row.captionText, clBtnText);
    }
    // There is one row per toolbar state index from 0 to 7, given as fill, text, frame. The first
    // two rows leave fill and frame undrawn.
    const TTKXItemStateColors toolbar[] = {
        {clNone, clBtnText, clNone},
        {clNone, clBtnShadow, clNone},
        {clWindow, clWindowText, clHighlight},
        {clHighlight, clHighlightText, clHighlight},
        {clWindow, clWindowText, clHighlight},
        {clWindow, clBtnShadow, clHighlight},
        {clHighlight, clHighlightText, clHighlight},
        {clBtnFace, clBtnText, clBtnText},
    };
    // The message names the state index that failed.
    for (int state = 0; state < 8; ++state) {
        EXPECT_EQ(c.toolbarItems[state].fill, toolbar[state].fill) << state;
        EXPECT_EQ(c.toolbarItems[state].text, toolbar[state].text) << state;
        EXPECT_EQ(c.toolbarItems[state].frame, toolbar[state].frame) << state;
    }
    EXPECT_EQ(c.popupItems[oxpDisabledHot].text, clGrayText);
    EXPECT_EQ(c.popupItems[oxpHot].frame, clHighlight);
}

TEST(OfficeXPColors, DerivedColoursAreBroughtToTheScreensColours) {
    const ClassicPalette palette;
    // A 12-bit screen is not low colour, yet it shows only the standard colours.
    const TTKXOfficeXPColors c = ComputeOfficeXPColors(false, 12);
    // The derived toolbar background is snapped to 192 grey and the pop-up background to white.
    // The normal fill stays undrawn.
    EXPECT_EQ(c.toolbarBackground, RGBColor(192, 192, 192));
    EXPECT_EQ(c.popupBackground, clWhite);
    EXPECT_EQ(c.toolbarItems[oxsNormal].fill, clNone);
}

} // namespace
} // namespace quarn
