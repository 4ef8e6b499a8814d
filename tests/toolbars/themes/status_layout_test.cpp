// The status bar's layout, pure: panel sizes and priorities in, widths, rectangles and flags out.
#include "toolbars/themes/TTKXStatusLayout.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace quarn {
namespace {

using Sizes = std::vector<TTKXStatusPanelSizes>;

// Fields go in the struct's order: size, maxSize, viewPriority, stretchPriority. The defaults give
// a panel that is never dropped (view priority 100) and never stretched (stretch priority 0), and
// a maxSize of 0 leaves its stretch unbounded.
TTKXStatusPanelSizes Panel(int size, int viewPriority = 100, int stretchPriority = 0, int maxSize = 0) {
    return {size, maxSize, viewPriority, stretchPriority};
}

// The widths of the shown panels, -1 for a hidden one.
std::vector<int> Widths(const Sizes& panels, int barWidth) {
    // Lays out the panels in a 22-high bar at the origin. A hidden panel is reported as -1 so it
    // cannot be mistaken for one of width 0.
    std::vector<int> widths;
    for (const TTKXStatusPanelPlace& place : LayoutStatusPanels(panels, QRect(0, 0, barWidth, 22)))
        widths.push_back(place.shown ? place.width : -1);
    return widths;
}

// The name is printed when a case fails, and widths holds one entry per input panel, in input
// order.
struct WidthCase {
    const char* name;
    Sizes panels;
    int barWidth;
    std::vector<int> widths;
};

TEST(StatusLayout, DropsByViewPriorityAndStretchesByStretchPriority) {
    // Traced: 100 + 80 + 60 = 240 is over 170, so the priority-10 panel goes (180, still over),
    // then the priority-50 one (100 fits). At 190 the first drop already fits. In the MaxSize case
    // the spare is 250 - 150 = 100; stretch priority 2 stretches first and stops at 80, and the
    // other 70 goes to priority 1, giving 120.
    const WidthCase cases[] = {
        {"the lowest priority goes first, then the next",
         {Panel(100), Panel(80, 50), Panel(60, 10)},
         170,
         {100, -1, -1}},
        {"dropping stops once the rest fits", {Panel(100), Panel(80, 50), Panel(60, 10)}, 190, {100, 80, -1}},
        {"equal priorities: the later panel goes first",
         {Panel(100, 50), Panel(100, 50), Panel(100, 50)},
         250,
         {100, 100, -1}},
        {"priority 100 or more is never dropped", {Panel(100, 100), Panel(100, 200)}, 150, {100, 100}},
        {"the last panel stays however wide", {Panel(300, 10)}, 100, {300}},
        {"view priority 0 hides", {Panel(50, 0), Panel(50)}, 200, {-1, 50}},
        {"a stretchable panel without MaxSize takes all spare width",
         {Panel(50, 100, 1), Panel(50)},
         200,
         {150, 50}},
        {"MaxSize stops it, the rest goes to the next by stretch priority",
         {Panel(50, 100, 1), Panel(50, 100, 2, 80), Panel(50)},
         250,
         {120, 80, 50}},
        {"equal stretch priorities: the earlier panel stretches",
         {Panel(50, 100, 1), Panel(50, 100, 1)},
         200,
         {150, 50}},
        {"stretch priority 0 never stretches", {Panel(50), Panel(50)}, 200, {50, 50}},
    };
    for (const WidthCase& c : cases)
        EXPECT_EQ(Widths(c.panels, c.barWidth), c.widths) << c.name;
}

// A bound the panel already reaches must not turn into no bound at all.
TEST(StatusLayout, MaxSizeNotAboveTheWidthKeepsTheWidth) {
    // The spare is 300 - 185 = 115. The first panel keeps its 135 rather than shrinking to a
    // MaxSize at or below it, and takes no spare, so the other panel gets 50 + 115 = 165.
    const WidthCase cases[] = {
        {"below the width: the next stretchable panel takes the spare",
         {Panel(135, 100, 2, 100), Panel(50, 100, 1)},
         300,
         {135, 165}},
        {"equal to the width: the same", {Panel(135, 100, 2, 135), Panel(50, 100, 1)}, 300, {135, 165}},
        {"nobody else stretches: the spare stays free", {Panel(135, 100, 1, 100)}, 300, {135}},
    };
    for (const WidthCase& c : cases)
        EXPECT_EQ(Widths(c.panels, c.barWidth), c.widths) << c.name;
}

TEST(StatusLayout, PlacesShownPanelsLeftToRightAndHidesThoseBeyondTheEdge) {
    // The shown widths add up to 150 in a 100-wide bar, but every panel has view priority 100, so
    // none is dropped. Panels past the edge are hidden instead.
    const Sizes panels{Panel(40), Panel(30, 0), Panel(60), Panel(50)};
    const auto places = LayoutStatusPanels(panels, QRect(0, 0, 100, 22));
    // Panels start 2 pixels down and are 20 high. The hidden panel takes no room, so the next one
    // starts at 40.
    EXPECT_EQ(places[0].rect, QRect(0, 2, 40, 20));
    EXPECT_TRUE(places[1].rect.isEmpty());
    // Starts inside the bar, so it shows cut off.
    EXPECT_TRUE(places[2].shown);
    EXPECT_EQ(places[2].rect, QRect(40, 2, 60, 20));
    // atEnd marks the panel whose right edge reaches the bar's right edge, here 40 + 60 = 100.
    EXPECT_TRUE(places[2].atEnd);
    // Starts at the edge.
    EXPECT_FALSE(places[3].shown);
    EXPECT_TRUE(places[3].rect.isEmpty());
    EXPECT_FALSE(places[3].atEnd);
}

// The main window's status bar: eleven panels, 636 pixels together; panel 1 may grow to 270.
Sizes WindowPanels() {
    Sizes panels{Panel(102), Panel(135, 100, 1, 270),
                 Panel(70),  Panel(27),
                 Panel(27),  Panel(33),
                 Panel(22),  Panel(67),
                 Panel(67),  Panel(19),
                 Panel(67)};
    return panels;
}

TEST(StatusLayout, TheMainWindowsPanels) {
    struct Case {
        int barWidth;
        int panel1Width;
        int panel10Right;
        bool panel10Shown;
        bool panel10AtEnd;
    };
    // At 800, panel 1 grows by 135 to its bound of 270 and 29 pixels stay free: 636 + 135 = 771.
    // At 560 nothing is dropped, and panel 10 starts at 569, past the edge, so it is hidden. At
    // 637 the single spare pixel goes to panel 1.
    const Case cases[] = {
        {800, 270, 771, true, false},
        {636, 135, 636, true, true},
        {637, 136, 637, true, true},
        {560, 135, 0, false, false},
    };
    for (const Case& c : cases) {
        const auto places = LayoutStatusPanels(WindowPanels(), QRect(0, 0, c.barWidth, 22));
        const std::string name = "bar " + std::to_string(c.barWidth);
        EXPECT_EQ(places[1].width, c.panel1Width) << name;
        EXPECT_EQ(places[10].shown, c.panel10Shown) << name;
        EXPECT_EQ(places[10].atEnd, c.panel10AtEnd) << name;
        if (c.panel10Shown) {
            // QRect::right() is left + width - 1, hence the + 1.
            EXPECT_EQ(places[10].rect.right() + 1, c.panel10Right) << name;
        }
        // Every panel but the last keeps its place whatever the width.
        EXPECT_TRUE(places[9].shown) << name;
    }
}

TEST(StatusLayout, NoPanelsNoPlaces) {
    EXPECT_TRUE(LayoutStatusPanels({}, QRect(0, 0, 100, 22)).empty());
}

TEST(StatusGrip, ShowsOnlyInTheWindowsCornerOfANormalWindow) {
    const QPoint corner(799, 599);
    EXPECT_TRUE(StatusGripShown(true, true, corner, corner));
    EXPECT_FALSE(StatusGripShown(false, true, corner, corner));
    EXPECT_FALSE(StatusGripShown(true, false, corner, corner)) << "maximised";
    EXPECT_FALSE(StatusGripShown(true, true, corner - QPoint(0, 1), corner)) << "bar above the bottom";
    // The grip sits against the right edge (300 - 16 = 284) and runs from 3 down to the bar's
    // bottom (3 + 19 = 22).
    EXPECT_EQ(StatusGripRect(QRect(0, 0, 300, 22), 16), QRect(284, 3, 16, 19));
}

TEST(StatusContent, ImageAndTextByAlignment) {
    // The content is inset one pixel on each side (11 to 108, 98 wide), and the image is centred
    // vertically at 4 + (16 - 8) / 2 = 8. Left alignment puts the text after the image and a
    // 4-pixel gap, at 23. Right alignment mirrors this, with the image at 101. Centre puts the
    // image at 10 + (100 - 8) / 2 = 56 and gives the text the whole inner width.
    const QRect content(10, 4, 100, 16);
    const QSize image(8, 8);
    const TTKXStatusContentPlace left = PlaceStatusContent(content, image, TTKXStatusAlignment::Left);
    EXPECT_EQ(left.image, QRect(11, 8, 8, 8));
    EXPECT_EQ(left.text, QRect(23, 4, 86, 16));
    const TTKXStatusContentPlace right = PlaceStatusContent(content, image, TTKXStatusAlignment::Right);
    EXPECT_EQ(right.image, QRect(101, 8, 8, 8));
    EXPECT_EQ(right.text, QRect(11, 4, 86, 16));
    const TTKXStatusContentPlace centre = PlaceStatusContent(content, image, TTKXStatusAlignment::Center);
    EXPECT_EQ(centre.image, QRect(56, 8, 8, 8));
    EXPECT_EQ(centre.text, QRect(11, 4, 98, 16));
    // With a null image size no room is kept for an image.
    const TTKXStatusContentPlace none = PlaceStatusContent(content, QSize(), TTKXStatusAlignment::Left);
    EXPECT_TRUE(none.image.isNull());
    EXPECT_EQ(none.text, QRect(11, 4, 98, 16));
}

} // namespace
} // namespace quarn
