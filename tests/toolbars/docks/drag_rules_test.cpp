// The pure rules of dragging and resizing a dockable window: tables of cases, no windows.
#include "toolbars/docks/TTKDragRules.h"

#include <climits>
#include <gtest/gtest.h>

namespace quarn {
namespace {

TEST(KitMulDiv, RoundsLikeTheSystemAndAnswersMinusOneForAZeroDivisor) {
    struct Case {
        int a, b, c, expected;
    };
    const Case cases[] = {
        {25, 10, 99, 3}, {25, 0, 99, 0},      {25, 99, 99, 25},         {3, 1, 2, 2},
        {-3, 1, 2, -2},  {3, -1, 2, -2},      {7, 5, -2, -18},          {25, 0, 0, -1},
        {25, 7, 0, -1},  {INT_MAX, 2, 1, -1}, {INT_MAX, 2, 2, INT_MAX}, {100000, 100000, 100000, 100000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KitMulDiv(c.a, c.b, c.c), c.expected) << c.a << " * " << c.b << " / " << c.c;
    }
}

TEST(DragPlacement, OnePixelWideOrHighWindowStaysNearTheCursorInsteadOfDividingByZero) {
    const TTKDragGrab grab{QPoint(0, 0), QSize(1, 1)};
    const QRect placed = PlaceDragRect(QSize(1, 1), QPoint(200, 300), grab);
    EXPECT_EQ(placed, QRect(201, 301, 1, 1));
    // The docking test of such a window is defined too: only the grab's lean changes.
    EXPECT_TRUE(PassesDockingTest(QRect(0, 0, 400, 30), false, QPoint(100, 10), grab, QRect(100, 10, 1, 1)));
}

TEST(DragPlacement, GrabPointKeepsItsRelativePlaceWhenTheSizeChanges) {
    const TTKDragGrab grab{QPoint(50, 10), QSize(101, 21)};
    EXPECT_EQ(PlaceDragRect(QSize(101, 21), QPoint(300, 200), grab), QRect(250, 190, 101, 21));
    // A vertical shape of 21 x 101: the grab point moves to the same fraction of the new size.
    EXPECT_EQ(PlaceDragRect(QSize(21, 101), QPoint(300, 200), grab), QRect(290, 150, 21, 101));
}

TEST(DockingTest, ToleranceLeansTowardsTheGrabbedSide) {
    const QRect dock(0, 100, 800, 30); // inflated: -3..803 x 97..133
    struct Case {
        QSize size;
        QPoint grab;
        QPoint cursor;
        bool vertical;
        bool docks;
    };
    const QSize tall(101, 101);
    const Case cases[] = {
        // Grabbed at the top edge (b = 0): up to 25 pixels above the dock's inflated top still docks.
        {tall, QPoint(50, 0), QPoint(400, 72), false, true},
        {tall, QPoint(50, 0), QPoint(400, 71), false, false},
        {tall, QPoint(50, 0), QPoint(400, 132), false, true},
        {tall, QPoint(50, 0), QPoint(400, 133), false, false},
        // Grabbed at the bottom edge (b = 25): the range moves down by 25.
        {tall, QPoint(50, 100), QPoint(400, 96), false, false},
        {tall, QPoint(50, 100), QPoint(400, 97), false, true},
        {tall, QPoint(50, 100), QPoint(400, 157), false, true},
        {tall, QPoint(50, 100), QPoint(400, 158), false, false},
        // Left and right likewise, with the grab's lean across.
        {tall, QPoint(0, 0), QPoint(-28, 110), false, true},
        {tall, QPoint(0, 0), QPoint(-29, 110), false, false},
        {tall, QPoint(100, 0), QPoint(827, 110), false, true},
        {tall, QPoint(100, 0), QPoint(828, 110), false, false},
        // A side dock also wants the cursor inside its inflated rectangle across.
        {tall, QPoint(50, 0), QPoint(400, 80), true, false},
        // In range, but the window placed there would not touch the dock.
        {QSize(101, 21), QPoint(50, 0), QPoint(400, 72), false, false},
    };
    for (const Case& c : cases) {
        const TTKDragGrab grab{c.grab, c.size};
        const QRect dragRect = PlaceDragRect(c.size, c.cursor, grab);
        EXPECT_EQ(PassesDockingTest(dock, c.vertical, c.cursor, grab, dragRect), c.docks)
            << "grab " << c.grab.x() << "," << c.grab.y() << " cursor " << c.cursor.x() << ","
            << c.cursor.y();
    }
}

TEST(KeepCaptionReachable, FarOffWindowsComeBackWithTheirCaptionInReach) {
    const QRect work(0, 0, 1024, 740);
    const QSize border(3, 3);
    const int caption = 15;
    const int kFar = 1 << 20; // a stored position far off every screen
    struct Case {
        QRect rect;
        QRect expected;
    };
    const Case cases[] = {
        // Inside: unchanged.
        {QRect(100, 100, 200, 60), QRect(100, 100, 200, 60)},
        // Far right: its left edge comes back to the shrunk area's right.
        {QRect(kFar, 100, 200, 60), QRect(1017, 100, 200, 60)},
        // Far left: its right edge comes back to the shrunk area's left.
        {QRect(-kFar, 100, 200, 60), QRect(-193, 100, 200, 60)},
        // Above the screen: the caption's lower part stays below the work area's top.
        {QRect(100, -30, 200, 60), QRect(100, -11, 200, 60)},
        {QRect(100, -kFar, 200, 60), QRect(100, -11, 200, 60)},
        // Below: its top comes back to the shrunk area's bottom.
        {QRect(100, kFar, 200, 60), QRect(100, 733, 200, 60)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KeepCaptionReachable(c.rect, work, border, caption), c.expected)
            << c.rect.x() << "," << c.rect.y();
    }
}

TEST(FindDropRow, QuartersOpenJoinOrGoOn) {
    // Two rows of 26 pixels: a quarter is 6.
    const std::vector<TTKDropRowInfo> rows{{26, false}, {26, false}};
    struct Case {
        int across;
        TTKDropRow expected;
    };
    const Case cases[] = {
        {0, {0, true}},   {5, {0, true}},   {6, {0, false}},
        {19, {0, false}}, {20, {1, true}}, // the lower quarter of row 0 goes on to the upper quarter of row 1
        {31, {1, true}},  {32, {1, false}}, {45, {1, false}},
        {46, {2, true}},  {200, {2, true}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FindDropRow(rows, c.across, false), c.expected) << c.across;
    }
}

TEST(FindDropRow, FullSizeRowsAreNeverJoinedAndEmptyRowsAreSkipped) {
    const std::vector<TTKDropRowInfo> rows{{26, true}, {0, false}, {26, false}};
    EXPECT_EQ(FindDropRow(rows, 12, false), (TTKDropRow{0, true}));
    EXPECT_EQ(FindDropRow(rows, 13, false), (TTKDropRow{2, true}));
    EXPECT_EQ(FindDropRow(rows, 38, false), (TTKDropRow{2, false}));
    // A full-size window being dragged uses halves and so joins no row either.
    EXPECT_EQ(FindDropRow(rows, 38, true), (TTKDropRow{2, true}));
    EXPECT_EQ(FindDropRow(rows, 39, true), (TTKDropRow{3, true}));
    EXPECT_EQ(FindDropRow({}, 5, false), (TTKDropRow{0, true}));
}

TEST(SplitStarts, AfterMoreThanNinePixelsEitherWay) {
    EXPECT_FALSE(SplitStarts(9));
    EXPECT_FALSE(SplitStarts(-9));
    EXPECT_TRUE(SplitStarts(10));
    EXPECT_TRUE(SplitStarts(-10));
}

TEST(ResizedRect, EdgesMoveByTypeAndTheDraggedEdgeGivesWayToTheLimits) {
    const QRect start(100, 100, 200, 100);
    const QSize noMin(0, 0);
    const QSize noMax(0, 0);
    struct Case {
        int type;
        QPoint travel;
        QSize min, max;
        QRect expected;
    };
    const Case cases[] = {
        {0, QPoint(10, 10), noMin, noMax, QRect(110, 100, 190, 100)},
        {1, QPoint(10, 10), noMin, noMax, QRect(100, 100, 210, 100)},
        {2, QPoint(10, 10), noMin, noMax, QRect(100, 110, 200, 90)},
        {3, QPoint(10, 10), noMin, noMax, QRect(110, 110, 190, 90)},
        {4, QPoint(10, 10), noMin, noMax, QRect(100, 110, 210, 90)},
        {5, QPoint(10, 10), noMin, noMax, QRect(100, 100, 200, 110)},
        {6, QPoint(10, 10), noMin, noMax, QRect(110, 100, 190, 110)},
        {7, QPoint(10, 10), noMin, noMax, QRect(100, 100, 210, 110)},
        // Minimum: the left edge dragged too far right stops with the right edge where it was.
        {0, QPoint(300, 0), QSize(50, 20), noMax, QRect(250, 100, 50, 100)},
        {7, QPoint(-300, -300), QSize(50, 20), noMax, QRect(100, 100, 50, 20)},
        // Maximum, only when set.
        {3, QPoint(-100, -100), noMin, QSize(250, 0), QRect(50, 0, 250, 200)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ResizedRect(start, c.type, c.travel, c.min, c.max), c.expected) << "type " << c.type;
    }
}

TEST(ClampToArea, KeepsTheCursorInsideTheWorkArea) {
    const QRect work(0, 0, 1024, 740);
    EXPECT_EQ(ClampToArea(QPoint(-5, 800), work), QPoint(0, 739));
    EXPECT_EQ(ClampToArea(QPoint(500, 300), work), QPoint(500, 300));
}

} // namespace
} // namespace quarn
