// Stripes: its stripes, its colours after a palette change, and the glyphs of its MDI buttons.
#include "ThemeFixture.h"

#include "toolbars/themes/TKXGlyphs.h"

#include <QPainter>

namespace quarn::test {
namespace {

using StripesThemeTest = ThemeFixture;

// A grey of the given luminance (77 + 151 + 28 = 256: a grey's luminance is its level).
TColor GreyOfLuminance(int level) {
    return RGBColor(level, level, level);
}

// lighter is how far the second line is lifted: 16 for luminance 200 and above, and more for
// darker greys (21 at 100, 26 at 0).
TEST_F(StripesThemeTest, SecondStripeLineIsLightenedMoreOnDarkColours) {
    TTKXStripesTheme stripes;
    stripes.Setup();
    const struct {
        int luminance;
        int lighter;
    } cases[] = {{240, 16}, {200, 16}, {100, 21}, {0, 26}};
    for (const auto& c : cases) {
        const TColor color = GreyOfLuminance(c.luminance);
        QImage image = BlankImage(8, 12);
        {
            QPainter painter(&image);
            // The view rectangle starts at y 2, so the stripe pattern counts from there and row 1
            // above it must stay blank.
            stripes.DrawBackground(painter, QRect(), tvt::NormalToolbar, false, color, QRect(0, 2, 8, 10),
                                   image.rect());
        }
        // Lines every 5 pixels from the view's top: dark, light, then three in the colour itself.
        EXPECT_EQ(PixelColor(image, 3, 2), ShiftBrightness(color, -16)) << c.luminance;
        EXPECT_EQ(PixelColor(image, 3, 3), ShiftBrightness(color, c.lighter)) << c.luminance;
        EXPECT_EQ(PixelColor(image, 3, 4), color) << c.luminance;
        // Row 7 is five rows below row 2, where the dark line comes round again.
        EXPECT_EQ(PixelColor(image, 3, 7), ShiftBrightness(color, -16)) << c.luminance;
        EXPECT_EQ(image.pixel(3, 1), kBlank) << c.luminance;
    }
}

TEST_F(StripesThemeTest, MenuBarsOpaqueToolbarsAndLowColourGetAPlainFill) {
    TTKXStripesTheme stripes;
    stripes.Setup();
    const TColor color = GreyOfLuminance(150);
    // Row 0 is where a striped fill would put its dark line, so finding the plain colour there
    // shows that no stripes were drawn.
    const auto row = [&](std::uint32_t viewType) {
        QImage image = BlankImage(4, 4);
        QPainter painter(&image);
        stripes.DrawBackground(painter, QRect(), viewType, false, color, image.rect(), image.rect());
        painter.end();
        return PixelColor(image, 1, 0);
    };
    EXPECT_EQ(row(tvt::MenuBar), color);
    EXPECT_EQ(row(tvt::NormalToolbar | tvt::ItemsOpaque), color);
    EXPECT_EQ(row(tvt::Panel | 1), color);
    EXPECT_NE(row(tvt::PopupMenu), color);
    // The theme is not set up again after the depth change, so the plain fill below comes from the
    // shared low-colour state read while drawing.
    TTKXNexus::SetScreenDepthForTest(8);
    TTKXNexus::Instance().DisplayChanged();
    EXPECT_EQ(row(tvt::NormalToolbar), color);
}

TEST_F(StripesThemeTest, PaletteChangeRecomputesPanelAndLineColours) {
    SelectCurrentTheme("stripes");
    auto* before = dynamic_cast<TTKXStripesTheme*>(&CurrentTheme());
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(before->LineColor(), WeightedMix(clBtnShadow, clBtnFace, 210));
    EXPECT_EQ(before->PanelColor(), WeightedMix(clBtnFace, clWindow, 64));

    QPalette palette = QApplication::palette();
    // Button stands behind clBtnFace and Dark behind clBtnShadow. The line colour mixes shadow
    // into face at weight 210, and the panel colour mixes face into window at weight 64.
    palette.setColor(QPalette::Active, QPalette::Button, QColor(100, 150, 200));
    palette.setColor(QPalette::Active, QPalette::Dark, QColor(20, 40, 60));
    QApplication::setPalette(palette);

    // The palette change replaces the current theme object, so it is looked up again rather than
    // reusing before.
    auto* after = dynamic_cast<TTKXStripesTheme*>(&CurrentTheme());
    ASSERT_NE(after, nullptr);
    const TColor line = WeightedMix(RGBColor(20, 40, 60), RGBColor(100, 150, 200), 210);
    EXPECT_EQ(after->LineColor(), line);
    EXPECT_EQ(after->PanelColor(), WeightedMix(RGBColor(100, 150, 200), clWindow, 64));
    EXPECT_EQ(after->ViewColor(tvt::Panel), after->PanelColor());
}

TEST_F(StripesThemeTest, LowColourLinesAreTheButtonShadow) {
    TTKXNexus::SetScreenDepthForTest(8);
    TTKXNexus::Instance().DisplayChanged();
    TTKXStripesTheme stripes;
    stripes.Setup();
    // At 8-bit depth the line is the system shadow itself, not a mix.
    EXPECT_EQ(stripes.LineColor(), Sys(clBtnShadow));
}

TEST_F(StripesThemeTest, MdiButtonsShowTheirGlyphButMaximiseShowsOnlyItsFace) {
    TTKXStripesTheme stripes;
    stripes.Setup();
    // Draws each MDI button on a menu bar and checks the button-text colour. Maximise draws its
    // face but nothing in that colour.
    const auto glyphPixels = [&](int kind) {
        QImage image = BlankImage(20, 18);
        {
            QPainter painter(&image);
            stripes.DrawMDIButton(painter, image.rect(), kind, ItemInfo(tvt::MenuBar, true));
        }
        return static_cast<int>(ColorsIn(image).count(Sys(clBtnText)));
    };
    EXPECT_EQ(glyphPixels(MdiClose), 1);
    EXPECT_EQ(glyphPixels(MdiMinimize), 1);
    EXPECT_EQ(glyphPixels(MdiRestore), 1);
    EXPECT_EQ(glyphPixels(MdiMaximize), 0);
}

TEST_F(StripesThemeTest, StatusBarKeepsTheStylesWhileEverythingElseStaysClassic) {
    SetStyles(true);
    // Without the visual styles open there is no styled drawing to compare against.
    if (!KitShared().StylesOpen) {
        GTEST_SKIP() << "the application style is the classic one";
    }
    TTKXDefaultTheme defaults;
    TTKXStripesTheme stripes;
    stripes.Setup();
    const auto paint = [](TTKXTheme& theme, auto draw) {
        QImage image = BlankImage(24, 24);
        QPainter painter(&image);
        draw(theme, painter);
        painter.end();
        return image;
    };
    const auto grip = [](TTKXTheme& theme, QPainter& painter) {
        theme.DrawStatusBarPart(painter, QRect(0, 0, 24, 24), StatusGrip);
    };
    const auto hotButton = [](TTKXTheme& theme, QPainter& painter) {
        theme.DrawButton(painter, QRect(0, 0, 24, 24), ItemInfo(tvt::NormalToolbar, true, HoverEnabled));
    };
    // With the styles on, the stripes grip matches the default theme's. With them off the grip
    // changes, but the hot toolbar button comes out the same both ways.
    const QImage styledGrip = paint(stripes, grip);
    EXPECT_EQ(styledGrip, paint(defaults, grip));
    const QImage styledButton = paint(stripes, hotButton);
    SetStyles(false);
    EXPECT_NE(paint(stripes, grip), styledGrip);
    EXPECT_EQ(paint(stripes, hotButton), styledButton);
}

TEST(KitGlyphStrip, HoldsFourSixteenPixelGlyphsWithWhiteClear) {
    const std::shared_ptr<const TTKXGlyphList> glyphs = AcquireGlyphList();
    ASSERT_EQ(glyphs->Count(), 4);
    EXPECT_EQ(glyphs->Width(), 16);
    EXPECT_EQ(glyphs->Height(), 16);
    for (int index = 0; index < glyphs->Count(); ++index) {
        const QImage mask = glyphs->Mask(index);
        int ink = 0;
        for (int y = 0; y < mask.height(); ++y) {
            for (int x = 0; x < mask.width(); ++x) {
                const int alpha = qAlpha(mask.pixel(x, y));
                // Mask pixels are either clear or full ink. Each glyph has more than 4 ink pixels
                // and fewer than half of its 256.
                EXPECT_TRUE(alpha == 0 || alpha == 255);
                ink += alpha == 255 ? 1 : 0;
            }
        }
        EXPECT_GT(ink, 4) << index;
        EXPECT_LT(ink, 16 * 16 / 2) << index;
    }
    // Held by one theme, the same list is shared; freed with the last holder.
    EXPECT_EQ(AcquireGlyphList(), glyphs);
    // Index 4 is one past the last glyph and gives a null mask.
    EXPECT_TRUE(glyphs->Mask(4).isNull());
}

} // namespace
} // namespace quarn::test
