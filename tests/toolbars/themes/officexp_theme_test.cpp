// The OfficeXP theme as the nexus selects it: its answers, its cache after system changes, and pixel
// probes of its painting.
#include "OfficeXPPalette.h"
#include "toolbars/items/TTKCustomImageList.h"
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

using test::ClassicPalette;

// The lower-case name checks that selection ignores case. The helper throws rather than using
// ASSERT, because gtest's ASSERT macros only work in functions that return void.
TTKXOfficeXPTheme& SelectOfficeXP() {
    RegisterOfficeXPTheme();
    SelectCurrentTheme("officexp");
    auto* theme = dynamic_cast<TTKXOfficeXPTheme*>(&CurrentTheme());
    if (theme == nullptr) {
        throw std::runtime_error("OfficeXP was not selected");
    }
    return *theme;
}

// With the default argument the item rests; pass a hover kind to make it hot or disabled-hot.
TTKXItemInfo ToolbarItem(std::uint8_t hover = HoverNone) {
    TTKXItemInfo info;
    info.ViewType = tvt::NormalToolbar;
    info.ItemOptions = tio::ToolbarStyle;
    info.Enabled = 1;
    info.HoverKind = hover;
    return info;
}

class OfficeXPTheme : public ::testing::Test {
protected:
    ClassicPalette palette_;
};

TEST_F(OfficeXPTheme, SelectedByNameInAnyCaseWithItsAnswers) {
    TTKXOfficeXPTheme& theme = SelectOfficeXP();
    EXPECT_EQ(CurrentThemeName(), "OfficeXP");
    EXPECT_EQ(theme.PopupShadowKind(), ShadowOwnExceptOwner);
    EXPECT_EQ(theme.IntegerMetric(tim::SplitBtnWidth), 12);
    // An index the theme does not know answers -1.
    EXPECT_EQ(theme.IntegerMetric(99), -1);
    EXPECT_TRUE(theme.BooleanMetric(tbm::SubmenuOverlapsParent));
    EXPECT_FALSE(theme.BooleanMetric(tbm::UsesVisualStyles));
    // Floating: the classic sizing (4) or fixed (3) frame less 1.
    EXPECT_EQ(theme.ViewBorder(tvt::NormalToolbar | tvt::Floating | tvt::Resizable), QPoint(3, 3));
    EXPECT_EQ(theme.ViewBorder(tvt::NormalToolbar | tvt::Floating), QPoint(2, 2));
    EXPECT_EQ(theme.ViewBorder(tvt::PopupMenu), QPoint(1, 2));
    // The four margins sum to zero, which shows a floating toolbar has none on any side.
    const TTKXMargins none = theme.ViewMargins(tvt::NormalToolbar | tvt::Floating);
    EXPECT_EQ(none.LeftWidth + none.RightWidth + none.TopHeight + none.BottomHeight, 0);
    const TTKXMargins panel = theme.ElementMargins(ElementStatusPanel);
    EXPECT_EQ(panel.RightWidth, 3);
    EXPECT_EQ(theme.ViewColor(tvt::NormalToolbar), RGBColor(219, 216, 209));
    EXPECT_EQ(theme.ViewColor(tvt::PopupMenu), RGBColor(249, 248, 247));
}

TEST_F(OfficeXPTheme, AScreenOf256ColoursGivesThePlainSystemColours) {
    SelectOfficeXP();
    // The depth is forced to 8 and DisplayChanged rebuilds the theme for it. The colours are then
    // checked against ComputeOfficeXPColors(true, 8).
    TTKXNexus::SetScreenDepthForTest(8);
    TTKXNexus::Instance().DisplayChanged();
    // A copy: the display change below makes the theme anew.
    const TTKXOfficeXPColors low = dynamic_cast<TTKXOfficeXPTheme&>(CurrentTheme()).Colors();
    // The test depth is set back to 0 before the second DisplayChanged, and the check below finds
    // the derived toolbar background again.
    TTKXNexus::SetScreenDepthForTest(0);
    TTKXNexus::Instance().DisplayChanged();
    const TTKXOfficeXPColors expected = ComputeOfficeXPColors(true, 8);
    EXPECT_EQ(low.toolbarBackground, clBtnFace);
    EXPECT_EQ(low.popupBackground, clWindow);
    EXPECT_EQ(low.toolbarItems[oxsHot].fill, expected.toolbarItems[oxsHot].fill);
    // Back on a full-colour screen the derivation returns.
    EXPECT_EQ(dynamic_cast<TTKXOfficeXPTheme&>(CurrentTheme()).Colors().toolbarBackground,
              RGBColor(219, 216, 209));
}

