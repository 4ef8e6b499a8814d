#pragma once

#include "toolbars/docks/TTKDockTypes.h"

#include <functional>
#include <vector>

namespace quarn {

// One window of a dock as the row arrangement sees it. Lengths run along the dock and are outer lengths
// (the docked frame included); thicknesses run across it and are client thicknesses (a row adds the
// frame's 4 pixels).
struct TTKArrangeWindow {
    int dockRow = 0;
    int dockPos = -1;
    bool visible = true;
    bool fullSize = false;
    bool stretch = false;
    // Asks for a row of its own before the others of its row (a drop between rows).
    bool openRowBefore = false;
    TTKShrinkMode shrinkMode = tbsmNone;
    // Base size plus the frame, along the dock.
    int fullLength = 0;
    // The window's own minimum length (capped to the full length by the arrangement).
    int minLength = 0;
    // The base size across the dock.
    int baseThickness = 0;
    // The present client thickness (kept by a wrapped window shorter than its full length).
    int presentThickness = 0;
    // The length the last arrangement gave it: 0 when not shrunk.
    int currentSize = 0;
};

struct TTKArrangeInput {
    std::vector<TTKArrangeWindow> windows; // in dock-list order
    int availableLength = 0;
    bool limitToOneRow = false;
    int draggedIndex = -1; // index into `windows`, -1 when no drag
    bool splitting = false;
    // A shrinkable window whose current size changed is told its new current size (0: full length) and
    // answers its client thickness at that length.
    std::function<int(int index, int currentSize)> thicknessAtLength;
};

// Where one window goes; for a hidden window only `row` -1 and its stored row and position.
struct TTKArrangePlace {
    int row = -1;      // effective row, -1 when hidden
    int position = 0;  // along the dock
    int length = 0;    // outer length
    int offset = 0;    // across the dock: the start of its row
    int thickness = 0; // across the dock: its row's thickness
    int currentSize = 0;
    bool resized = false;
    int storedRow = 0; // the row and position a commit stores
    int storedPos = 0;
};

struct TTKArrangeResult {
    std::vector<TTKArrangePlace> places; // by index into the input
    std::vector<int> sortedOrder;        // input indices in row and position order
    std::vector<int> rowThickness;       // per effective row
    std::vector<bool> rowHasFullSize;
    int contentThickness = 0; // sum of the rows
    bool canSplit = false;
};

// The row arrangement of one dock without any widget: rows are the row numbers in use, in order, so the
// numbers themselves cost nothing; negative row numbers count as 0.
TTKArrangeResult ArrangeDockRows(const TTKArrangeInput& input);

} // namespace quarn
