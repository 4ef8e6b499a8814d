/*
 * Layout arithmetic for toolbars. ToolbarLayoutParams turns where a toolbar sits and its shrink
 * mode into an orientation and wrap and chevron offsets. CollectFloatingSizes probes a layout
 * callback at shrinking widths to list one layout per row count a floating toolbar can take.
 * TTKFloatingSnap then snaps a border drag to those layouts once their window frames are added.
 */
#include "toolbars/docks/TTKToolbarSizes.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>

namespace quarn {

TTKToolbarLayoutParams ToolbarLayoutParams(const TTKToolbarPlacement& placement, TTKShrinkMode mode) {
    TTKToolbarLayoutParams params;
    using Where = TTKToolbarPlacement::Where;
    switch (placement.where) {
    case Where::Docked:
        params.orientation = placement.dockVertical ? TTKOrientation::Vertical : TTKOrientation::Horizontal;
        // Example: dockLength 500, dockFrameAlong 4 and frameAlong 6 give a wrapOffset of 490; the
        // max keeps it from going negative.
        if (mode == tbsmWrap)
            params.wrapOffset =
                std::max(placement.dockLength - placement.dockFrameAlong - placement.frameAlong, 0);
        if (mode == tbsmChevron)
            params.chevronOffset = std::max(placement.dockedLength - placement.frameAlong, 0);
        break;
    case Where::Floating:
        params.orientation = TTKOrientation::Floating;
        // A negative floating width is clamped to 0, the single row.
        params.wrapOffset = std::max(placement.floatingWidth, 0);
        break;
    case Where::Plain:
        // On a form the toolbar follows its content, unless its width is fixed by the form.
        if (!placement.autoResize || placement.anchoredLeftAndRight) {
            const int room = std::max(placement.width - placement.frameWidth, 0);
            if (mode == tbsmChevron)
                params.chevronOffset = room;
            if (mode == tbsmWrap)
                params.wrapOffset = room;
        }
        break;
    }
    return params;
}

std::vector<TTKFloatingSize> CollectFloatingSizes(const TTKFloatingLayoutAt& layoutAt, int marginSum) {
    // Width 0 lays the single row out; its floatingWidth is forced to 0.
    TTKFloatingSize oneRow = layoutAt(0);
    oneRow.floatingWidth = 0;
    std::vector<TTKFloatingSize> sizes{oneRow};
    int width = oneRow.size.width() - 1;
    while (width >= marginSum) {
        TTKFloatingSize laid = layoutAt(width);
        // Example: a row 300 wide tries 299 and gets a layout 250 wide, so width jumps to 250; at
        // 250 the layout is exactly 250 and is recorded, then 249 is tried.
        if (laid.size.width() > width)
            break;
        if (laid.size.width() < width) {
            width = laid.size.width();
            continue;
        }
        laid.floatingWidth = width;
        // Layouts with the same row count replace each other, so each row count keeps its
        // narrowest width.
        if (sizes.back().rows == laid.rows)
            sizes.back() = laid;
        else
            sizes.push_back(laid);
        --width;
    }
    return sizes;
}

TTKFloatingSnap::TTKFloatingSnap(std::vector<QSize> windowSizes, std::vector<int> floatingWidths,
                                 bool vertical, QSize startSize)
    : vertical_(vertical), start_(startSize), current_(startSize), lastWanted_(Length(startSize)) {
    // Indices are sorted, not sizes, so each FloatingWidth stays paired with its size; stable_sort
    // keeps equal lengths in their given order.
    std::vector<std::size_t> order(windowSizes.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return Length(windowSizes[a]) > Length(windowSizes[b]);
    });
    for (std::size_t i : order) {
        sizes_.push_back(windowSizes[i]);
        widths_.push_back(i < floatingWidths.size() ? floatingWidths[i] : 0);
    }
    const auto at = std::find(sizes_.begin(), sizes_.end(), startSize);
    if (at == sizes_.end())
        return;
    // Close neighbours would be jumped over: the snap may not reach them.
    const int length = Length(*at);
    if (at != sizes_.begin())
        snap_ = std::min(snap_, std::abs(Length(*(at - 1)) - length) - 1);
    if (at + 1 != sizes_.end())
        snap_ = std::min(snap_, std::abs(Length(*(at + 1)) - length) - 1);
    snap_ = std::max(snap_, 0);
}

QSize TTKFloatingSnap::Step(int wantedLength) {
    if (sizes_.empty())
        return current_;
    const int direction = wantedLength > lastWanted_ ? 1 : (wantedLength < lastWanted_ ? -1 : 0);
    // reversed is true only when the drag changes direction, not on its first move or while it
    // stands still.
    const bool reversed = direction != 0 && lastDirection_ != 0 && direction != lastDirection_;
    if (direction != 0)
        lastDirection_ = direction;
    lastWanted_ = wantedLength;

    const int startLength = Length(start_);
    // Near the start length the drag holds the start size, but only while it has not left it or
    // just turned back.
    if ((current_ == start_ || reversed) && std::abs(wantedLength - startLength) <= snap_)
        wantedLength = startLength;

    std::size_t chosen = 0;
    if (wantedLength > startLength) {
        // The smallest size longer than wanted; the largest when none is.
        chosen = 0;
        // Sizes run largest first, so the last one longer than wanted is the smallest such;
        // example: lengths 300, 200 and 100 with 250 wanted choose 300.
        for (std::size_t i = 0; i < sizes_.size(); ++i)
            if (Length(sizes_[i]) > wantedLength)
                chosen = i;
    } else {
        // The largest size not longer than wanted; the smallest when none is.
        chosen = sizes_.size() - 1;
        // The first size not longer than wanted is the largest such; with 150 wanted and the same
        // lengths, 100 is chosen.
        for (std::size_t i = 0; i < sizes_.size(); ++i) {
            if (Length(sizes_[i]) <= wantedLength) {
                chosen = i;
                break;
            }
        }
    }
    current_ = sizes_[chosen];
    // The matching FloatingWidth is kept for the caller to read through PendingFloatingWidth.
    pendingWidth_ = widths_[chosen];
    return current_;
}

} // namespace quarn
