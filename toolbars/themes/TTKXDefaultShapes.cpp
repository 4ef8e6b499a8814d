/*
 * Computes the points, glyphs, line offsets and colours the Default and Stripes themes paint, each
 * from a rectangle, a flag or a colour, with no painter involved. Positions are taken about the
 * rectangle's centre, the midpoint of its left or top and the first pixel outside (RightEdge,
 * BottomEdge). AboutCentre turns a fixed list of offsets into absolute points, while the triangle
 * functions compute their corners directly. The glyph getters return function-local statics, so
 * each table is built on the first call and the returned reference stays valid afterwards.
 */
#include "toolbars/themes/TTKXDefaultShapes.h"

#include <algorithm>
#include <initializer_list>

namespace quarn {
namespace {

// The offsets keep their order, so a list that repeats its first offset at the end yields a closed
// outline. Example: rect (0,0,16,16) has centre (8,8), so offset (-3,0) becomes (5,8).
std::vector<QPoint> AboutCentre(const QRect& rect, std::initializer_list<QPoint> offsets) {
    const QPoint centre((rect.left() + RightEdge(rect)) / 2, (rect.top() + BottomEdge(rect)) / 2);
    std::vector<QPoint> points;
    points.reserve(offsets.size());
    for (const QPoint& offset : offsets) {
        points.push_back(centre + offset);
    }
    return points;
}

} // namespace

std::array<QPoint, 3> PageScrollTriangle(const QRect& rect, int type) {
    const int left = rect.left();
    const int top = rect.top();
    const int right = RightEdge(rect);
    const int bottom = BottomEdge(rect);
    const int cx = (left + right) / 2;
    const int cy = (top + bottom) / 2;
    // Example: rect (0,0,20,16) gives cx 10 and cy 8, so size = min(10,8)*3/4 = 6; integer
    // division rounds down.
    const int size = std::min(cx - left, cy - top) * 3 / 4;
    switch (type) {
    case pstUp: {
        const int y = cy + size / 2;
        return {QPoint(cx - size, y), QPoint(cx + size, y), QPoint(cx, y - size)};
    }
    case pstDown: {
        // The down arrow centres on (top+bottom-1)/2, one pixel above cy when top+bottom is even.
        // With top 0, bottom 16 and size 6 the base is at y 4 and the apex at 10, while the up
        // arrow spans 11 to 5.
        const int y = (top + bottom - 1) / 2 - size / 2;
        return {QPoint(cx - size, y), QPoint(cx + size, y), QPoint(cx, y + size)};
    }
    case pstLeft: {
        const int x = cx + size / 2;
        return {QPoint(x, cy - size), QPoint(x, cy + size), QPoint(x - size, cy)};
    }
    // Any type other than up, down or left, including pstRight and unknown values, gets the
    // right-pointing triangle.
    default: {
        const int x = (left + right - 1) / 2 - size / 2;
        return {QPoint(x, cy - size), QPoint(x, cy + size), QPoint(x + size, cy)};
    }
    }
}

std::vector<QPoint> CheckMarkOutline(const QRect& rect) {
    return AboutCentre(rect, {{-3, 0}, {-1, 2}, {3, -2}, {3, -1}, {-1, 3}, {-3, 1}, {-3, 0}});
}

std::vector<QPoint> CheckMarkHighlight(const QRect& rect) {
    return AboutCentre(rect, {{-4, 0}, {-4, 1}, {-1, 4}, {4, -1}, {4, -3}});
}

std::vector<QPoint> StateTickOutline(const QRect& rect) {
    return AboutCentre(rect, {{-3, 1}, {-1, 3}, {3, -1}, {3, -3}, {-1, 1}, {-3, -1}, {-3, 1}});
}

std::array<QPoint, 3> DropDownTriangle(const QRect& rect, bool vertical) {
    const QPoint centre((rect.left() + RightEdge(rect)) / 2, (rect.top() + BottomEdge(rect)) / 2);
    // Vertical views get a base from (0,1) to (0,-3) about the centre, with the apex at (-2,-1)
    // pointing left. Horizontal views get a base from (-2,-1) to (2,-1), with the apex at (0,1)
    // pointing down.
    if (vertical) {
        return {centre + QPoint(0, 1), centre + QPoint(0, -3), centre + QPoint(-2, -1)};
    }
    return {centre + QPoint(-2, -1), centre + QPoint(2, -1), centre + QPoint(0, 1)};
}

const TTKXRowGlyph& DefaultCloseGlyph() {
    static const TTKXRowGlyph glyph{7, {0x00, 0xCC, 0x78, 0x30, 0x78, 0xCC, 0x00}};
    return glyph;
}

const TTKXRowGlyph& StripesCloseGlyph() {
    static const TTKXRowGlyph glyph{7, {0xC6, 0x6C, 0x38, 0x38, 0x6C, 0xC6}};
    return glyph;
}

const TTKXRowGlyph& ChevronGlyph(bool vertical) {
    static const TTKXRowGlyph horizontal{8, {0xCC, 0x66, 0x33, 0x66, 0xCC}};
    static const TTKXRowGlyph downwards{5, {0x88, 0xD8, 0x70, 0x20, 0x88, 0xD8, 0x70, 0x20}};
    return vertical ? downwards : horizontal;
}

QPoint ChevronGlyphOrigin(const QRect& rect, bool vertical) {
    return vertical ? QPoint(RightEdge(rect) - 9, rect.top() + 2) : QPoint(rect.left() + 2, rect.top() + 4);
}

// Example: a double line with a close button gives offsets 3 and 6, and without one 2 and 5. A
// single line sits at 5 with a close button, else at 2.
std::vector<int> ClassicGripLineOffsets(bool doubleLine, bool closeButton) {
    if (!doubleLine) {
        return {closeButton ? 5 : 2};
    }
    const int first = closeButton ? 3 : 2;
    return {first, first + 3};
}

TTKXStripeColors StripeColors(TColor color) {
    const int luminance = Luminance(color);
    // Example: luminance 120 gives extra (200-120)/20 = 4, so the second line is lifted by 20. At
    // luminance 200 or above it is lifted by 16 only.
    const int extra = luminance < 200 ? (200 - luminance) / 20 : 0;
    return {ShiftBrightness(color, -16), ShiftBrightness(color, 16 + extra)};
}

QRect MenuSplitArrowPart(const QRect& rect, int checkSize) {
    // x starts checkSize pixels before the first pixel outside, so the part covers exactly the
    // last checkSize columns at full height.
    return {RightEdge(rect) - checkSize, rect.top(), checkSize, rect.height()};
}

std::array<QPoint, 3> SubmenuArrowTriangle(const QRect& rect, int checkSize) {
    // Example: left 0, width 100 and checkSize 15 give x = 100 - 10 - 2 = 88, so the triangle
    // spans x 88 to 91. Multiplying before dividing keeps 2*checkSize/3 to a single rounding.
    const int x = RightEdge(rect) - 2 * checkSize / 3 - 2;
    const int cy = (rect.top() + BottomEdge(rect)) / 2;
    return {QPoint(x, cy - 3), QPoint(x, cy + 3), QPoint(x + 3, cy)};
}

} // namespace quarn
