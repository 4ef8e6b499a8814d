#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <vector>

namespace quarn {

// The rules of dragging and resizing a dockable window, free of widgets: the loops feed them screen
// points and rectangles and apply what they answer.

// a × b ÷ c rounded to the nearest, halves away from zero, as the system's MulDiv: -1 when c is 0 or the
// result does not fit.
int KitMulDiv(int a, int b, int c);

// What a drag knows of the window it moves: the grab point inside the outer rectangle and the outer
// size when the drag began.
struct TTKDragGrab {
    QPoint point;
    QSize startSize;
};

// Whether the cursor is near enough to a dock (its screen rectangle) to dock there; `dragRect` is where
// the window would go in it. The tolerance leans towards the side of the window the grab point is on.
bool PassesDockingTest(const QRect& dockRect, bool verticalDock, const QPoint& cursor,
                       const TTKDragGrab& grab, const QRect& dragRect);

// The drag rectangle of `size` placed so that the grab point keeps its relative place under the cursor.
QRect PlaceDragRect(const QSize& size, const QPoint& cursor, const TTKDragGrab& grab);

// A floating window's outer rectangle moved so that it stays reachable in `workArea`: some of it inside
// the work area shrunk by the border plus 4 on each side, and its caption not above the work area.
QRect KeepCaptionReachable(const QRect& rect, const QRect& workArea, const QSize& border, int captionHeight);

// One row of a dock as a drop sees it: its thickness and whether a `FullSize` window holds it.
struct TTKDropRowInfo {
    int thickness = 0;
    bool hasFullSize = false;
};

// Where a drop lands: the row, and whether a new row opens before it (or after the last one).
struct TTKDropRow {
    int row = 0;
    bool opensNewRow = false;
    bool operator==(const TTKDropRow&) const = default;
};

// The row for a point `across` the dock (client coordinates): the upper quarter of a row opens a new row
// above it, its middle joins it, its lower quarter goes on to the next row (halves instead of quarters
// when the row or the dragged window is full size); past the last row a new last row opens.
TTKDropRow FindDropRow(const std::vector<TTKDropRowInfo>& rows, int across, bool draggedFullSize);

// Splitting a row starts once the window moved more than this along the dock within its starting row.
inline constexpr int kSplitDistance = 9;
bool SplitStarts(int travelAlongDock);

// The edges a floating resize moves, by the sizing type 0 to 7 (left, right, top, top-left, top-right,
// bottom, bottom-left, bottom-right).
struct TTKSizingEdges {
    bool horizontal = false;
    bool left = false;
    bool vertical = false;
    bool top = false;
};
TTKSizingEdges SizingEdgesOf(int sizeType);

// The floating outer rectangle after the cursor travelled `travel` from the start of a resize: the
// chosen edges move, then the minimum and (when above 0) the maximum size hold by moving the dragged edge
// back.
QRect ResizedRect(const QRect& start, int sizeType, const QPoint& travel, const QSize& minSize,
                  const QSize& maxSize);

// The cursor clamped to the work area, in place of confining it there.
QPoint ClampToArea(const QPoint& point, const QRect& area);

} // namespace quarn
