/*
 * Each property setter stores its value and calls NotifyChange(true) only when the value differs.
 * Stretch, combo and first-selection live in the base item's style bits, not in fields of their
 * own. ViewerClass and PopupWindowClass return the themed factories, so these items are measured
 * and drawn by TTKXItemViewer or TTKXSeparatorItemViewer and open in TTKXPopupWindow. PlacePopup
 * takes the base class's placement and only nudges it.
 */
#include "toolbars/themes/TTKXItems.h"

#include "toolbars/themes/TTKXItemViewer.h"
#include "toolbars/themes/TTKXNexus.h"
#include "toolbars/themes/TTKXPopupWindow.h"

#include <algorithm>

namespace quarn {

void TTKXCustomItem::SetFontSize(TTKXFontSize value) {
    if (value != fontSize_) {
        fontSize_ = value;
        NotifyChange(true);
    }
}

void TTKXCustomItem::SetLayout(TTKXItemLayout value) {
    if (value != layout_) {
        layout_ = value;
        NotifyChange(true);
    }
}

void TTKXCustomItem::SetMinHeight(int value) {
    if (value != minHeight_) {
        minHeight_ = value;
        NotifyChange(true);
    }
}

void TTKXCustomItem::SetMinWidth(int value) {
    if (value != minWidth_) {
        minWidth_ = value;
        NotifyChange(true);
    }
}

void TTKXCustomItem::SetStretch(bool value) {
    // Stretch() reads the same style bit this setter writes, so setting the value it already has
    // sends no notice.
    if (value != Stretch()) {
        SetStyleBits(value ? (StyleBits() | tbis::Stretch) : (StyleBits() & ~tbis::Stretch));
        NotifyChange(true);
    }
}

TTKItemViewerClass TTKXCustomItem::ViewerClass(const TTKView&) const {
    return &TTKXItemViewer::Create;
}

TTKPopupWindowClass TTKXCustomItem::PopupWindowClass() const {
    return &TTKXPopupWindow::Create;
}

// Only the exact touching positions move. On a horizontal bar whose button bottom is 40, a pop-up
// placed at y 41 moves to 40. One placed above a button with top 10 and height 100 goes from y -90
// to -89. On a vertical bar the same happens on x.
TTKPopupPlace TTKXCustomItem::PlacePopup(const TTKPopupPlacement& placement, QPoint start) const {
    TTKPopupPlace place = TTKCustomItem::PlacePopup(placement, start);
    // A pop-up dropped from a bar's button overlaps it by one pixel, so the theme can join the two.
    if (placement.hasParentView && !placement.asSubmenu && !placement.parent.isEmpty() &&
        CurrentTheme().BooleanMetric(tbm::SubmenuOverlapsParent)) {
        const QRect& parent = placement.parent;
        QPoint& at = place.position;
        if (placement.parentVertical) {
            if (at.x() == parent.right() + 1) {
                at.rx() -= 1;
            } else if (at.x() + placement.size.width() == parent.left()) {
                at.rx() += 1;
            }
        } else if (at.y() == parent.bottom() + 1) {
            at.ry() -= 1;
        } else if (at.y() + placement.size.height() == parent.top()) {
            at.ry() += 1;
        }
    }
    return place;
}

TTKXSubmenuItem::TTKXSubmenuItem() {
    SetStyleBits(StyleBits() | tbis::Submenu);
}

TTKXSubmenuItem::TTKXSubmenuItem(const QString& caption) : TTKXSubmenuItem() {
    SetCaption(caption);
}

void TTKXSubmenuItem::SetAlwaysSelectFirst(bool value) {
    // The bit is stored inverted, so a cleared DontSelectFirst bit means true. This setter calls
    // no NotifyChange.
    SetStyleBits(value ? (StyleBits() & ~tbis::DontSelectFirst) : (StyleBits() | tbis::DontSelectFirst));
}

void TTKXSubmenuItem::SetDropdownCombo(bool value) {
    if (value != DropdownCombo()) {
        SetStyleBits(value ? (StyleBits() | tbis::Combo) : (StyleBits() & ~tbis::Combo));
        NotifyChange(true);
    }
}

void TTKXSeparatorItem::SetSize(int value) {
    // Anything below -1 becomes -1, the theme's size. SetSize(-5) stores -1 and, if -1 was already
    // stored, notifies nothing.
    value = std::max(value, -1);
    if (value != size_) {
        size_ = value;
        NotifyChange(true);
    }
}

TTKItemViewerClass TTKXSeparatorItem::ViewerClass(const TTKView&) const {
    return &TTKXSeparatorItemViewer::Create;
}

// The root hands out the themed pop-up as well, so a menu's first level opens in the same window
// class as its submenus.
TTKPopupWindowClass TTKXRootItem::PopupWindowClass() const {
    return &TTKXPopupWindow::Create;
}

} // namespace quarn
