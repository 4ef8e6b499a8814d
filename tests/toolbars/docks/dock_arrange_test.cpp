#include "toolbars/docks/TTKDockArrange.h"
#include "toolbars/docks/TTKFrameHitTest.h"

#include <climits>
#include <gtest/gtest.h>

namespace quarn {
namespace {

// A window of fixed outer length and client thickness.
TTKArrangeWindow Bar(int length, int row = 0, int pos = -1, TTKShrinkMode mode = tbsmNone, int minLength = 0,
                     int thickness = 22) {
    TTKArrangeWindow window;
    window.fullLength = length;
    window.dockRow = row;
    window.dockPos = pos;
    window.shrinkMode = mode;
    window.minLength = minLength;
    window.baseThickness = thickness;
    window.presentThickness = thickness;
    return window;
}

TTKArrangeResult Arrange(std::vector<TTKArrangeWindow> windows, int available, bool limitToOneRow = false) {
    TTKArrangeInput input;
    input.windows = std::move(windows);
    input.availableLength = available;
    input.limitToOneRow = limitToOneRow;
    return ArrangeDockRows(input);
}

struct Placed {
    int row;
    int position;
    int length;
};

void ExpectPlaces(const TTKArrangeResult& result, const std::vector<Placed>& expected) {
    ASSERT_EQ(result.places.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("window " + std::to_string(i));
        EXPECT_EQ(result.places[i].row, expected[i].row);
        EXPECT_EQ(result.places[i].position, expected[i].position);
        EXPECT_EQ(result.places[i].length, expected[i].length);
    }
}

TEST(DockArrange, NoVisibleWindowMakesNoRows) {
    auto hidden = Bar(100, 3, 40);
    hidden.visible = false;
    const TTKArrangeResult result = Arrange({hidden}, 200);
    EXPECT_EQ(result.contentThickness, 0);
    EXPECT_EQ(result.places[0].row, -1);
    // A hidden window keeps its stored place.
    EXPECT_EQ(result.places[0].storedRow, 3);
    EXPECT_EQ(result.places[0].storedPos, 40);
}

TEST(DockArrange, WindowsThatDoNotFitWrapUnlessShrinkableOrLimited) {
    // Two plain windows too long together: the second opens a row.
    ExpectPlaces(Arrange({Bar(130), Bar(100)}, 200), {{0, 0, 130}, {1, 0, 100}});
    // A chevron window whose minimum fits stays in the row and gives up what overflows.
    ExpectPlaces(Arrange({Bar(130), Bar(100, 0, -1, tbsmChevron, 40)}, 200), {{0, 0, 130}, {0, 130, 70}});
    // A chevron window whose minimum does not fit wraps after all.
    ExpectPlaces(Arrange({Bar(130), Bar(100, 0, -1, tbsmChevron, 80)}, 200), {{0, 0, 130}, {1, 0, 100}});
    // One row only: both stay; the chevron one shrinks to its minimum first, plain ones keep their length.
    ExpectPlaces(Arrange({Bar(130), Bar(100)}, 200, true), {{0, 0, 130}, {0, 130, 100}});
    ExpectPlaces(Arrange({Bar(130, 0, -1, tbsmChevron, 50), Bar(100)}, 200, true),
                 {{0, 0, 100}, {0, 100, 100}});
    // A wrapping window shrinks only when it is alone in its row.
    ExpectPlaces(Arrange({Bar(300, 0, -1, tbsmWrap, 60)}, 200), {{0, 0, 200}});
}

TEST(DockArrange, FullSizeAndStretchFillTheirRows) {
    auto full = Bar(60, 0, 50);
    full.fullSize = true;
    // The full-size window takes row 0 alone across the dock; the others follow in the next row.
    ExpectPlaces(Arrange({Bar(40, 0, 0), full, Bar(40, 0, 120)}, 300),
                 {{1, 0, 40}, {0, 0, 300}, {1, 120, 40}});

    auto stretch = Bar(50, 0, 0);
    stretch.stretch = true;
    // A stretching window reaches to the next window of its row...
    ExpectPlaces(Arrange({stretch, Bar(60, 0, 200)}, 300), {{0, 0, 200}, {0, 200, 60}});
    // ... or, being the last, to the end of the row.
    auto lastStretch = Bar(60, 0, 80);
    lastStretch.stretch = true;
    ExpectPlaces(Arrange({Bar(50, 0, 0), lastStretch}, 300), {{0, 0, 50}, {0, 50, 250}});
}

TEST(DockArrange, RowsAreTheRowNumbersInUse) {
    // Stored rows 0, 5 and 9 become 0, 1 and 2; a negative row counts as 0; the largest row number costs
    // no more than any other and lands in a new last row.
    const TTKArrangeResult result =
        Arrange({Bar(50, 9), Bar(50, 0), Bar(50, 5), Bar(50, INT_MAX), Bar(50, -5, 100)}, 200);
    EXPECT_EQ(result.places[0].row, 2);
    EXPECT_EQ(result.places[1].row, 0);
    EXPECT_EQ(result.places[2].row, 1);
    EXPECT_EQ(result.places[3].row, 3);
    EXPECT_EQ(result.places[4].row, 0);
    EXPECT_EQ(result.places[4].position, 100);
    EXPECT_EQ(result.places[3].storedRow, 3);
    EXPECT_EQ(result.sortedOrder, (std::vector<int>{1, 4, 2, 0, 3}));
}

TEST(DockArrange, RowThicknessIsTheThickestWindowPlusTheFrame) {
    const TTKArrangeResult result = Arrange(
        {Bar(50, 0, -1, tbsmNone, 0, 22), Bar(50, 0, -1, tbsmNone, 0, 30), Bar(50, 1, -1, tbsmNone, 0, 16)},
        300);
    EXPECT_EQ(result.rowThickness, (std::vector<int>{34, 20}));
    EXPECT_EQ(result.contentThickness, 54);
    EXPECT_EQ(result.places[2].offset, 34);
    EXPECT_EQ(result.places[2].thickness, 20);
}

TEST(DockArrange, PositionsKeepGapsWhileTheyFitAndCloseThemUpAtTheEnd) {
    struct Case {
        const char* name;
        std::vector<TTKArrangeWindow> windows;
        std::vector<Placed> expected;
    };
    const std::vector<Case> cases = {
        {"gap kept", {Bar(50, 0, 40)}, {{0, 40, 50}}},
        {"far position ends at the dock's end", {Bar(50, 0, INT_MAX)}, {{0, 150, 50}}},
        {"far negative position is the row's start", {Bar(50, 0, -100000)}, {{0, 0, 50}}},
        {"overlap pushed on", {Bar(100, 0, 0), Bar(50, 0, 60)}, {{0, 0, 100}, {0, 100, 50}}},
        {"both gaps kept while the row fits", {Bar(50, 0, 20), Bar(50, 0, 150)}, {{0, 20, 50}, {0, 150, 50}}},
        {"second gap shrinks first", {Bar(50, 0, 40), Bar(80, 0, 180)}, {{0, 40, 50}, {0, 120, 80}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectPlaces(Arrange(c.windows, 200), c.expected);
    }
}

TEST(DockArrange, AWindowOpeningARowGetsItBeforeTheOthers) {
    auto opener = Bar(60, 1, 30);
    opener.openRowBefore = true;
    const TTKArrangeResult result = Arrange({Bar(50, 0), Bar(50, 1, 0), opener, Bar(40, 2)}, 300);
    EXPECT_EQ(result.places[0].row, 0);
    EXPECT_EQ(result.places[2].row, 1);
    EXPECT_EQ(result.places[1].row, 2);
    EXPECT_EQ(result.places[3].row, 3);
}

TEST(DockArrange, ADraggedWindowSplittingItsRowKeepsItsListPlace) {
    TTKArrangeInput input;
    input.windows = {Bar(80, 0, 0, tbsmChevron, 20), Bar(80, 0, 10, tbsmChevron, 20), Bar(80, 0, 100)};
    input.availableLength = 200;
    input.draggedIndex = 1;
    input.splitting = true;
    // Though its position sorts it first, the dragged window stays second in the row.
    input.windows[1].dockPos = -50;
    const TTKArrangeResult result = ArrangeDockRows(input);
    EXPECT_EQ(result.places[0].position, 0);
    EXPECT_LT(result.places[0].position, result.places[1].position);
    EXPECT_TRUE(result.canSplit);
}

TEST(DockArrange, AShrunkWrappingWindowIsAskedForItsThickness) {
    TTKArrangeInput input;
    input.windows = {Bar(300, 0, -1, tbsmWrap, 60)};
    input.availableLength = 200;
    std::vector<std::pair<int, int>> asked;
    input.thicknessAtLength = [&](int index, int currentSize) {
        asked.emplace_back(index, currentSize);
        return 44;
    };
    const TTKArrangeResult result = ArrangeDockRows(input);
    EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{0, 200}}));
    EXPECT_TRUE(result.places[0].resized);
    EXPECT_EQ(result.rowThickness[0], 48);

