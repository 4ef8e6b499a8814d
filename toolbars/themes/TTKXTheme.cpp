/*
 * Implements the geometry helpers that all themes share, plus the free function that folds an
 * item's information into tis state bits. A floating window's close-button rectangle is derived
 * from its caption rectangle: the button is the square at the caption's right end, and a caption
 * without the button is shortened by that square. The docked close button and handle strip are
 * built on HandleSize in the same way, and the strip is trimmed so it stops before the button.
 */
#include "toolbars/themes/TTKXTheme.h"

#include "toolbars/items/TTKSettings.h"

namespace quarn {

TTKXTheme::TTKXTheme() = default;
TTKXTheme::~TTKXTheme() = default;

int ItemStateBits(const TTKXItemInfo& info) {
    int bits = 0;
    // Enabled, Pushed and Selected are bytes tested against zero, so any non-zero value counts.
    // For example, a disabled item being hovered gives 1 | 2 = 3.
    if (info.Enabled == 0) {
        bits |= tis::Disabled;
    }
    if (info.HoverKind != HoverNone) {
        bits |= tis::Hot;
    }
    if (info.Pushed != 0) {
        bits |= tis::Pushed;
    }
    if (info.Selected != 0) {
        bits |= tis::Selected;
    }
    return bits;
}

QRect TTKXTheme::FloatingCaptionRect(const TTKXFloatingWindowInfo& windowInfo, bool addBorder,
                                     bool withoutCloseButton) const {
    // The height is one less than the small caption height. With a caption height of 18 and a
    // client width of 200, the rect is (0, 0) sized 200 by 17, with right() 199.
    QRect rect(0, 0, windowInfo.ClientWidth, KitSettings().SmallCaptionHeight() - 1);
    if (addBorder) {
        rect.translate(windowInfo.FloatingBorderSize);
    }
    if (withoutCloseButton && (windowInfo.CloseButtonState & tcb::Shown) != 0) {
        // The close button is a square as wide as the caption is high. A caption 200 wide and 17
        // high therefore ends at column 199 - 17 = 182.
        rect.setRight(rect.right() - rect.height());
    }
    return rect;
}

QRect TTKXTheme::FloatingCloseButtonRect(const TTKXFloatingWindowInfo& windowInfo, bool addBorder) const {
    QRect rect = FloatingCaptionRect(windowInfo, addBorder, false);
    // Using right + 1 - height makes the width equal the height: right 199 and height 17 give left
    // 183 and width 17.
    rect.setLeft(rect.right() + 1 - rect.height());
    return rect;
}

QRect TTKXTheme::DockedCloseButtonRect(const TTKXWindowInfo& windowInfo) const {
    // The button is one pixel smaller than the handle: a handle of 14 gives a 13-pixel square.
    const int side = HandleSize(windowInfo) - 1;
    const int x = windowInfo.BorderSize.x();
    const int y = windowInfo.BorderSize.y();
    if (windowInfo.IsVertical) {
        // In a vertical dock the handle runs along the top, so the button sits at its right end.
        // In a horizontal dock it sits at the top left, above the handle strip.
        return {x + windowInfo.ClientWidth - side, y, side, side};
    }
    return {x, y, side, side};
}

QRect TTKXTheme::DockedHandleStrip(const TTKXWindowInfo& windowInfo) const {
    const int handle = HandleSize(windowInfo);
    const int bx = windowInfo.BorderSize.x();
    const int by = windowInfo.BorderSize.y();
    QRect strip = windowInfo.IsVertical ? QRect(bx, by, windowInfo.ClientWidth, handle)
                                        : QRect(bx, by, handle, windowInfo.ClientHeight);
    if ((windowInfo.CloseButtonState & tcb::Shown) != 0) {
        const QRect close = DockedCloseButtonRect(windowInfo);
        if (windowInfo.IsVertical) {
            // The strip ends one pixel before the button, so the two never overlap.
            strip.setRight(close.left() - 1);
        } else {
            strip.setTop(close.bottom() + 1);
        }
    }
    return strip;
}

int TTKXTheme::HandleSize(const TTKXWindowInfo& windowInfo) {
    return DragHandleWidth((windowInfo.CloseButtonState & tcb::Shown) != 0, windowInfo.DragHandleStyle);
}

} // namespace quarn
