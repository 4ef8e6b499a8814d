// The drop shadows of pop-ups: where the strips go, how they fade and the windows that show them.
#include "toolbars/TKXShadows.h"
#include "toolbars/TKXUtils.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QWidget>
#include <gtest/gtest.h>
#include <ostream>

namespace quarn {

// gtest prints failing strips through this overload as H or V, the origin, the size and the edge
// flags.
void PrintTo(const TShadowStrip& strip, std::ostream* out) {
    const QRect& r = strip.bounds;
    *out << (strip.horizontal ? "H(" : "V(") << r.x() << "," << r.y() << " " << r.width() << "x" << r.height()
         << " edges " << strip.edges << ")";
}

namespace {

constexpr int kStart = kShadowStartRounded;
constexpr int kEnd = kShadowEndRounded;
constexpr int kBoth = kStart | kEnd;

// A strip from its edges as the placement gives them: right and bottom outside.
TShadowStrip H(int left, int top, int right, int bottom, int edges) {
    // Edges are converted to a QRect with right and bottom exclusive; e.g. H(14, 60, 114, 64, ...)
    // is a 100x4 strip at 14,60.
    return {QRect(left, top, right - left, bottom - top), true, edges};
}
TShadowStrip V(int left, int top, int right, int bottom, int edges) {
    return {QRect(left, top, right - left, bottom - top), false, edges};
}
QRect Edges(int left, int top, int right, int bottom) {
    return {left, top, right - left, bottom - top};
}

TEST(KitShadowStrips, GeometryTable) {
    const struct {
        const char* name;
        QRect popup;
        QRect owner;
        std::vector<TShadowStrip> expected;
    } cases[] = {
        {"one rectangle",
         Edges(10, 10, 110, 60),
         QRect(),
         {V(110, 14, 114, 60, kStart), H(14, 60, 114, 64, kBoth)}},
        {"only the owner",
         QRect(),
         Edges(10, 10, 110, 60),
         {V(110, 14, 114, 60, kStart), H(14, 60, 114, 64, kBoth)}},
        {"submenu right of its pop-up, ending higher",
         Edges(110, 30, 190, 70),
         Edges(10, 10, 110, 110),
         {V(110, 14, 114, 30, kStart), V(190, 34, 194, 74, kBoth), H(14, 110, 110, 114, kStart),
          V(110, 70, 114, 114, kBoth), H(110, 70, 190, 74, 0)}},
        {"submenu right of its pop-up, reaching lower",
         Edges(110, 30, 190, 200),
         Edges(10, 10, 110, 110),
         {V(110, 14, 114, 30, kStart), V(190, 34, 194, 204, kBoth), H(14, 110, 110, 114, kStart),
          H(114, 200, 190, 204, kStart)}},
        {"submenu left of its pop-up, reaching lower",
         Edges(10, 20, 100, 200),
         Edges(100, 10, 200, 110),
         {V(200, 14, 204, 114, kBoth), H(14, 200, 100, 204, kStart), V(100, 110, 104, 204, kBoth),
          H(100, 110, 200, 114, 0)}},
        {"pop-up below its toolbar item",
         Edges(50, 20, 200, 120),
         Edges(50, 0, 90, 20),
         {H(54, 120, 204, 124, kBoth), V(90, 4, 94, 20, kStart), V(200, 24, 204, 120, kStart)}},
        {"narrow pop-up below a wide item, shifted right",
         Edges(60, 20, 100, 80),
         Edges(0, 0, 120, 20),
         {H(4, 20, 60, 24, kStart), H(64, 80, 104, 84, kBoth), V(120, 4, 124, 20, kStart),
          H(100, 20, 124, 24, kBoth), V(100, 21, 104, 80, 0)}},
        {"a pop-up lower than the shadow is thick: no strip of negative height",
         Edges(0, 0, 50, 3),
         QRect(),
         {H(4, 3, 54, 7, kBoth)}},
        {"overlapping both ways", Edges(0, 0, 100, 100), Edges(50, 50, 150, 150), {}},
        {"nothing to shade", QRect(), QRect(), {}},
    };
    for (const auto& c : cases) {
        // Every case uses a shadow 4 pixels thick.
        EXPECT_EQ(ShadowStrips(c.popup, c.owner, 4), c.expected) << c.name;
    }
}

TEST(KitShadowStrips, StripsNeverCoverTheirWindows) {
    const QRect item = Edges(50, 0, 90, 20);
    const QRect popup = Edges(50, 20, 200, 120);
    for (const TShadowStrip& strip : ShadowStrips(popup, item, 4)) {
        // Checked on the pop-up-below-item layout, where strips run along both windows.
        EXPECT_FALSE(strip.bounds.intersects(item));
        EXPECT_FALSE(strip.bounds.intersects(popup));
    }
}

int Alpha(const QImage& buffer, int x, int y) {
    return qAlpha(buffer.pixel(x, y));
}

TEST(KitShadowBuffer, StraightPartsFadeAwayFromTheWindow) {
    const QImage horizontal = ShadowBuffer(QSize(10, 4), true, 0);
    const QImage vertical = ShadowBuffer(QSize(4, 10), false, 0);
    // Each row further from the window loses a quarter of 256; e.g. row 1 is 255 - 64 = 191.
    const int rows[] = {255, 191, 127, 63}; // 255 - i * 256 / 4
    for (int i = 0; i < 4; ++i) {
        for (int along = 0; along < 10; ++along) {
            EXPECT_EQ(Alpha(horizontal, along, i), rows[i]) << along << "," << i;
            EXPECT_EQ(Alpha(vertical, i, along), rows[i]) << i << "," << along;
        }
    }
    // Only alpha is set, the colour bits are all zero.
    EXPECT_EQ(horizontal.pixel(0, 0) & 0xFFFFFFU, 0U) << "the shadow is black";
    // A strip 3 thick fades in thirds: row 2 is 255 - 170 = 85.
    EXPECT_EQ(Alpha(ShadowBuffer(QSize(5, 3), true, 0), 0, 2), 255 - 2 * 256 / 3);
}

TEST(KitShadowBuffer, RoundedEndsFadeRoundTheirCorner) {
    const QImage both = ShadowBuffer(QSize(12, 4), true, kBoth);
    EXPECT_EQ(Alpha(both, 3, 0), 255) << "the corner starts where the straight part begins";
    // The outer corner pixel comes to 255 - 192 = 63.
    EXPECT_EQ(Alpha(both, 0, 0), 255 - 3 * 2 * 128 / 4);
    EXPECT_EQ(Alpha(both, 0, 3), 0) << "the far corner is clear";
    // 255 - 96 = 159.
    EXPECT_EQ(Alpha(both, 2, 1), 255 - (1 + 1 + 1) * 128 / 4);
    EXPECT_EQ(Alpha(both, 8, 0), 255);
    // The end corner mirrors the start one.
    EXPECT_EQ(Alpha(both, 11, 0), Alpha(both, 0, 0));
    EXPECT_EQ(Alpha(both, 6, 2), 127) << "the middle is straight";

    const QImage top = ShadowBuffer(QSize(4, 12), false, kStart);
    EXPECT_EQ(Alpha(top, 0, 0), Alpha(both, 0, 0));
    EXPECT_EQ(Alpha(top, 3, 0), 0);
    EXPECT_EQ(Alpha(top, 0, 11), 255) << "the end is straight";
}

TEST(KitShadowBuffer, ShortStripsShareTheirLengthBetweenTheEnds) {
    // Six pixels for two rounded ends of four: each gets three, so the strip is its own mirror image.
    const QImage shared = ShadowBuffer(QSize(6, 4), true, kBoth);
    for (int x = 0; x < 6; ++x) {
        for (int y = 0; y < 4; ++y) {
            EXPECT_EQ(Alpha(shared, x, y), Alpha(shared, 5 - x, y)) << x << "," << y;
        }
    }
    EXPECT_EQ(Alpha(shared, 2, 0), 255);
    // 255 - 128 = 127.
    EXPECT_EQ(Alpha(shared, 0, 0), 255 - (2 + 2) * 128 / 4);

    // Three pixels for one rounded end of four: all of it is corner, the larger side still four.
    const QImage single = ShadowBuffer(QSize(3, 4), true, kStart);
    EXPECT_EQ(Alpha(single, 2, 0), 255);
    // 255 - 96 = 159, as in the long strip, since the corner keeps its four-pixel scale.
    EXPECT_EQ(Alpha(single, 1, 1), 255 - (1 + 1 + 1) * 128 / 4);
    EXPECT_EQ(Alpha(single, 0, 3), 0);
}

TEST(KitShadowBuffer, BlendDarkensTheScreenUnderIt) {
    QImage screen(2, 1, QImage::Format_RGB32);
    screen.fill(qRgb(255, 255, 255));
    QImage buffer(2, 1, QImage::Format_ARGB32_Premultiplied);
    buffer.setPixel(0, 0, qRgba(0, 0, 0, 255));
    buffer.setPixel(1, 0, qRgba(0, 0, 0, 0));
    // At alpha 64 a fully opaque black pixel darkens white by 64 to 191; a clear one leaves it
    // white.
    const QImage blended = BlendShadow(screen, buffer, 64);
    EXPECT_EQ(blended.pixel(0, 0), qRgb(191, 191, 191));
    EXPECT_EQ(blended.pixel(1, 0), qRgb(255, 255, 255));
}

TEST(KitShadowStyle, LookFollowsColourDepthAndCompositor) {
    const struct {
        bool lowColor, headless, compositing;
        TShadowStyle style;
        int size;
    } cases[] = {
        {false, false, true, TShadowStyle::Layered, 4},
        {false, false, false, TShadowStyle::Blended, 4},
        {true, false, true, TShadowStyle::Solid, 2},
        {false, true, true, TShadowStyle::Solid, 2},
    };
    for (const auto& c : cases) {
        // Low colour or headless gives Solid; otherwise the compositor decides between Layered and
        // Blended.
        const TShadowStyle style = ShadowStyleFor(c.lowColor, c.headless, c.compositing);
        EXPECT_EQ(style, c.style) << c.lowColor << c.headless << c.compositing;
        // Solid halves the size from 4 to 2; the other styles keep it.
        EXPECT_EQ(ShadowSizeFor(4, style), c.size);
    }
}

TEST(KitShadows, OffscreenStripsAreSolidHalfSizeWindowsThatTakeNothing) {
    QWidget popup(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    popup.setGeometry(10, 10, 100, 50);
    popup.show();
    QWidget* const activeBefore = QApplication::activeWindow();

    TShadows shadows(popup.geometry(), QRect(), 4, 64, false);
    shadows.ShowBehind(&popup);

    ASSERT_EQ(shadows.Count(), 2);
    // Half-size strips: the right one starts at the pop-up's right edge 110 and 2 down at 12,
    // running to its bottom 60, so 48 high.
    EXPECT_EQ(shadows.Strip(0).geometry(), QRect(110, 12, 2, 48));
    EXPECT_EQ(shadows.Strip(1).geometry(), QRect(12, 60, 100, 2));
    for (int i = 0; i < shadows.Count(); ++i) {
        const TShadow& strip = shadows.Strip(i);
        EXPECT_TRUE(strip.isVisible());
        EXPECT_TRUE(strip.isWindow());
        EXPECT_EQ(strip.Style(), TShadowStyle::Solid);
        EXPECT_TRUE(strip.windowFlags().testFlag(Qt::WindowTransparentForInput));
        EXPECT_TRUE(strip.windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
        EXPECT_TRUE(strip.testAttribute(Qt::WA_ShowWithoutActivating));
        EXPECT_TRUE(strip.testAttribute(Qt::WA_TransparentForMouseEvents));
        // const_cast because grab is not const, while Strip hands out a const reference.
        const QImage painted = const_cast<TShadow&>(strip).grab().toImage();
        EXPECT_EQ(QColor(painted.pixel(0, 0)), ToQColor(clBtnShadow));
    }
    // Showing the strips must not take activation from the window that had it.
    EXPECT_EQ(QApplication::activeWindow(), activeBefore);
    EXPECT_TRUE(popup.isVisible());
}

TEST(KitShadows, BlendedAndLayeredStripsPaintTheirBuffer) {
    THorzShadow blended(QRect(0, 0, 20, 4), kBoth, 64, TShadowStyle::Blended);
    blended.Prepare();
    EXPECT_EQ(blended.Buffer().size(), QSize(20, 4));
    EXPECT_EQ(Alpha(blended.Buffer(), 10, 0), 255);
    blended.grab(); // paints what was grabbed and blended

    TVertShadow layered(QRect(0, 0, 4, 20), kStart, 64, TShadowStyle::Layered);
    layered.Prepare();
    EXPECT_TRUE(layered.testAttribute(Qt::WA_TranslucentBackground));
    // The corner of the last column and row reads 63, the same as the outermost row of a straight
    // part.
    EXPECT_EQ(Alpha(layered.Buffer(), 3, 19), 63);
}

// How the layered look comes out: a menu bar item, its pop-up and a submenu on a light desktop, the
// strips laid over it at the pop-ups' opacity, enlarged four times.
TEST(KitShadows, ScreenshotOfTheLayeredLook) {
    const QRect item = Edges(20, 10, 60, 30);
    const QRect popup = Edges(20, 30, 120, 110);
    const QRect submenu = Edges(120, 50, 190, 90);
    QImage desktop(210, 130, QImage::Format_RGB32);
    desktop.fill(qRgb(236, 233, 216));
    {
        QPainter painter(&desktop);
        // Each pair's windows, then their strips: a submenu lies above the pop-up's shadow.
        for (const auto& [owner, shaded] : {std::pair{item, popup}, std::pair{popup, submenu}}) {
            for (const QRect& window : {owner, shaded}) {
                painter.setOpacity(1.0);
                painter.fillRect(window, Qt::white);
                painter.setPen(QColor(128, 128, 128));
                painter.drawRect(window.adjusted(0, 0, -1, -1));
            }
            // The strips are laid over at 64 of 255, the same opacity the pop-ups use.
            painter.setOpacity(64 / 255.0);
            for (const TShadowStrip& strip : ShadowStrips(shaded, owner, 4)) {
                painter.drawImage(strip.bounds.topLeft(),
                                  ShadowBuffer(strip.bounds.size(), strip.horizontal, strip.edges));
            }
        }
    }
    const QImage enlarged = desktop.scaled(desktop.size() * 4);
    ASSERT_TRUE(QDir().mkpath(QUARN_BINARY_DIR "/tests/screenshots"));
    EXPECT_TRUE(enlarged.save(QStringLiteral(QUARN_BINARY_DIR "/tests/screenshots/kit-shadows.png")));
    // 121,110 lies just outside the pop-up's right and bottom edges, inside its shadow corner.
    EXPECT_LT(qRed(desktop.pixel(121, 110)), 236) << "below the pop-up is darker";
    EXPECT_EQ(qRed(desktop.pixel(200, 120)), 236) << "away from it the desktop is untouched";
}

} // namespace
} // namespace quarn