    // Given its present length again, it is not asked and keeps its present thickness.
    input.windows[0].currentSize = 200;
    input.windows[0].presentThickness = 44;
    asked.clear();
    EXPECT_EQ(ArrangeDockRows(input).rowThickness[0], 48);
    EXPECT_TRUE(asked.empty());
}

// Hit tests of the docked frame and the floating form.

TEST(FrameHitTest, DockedFrameAnswersHandleCloseButtonAndClient) {
    const TTKFrameGeometry top = DockedFrameGeometry(QSize(100, 30), dpTop, true, false, dhSingle);
    EXPECT_EQ(top.client, QRect(8, 2, 90, 26));
    EXPECT_EQ(FrameHitTest(top, QPoint(1, 10)), htDragHandle);
    EXPECT_EQ(FrameHitTest(top, QPoint(10, 10)), htClient);
    EXPECT_EQ(FrameHitTest(top, QPoint(99, 29)), htDragHandle);
    EXPECT_EQ(FrameHitTest(top, QPoint(100, 0)), htNowhere);

    const TTKFrameGeometry closeTop = DockedFrameGeometry(QSize(100, 30), dpTop, true, true, dhSingle);
    EXPECT_EQ(closeTop.client.left(), 16);
    EXPECT_EQ(closeTop.closeButton, QRect(3, 2, 11, 11));
    EXPECT_EQ(FrameHitTest(closeTop, QPoint(5, 5)), htCloseButton);
    EXPECT_EQ(FrameHitTest(closeTop, QPoint(5, 20)), htDragHandle);

    const TTKFrameGeometry left = DockedFrameGeometry(QSize(30, 100), dpLeft, true, true, dhDouble);
    EXPECT_EQ(left.client, QRect(2, 16, 26, 82));
    EXPECT_EQ(left.closeButton, QRect(17, 3, 11, 11));
    EXPECT_EQ(FrameHitTest(left, QPoint(20, 5)), htCloseButton);

    // Without dragging there is no handle: only the 2-pixel ring.
    const TTKFrameGeometry fixed = DockedFrameGeometry(QSize(100, 30), dpTop, false, true, dhSingle);
    EXPECT_EQ(fixed.client, QRect(2, 2, 96, 26));
    EXPECT_TRUE(fixed.closeButton.isEmpty());
}

TEST(FrameHitTest, FloatingFrameAnswersCaptionCloseButtonAndSizingCodes) {
    TTKFloatingFrameMetrics metrics{QSize(4, 4), 15, true, true, true};
    const TTKFrameGeometry frame = FloatingFrameGeometry(QSize(100, 50), metrics);
    EXPECT_EQ(frame.outer, QSize(108, 73));
    EXPECT_EQ(frame.client, QRect(4, 19, 100, 50));
    EXPECT_EQ(frame.caption, QRect(4, 4, 100, 14));
    EXPECT_EQ(frame.closeButton, QRect(90, 4, 14, 14));

    const struct {
        QPoint point;
        int code;
    } cases[] = {
        {{10, 8}, htFloatingCaption},
        {{95, 8}, htCloseButton},
        {{50, 40}, htClient},
        {{50, 18}, htClient},
        {{0, 40}, htLeft},
        {{107, 40}, htRight},
        {{50, 0}, htTop},
        {{50, 72}, htBottom},
        {{0, 5}, htTopLeft},
        {{10, 0}, htTopLeft},
        {{0, 17}, htTopLeft},
        {{0, 18}, htLeft},
        {{107, 2}, htTopRight},
        {{0, 60}, htBottomLeft},
        {{0, 54}, htLeft},
        {{107, 72}, htBottomRight},
        {{-1, 5}, htNowhere},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FrameHitTest(frame, c.point), c.code) << c.point.x() << "," << c.point.y();
    }

    metrics.eightCorner = false;
    EXPECT_EQ(FrameHitTest(FloatingFrameGeometry(QSize(100, 50), metrics), QPoint(0, 5)), htLeft);
    metrics.resizable = false;
    EXPECT_EQ(FrameHitTest(FloatingFrameGeometry(QSize(100, 50), metrics), QPoint(0, 40)), htClient);
    metrics = {QSize(4, 4), 15, false, true, true};
    EXPECT_EQ(FrameHitTest(FloatingFrameGeometry(QSize(100, 50), metrics), QPoint(95, 8)), htFloatingCaption);
    metrics = {QSize(4, 4), 0, true, true, true};
    const TTKFrameGeometry bare = FloatingFrameGeometry(QSize(100, 50), metrics);
    EXPECT_TRUE(bare.caption.isEmpty());
    EXPECT_EQ(FrameHitTest(bare, QPoint(50, 2)), htTop);
}

} // namespace
} // namespace quarn
