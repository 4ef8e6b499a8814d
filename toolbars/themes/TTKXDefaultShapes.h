#pragma once

#include "toolbars/TKXUtils.h"

#include <QPoint>
#include <QRect>
#include <array>
#include <cstdint>
#include <vector>

namespace quarn {

// The shapes the Default and Stripes themes paint, as points: no widget and no canvas, so their tables
// of cases run without a window. Rectangles are Qt's; "right" and "bottom" below mean the first pixel
// outside (left + width, top + height), as the drawing rules count them.

inline int RightEdge(const QRect& rect) {
    return rect.left() + rect.width();
}
inline int BottomEdge(const QRect& rect) {
    return rect.top() + rect.height();
}

// The scroll buttons of a long pop-up: 1 up, 2 down, 3 left, 4 right.
enum TTKXPageScrollType : int { pstUp = 1, pstDown = 2, pstLeft = 3, pstRight = 4 };

// The filled triangle of a page-scroll button: three quarters (rounded down) of the smaller half-size,
// its base centred and its apex in the button's direction. Base first, apex last.
std::array<QPoint, 3> PageScrollTriangle(const QRect& rect, int type);

// The check mark's outline, closed (its first point again at the end), about the rectangle's centre.
std::vector<QPoint> CheckMarkOutline(const QRect& rect);
// The highlight line one pixel outside the mark's lower edge.
std::vector<QPoint> CheckMarkHighlight(const QRect& rect);
// The check-box tick of the state parts, closed, about the rectangle's centre.
std::vector<QPoint> StateTickOutline(const QRect& rect);

// The small drop-down triangle centred in the rectangle: pointing down, or left in vertical views.
std::array<QPoint, 3> DropDownTriangle(const QRect& rect, bool vertical);

// A split pop-up menu item's arrow part: its last `checkSize` pixels.
QRect MenuSplitArrowPart(const QRect& rect, int checkSize);
// The submenu arrow of a pop-up menu item, pointing right, centred in height about two thirds of
// `checkSize` in from the item's right edge.
std::array<QPoint, 3> SubmenuArrowTriangle(const QRect& rect, int checkSize);

// A monochrome glyph of up to 8 pixels a row: bit 7 is the leftmost pixel.
struct TTKXRowGlyph {
    int width;
    std::vector<std::uint8_t> rows;
    int Height() const { return static_cast<int>(rows.size()); }
    bool Ink(int x, int y) const { return (rows[static_cast<std::size_t>(y)] & (0x80U >> x)) != 0; }
};

// The 7 x 7 "x" of Default's close buttons.
const TTKXRowGlyph& DefaultCloseGlyph();
// The 7 x 6 "x" of Stripes' close buttons and chevrons.
const TTKXRowGlyph& StripesCloseGlyph();
// The chevron's double arrow: 8 x 5 pointing right in horizontal views, 5 x 8 pointing down in vertical
// ones.
const TTKXRowGlyph& ChevronGlyph(bool vertical);
// Where the chevron glyph goes in the item's rectangle.
QPoint ChevronGlyphOrigin(const QRect& rect, bool vertical);

// The raised lines of a classic drag handle: their x offsets from the handle's start (one line for
// `dhSingle`, two 3 pixels apart for `dhDouble`).
std::vector<int> ClassicGripLineOffsets(bool doubleLine, bool closeButton);

// The two stripe colours of a striped background on `color`: the first line darker by 16, the second
// lighter by 16, and on a colour darker than luminance 200 by (200 - L) / 20 more.
struct TTKXStripeColors {
    TColor firstLine;
    TColor secondLine;
};
TTKXStripeColors StripeColors(TColor color);

} // namespace quarn
