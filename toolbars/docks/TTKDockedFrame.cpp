/*
 * Paints a dockable window as it looks docked, and sends its left presses and double clicks to
 * dragging, toggling and the close button. paintEvent draws the frame ring, the drag grip and the
 * close button first, then the client area. Each of these is filled with the window's color or
 * with the dock's own background shifted into place. HitTest decides what a press does, and move
 * and leave events keep the docked close button's hover look in step while it is not held.
 */
#include "toolbars/TKXUtils.h"
#include "toolbars/docks/TTKCustomDockableWindow.h"
#include "toolbars/docks/TTKDock.h"
#include "toolbars/docks/TTKFloatingWindowParent.h"
#include "toolbars/docks/TTKFramePaint.h"

#include <QMouseEvent>
#include <QPainter>

// The docked frame of a dockable window: painting, and what pressing it starts.

namespace quarn {

namespace {

constexpr int kGripLineWidth = 3;

// The dock's background under `area` of `window`, when the dock paints it on its windows.
void PaintDockBackground(QPainter& painter, const TTKCustomDockableWindow& window, const TTKDock& dock,
                         const QRegion& area) {
    painter.save();
    painter.setClipRegion(area);
    // Shifts the painter by the window's position in its dock so that the dock's background lines
    // up: a window at (40, 2) paints dock point (40, 2) at its own (0, 0).
    painter.translate(-window.pos());
    dock.Background()->Paint(painter, dock.ClientRect());
    // save and restore keep the clip and the shift from reaching later painting.
    painter.restore();
}

} // namespace

void TTKCustomDockableWindow::PaintDockedNonClient(QPainter& painter) {
    TTKDock* dock = currentDock_;
    if (!docked_ || !dock) {
        return;
    }
    const QColor face = ToQColor(color_);
    const QColor highlight = ToQColor(clBtnHighlight);
    const TTKFrameGeometry frame = DockedFrame();
    const bool background = dock->PaintsBackgroundOnToolbars();

    QRect ring = rect();
    if (borderStyle_ == TTKBorderStyle::bsSingle) {
        DrawBevelLines(painter, ring, clBtnHighlight, clBtnShadow);
    } else {
        // Without a border, the bevel is drawn in the face color on both sides, so it blends into
        // the face.
        DrawBevelLines(painter, ring, color_, color_);
    }
    // The rest of the ring, the handle strip included.
    const QRegion rest = QRegion(ring) - QRegion(frame.client);
    if (background) {
        PaintDockBackground(painter, *this, *dock, rest);
    } else {
        for (const QRect& piece : rest) {
            painter.fillRect(piece, face);
        }
    }

    if (dock->AllowDrag() && dragHandleStyle_ != dhNone) {
        const bool vertical = dock->IsVertical();
        const int lines = dragHandleStyle_ == dhDouble ? 2 : 1;
        // E.g. dhDouble without a docked close button has offset 2, so its two lines start at 4
        // and 7, each 3 pixels thick.
        const int start = DragHandleGripOffset(closeButtonWhenDocked_, dragHandleStyle_) + 2;
        const QRect close = CloseButtonRect();
        // Across the window inside the ring, less the close button.
        int from = 3;
        // In a vertical dock the grip runs across the width, otherwise down the height; a width of
        // 100 gives from 3 to 96, a 94-pixel line.
        int to = (vertical ? width() : height()) - 4;
        if (!close.isEmpty()) {
            if (vertical) {
                // The close button ends the grip 2 pixels before its left edge in a vertical dock
                // and starts it 2 pixels below its bottom otherwise.
                to = close.left() - 2;
            } else {
                from = close.bottom() + 2;
            }
        }
        // A window too small for any grip, with to below from, draws no lines.
        for (int line = 0; line < lines && to >= from; ++line) {
            const int along = start + line * kGripLineWidth;
            QRect grip = vertical ? QRect(from, along, to - from + 1, kGripLineWidth)
                                  : QRect(along, from, kGripLineWidth, to - from + 1);
            QRect edge = grip;
            DrawBevelLines(painter, edge, clBtnHighlight, clBtnShadow);
            painter.fillRect(edge, face);
            // The far end's last pixel stays light.
            const QPoint last =
                vertical ? QPoint(grip.right(), grip.top()) : QPoint(grip.left(), grip.bottom());
            painter.fillRect(QRect(last, QSize(1, 1)), highlight);
        }
    }

    if (closeButtonWhenDocked_) {
        // A held button shows sunken, a hovered one raised, and any other flat.
        const TTKFrameButtonState state = closeButtonDown_    ? TTKFrameButtonState::Sunken
                                          : closeButtonHover_ ? TTKFrameButtonState::Raised
                                                              : TTKFrameButtonState::Flat;
        DrawFrameCloseButton(painter, CloseButtonRect(), state);
    }
}

void TTKCustomDockableWindow::PaintClient(QPainter& painter) {
    const QRect client = ClientRect();
    // Mirrors the frame: the dock's background is used only while docked in a dock that paints it
    // on its windows.
    if (docked_ && currentDock_ && currentDock_->PaintsBackgroundOnToolbars()) {
        PaintDockBackground(painter, *this, *currentDock_, QRegion(client));
    } else {
        painter.fillRect(client, ToQColor(color_));
    }
}

void TTKCustomDockableWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    PaintDockedNonClient(painter);
    PaintClient(painter);
}

void TTKCustomDockableWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The floating form follows its window's size.
    if (floating_ && floatParent_) {
        floatParent_->FitToWindow();
    }
    // OnResize fires only after the floating form has been refit.
    if (OnResize) {
        OnResize(this);
    }
}

void TTKCustomDockableWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    // OnMove is held back while disableOnMove_ is nonzero.
    if (OnMove && disableOnMove_ == 0) {
        OnMove(this);
    }
}

void TTKCustomDockableWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A window shown along with its dock's form joins the dock's visible windows only now.
    if (docked_ && currentDock_) {
        currentDock_->UpdateVisibleList(this);
    }
}

void TTKCustomDockableWindow::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QPoint point = event->position().toPoint();
    // DragWindow and IsPointOverChild take client coordinates, so the point is shifted by the
    // client origin.
    const QPoint clientPoint = point - ClientRect().topLeft();
    switch (HitTest(point)) {
    case htDragHandle:
        DragWindow(clientPoint);
        return;
    case htCloseButton:
        // Shown pressed before tracking starts, so it looks down at once.
        SetCloseButtonState(true, true);
        TrackCloseButton();
        return;
    case htClient:
        // A press over a child in the client falls through to QWidget instead of dragging.
        if (CanDrag() && !IsPointOverChild(clientPoint)) {
            DragWindow(clientPoint);
            return;
        }
        break;
    default:
        break;
    }
    QWidget::mousePressEvent(event);
}

void TTKCustomDockableWindow::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        const QPoint point = event->position().toPoint();
        const int code = HitTest(point);
        // The handle toggles regardless of CanDrag; the client toggles only where a press there
        // would drag.
        if (code == htDragHandle ||
            (code == htClient && CanDrag() && !IsPointOverChild(point - ClientRect().topLeft()))) {
            ToggleDockedFloating();
            return;
        }
    }
    QWidget::mouseDoubleClickEvent(event);
}

void TTKCustomDockableWindow::mouseMoveEvent(QMouseEvent* event) {
    // Hover is tracked here only for the docked close button; while it is held, the close-button
    // loop sets its state.
    if (closeButtonWhenDocked_ && docked_ && !closeButtonDown_) {
        SetCloseButtonState(HitTest(event->position().toPoint()) == htCloseButton, false);
    }
    QWidget::mouseMoveEvent(event);
}

void TTKCustomDockableWindow::leaveEvent(QEvent* event) {
    // A held button keeps its state when the cursor leaves; the loop clears it afterwards.
    if (!closeButtonDown_) {
        SetCloseButtonState(false, false);
    }
    QWidget::leaveEvent(event);
}

void TTKCustomDockableWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
}

} // namespace quarn