TEST_F(OfficeXPTheme, ItemColoursComeFromTheTablesOrTheView) {
    TTKXOfficeXPTheme& theme = SelectOfficeXP();
    const TColor selection = theme.Colors().selection;
    // A hot item takes the selection colour, and a resting one takes the toolbar's view colour.
    EXPECT_EQ(theme.ButtonColor(ToolbarItem(HoverEnabled)), selection);
    EXPECT_EQ(theme.ButtonColor(ToolbarItem()), theme.ViewColor(tvt::NormalToolbar));
    TTKXItemInfo popupItem = ToolbarItem(HoverEnabled);
    popupItem.ViewType = tvt::PopupMenu;
    popupItem.ItemOptions = 0;
    EXPECT_EQ(theme.ItemColor(popupItem), selection);
    // A disabled item under hover falls back to the pop-up background instead of the selection
    // colour.
    popupItem.Enabled = 0;
    popupItem.HoverKind = HoverDisabled;
    EXPECT_EQ(theme.ItemColor(popupItem), theme.Colors().popupBackground);
    // Opaque items: an unfilled state takes the toolbar background and a frame in the shadow colour.
    TTKXItemInfo opaque = ToolbarItem();
    opaque.ViewType |= tvt::ItemsOpaque;
    EXPECT_EQ(theme.ButtonColor(opaque), theme.Colors().toolbarBackground);
    const QImage image =
        Paint({20, 20}, [&](QPainter& c) { theme.DrawButton(c, QRect(0, 0, 20, 20), opaque); });
    // Column 0 is the frame and (5,5) is the fill.
    EXPECT_EQ(PixelColor(image, 0, 5), RGBColor(128, 128, 128));
    EXPECT_EQ(PixelColor(image, 5, 5), theme.Colors().toolbarBackground);
}

TEST_F(OfficeXPTheme, OnlyAHotUncheckedImageLifts) {
    TTKXOfficeXPTheme& theme = SelectOfficeXP();
    // Only the hot, enabled item with neither Selected nor Pushed set is offset by (-1,-1). Each
    // other case in the loop stays at (0,0).
    EXPECT_EQ(theme.ImageOffset(ToolbarItem(HoverEnabled), nullptr), QPoint(-1, -1));
    TTKXItemInfo checked = ToolbarItem(HoverEnabled);
    checked.Selected = 1;
    TTKXItemInfo pushed = ToolbarItem(HoverEnabled);
    pushed.Pushed = 1;
    TTKXItemInfo disabled = ToolbarItem(HoverDisabled);
    disabled.Enabled = 0;
    for (const TTKXItemInfo& info : {ToolbarItem(), checked, pushed, disabled}) {
        EXPECT_EQ(theme.ImageOffset(info, nullptr), QPoint(0, 0));
    }
}

TEST_F(OfficeXPTheme, StatePartsOtherThanBoxAndRadioDrawNothing) {
    TTKXOfficeXPTheme& theme = SelectOfficeXP();
    // For each of kinds 0, 3 and 7, all 256 pixels of the 16 x 16 canvas stay unpainted.
    for (int kind : {0, 3, 7}) {
        const QImage image = Paint(
            {16, 16}, [&](QPainter& c) { theme.DrawStatePart(c, QRect(0, 0, 16, 16), kind, tsp::Checked); });
        EXPECT_EQ(CountColor(image, kUnpainted), 256) << kind;
    }
    const QImage box = Paint({16, 16}, [&](QPainter& c) {
        theme.DrawStatePart(c, QRect(0, 0, 16, 16), StatePartCheckBox, tsp::Checked);
    });
    EXPECT_EQ(PixelColor(box, 1, 1), RGBColor(128, 128, 128)); // outline 1 pixel in
    EXPECT_EQ(PixelColor(box, 8, 8), clBlack);                 // the tick through the centre
}

