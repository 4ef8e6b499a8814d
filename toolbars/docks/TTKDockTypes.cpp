/*
 * Looks up drag-handle metrics in two small tables.
 */
#include "toolbars/docks/TTKDockTypes.h"

namespace quarn {

namespace {
// Indexed by handle style (dhDouble, dhNone, dhSingle).
constexpr int kHandleWidth[2][3] = {{9, 0, 6}, {14, 14, 14}};
constexpr int kGripOffset[2][3] = {{2, 0, 1}, {3, 0, 5}};
} // namespace

int DragHandleWidth(bool closeButtonWhenDocked, TTKDragHandleStyle style) {
    // Row 1 applies when a close button shows while docked, and the style value picks the column:
    // dhSingle without it gives 6.
    return kHandleWidth[closeButtonWhenDocked ? 1 : 0][style];
}

int DragHandleGripOffset(bool closeButtonWhenDocked, TTKDragHandleStyle style) {
    return kGripOffset[closeButtonWhenDocked ? 1 : 0][style];
}

} // namespace quarn
