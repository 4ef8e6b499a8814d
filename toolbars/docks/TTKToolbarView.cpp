/*
 * Ties a TTKView to its toolbar. Size changes and relayouts go to the toolbar, which lays out
 * through Commit. Fonts and the chevron come from the toolbar, and in a menu loop the bar handles
 * Escape, the arrows, Enter and its accelerators. When the toolbar is gone, Relayout lays out
 * directly and the menu font is used.
 */
#include "toolbars/docks/TTKToolbarView.h"

#include "toolbars/docks/TTKChevronItem.h"
#include "toolbars/docks/TTKCustomToolbar.h"
#include "toolbars/items/TTKCommon.h"
#include "toolbars/items/TTKSettings.h"

#include <QKeyEvent>

namespace quarn {

TTKToolbarView::TTKToolbarView(TTKCustomToolbar& toolbar, TTKCustomItem* root, QWidget* window)
    : TTKView(&toolbar, nullptr, root, window, true, false, true), toolbar_(&toolbar) {
    // The chevron is the toolbar's: the base could not ask for it while it was being made.
    BuildViewers();
}

void TTKToolbarView::FitWindowToContent(int width, int height) {
    if (toolbar_)
        toolbar_->ViewContentSized(QSize(width, height));
}

void TTKToolbarView::Relayout() {
    // Commit calls the base layout directly, so the toolbar can lay out from RelayoutFromView
    // without coming back here.
    if (toolbar_)
        toolbar_->RelayoutFromView();
    else
        Commit();
}

void TTKToolbarView::Commit() {
    TTKView::Relayout();
}

QFont TTKToolbarView::ViewFont() const {
    // Without a toolbar, or when it asks for the system font, the menu font from the settings is
    // used.
    if (!toolbar_ || toolbar_->SystemFont())
        return KitSettings().MenuFont();
    return toolbar_->font();
}

TTKCustomItem* TTKToolbarView::ChevronItemOf() const {
    return toolbar_ ? toolbar_->ChevronItem() : nullptr;
}

void TTKToolbarView::AfterRootMove() {
    const TTKItemViewer* selected = Selected();
    // While submenus follow the selection, the newly selected item opens unless it has NoAutoOpen;
    // otherwise open submenus close.
    if (FollowsSelection() && selected && (selected->Item().StyleBits() & tbis::NoAutoOpen) == 0)
        OpenSelectedSubmenu(true);
    else
        CloseSubmenus();
}

bool TTKToolbarView::OpenWithFirstSelected() {
    const TTKItemViewer* selected = Selected();
    // Disabled items, items without a submenu and combo items are not opened.
    if (!selected || !selected->Item().Enabled() || !selected->HasSubmenu() ||
        (selected->Item().StyleBits() & tbis::Combo) != 0)
        return false;
    SetFollowsSelection(true);
    OpenSelectedSubmenu(true);
    return true;
}

bool TTKToolbarView::HandleRootLoopKey(const QKeyEvent& event, TTKView& innermost) {
    // atRoot means the key reached the bar itself rather than one of its open submenus.
    const bool atRoot = &innermost == this;
    const bool horizontal = Orientation() != TTKOrientation::Vertical;
    switch (event.key()) {
    case Qt::Key_Escape:
        // Closing a submenu of the bar ends the carrying along; the bar stays selected.
        if (atRoot || innermost.ParentView() != this)
            return false;
        CloseSubmenus();
        SetFollowsSelection(false);
        return true;
    case Qt::Key_Left:
    case Qt::Key_Right: {
        const bool right = event.key() == Qt::Key_Right;
        if (atRoot) {
            // On a vertical bar Left and Right open the selected item instead of moving.
            if (!horizontal) {
                OpenWithFirstSelected();
                return true;
            }
            StepSelection(right);
            AfterRootMove();
            return true;
        }
        const TTKItemViewer* selected = innermost.Selected();
        // Right on an enabled item with a submenu is left to the loop, which opens that submenu.
        if (right && selected && selected->HasSubmenu() && selected->Item().Enabled())
            return false;
        // Left in a deeper submenu is left to the loop to go back to its parent; on a vertical bar
        // submenus keep their arrows.
        if (!horizontal || (!right && innermost.ParentView() != this))
            return false;
        StepSelection(right);
        AfterRootMove();
        return true;
    }
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (!atRoot)
            return false;
        if (horizontal) {
            OpenWithFirstSelected();
            return true;
        }
        StepSelection(event.key() == Qt::Key_Down);
        AfterRootMove();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return atRoot && OpenWithFirstSelected();
    default:
        break;
    }
    if (!atRoot)
        return false;
    // The bar's accelerators, without Alt while the loop runs: a letter two items share moves between
    // them, one that only one item has opens its submenu (or, left to the loop, clicks it).
    const QString text = event.text();
    if (text.isEmpty() || !text.front().isPrint())
        return false;
    bool onlyOne = false;
    // The search starts after the current selection, so pressing a shared letter again moves on to
    // the next item that has it.
    TTKItemViewer* hit = FindAccelTarget(Selected(), text.front(), false, onlyOne);
    if (!hit)
        return false;
    SetSelection(hit);
    if (!onlyOne) {
        AfterRootMove();
        return true;
    }
    return OpenWithFirstSelected();
}

} // namespace quarn
