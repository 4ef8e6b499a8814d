/*
 * Carries out the mouse rules of a menu loop whose root is a toolbar view. The loop forwards
 * presses, releases and moves here, and each handler first asks the loop which view lies under the
 * mouse; it acts only when that view is the root. A press records in pressedOn_ and
 * pressClosedSubmenu_ what it did, and the release that follows reads them to choose between
 * clicking the item, ending the loop and doing nothing. root_ is a QPointer, so every handler
 * first checks that the view still exists.
 */
#include "toolbars/items/TTKToolbarLoop.h"

#include "toolbars/items/TTKCustomItem.h"
#include "toolbars/items/TTKItemViewer.h"
#include "toolbars/items/TTKView.h"

#include <QMouseEvent>
#include <QWidget>

namespace quarn {

namespace {

// Viewer bounds are in window coordinates, but InButtonArea takes a point relative to the viewer:
// a point (45, 10) on a viewer whose bounds start at (40, 2) is asked about as (5, 8).
bool InButtonPart(const TTKItemViewer& viewer, const QPoint& local) {
    return viewer.InButtonArea(local.x() - viewer.BoundsRect().x(), local.y() - viewer.BoundsRect().y());
}

} // namespace

TTKToolbarLoop::TTKToolbarLoop(ITTKMenuLoopControl& loop, TTKView& root, const TTKMenuLoopStart& start)
    : loop_(loop), root_(&root), start_(start) {}

void TTKToolbarLoop::Started() {
    if (!root_)
        return;
    root_->SetFollowsSelection(start_.followSelection);
    // A loop started by a press replays that press on the selected viewer, with the press point
    // mapped into the root's window.
    if (start_.byPress && root_->Selected()) {
        const QPoint local = root_->Window() ? root_->Window()->mapFromGlobal(start_.pressPoint) : QPoint();
        PressAt(*root_->Selected(), local, start_.doubleClick);
    }
    // root_ is read again because the replayed press may end the loop, and the view can then be
    // gone.
    if (root_ && root_->FollowsSelection())
        root_->OpenSelectedSubmenu(start_.submenuSelectFirst);
}

// ---- the mouse ----

void TTKToolbarLoop::PressAt(TTKItemViewer& viewer, const QPoint& local, bool doubleClick) {
    TTKView& root = *root_;
    root.SetSelection(&viewer);
    pressedOn_ = nullptr;
    pressClosedSubmenu_ = false;
    if (!viewer.Item().Enabled()) {
        loop_.EndLoop();
        return;
    }
    // The button part holds the press: open submenus close, and the click waits for a release over
    // the same viewer.
    if (InButtonPart(viewer, local)) {
        root.CloseSubmenus();
        pressedOn_ = &viewer;
        root.SetButtonPressed(true);
        return;
    }
    // The arrow part, or an item that only opens: a second press on an open submenu closes it.
    if (root.OpenViewer() == &viewer && root.OpenSubmenuWindow()) {
        root.CloseSubmenus();
        pressClosedSubmenu_ = true;
        root.SetFollowsSelection(false);
        return;
    }
    // When no submenu could be opened, the selection stays but submenus do not start to follow it.
    if (!root.OpenSelectedSubmenu(false))
        return;
    root.SetFollowsSelection(true);
    if (!doubleClick || (viewer.Item().StyleBits() & tbis::Combo) != 0)
        return;
    // A double click on a submenu item chooses the submenu's default entry.
    if (TTKCustomItem* entry = viewer.Item().DefaultSubitem())
        loop_.ChooseItem(*entry, true);
}

bool TTKToolbarLoop::Press(const QMouseEvent& event) {
    if (!root_)
        return false;
    QPoint local;
    TTKView* view = loop_.ViewAtPoint(event.globalPosition().toPoint(), local);
    if (view != root_)
        return false;
    TTKItemViewer* viewer = root_->ViewerAtPoint(local);
    const bool takes =
        viewer && viewer->Selectable() && (viewer->Item().StyleBits() & tbis::ClicksPassThrough) == 0;
    if (!takes) {
        // Beside the items the press is the toolbar's own (a drag, a control): the loop ends and lets it by.
        loop_.EndWithPress(event);
        return true;
    }
    // Other buttons over an item are taken, so they neither end the loop nor reach the pop-up
    // rules.
    if (event.button() != Qt::LeftButton)
        return true;
    PressAt(*viewer, local, event.type() == QEvent::MouseButtonDblClick);
    return true;
}

bool TTKToolbarLoop::Release(const QMouseEvent& event) {
    if (!root_)
        return false;
    const bool wasPressed = root_->ButtonPressed();
    root_->SetButtonPressed(false);
    QPoint local;
    TTKView* view = loop_.ViewAtPoint(event.globalPosition().toPoint(), local);
    if (view != root_) {
        // A button held down and let go elsewhere clicks nothing.
        if (wasPressed) {
            loop_.EndLoop();
            return true;
        }
        return false;
    }
    TTKItemViewer* viewer = root_->ViewerAtPoint(local);
    const bool overSelected = viewer && viewer == root_->Selected() && viewer->Item().Enabled() &&
                              (viewer->Item().StyleBits() & tbis::ClicksPassThrough) == 0;
    if (!overSelected) {
        loop_.EndLoop();
        return true;
    }
    // Only a press and a release on the same viewer choose it, so dragging onto a button from
    // elsewhere clicks nothing. MarkUsed first moves it to the front of the view's priority list.
    if (InButtonPart(*viewer, local) || !viewer->HasSubmenu()) {
        if (pressedOn_ == viewer) {
            root_->MarkUsed(viewer);
            loop_.ChooseItem(viewer->Item(), false);
        }
        return true;
    }
    // Releasing the press that closed an open submenu ends the loop; a release after a press that
    // opened one leaves the submenu up.
    if (pressClosedSubmenu_)
        loop_.EndLoop();
    return true;
}

bool TTKToolbarLoop::Move(const QPoint& global) {
    if (!root_)
        return false;
    QPoint local;
    TTKView* view = loop_.ViewAtPoint(global, local);
    if (root_->ButtonPressed()) {
        // Only the held button tracks the mouse: it shows pushed while the mouse is over it.
        root_->SetSelection(root_->Selected());
        root_->Window()->update(root_->Selected() ? root_->Selected()->BoundsRect() : QRect());
        return true;
    }
    if (view != root_)
        return false;
    TTKItemViewer* viewer = root_->ViewerAtPoint(local);
    if (!viewer || !viewer->Selectable()) {
        // Off the items the selection is dropped, but it is kept while a submenu is open so that
        // its item stays marked.
        if (!root_->OpenViewer())
            root_->SetSelection(nullptr);
        return true;
    }
    if (viewer == root_->Selected())
        return true;
    root_->SetSelection(viewer);
    // While submenus follow the selection, moving to another item swaps the open submenu for the
    // new item's, or only closes it when the new item has none.
    if (root_->FollowsSelection() && (root_->OpenViewer() || viewer->HasSubmenu()))
        root_->OpenSelectedSubmenu(false);
    return true;
}

} // namespace quarn
