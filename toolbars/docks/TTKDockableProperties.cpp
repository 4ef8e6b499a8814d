/*
 * Setters for a dockable window's properties; each stores the value, then sets off what depends on
 * it. Layout properties call Arrange, painted ones repaint the window or its floating form, and
 * frame and floating properties refit the form or rebuild its window flags. Most return early on
 * an unchanged value. SetLastDock and SetUseLastDock add a floating window to its last dock's list
 * or take it out as those two properties change.
 */
#include "toolbars/docks/TTKCustomDockableWindow.h"

#include "toolbars/docks/TTKDock.h"
#include "toolbars/docks/TTKFloatingWindowParent.h"

#include <algorithm>

// The properties of a dockable window and what changing them sets off.

namespace quarn {

namespace {

// Stored floating positions may be anything; farther than this from the origin no screen can be, and
// rectangle arithmetic stays well inside int.
constexpr int kFarOff = 1 << 24;

} // namespace

void TTKCustomDockableWindow::SetAutoResize(bool value) {
    if (autoResize_ != value) {
        autoResize_ = value;
        Arrange();
    }
}

void TTKCustomDockableWindow::SetBorderStyle(TTKBorderStyle value) {
    borderStyle_ = value;
    update();
}

void TTKCustomDockableWindow::SetCloseButton(bool value) {
    closeButton_ = value;
    if (floatParent_) {
        floatParent_->update();
    }
}

void TTKCustomDockableWindow::SetCloseButtonWhenDocked(bool value) {
    if (closeButtonWhenDocked_ != value) {
        closeButtonWhenDocked_ = value;
        Arrange();
        update();
    }
}

void TTKCustomDockableWindow::SetCurrentDock(TTKDock* dock) {
    SetParent(dock);
}

void TTKCustomDockableWindow::SetDockPos(int value) {
    if (dockPos_ != value) {
        dockPos_ = value;
        // A floating window keeps the value for its next docking without a new layout.
        if (docked_) {
            Arrange();
        }
    }
}

void TTKCustomDockableWindow::SetDockRow(int value) {
    // Negative rows are stored as 0 before the change test, so -3 and 0 are the same request.
    value = std::max(0, value);
    if (dockRow_ != value) {
        dockRow_ = value;
        if (docked_) {
            Arrange();
        }
    }
}

void TTKCustomDockableWindow::SetDragHandleStyle(TTKDragHandleStyle value) {
    if (dragHandleStyle_ != value) {
        dragHandleStyle_ = value;
        Arrange();
        update();
    }
}

void TTKCustomDockableWindow::SetFloatingMode(TTKFloatingMode value) {
    if (floatingMode_ == value) {
        return;
    }
    floatingMode_ = value;
    if (floatParent_) {
        floatParent_->UpdateWindowFlags();
        UpdateVisibility();
    }
}

void TTKCustomDockableWindow::SetFullSize(bool value) {
    if (fullSize_ != value) {
        fullSize_ = value;
        Arrange();
    }
}

void TTKCustomDockableWindow::SetHideWhenInactive(bool value) {
    if (hideWhenInactive_ != value) {
        hideWhenInactive_ = value;
        UpdateVisibility();
    }
}

void TTKCustomDockableWindow::SetLastDock(TTKDock* value) {
    if (lastDock_ == value) {
        return;
    }
    // A floating window stays in its last dock's list; a new last dock takes it over.
    if (lastDock_ && lastDock_ != currentDock_) {
        lastDock_->RemoveFromDockList(this);
    }
    lastDock_ = value;
    // Only a floating window that uses its last dock is listed there.
    if (value && floating_ && useLastDock_) {
        value->AddToDockList(this);
    }
}

void TTKCustomDockableWindow::SetResizable(bool value) {
    if (resizable_ != value) {
        resizable_ = value;
        if (floatParent_) {
            floatParent_->FitToWindow();
            floatParent_->update();
        }
    }
}

void TTKCustomDockableWindow::SetShowCaption(bool value) {
    if (showCaption_ != value) {
        showCaption_ = value;
        if (floatParent_) {
            floatParent_->FitToWindow();
            floatParent_->update();
        }
    }
}

void TTKCustomDockableWindow::SetStretch(bool value) {
    if (stretch_ != value) {
        stretch_ = value;
        Arrange();
    }
}

void TTKCustomDockableWindow::SetUseLastDock(bool value) {
    if (useLastDock_ == value) {
        return;
    }
    useLastDock_ = value;
    // Only a floating window changes its last dock's list here; a docked one's list is its current
    // dock's.
    if (floating_ && lastDock_) {
        if (value) {
            lastDock_->AddToDockList(this);
        } else {
            lastDock_->RemoveFromDockList(this);
        }
    }
}

void TTKCustomDockableWindow::SetColor(std::uint32_t value) {
    color_ = value;
    update();
}

void TTKCustomDockableWindow::SetCaption(const QString& value) {
    setWindowTitle(value);
    if (floatParent_) {
        floatParent_->setWindowTitle(value);
        floatParent_->update();
    }
}

TTKFloatingWindowParent* TTKCustomDockableWindow::FloatParent() const {
    return floatParent_.data();
}

void TTKCustomDockableWindow::SetFloatingPosition(const QPoint& value) {
    // Each axis is clamped to ±16,777,216, e.g. x = 50,000,000 is stored as 16,777,216. The
    // position is kept while docked and applied only to a floating form.
    floatingPosition_ =
        QPoint(std::clamp(value.x(), -kFarOff, kFarOff), std::clamp(value.y(), -kFarOff, kFarOff));
    if (floating_ && floatParent_) {
        floatParent_->move(floatingPosition_);
    }
}

void TTKCustomDockableWindow::SetEffectivePlace(int row, int pos) {
    // Stored only; no Arrange follows.
    effectiveRow_ = row;
    effectivePos_ = pos;
}

void TTKCustomDockableWindow::SetCloseButtonState(bool hover, bool down) {
    // Returns early when unchanged, so mouse moves that keep the same hover state cause no
    // repaint.
    if (closeButtonHover_ == hover && closeButtonDown_ == down) {
        return;
    }
    closeButtonHover_ = hover;
    closeButtonDown_ = down;
    update();
    // The form is repainted too, since the button can be drawn there while floating.
    if (floatParent_) {
        floatParent_->update();
    }
}

bool TTKCustomDockableWindow::CanDrag() const {
    // A floating window can always be dragged; a docked one only when its dock allows dragging.
    return (docked_ && currentDock_ && currentDock_->AllowDrag()) || floating_;
}

} // namespace quarn
