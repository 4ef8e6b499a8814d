/*
 * Geometry for docking drags and floating resizes: where a dragged rectangle sits, whether the
 * cursor is near enough to a dock to dock, which dock row a drop joins, and how a resize moves
 * edges within limits. Rectangles are turned into exclusive-edge Edges for the arithmetic and back
 * with RectOf. Proportions go through KitMulDiv, which rounds and gives -1 on failure.
 */
#include "toolbars/docks/TTKDragRules.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace quarn {

namespace {

// Rectangles here are worked on as the system keeps them: left and top inside, right and bottom just
// outside, so that edges move without the off-by-one of QRect::right().
struct Edges {
    int left;
    int top;
    int right;
    int bottom;
};

Edges EdgesOf(const QRect& r) {
    // E.g. QRect(10, 10, 5, 5) gives right 15, where QRect::right() is 14.
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

QRect RectOf(const Edges& e) {
    return QRect(e.left, e.top, e.right - e.left, e.bottom - e.top);
}

// Shifts one pair of edges so that `low` becomes `target`, keeping the distance between them.
void ShiftTo(int& low, int& high, int target) {
    high += target - low;
    low = target;
}

} // namespace

// Works in 64 bits and rounds half away from zero: 25*10/99 gives (250 + 49) / 99 = 3, and -7/2
// gives -4. A zero divisor or a result outside int gives -1.
int KitMulDiv(int a, int b, int c) {
    if (c == 0) {
        return -1;
    }
    const long long product = static_cast<long long>(a) * b;
    const long long divisor = c;
    const long long magnitude = (std::llabs(product) + std::llabs(divisor) / 2) / std::llabs(divisor);
    const bool negative = (product < 0) != (divisor < 0);
    const long long result = negative ? -magnitude : magnitude;
    if (result > INT_MAX || result < INT_MIN) {
        return -1;
    }
    return static_cast<int>(result);
}

bool PassesDockingTest(const QRect& dockRect, bool verticalDock, const QPoint& cursor,
                       const TTKDragGrab& grab, const QRect& dragRect) {
    // The dock is widened by 3 pixels on every side, both for the cursor window and for the
    // overlap test.
    const QRect inflated = dockRect.adjusted(-3, -3, 3, 3);
    const Edges area = EdgesOf(inflated);
    // The accepted x range slides with the grab point. Grabbing at x 0 gives a = 0, which accepts
    // from left - 25 up to right; grabbing at the last column gives a = 25, which accepts from
    // left up to right + 25.
    const int a = KitMulDiv(25, grab.point.x(), grab.startSize.width() - 1);
    if (cursor.x() < area.left + a - 25 || cursor.x() >= area.right + a) {
        return false;
    }
    // A vertical dock also needs the cursor within its unshifted height.
    if (verticalDock && (cursor.y() < area.top || cursor.y() >= area.bottom)) {
        return false;
    }
    const int b = KitMulDiv(25, grab.point.y(), grab.startSize.height() - 1);
    if (cursor.y() < area.top + b - 25 || cursor.y() >= area.bottom + b) {
        return false;
    }
    // Passing the cursor tests, the dragged rectangle must still touch the widened dock.
    return dragRect.intersects(inflated);
}

QRect PlaceDragRect(const QSize& size, const QPoint& cursor, const TTKDragGrab& grab) {
    // Keeps the grab point at the same proportion of the new size: grabbed at x 50 of width 101, a
    // new width of 201 puts left 100 pixels before the cursor.
    const int left = cursor.x() - KitMulDiv(size.width() - 1, grab.point.x(), grab.startSize.width() - 1);
    const int top = cursor.y() - KitMulDiv(size.height() - 1, grab.point.y(), grab.startSize.height() - 1);
    return QRect(QPoint(left, top), size);
}

QRect KeepCaptionReachable(const QRect& rect, const QRect& workArea, const QSize& border, int captionHeight) {
    const Edges work = EdgesOf(workArea);
    // The reachable area is the work area shrunk on each side by the border plus 4 pixels.
    const Edges area{work.left + border.width() + 4, work.top + border.height() + 4,
                     work.right - border.width() - 4, work.bottom - border.height() - 4};
    Edges r = EdgesOf(rect);
    // Each shift runs only when the rectangle lies wholly past that side, and moves it just far
    // enough for its far edge to land on the area's edge, with its size kept.
    if (r.bottom < area.top) {
        ShiftTo(r.bottom, r.top, area.top);
    }
    if (r.top > area.bottom) {
        ShiftTo(r.top, r.bottom, area.bottom);
    }
    if (r.right < area.left) {
        ShiftTo(r.right, r.left, area.left);
    }
    if (r.left > area.right) {
        ShiftTo(r.left, r.right, area.right);
    }
    // The top may rise above the work area by at most the caption height less 4: caption 20 with
    // work top 0 allows a top of -16.
    const int highestTop = work.top - captionHeight + 4;
    if (r.top < highestTop) {
        ShiftTo(r.top, r.bottom, highestTop);
    }
    return RectOf(r);
}

TTKDropRow FindDropRow(const std::vector<TTKDropRowInfo>& rows, int across, bool draggedFullSize) {
    int start = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const TTKDropRowInfo& row = rows[i];
        // Rows of thickness 0 take no space and are never chosen.
        if (row.thickness == 0) {
            continue;
        }
        // E.g. thickness 28, neither full size: half is 7, so across 0-6 returns {i, true}, 7-20
        // returns {i, false}, and 21-27 moves on. With a full-size row or a full-size dragged
        // window, 0-13 gives {i, true} and 14-27 moves on.
        const int half = (row.hasFullSize || draggedFullSize) ? row.thickness / 2 : row.thickness / 4;
        if (across < start + half) {
            return {static_cast<int>(i), true};
        }
        if (!row.hasFullSize && across < start + row.thickness - half) {
            return {static_cast<int>(i), false};
        }
        start += row.thickness;
    }
    // Past every row, the answer is {rows.size(), true}.
    return {static_cast<int>(rows.size()), true};
}

