// The themed layer's colour arithmetic, rectangle painting and image helpers.
#include "platform/Exception.h"
#include "toolbars/TKXImages.h"
#include "toolbars/TKXUtils.h"
#include "toolbars/items/TTKCustomImageList.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QPicture>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

namespace quarn {
namespace {

// Puts the palette a test needs in place and the old one back afterwards.
class PaletteGuard {
public:
    explicit PaletteGuard(const std::function<void(QPalette&)>& change) : saved_(QApplication::palette()) {
        QPalette palette = saved_;
        change(palette);
        QApplication::setPalette(palette);
    }
    ~PaletteGuard() { QApplication::setPalette(saved_); }

private:
    QPalette saved_;
};

// The expected values trace the rounding of each mix. PercentMix(white, black, 165) is 255 × 165 /
// 1000 = 42.075, giving 0x2A. At 100 it is 25.5, which rounds up to 0x1A. At 99 it is 255 × 99 /
// 100 = 252.45, giving 0xFC. WeightedMix gives the second colour 255 minus the weight: (255 × 128)
// >> 8 = 127, and mixing red and blue at 128 gives blue = (10 × 128 + 200 × 127) >> 8 = 104.
// ShiftBrightness clamps each channel, so 250 + 10 stops at 255 and 10 − 20 stops at 0.
TEST(KitColors, MixesFollowTheirRounding) {
    const struct {
        TColor mixed;
        TColor expected;
    } cases[] = {
        {PercentMix(clWhite, clBlack, 165), 0x2A2A2A}, // per mille from 100 on
        {PercentMix(clWhite, clBlack, 99), 0xFCFCFC},  // per cent below
        {PercentMix(clWhite, clBlack, 100), 0x1A1A1A},
        {WeightedMix(clWhite, clBlack, 128), 0x7F7F7F},
        {WeightedMix(clWhite, clBlack, 255), 0xFEFEFE}, // a shift by 8, never quite white
        {WeightedMix(clWhite, clBlack, 0), 0x000000},
        // Red and blue share one product: no channel may leak into its neighbour.
        {WeightedMix(RGBColor(255, 0, 10), RGBColor(0, 255, 200), 128), RGBColor(127, 126, 104)},
        {ShiftBrightness(RGBColor(250, 10, 128), 10), RGBColor(255, 20, 138)},
        {ShiftBrightness(RGBColor(250, 10, 128), -20), RGBColor(230, 0, 108)},
        {SwapRedBlue(RGBColor(1, 2, 3)), RGBColor(3, 2, 1)},
    };
    // Each case is checked on its own, and a failure prints the expected colour in hex so it can
    // be compared with the literal.
    for (const auto& c : cases) {
        EXPECT_EQ(c.mixed, c.expected) << std::hex << c.expected;
    }
}

// A weight of 256 must raise EAssertionFailed with a message naming TKXUtils. FAIL only runs when
// the call returns normally.
TEST(KitColors, WeightOf256IsAProgrammingError) {
    try {
        WeightedMix(clWhite, clBlack, 256);
        FAIL() << "no assertion";
    } catch (const EAssertionFailed& error) {
        EXPECT_NE(std::string(error.what()).find("TKXUtils"), std::string::npos) << error.what();
    }
}

// IsBelowLuminance is strict: grey 100 is below 101 but not below 100. AdjustedMinContrast keeps
// 100 against a light background (220) and doubles it to 200 against black.
TEST(KitColors, LuminanceAndDistance) {
    EXPECT_EQ(Luminance(clRed), 76);
    EXPECT_EQ(Luminance(clWhite), 255);
    EXPECT_EQ(Luminance(clBlack), 0);
    EXPECT_TRUE(IsBelowLuminance(RGBColor(100, 100, 100), 101));
    EXPECT_FALSE(IsBelowLuminance(RGBColor(100, 100, 100), 100));
    EXPECT_NEAR(ColorDistance(clBlack, clWhite), 440.85F, 0.01F);
    EXPECT_FLOAT_EQ(AdjustedMinContrast(100, 220), 100);
    EXPECT_FLOAT_EQ(AdjustedMinContrast(100, 0), 200);
}

// At 16 bits the colour comes back unchanged. At 8 and 4 bits it is replaced by a standard colour,
// so (200, 100, 50) becomes (128, 128, 0).
TEST(KitColors, NearestColorKeepsHighColourAndPicksAStandardOneBelow) {
    EXPECT_EQ(NearestColor(RGBColor(200, 100, 50), 16), RGBColor(200, 100, 50));
    EXPECT_EQ(NearestColor(RGBColor(200, 100, 50), 8), RGBColor(128, 128, 0));
    EXPECT_EQ(NearestColor(RGBColor(250, 10, 10), 4), clRed);
}

// clWindow resolves to the Base role (white) and clBtnFace to Button. 165 per mille of white plus
// 835 of (212, 208, 200) gives 42.075 + 177.02 ≈ 219, 42.075 + 173.68 ≈ 216 and 42.075 + 167 ≈
// 209.
TEST(KitColors, SystemColoursAreResolvedBeforeTheArithmetic) {
    const PaletteGuard guard([](QPalette& palette) {
        palette.setColor(QPalette::Base, QColor(255, 255, 255));
        palette.setColor(QPalette::Button, QColor(212, 208, 200));
    });
    EXPECT_EQ(PercentMix(clWindow, clBtnFace, 165), RGBColor(219, 216, 209));
    EXPECT_EQ(ResolveColor(clBtnFace), RGBColor(212, 208, 200));
    EXPECT_EQ(ResolveColor(RGBColor(1, 2, 3)), RGBColor(1, 2, 3));
}

// Every role gets its own grey level, so a wrong mapping shows as a wrong number. Window and
// Highlight each serve two of the constants.
TEST(KitColors, KitSystemColoursComeFromTheirOwnPaletteRoles) {
    const PaletteGuard guard([](QPalette& palette) {
        palette.setColor(QPalette::Window, QColor(1, 1, 1));
        palette.setColor(QPalette::Dark, QColor(3, 3, 3));
        palette.setColor(QPalette::Button, QColor(19, 19, 19));
        palette.setColor(QPalette::Highlight, QColor(29, 29, 29));
        palette.setColor(QPalette::Mid, QColor(28, 28, 28));
    });
    const struct {
        TColor color;
        int gray;
    } cases[] = {
        {clInactiveCaption, 3},
        {clMenu, 1},
        {clInactiveCaptionText, 19},
        {clGradientActiveCaption, 29},
        {clGradientInactiveCaption, 28},
        {clMenuHighlight, 29},
        {clMenuBar, 1},
    };
    for (const auto& c : cases) {
        // The low byte of the colour constant is printed to tell the failing case apart.
        EXPECT_EQ(ResolveColor(c.color), RGBColor(c.gray, c.gray, c.gray)) << (c.color & 0xFF);
    }
}

// EnsureContrast changes its first argument in place. Black on white already has enough contrast,
// so it stays black.
TEST(KitColors, EnsureContrastMovesOnlyWhatLacksContrastAndStaysInRange) {
    TColor black = clBlack;
    EnsureContrast(black, clWhite, 100);
    EXPECT_EQ(black, clBlack);

    // Grey on black: the dark background doubles the contrast asked (200), so grey goes lighter
    // along the grey line until it is 200 from black.
    TColor grey = RGBColor(100, 100, 100);
    EnsureContrast(grey, clBlack, 100);
    EXPECT_NEAR(RedOf(grey), 116, 1);
    EXPECT_EQ(RedOf(grey), GreenOf(grey));
    EXPECT_EQ(RedOf(grey), BlueOf(grey));

    // Light grey on white goes darker and then has the contrast (within rounding).
    TColor light = RGBColor(200, 200, 200);
    EnsureContrast(light, clWhite, 100);
    EXPECT_LT(Luminance(light), 200);
    EXPECT_NEAR(ColorDistance(light, clWhite), 100.0F, 2.0F);

    // Asked for more than there is room for on a mid grey, the colour's goal lies beyond white or black:
    // it stops there and does not wrap round into a dark or light colour.
    TColor darkGrey = RGBColor(100, 100, 100);
    // Grey 100 lies darker than the 128 background yet ends at white, and grey 150 ends at black.
    // Each is clamped at the end of the range instead of wrapping round.
    EnsureContrast(darkGrey, RGBColor(128, 128, 128), 300);
    EXPECT_EQ(darkGrey, clWhite);
    TColor lightGrey = RGBColor(150, 150, 150);
    EnsureContrast(lightGrey, RGBColor(128, 128, 128), 300);
    EXPECT_EQ(lightGrey, clBlack);
}

// An opaque RGB32 image, so whole images can be compared with operator== and pixels read back with
// their alpha at 0xFF.
QImage Canvas(int width, int height, QRgb fill) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(fill);
    return image;
}

// With clNone both helpers return false and paint nothing. The framing call with true still
// shrinks the rectangle by one on each side, from (0, 0, 4, 4) to (1, 1, 2, 2).
TEST(KitRects, FillAndFrameSkipNoColour) {
    QImage image = Canvas(4, 4, 0xFF000000);
    QRect rect(0, 0, 4, 4);
    {
        // The painter lives in a block so painting has ended before the image is compared.
        QPainter painter(&image);
        EXPECT_FALSE(FillRectColor(painter, rect, clNone));
        EXPECT_FALSE(FrameRectColor(painter, rect, clNone, true));
    }
    EXPECT_EQ(image, Canvas(4, 4, 0xFF000000));
    EXPECT_EQ(rect, QRect(1, 1, 2, 2));

    {
        QPainter painter(&image);
        QRect whole(0, 0, 4, 4);
        // With false the frame is drawn but the rectangle is left as it was.
        EXPECT_TRUE(FrameRectColor(painter, whole, clWhite, false));
        EXPECT_EQ(whole, QRect(0, 0, 4, 4));
        EXPECT_TRUE(FillRectColor(painter, QRect(1, 1, 1, 1), clRed));
    }
    // The frame covers the border pixels, the 1 × 1 fill sets (1, 1), and (2, 2) is left black.
    EXPECT_EQ(image.pixel(0, 0), 0xFFFFFFFFU);
    EXPECT_EQ(image.pixel(3, 3), 0xFFFFFFFFU);
    EXPECT_EQ(image.pixel(1, 1), 0xFFFF0000U);
    EXPECT_EQ(image.pixel(2, 2), 0xFF000000U);
}

TEST(KitRects, BevelCornersAndCheckerAlignment) {
    QImage image = Canvas(4, 4, 0xFF000000);
    QRect rect(0, 0, 4, 4);
    {
        QPainter painter(&image);
        // The bevel also shrinks the rectangle by one pixel on each side.
        DrawBevelLines(painter, rect, clWhite, clRed);
    }
    EXPECT_EQ(rect, QRect(1, 1, 2, 2));
    EXPECT_EQ(image.pixel(0, 3), 0xFFFFFFFFU) << "bottom-left corner is the first colour's";
    EXPECT_EQ(image.pixel(3, 0), 0xFFFF0000U) << "top-right corner is the second colour's";
    EXPECT_EQ(image.pixel(0, 0), 0xFFFFFFFFU);
    EXPECT_EQ(image.pixel(3, 3), 0xFFFF0000U);
    EXPECT_EQ(image.pixel(1, 1), 0xFF000000U);

    // The green fill marks the pixels the checker must not reach.
    QImage checker = Canvas(4, 2, 0xFF00FF00);
    {
        QPainter painter(&checker);
        // The rectangle starts at x = 1, yet (1, 0) is black and (2, 0) white. The phase follows
        // canvas coordinates, and rows alternate.
        FillChecker(painter, QRect(1, 0, 3, 2), clWhite, clBlack);
    }
    EXPECT_EQ(checker.pixel(0, 0), 0xFF00FF00U);
    EXPECT_EQ(checker.pixel(1, 0), 0xFF000000U) << "the pattern is aligned to the canvas, not the rectangle";
    EXPECT_EQ(checker.pixel(2, 0), 0xFFFFFFFFU);
    EXPECT_EQ(checker.pixel(1, 1), 0xFFFFFFFFU);
}

// A 4 x 4 image whose top row holds four test pixels; the rest is transparent.
QPixmap Row(QRgb a, QRgb b, QRgb c, QRgb d) {
    // ARGB32 lets the three lower rows be fully transparent, so tests can check that they leave
    // the background alone.
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    image.setPixel(0, 0, a);
    image.setPixel(1, 0, b);
    image.setPixel(2, 0, c);
    image.setPixel(3, 0, d);
    return QPixmap::fromImage(image);
}

QRgb Grey(int level) {
    return qRgb(level, level, level);
}

using DrawCall = std::function<void(QPainter&, const QRect&)>;

// Drawing into (1, 1, 4, 4) of a 6 × 6 canvas leaves a one-pixel margin, so any spill outside the
// target shows.
QImage DrawnOnCanvas(QRgb background, const DrawCall& draw) {
    QImage canvas = Canvas(6, 6, background);
    QPainter painter(&canvas);
    draw(painter, QRect(1, 1, 4, 4));
    return canvas;
}

TEST(KitImages, ThresholdsOnAFourByFourImage) {
    const QRgb bg = Grey(50);
    // Each case paints a Row image through its callback. expected holds the four top-row pixels of
    // the canvas, at x = 1 to 4, y = 1.
    const struct {
        const char* name;
        DrawCall draw;
        std::array<QRgb, 4> expected;
    } cases[] = {
        // Near white turns black, dark turns white, all 32 brighter.
        {"contrast",
         [](QPainter& p, const QRect& r) {
             DrawImageContrast(p, r, Row(Grey(255), Grey(253), Grey(100), Grey(101)), true);
         },
         {Grey(32), Grey(255), Grey(255), Grey(133)}},
        // Light pixels from v = 46081 up take the brush; dark ones keep the background.
        {"silhouette",
         [](QPainter& p, const QRect& r) {
             DrawImageSilhouette(p, r, Row(Grey(181), Grey(180), Grey(255), Grey(10)), clRed);
         },
         {qRgb(255, 0, 0), bg, qRgb(255, 0, 0), bg}},
        {"translucent",
         [](QPainter& p, const QRect& r) {
             // The image takes weight 200 and the background 55. White over grey 50 gives (2750 +
             // 51000) >> 8 = 209.
             DrawImageTranslucent(p, r, Row(Grey(255), Grey(0), Grey(50), qRgb(200, 100, 0)), 200);
         },
         {Grey((50 * 55 + 255 * 200) >> 8), Grey((50 * 55) >> 8), bg,
          qRgb((50 * 55 + 200 * 200) >> 8, (50 * 55 + 100 * 200) >> 8, (50 * 55) >> 8)}},
        {"tinted",
         [](QPainter& p, const QRect& r) {
             // The pixel takes weight 128 and red adds 127 to the red channel only. A black pixel
             // therefore becomes ((255 × 127) >> 8, 0, 0) = (126, 0, 0).
             DrawImageTinted(p, r, Row(Grey(255), Grey(0), Grey(50), qRgb(1, 1, 1)), 128, clRed);
         },
         {qRgb((255 * 127 + 255 * 128) >> 8, (255 * 128) >> 8, (255 * 128) >> 8),
          qRgb((255 * 127) >> 8, 0, 0), qRgb((255 * 127 + 50 * 128) >> 8, (50 * 128) >> 8, (50 * 128) >> 8),
          qRgb((255 * 127 + 128) >> 8, 128 >> 8, 128 >> 8)}},
        // Under white the factor is 254, under black 223 (light) or 170 (dark).
        {"light shade",
         [](QPainter& p, const QRect& r) {
             DrawImageShade(p, r, Row(Grey(255), Grey(0), Grey(50), Grey(50)), true);
         },
         {Grey((50 * 254) >> 8), Grey((50 * 223) >> 8), bg, bg}},
        {"dark shade",
         [](QPainter& p, const QRect& r) {
             DrawImageShade(p, r, Row(Grey(255), Grey(0), Grey(50), Grey(50)), false);
         },
         {Grey((50 * 254) >> 8), Grey((50 * 170) >> 8), bg, bg}},
    };
    for (const auto& c : cases) {
        const QImage canvas = DrawnOnCanvas(bg, c.draw);
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(canvas.pixel(1 + x, 1), c.expected[static_cast<std::size_t>(x)])
                << c.name << " pixel " << x << ": " << std::hex << canvas.pixel(1 + x, 1);
        }
        // The transparent part of the image leaves the background alone; nothing outside is touched.
        EXPECT_EQ(canvas.pixel(2, 3), bg) << c.name;
        // Columns 0 and 5 lie just outside the target rectangle.
        EXPECT_EQ(canvas.pixel(0, 1), bg) << c.name;
        EXPECT_EQ(canvas.pixel(5, 1), bg) << c.name;
    }
}

