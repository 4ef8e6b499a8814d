// The painted scroll bar of list items: where its parts lie, how far a position may go, and what presses,
// drags and auto-scrolling do to it.
#include "toolbars/themes/TTKXNexus.h"
#include "toolbars/themes/TTKXScrollBar.h"

#include <QImage>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

namespace quarn {
namespace {

struct LayoutCase {
    const char* name;
    int length;
    int range;
    int window;
    int position;
    int arrow;
    // Start (along the bar) and length of the thumb; 0 length: no thumb, the track is empty.
    int thumbStart;
    int thumbLength;
};

// The expected numbers follow from the rows themselves. A bar of 128 has two 16-pixel arrows and a
// track of 96. With range 20 and window 8 the thumb is 38 long, which leaves 58 pixels of travel
// for positions 0 to 12. So position 6 puts the thumb at 16 + 29 = 45, and position 12 puts it at
// 74. With range 1000 the proportional thumb would be under 8 pixels, so it is kept at 8. That
// leaves 88 pixels of travel, giving starts of 104 and 60.
TEST(ScrollBarLayout, PartsFollowRangeWindowAndPosition) {
    // A bar of 44 leaves a track of 12, which is too short for a thumb. A bar of 30 gets arrows of
    // 14 each, leaving a track of 2.
    const LayoutCase cases[] = {
        {"proportional thumb at the top", 128, 20, 8, 0, 16, 16, 38},
        {"proportional thumb at the end", 128, 20, 8, 12, 16, 74, 38},
        {"proportional thumb in between", 128, 20, 8, 6, 16, 45, 38},
        {"long list: thumb kept at 8, at the end", 128, 1000, 8, 992, 16, 104, 8},
        {"long list: thumb kept at 8, half way", 128, 1000, 8, 496, 16, 60, 8},
        {"position past the end is held at the end", 128, 20, 8, 50, 16, 74, 38},
        {"everything fits", 128, 8, 8, 0, 16, 0, 0},
        {"track of 12 is too short for a thumb", 44, 20, 8, 0, 16, 0, 0},
        {"track of 13 takes a thumb of at least 8", 45, 20, 8, 0, 16, 16, 8},
        {"short bar halves its arrows", 30, 20, 8, 0, 14, 0, 0},
        {"tiny bar", 2, 20, 8, 0, 0, 0, 0},
    };
    for (const LayoutCase& c : cases) {
        // SCOPED_TRACE names the failing row, because every row shares the same EXPECT lines.
        SCOPED_TRACE(c.name);
        const TTKScrollBarZones z =
            LayoutScrollBar(TTKScrollBarKind::Vertical, c.length, 16, c.range, c.window, c.position);
        EXPECT_EQ(z.prevArrow.height(), c.arrow);
        EXPECT_EQ(z.nextArrow.height(), c.arrow);
        // Only when arrows exist is the next arrow checked to end exactly at the bar's far end.
        if (c.arrow > 0) {
            EXPECT_EQ(z.nextArrow.bottom() + 1, c.length);
        }
        EXPECT_EQ(z.thumbLength, c.thumbLength);
        if (c.thumbLength == 0) {
            EXPECT_TRUE(z.thumb.isEmpty());
            // Without a thumb, the empty track covers everything between the arrows: for example
            // 128 - 2 * 16 = 96.
            EXPECT_EQ(z.emptyTrack.height(), c.length - 2 * c.arrow);
            continue;
        }
        EXPECT_EQ(z.thumb.top(), c.thumbStart);
        EXPECT_EQ(z.thumb.height(), c.thumbLength);
        // The page zones fill the track on either side of the thumb.
        EXPECT_EQ(z.pagePrev.height() + z.thumb.height() + z.pageNext.height(), c.length - 2 * c.arrow);
        // When a thumb exists, the empty-track zone is unused.
        EXPECT_TRUE(z.emptyTrack.isEmpty());
    }
}

TEST(ScrollBarLayout, HorizontalBarLaysOutAlongItsWidth) {
    // These are the same numbers as the "at the end" row, laid along x instead of y.
    const TTKScrollBarZones z = LayoutScrollBar(TTKScrollBarKind::Horizontal, 128, 16, 20, 8, 12);
    EXPECT_EQ(z.prevArrow, QRect(0, 0, 16, 16));
    EXPECT_EQ(z.nextArrow, QRect(112, 0, 16, 16));
    EXPECT_EQ(z.thumb, QRect(74, 0, 38, 16));
}

TEST(ScrollBarPosition, NeverNegativeWhenTheWindowExceedsTheRange) {
    // The maximum is range minus window, held at 0: 3 - 8 gives 0, and 20 - 8 gives 12, so 30 is
    // clamped to 12.
    EXPECT_EQ(MaxScrollPosition(3, 8), 0);
    EXPECT_EQ(ClampScrollPosition(5, 3, 8), 0);
    EXPECT_EQ(ClampScrollPosition(-4, 3, 8), 0);
    EXPECT_EQ(ClampScrollPosition(30, 20, 8), 12);

    TTKXScrollBar bar;
    bar.SetBounds(QRect(0, 0, 16, 128));
    bar.SetRange(3);
    bar.SetWindow(8);
    bar.SetPosition(5);
    EXPECT_EQ(bar.Position(), 0);
    // A press on the next arrow cannot push it below 0 either.
    bar.MouseDown(QPoint(8, 120));
    bar.MouseUp();
    EXPECT_EQ(bar.Position(), 0);
}

// The bar covers x 100 to 115 and y 10 to 137, so its positions run from 0 to 12. OnChange counts
// each change the bar reports.
class ScrollBar : public ::testing::Test {
protected:
    void SetUp() override {
        bar.SetBounds(QRect(100, 10, 16, 128));
        bar.SetRange(20);
        bar.SetWindow(8);
        bar.OnChange = [this] { ++changes; };
    }
    TTKXScrollBar bar;
    int changes = 0;
};

TEST_F(ScrollBar, ArrowsStepByTheIncrementAndPagesByTheWindow) {
    // Zone tests take window coordinates: y 15 is offset 5 from the bar's top, inside the previous
    // arrow.
    EXPECT_EQ(bar.ZoneAt(QPoint(108, 15)), TTKScrollZone::PrevArrow);
    // Offset 120 is in the next arrow, which steps the position by 1.
    ASSERT_TRUE(bar.MouseDown(QPoint(108, 130)));
    bar.MouseUp();
    EXPECT_EQ(bar.Position(), 1);
    EXPECT_TRUE(bar.UserChange());
    // Offset 110 lies below the thumb, which at position 1 is still near the top of the track.
    ASSERT_EQ(bar.ZoneAt(QPoint(108, 120)), TTKScrollZone::PageNext);
    bar.MouseDown(QPoint(108, 120));
    bar.MouseUp();
    // A page step moves by the window: 1 + 8 = 9. The next page step would give 17, which is
    // clamped to 12.
    EXPECT_EQ(bar.Position(), 9);
    bar.MouseDown(QPoint(108, 120));
    bar.MouseUp();
    EXPECT_EQ(bar.Position(), 12);
    // Each of the three presses counted one change.
    EXPECT_EQ(changes, 3);
    // Outside the bar nothing is pressed.
    EXPECT_FALSE(bar.MouseDown(QPoint(90, 50)));
    bar.SetPosition(0);
    // UserChange marks changes made by the mouse; a change made through SetPosition clears it.
    EXPECT_FALSE(bar.UserChange());
}

TEST_F(ScrollBar, DraggingTheThumbMapsTheOffsetLinearly) {
    // The zones are relative to the bar, so the bounds' origin is added to get a window point.
    const QPoint thumb = bar.Zones().thumb.center() + bar.Bounds().topLeft();
    ASSERT_EQ(bar.ZoneAt(thumb), TTKScrollZone::Thumb);
    bar.MouseDown(thumb);
    // The travel is 58 pixels for 12 positions, so 29 pixels is half of it: position 6.
    bar.MouseMove(thumb + QPoint(0, 29));
    EXPECT_EQ(bar.Position(), 6);
    // Moves past either end clamp the position to 12 or to 0.
    bar.MouseMove(thumb + QPoint(0, 500));
    EXPECT_EQ(bar.Position(), 12);
    bar.MouseMove(thumb - QPoint(0, 500));
    EXPECT_EQ(bar.Position(), 0);
    bar.MouseUp();
    // After the release moves do nothing.
    bar.MouseMove(thumb + QPoint(0, 29));
    EXPECT_EQ(bar.Position(), 0);
}

TEST_F(ScrollBar, AHeldArrowRepeatsOnlyWhileThePressStaysOnIt) {
    bar.MouseDown(QPoint(108, 130));
    // The press steps once at once; later steps come from a repeat that runs through the event
    // loop.
    EXPECT_EQ(bar.Position(), 1);
    EXPECT_TRUE(QTest::qWaitFor([this] { return bar.Position() >= 3; }, 30000));
    // Offset 50 is off the arrow, so the repeat stops advancing while the button is still held.
    bar.MouseMove(QPoint(108, 60));
    const int left = bar.Position();
    QTest::qWait(250);
    EXPECT_EQ(bar.Position(), left);
    bar.MouseUp();
}

TEST_F(ScrollBar, AutoScrollStepsUntilAnEndAndStops) {
    // From position 9, three steps of 1 reach the end at 12. OnAutoScroll runs once per step and
    // then auto-scrolling stops.
    bar.SetPosition(9);
    int steps = 0;
    bar.OnAutoScroll = [&](int&, int&) { ++steps; };
    bar.SetAutoScroll(1, 10);
    EXPECT_TRUE(bar.AutoScrolling());
    EXPECT_TRUE(QTest::qWaitFor([this] { return !bar.AutoScrolling(); }, 30000));
    EXPECT_EQ(bar.Position(), 12);
    EXPECT_EQ(steps, 3);
    // The step's event may turn it round.
    bar.OnAutoScroll = [](int& direction, int& interval) {
        direction = -4;
        interval = 5;
    };
    bar.SetAutoScroll(1, 10);
    EXPECT_TRUE(QTest::qWaitFor([this] { return !bar.AutoScrolling(); }, 30000));
    EXPECT_EQ(bar.Position(), 0);
}

TEST_F(ScrollBar, PaintsArrowsThumbAndTrackInsideItsBounds) {
    // The bar is painted both without and with XP styles. The magenta fill shows any pixel left
    // unpainted.
    for (const bool styles : {false, true}) {
        TTKXNexus::Instance().SetEnableXPStyles(styles);
        QImage image(140, 160, QImage::Format_ARGB32);
        image.fill(Qt::magenta);
        {
            QPainter painter(&image);
            bar.Paint(painter);
        }
        // Nothing outside the bounds, every pixel inside painted.
        EXPECT_EQ(image.pixelColor(99, 50), QColor(Qt::magenta)) << styles;
        EXPECT_EQ(image.pixelColor(116, 50), QColor(Qt::magenta)) << styles;
        for (int y = 10; y < 138; y += 7)
            EXPECT_NE(image.pixelColor(108, y), QColor(Qt::magenta)) << y << " styles " << styles;
    }
    // Destroy drops the Nexus instance whose style setting this test changed.
    TTKXNexus::Destroy();
}

TEST_F(ScrollBar, WithVisualStylesItsPartsAreTheStylesScrollBarParts) {
    TTKXNexus::Instance().SetEnableXPStyles(true);
    const TThemeData* style = TTKXNexus::Instance().StyleHandle(TThemedElement::teScrollBar);
    // Without a style handle for scroll bars there are no theme parts to compare against.
    if (style == nullptr) {
        TTKXNexus::Destroy();
        GTEST_SKIP() << "the application style is the classic one";
    }
    // Position 6 leaves track on both sides of the thumb, so neither page zone is empty.
    bar.SetPosition(6);
    const TTKScrollBarZones& zones = bar.Zones();
    const auto painted = [](const std::function<void(QPainter&)>& paint) {
        QImage image(16, 128, QImage::Format_ARGB32);
        image.fill(Qt::magenta);
        QPainter painter(&image);
        paint(painter);
        return image;
    };
    // The bar drawn at its bounds' origin, against the layer's parts at the zones.
    bar.SetBounds(QRect(0, 0, 16, 128));
    const QImage whole = painted([this](QPainter& painter) { bar.Paint(painter); });
    const struct {
        const char* name;
        int part;
        int state;
        QRect rect;
    } parts[] = {
        {"up arrow", SBP_ARROWBTN, 1, zones.prevArrow},
        {"down arrow", SBP_ARROWBTN, 5, zones.nextArrow},
        {"track above the thumb", SBP_LOWERTRACKVERT, 1, zones.pagePrev},
        {"thumb", SBP_THUMBBTNVERT, 1, zones.thumb},
        {"track below the thumb", SBP_UPPERTRACKVERT, 1, zones.pageNext},
    };
    // Each part is drawn alone with the style's parts, and its centre pixel must match the whole
    // bar's image.
    for (const auto& part : parts) {
        ASSERT_FALSE(part.rect.isEmpty()) << part.name;
        const QImage alone = painted([&](QPainter& painter) {
            DrawThemeBackground(*style, painter, part.part, part.state, part.rect);
        });
        const QPoint probe = part.rect.center();
        EXPECT_EQ(whole.pixel(probe), alone.pixel(probe)) << part.name;
    }
    TTKXNexus::Destroy();
}

} // namespace
} // namespace quarn