TEST_F(OfficeXPTheme, TheMaximiseButtonShowsOnlyItsFace) {
    TTKXOfficeXPTheme& theme = SelectOfficeXP();
    const TTKXItemInfo hot = ToolbarItem(HoverEnabled);
    const QRect rect(0, 0, 18, 18);
    const QImage maximise =
        Paint({18, 18}, [&](QPainter& c) { theme.DrawMDIButton(c, rect, MdiMaximize, hot); });
    const TTKXItemStateColors& colors = theme.Colors().toolbarItems[oxsHot];
    // Every one of the 324 pixels is hot frame or hot fill, so the maximise button draws no glyph.
    // Each of the other three kinds draws some pixels in the text colour.
    EXPECT_EQ(CountColor(maximise, colors.frame) + CountColor(maximise, colors.fill), 18 * 18);
    for (int kind : {MdiClose, MdiMinimize, MdiRestore}) {
        const QImage glyph = Paint({18, 18}, [&](QPainter& c) { theme.DrawMDIButton(c, rect, kind, hot); });
        EXPECT_GT(CountColor(glyph, colors.text), 0) << kind;
    }
}

TEST_F(OfficeXPTheme, DockedFrameIsPlainOnAClassicFace) {
    TTKXOfficeXPTheme& theme = SelectOfficeXP();
    TTKXWindowInfo window;
    window.ViewType = tvt::NormalToolbar;
    window.BorderStyle = TTKBorderStyle::bsSingle;
    window.ClientWidth = 40;
    window.ClientHeight = 20;
    window.BorderSize = QPoint(2, 2);
    // The canvas is the 40 x 20 client plus a 2-pixel border. Row 0 is the flat border colour even
    // at the corner, and row 1 at x 10 stays unpainted.
    const QImage image = Paint({44, 24}, [&](QPainter& c) { theme.DrawToolbarNonClient(c, window); });
    EXPECT_EQ(PixelColor(image, 0, 0), RGBColor(212, 208, 200));
    EXPECT_EQ(PixelColor(image, 10, 0), RGBColor(212, 208, 200));
    EXPECT_EQ(PixelColor(image, 10, 1), kUnpainted);
}

// This is a plain TEST because the palette must be white, and it is built before the theme is
// selected.
TEST(OfficeXPThemeWhiteFace, AWhiteFaceSetsBothFlagsAndDithersTheDockedFrame) {
    const ClassicPalette palette(Qt::white);
    TTKXOfficeXPTheme& theme = SelectOfficeXP();
    EXPECT_TRUE(KitShared().WhiteFace);
    EXPECT_TRUE(KitShared().LowColorOrWhite);
    TTKXWindowInfo window;
    window.ViewType = tvt::NormalToolbar;
    window.BorderStyle = TTKBorderStyle::bsSingle;
    window.ClientWidth = 40;
    window.ClientHeight = 20;
    window.BorderSize = QPoint(2, 2);
    const QImage image = Paint({44, 24}, [&](QPainter& c) { theme.DrawToolbarNonClient(c, window); });
    const TColor view = theme.ViewColor(tvt::NormalToolbar);
    const TColor dither = theme.Colors().toolbarItems[oxsDisabled].text;
    EXPECT_EQ(PixelColor(image, 0, 0), view); // rounded corner
    // Neighbouring columns differ, and each is either toolbar background or the disabled text
    // colour, so row 0 alternates between the two.
    EXPECT_NE(PixelColor(image, 10, 0), PixelColor(image, 11, 0));
    for (int x = 10; x < 12; ++x) {
        const TColor pixel = PixelColor(image, x, 0);
        EXPECT_TRUE(pixel == theme.Colors().toolbarBackground || pixel == dither) << std::hex << pixel;
    }
    EXPECT_EQ(PixelColor(image, 10, 1), view); // the inner frame

    // Nor are images faded at rest on a white face.
    TTKCustomImageList images(16, 16);
    QPixmap red(16, 16);
    red.fill(Qt::red);
    images.Add(red);
    // On a white face a resting image keeps its own colour, unlike the faded image tested in the
    // paint file.
    const QImage rest = Paint(
        {16, 16}, [&](QPainter& c) { theme.DrawImage(c, QRect(0, 0, 16, 16), 0, images, ToolbarItem()); });
    EXPECT_EQ(PixelColor(rest, 8, 8), RGBColor(255, 0, 0));
}

} // namespace
} // namespace quarn