// The list holds one 4 × 4 image at index 0. An 8 × 8 target covers only the image's own 4 pixels,
// and index 1 draws nothing.
TEST(KitImages, DrawingIsLimitedToTheImageAndTheListIndex) {
    TTKCustomImageList list(4, 4);
    list.Add(Row(Grey(255), Grey(255), Grey(255), Grey(255)));
    QImage canvas = Canvas(8, 8, Grey(50));
    {
        QPainter painter(&canvas);
        DrawImageSilhouette(painter, QRect(0, 0, 8, 8), list, clWhite, 0);
        DrawImageSilhouette(painter, QRect(0, 4, 8, 4), list, clWhite, 1);
    }
    EXPECT_EQ(canvas.pixel(3, 0), Grey(255));
    EXPECT_EQ(canvas.pixel(4, 0), Grey(50)) << "limited to the image's width";
    EXPECT_EQ(canvas.pixel(0, 4), Grey(50)) << "an index outside the list draws nothing";
}

// A widget drawing a shade in its paint event: the background comes from its backing store.
class ShadeWidget : public QWidget {
protected:
    // The fill comes first, so the shade works over grey 200 in the widget's own backing store.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(Grey(200)));
        DrawImageShade(painter, QRect(2, 2, 4, 4), Row(Grey(0), Grey(0), Grey(0), Grey(0)), true);
    }
};

