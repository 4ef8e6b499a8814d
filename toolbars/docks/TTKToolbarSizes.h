#pragma once

#include "toolbars/docks/TTKDockTypes.h"
#include "toolbars/items/TTKLayout.h"

#include <QSize>
#include <cstdint>
#include <functional>
#include <vector>

namespace quarn {

// The chevron button is this long along the row.
inline constexpr int kChevronSize = 12;

// Where a toolbar sits when it lays itself out. Pure: the toolbar fills it from its dock and its frame.
struct TTKToolbarPlacement {
    enum class Where : std::uint8_t { Docked, Floating, Plain };
    Where where = Where::Plain;
    // Docked: the dock runs left to right (top and bottom docks) or top to bottom.
    bool dockVertical = false;
    // Docked: the dock's inner length and its own and the toolbar's frame along it.
    int dockLength = 0;
    int dockFrameAlong = 0;
    int frameAlong = 0;
    // Docked: the length the dock gave the toolbar after shrinking it (0: its full length).
    int dockedLength = 0;
    int floatingWidth = 0;
    // Plain (on a form): its width, its frame's width, and whether its width is its own.
    int width = 0;
    int frameWidth = 0;
    bool autoResize = true;
    bool anchoredLeftAndRight = false;
};

struct TTKToolbarLayoutParams {
    TTKOrientation orientation = TTKOrientation::Horizontal;
    int wrapOffset = 0;
    int chevronOffset = 0;
    int chevronSize = kChevronSize;

    bool operator==(const TTKToolbarLayoutParams&) const = default;
};

TTKToolbarLayoutParams ToolbarLayoutParams(const TTKToolbarPlacement& placement, TTKShrinkMode mode);

// One layout a floating toolbar can take: the view's size, its rows and the FloatingWidth that gives it
// (0 for the single row).
struct TTKFloatingSize {
    QSize size;
    int rows = 0;
    int floatingWidth = 0;

    bool operator==(const TTKFloatingSize&) const = default;
};

// Lays the floating view out for a FloatingWidth (0: one row, no wrapping).
using TTKFloatingLayoutAt = std::function<TTKFloatingSize(int floatingWidth)>;

// The layouts a floating toolbar may be resized to, from the single row down to the narrowest: each
// width below the row's is tried; a layout narrower than the width tried jumps down to its width, one
// as wide is recorded (taking the place of the last one with the same rows), and one wider than the
// width ends the collection, since the toolbar cannot be made that narrow.
std::vector<TTKFloatingSize> CollectFloatingSizes(const TTKFloatingLayoutAt& layoutAt, int marginSum);

// The snapping of a floating toolbar's border drag to the collected sizes.
class TTKFloatingSnap {
public:
    // `windowSizes` are the collected sizes with the window's frame added, `floatingWidths` the
    // FloatingWidth of each; `vertical` when the top or bottom edge is dragged.
    TTKFloatingSnap(std::vector<QSize> windowSizes, std::vector<int> floatingWidths, bool vertical,
                    QSize startSize);

    // The size for a wanted length along the dragged direction (grown outwards from the start).
    QSize Step(int wantedLength);
    // The FloatingWidth of the size chosen last.
    int PendingFloatingWidth() const { return pendingWidth_; }
    int SnapDistance() const { return snap_; }
    // The sizes, largest first.
    const std::vector<QSize>& Sizes() const { return sizes_; }

private:
    int Length(const QSize& size) const { return vertical_ ? size.height() : size.width(); }

    std::vector<QSize> sizes_;
    std::vector<int> widths_;
    bool vertical_;
    QSize start_;
    QSize current_;
    int snap_ = 12;
    int lastWanted_;
    int lastDirection_ = 0;
    int pendingWidth_ = -1;
};

} // namespace quarn