bool SplitStarts(int travelAlongDock) {
    return std::abs(travelAlongDock) > kSplitDistance;
}

TTKSizingEdges SizingEdgesOf(int sizeType) {
    TTKSizingEdges edges;
    // Traced case by case, sizeType 0 moves left, 1 right, 2 top, 3 left and top, 4 right and top,
    // 5 bottom, 6 left and bottom, 7 right and bottom.
    edges.horizontal = sizeType != 2 && sizeType != 5;
    edges.left = sizeType == 0 || sizeType == 3 || sizeType == 6;
    edges.vertical = sizeType >= 2 && sizeType <= 7;
    edges.top = sizeType >= 2 && sizeType <= 4;
    return edges;
}

QRect ResizedRect(const QRect& start, int sizeType, const QPoint& travel, const QSize& minSize,
                  const QSize& maxSize) {
    const TTKSizingEdges edges = SizingEdgesOf(sizeType);
    Edges r = EdgesOf(start);
    if (edges.horizontal) {
        (edges.left ? r.left : r.right) += travel.x();
    }
    if (edges.vertical) {
        (edges.top ? r.top : r.bottom) += travel.y();
    }
    // The dragged edge gives way, never the one the user is not holding.
    const auto limitWidth = [&](int width) {
        if (edges.left) {
            r.left = r.right - width;
        } else {
            r.right = r.left + width;
        }
    };
    const auto limitHeight = [&](int height) {
        if (edges.top) {
            r.top = r.bottom - height;
        } else {
            r.bottom = r.top + height;
        }
    };
    // Minimums are applied before maximums, so a maximum below the minimum wins. E.g. (0, 0, 100,
    // 50) dragged 80 right by its left edge is 20 wide; a minimum of 40 puts left back at 60.
    if (r.right - r.left < minSize.width()) {
        limitWidth(minSize.width());
    }
    if (r.bottom - r.top < minSize.height()) {
        limitHeight(minSize.height());
    }
    // A maximum of 0 or less means no limit on that axis.
    if (maxSize.width() > 0 && r.right - r.left > maxSize.width()) {
        limitWidth(maxSize.width());
    }
    if (maxSize.height() > 0 && r.bottom - r.top > maxSize.height()) {
        limitHeight(maxSize.height());
    }
    return RectOf(r);
}

QPoint ClampToArea(const QPoint& point, const QRect& area) {
    // An empty area returns the point unchanged; otherwise QRect's inclusive right() and bottom()
    // bound it.
    if (area.isEmpty()) {
        return point;
    }
    return QPoint(std::clamp(point.x(), area.left(), area.right()),
                  std::clamp(point.y(), area.top(), area.bottom()));
}

} // namespace quarn