// grab() renders the parent and its child together. The child's (2, 2) is the parent's (12, 12),
// where the black pixel gives (200 × 223) >> 8 = 174.
TEST(KitImages, WidgetsAndUnreadableCanvasesGetTheSameLook) {
    QWidget parent;
    parent.resize(30, 30);
    auto* child = new ShadeWidget;
    child->setParent(&parent);
    child->setGeometry(10, 10, 10, 10);
    const QImage grabbed = parent.grab().toImage();
    EXPECT_EQ(grabbed.pixel(12, 12), Grey((200 * 223) >> 8)) << "the shade darkens the real background";
    EXPECT_EQ(grabbed.pixel(12, 13), Grey(200));

    // A recorded picture cannot be read back: the translucent image is laid over what lies there.
    QPicture picture;
    {
        QPainter painter(&picture);
        // Recorded into a QPicture, the drawing has no pixels to read. It is blended only when
        // replayed onto grey 50 below.
        DrawImageTranslucent(painter, QRect(1, 1, 4, 4), Row(Grey(255), Grey(0), Grey(255), Grey(255)), 200);
    }
    QImage replayed = Canvas(6, 6, Grey(50));
    {
        QPainter painter(&replayed);
        painter.drawPicture(0, 0, picture);
    }
    // The tolerance of 2 allows for the replay's own blending rounding.
    EXPECT_NEAR(qRed(replayed.pixel(1, 1)), (50 * 55 + 255 * 200) >> 8, 2);
    EXPECT_NEAR(qRed(replayed.pixel(2, 1)), (50 * 55) >> 8, 2);
    // The transparent second row of the image still leaves the background grey.
    EXPECT_EQ(replayed.pixel(1, 2), Grey(50));
}

} // namespace
} // namespace quarn
