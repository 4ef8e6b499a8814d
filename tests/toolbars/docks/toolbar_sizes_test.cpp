// A toolbar's layout parameters where it sits, the sizes a floating toolbar may take and the snapping of
// a border drag to them. Pure: the layout runs on fixed button sizes.
#include "toolbars/docks/TTKToolbarSizes.h"

#include <gtest/gtest.h>

namespace quarn {
namespace {

using Where = TTKToolbarPlacement::Where;

struct ParamsCase {
    const char* name;
    TTKToolbarPlacement placement;
    TTKShrinkMode mode;
    TTKOrientation orientation;
    int wrapOffset;
    int chevronOffset;
};

TEST(ToolbarLayoutParams, FollowTheDockTheFloatingWidthOrTheFormsWidth) {
    TTKToolbarPlacement top{Where::Docked, false, 400, 2, 10};
    TTKToolbarPlacement left = top;
    left.dockVertical = true;
    TTKToolbarPlacement shrunk = top;
    shrunk.dockedLength = 100;
    TTKToolbarPlacement floating{Where::Floating};
    floating.floatingWidth = 77;
    TTKToolbarPlacement plain{Where::Plain};
    plain.width = 120;
    plain.frameWidth = 4;
    TTKToolbarPlacement plainFixed = plain;
    plainFixed.autoResize = false;
    TTKToolbarPlacement plainAnchored = plain;
    plainAnchored.anchoredLeftAndRight = true;
    TTKToolbarPlacement tiny = shrunk;
    tiny.dockedLength = 5;

    const ParamsCase cases[] = {
        {"top dock, wrap: the dock's inner length", top, tbsmWrap, TTKOrientation::Horizontal, 388, 0},
        {"left dock, wrap", left, tbsmWrap, TTKOrientation::Vertical, 388, 0},
        {"top dock, chevron, full length: no chevron", top, tbsmChevron, TTKOrientation::Horizontal, 0, 0},
        {"top dock, chevron, shrunk", shrunk, tbsmChevron, TTKOrientation::Horizontal, 0, 90},
        {"shrunk below its frame", tiny, tbsmChevron, TTKOrientation::Horizontal, 0, 0},
        {"top dock, none", shrunk, tbsmNone, TTKOrientation::Horizontal, 0, 0},
        {"floating", floating, tbsmChevron, TTKOrientation::Floating, 77, 0},
        {"plain, auto-sized", plain, tbsmChevron, TTKOrientation::Horizontal, 0, 0},
        {"plain, fixed width, chevron", plainFixed, tbsmChevron, TTKOrientation::Horizontal, 0, 116},
        {"plain, fixed width, wrap", plainFixed, tbsmWrap, TTKOrientation::Horizontal, 116, 0},
        {"plain, anchored both sides", plainAnchored, tbsmChevron, TTKOrientation::Horizontal, 0, 116},
    };
    for (const ParamsCase& c : cases) {
        const TTKToolbarLayoutParams p = ToolbarLayoutParams(c.placement, c.mode);
        EXPECT_EQ(p.orientation, c.orientation) << c.name;
        EXPECT_EQ(p.wrapOffset, c.wrapOffset) << c.name;
        EXPECT_EQ(p.chevronOffset, c.chevronOffset) << c.name;
        EXPECT_EQ(p.chevronSize, 12) << c.name;
    }
}

// A floating view of `count` 23 x 22 buttons, laid out by the kit's own layout.
TTKFloatingLayoutAt FloatingButtons(int count, std::vector<int>* tried = nullptr) {
    return [count, tried](int floatingWidth) {
        if (tried)
            tried->push_back(floatingWidth);
        TTKLayoutInput in;
        in.orientation = TTKOrientation::Floating;
        in.margins = MarginsFor(in.orientation);
        in.wrapOffset = floatingWidth;
        for (int i = 0; i < count; ++i) {
            TTKLayoutEntry e;
            e.size = QSize(23, 22);
            e.toolbarSize = true;
            in.entries.push_back(e);
        }
        const TTKLayoutResult r = ComputeLayout(in);
        return TTKFloatingSize{r.size, r.rowCount, floatingWidth};
    };
}

// One pixel below the single row's width the far border used to be left out of the wrap test: the
// layout came out as wide as the single row again and the collection went back up for ever.
TEST(FloatingSizes, CollectionCountsTheFarBorderAndEnds) {
    std::vector<int> tried;
    const std::vector<TTKFloatingSize> sizes = CollectFloatingSizes(FloatingButtons(5, &tried), 8);
    const std::vector<TTKFloatingSize> expected = {
        {QSize(123, 25), 1, 0},  // A-E
        {QSize(77, 47), 2, 77},  // three columns, two rows (four columns gave way to it)
        {QSize(54, 69), 3, 54},  // two columns
        {QSize(31, 113), 5, 31}, // one column
    };
    EXPECT_EQ(sizes, expected);
    // 122 wraps to four columns, 100 wide: the collection jumps down to it rather than trying 121-101.
    ASSERT_GE(tried.size(), 3u);
    EXPECT_EQ(tried[1], 122);
    EXPECT_EQ(tried[2], 100);
    // The narrowest try is one below the single column, which cannot be made that narrow.
    EXPECT_EQ(tried.back(), 30);
    for (std::size_t i = 2; i < tried.size(); ++i)
        EXPECT_LT(tried[i], tried[i - 1]);
}

// Six floating buttons, resized by their right edge: 6, 3, 2 and 1 columns.
class FloatingSnap : public ::testing::Test {
protected:
    void SetUp() override {
        for (const TTKFloatingSize& s : CollectFloatingSizes(FloatingButtons(6), 8)) {
            windowSizes.push_back(s.size + QSize(2 * kFrame, 2 * kFrame));
            widths.push_back(s.floatingWidth);
        }
    }
    static constexpr int kFrame = 3;
    std::vector<QSize> windowSizes;
    std::vector<int> widths;
};

TEST_F(FloatingSnap, ColumnsSnapWhileTheRightEdgeIsDragged) {
    ASSERT_EQ(windowSizes.size(), 4u);
    EXPECT_EQ(windowSizes[0].width(), 4 + 6 * 23 + 4 + 6);
    TTKFloatingSnap snap(windowSizes, widths, false, windowSizes[0]);
    // Within the snap distance of the start nothing moves.
    EXPECT_EQ(snap.Step(windowSizes[0].width() - 10), windowSizes[0]);
    EXPECT_EQ(snap.PendingFloatingWidth(), 0);
    // Past it, the largest layout that is not wider than the cursor wants.
    EXPECT_EQ(snap.Step(windowSizes[0].width() - 13), windowSizes[1]);
    EXPECT_EQ(snap.PendingFloatingWidth(), 4 + 3 * 23 + 4);
    EXPECT_EQ(snap.Step(windowSizes[2].width()), windowSizes[2]);
    EXPECT_EQ(snap.Step(10), windowSizes[3]);
    EXPECT_EQ(snap.PendingFloatingWidth(), 31);
    // Growing again past the start takes the smallest layout wider than wanted.
    EXPECT_EQ(snap.Step(windowSizes[0].width() + 1), windowSizes[0]);
}

TEST_F(FloatingSnap, StartingAmongCloseSizesShrinksTheSnapDistance) {
    // Two columns (60 wide) lie 23 from three and one: the snap stays 12.
    TTKFloatingSnap two(windowSizes, widths, false, windowSizes[2]);
    EXPECT_EQ(two.SnapDistance(), 12);
    std::vector<QSize> close = {QSize(100, 30), QSize(95, 40), QSize(60, 50)};
    TTKFloatingSnap tight(close, {0, 89, 54}, false, close[1]);
    EXPECT_EQ(tight.SnapDistance(), 4);
    // Dragging the bottom edge sorts by height: the tallest first.
    TTKFloatingSnap byHeight(close, {0, 89, 54}, true, close[0]);
    EXPECT_EQ(byHeight.Sizes().front(), close[2]);
    EXPECT_EQ(byHeight.Step(55), close[2]);
    EXPECT_EQ(byHeight.PendingFloatingWidth(), 54);
}

} // namespace
} // namespace quarn
