/*
 * Builds the frame rectangles of docked and floating kit windows and sorts a point into a hit
 * code. The two geometry builders fill a TTKFrameGeometry with the outer size, client, caption,
 * close button and sizing data. FrameHitTest reads only that struct and hands floating border
 * points to FloatingBorderHit, which chooses between edge and corner codes.
 */
#include "toolbars/docks/TTKFrameHitTest.h"

#include <algorithm>

namespace quarn {

namespace {

// Width of the plain ring kept on every side of a docked client, in addition to any drag handle.
constexpr int kDockedRing = 2;

// Takes the horizontal border width from the client's left edge and the vertical one from
// frame.border. It is reached only for points inside the outer rectangle and outside the caption,
// so a point in none of the four strips is client. Example: outer 100 wide, client left 3: x=1 is
// left, and x=97 is right because 97 >= 100-3.
int FloatingBorderHit(const TTKFrameGeometry& frame, const QPoint& point) {
    const int width = frame.outer.width();
    const int height = frame.outer.height();
    const int bx = frame.client.left();
    const int by = frame.border;
    const bool left = point.x() < bx;
    const bool right = point.x() >= width - bx;
    const bool top = point.y() < by;
    const bool bottom = point.y() >= height - by;
    // Without eight corners the side strips are tested first, so a corner pixel reports htLeft or
    // htRight.
    if (!frame.eightCorner) {
        if (left) {
            return htLeft;
        }
        if (right) {
            return htRight;
        }
        if (top) {
            return htTop;
        }
        if (bottom) {
            return htBottom;
        }
        return htClient;
    }
    // cornerLength reaches from each outer corner along the sides. With caption 16 and border 3 it
    // is 18, so in an 80-high form a left-border point at y=10 gives htTopLeft, while one at y=40
    // gives htLeft because 40 < 80-18.
    const int corner = frame.cornerLength;
    const bool nearTop = point.y() < corner;
    const bool nearBottom = point.y() >= height - corner;
    const bool nearLeft = point.x() < corner;
    const bool nearRight = point.x() >= width - corner;
    if (left || right) {
        if (nearTop) {
            return left ? htTopLeft : htTopRight;
        }
        if (nearBottom) {
            return left ? htBottomLeft : htBottomRight;
        }
        return left ? htLeft : htRight;
    }
    if (top || bottom) {
        if (nearLeft) {
            return top ? htTopLeft : htBottomLeft;
        }
        if (nearRight) {
            return top ? htTopRight : htBottomRight;
        }
        return top ? htTop : htBottom;
    }
    return htClient;
}

} // namespace

int FrameHitTest(const TTKFrameGeometry& frame, const QPoint& point) {
    if (!QRect(QPoint(0, 0), frame.outer).contains(point)) {
        return htNowhere;
    }
    // In a docked frame everything outside the client and the close button, the 2-pixel ring
    // included, answers as drag handle.
    if (frame.kind == TTKFrameGeometry::Kind::Docked) {
        if (frame.client.contains(point)) {
            return htClient;
        }
        if (frame.closeButton.contains(point)) {
            return htCloseButton;
        }
        return htDragHandle;
    }
    // The caption is tested before the resizable flag, so a fixed-size form still reports its
    // caption and close button. The close button lies inside the caption rows, so it is tested
    // there.
    if (frame.caption.contains(point)) {
        return frame.closeButton.contains(point) ? htCloseButton : htFloatingCaption;
    }
    // A fixed-size floating form has no sizing codes: its borders count as client.
    if (!frame.resizable) {
        return htClient;
    }
    return FloatingBorderHit(frame, point);
}

TTKFrameGeometry DockedFrameGeometry(const QSize& outer, TTKDockPosition position, bool allowDrag,
                                     bool closeButtonWhenDocked, TTKDragHandleStyle style) {
    TTKFrameGeometry frame;
    frame.kind = TTKFrameGeometry::Kind::Docked;
    frame.outer = outer;
    const bool vertical = position == dpLeft || position == dpRight;
    // Example: a top dock 200x30 with a 10-pixel handle gets its client at (12,2) with size
    // 186x26.
    const int handle = allowDrag ? DragHandleWidth(closeButtonWhenDocked, style) : 0;
    const int left = kDockedRing + (vertical ? 0 : handle);
    const int top = kDockedRing + (vertical ? handle : 0);
    // std::max keeps the client size at zero or more when outer is smaller than the frame.
    frame.client = QRect(left, top, std::max(0, outer.width() - left - kDockedRing),
                         std::max(0, outer.height() - top - kDockedRing));
    if (allowDrag && closeButtonWhenDocked) {
        // The close button is a square 3 pixels narrower than the handle. It sits at the far end
        // of the top handle in left and right docks, and at the top of the left handle otherwise.
        const int side = handle - 3;
        frame.closeButton =
            vertical ? QRect(frame.client.width() - side + 2, 3, side, side) : QRect(3, 2, side, side);
    }
    return frame;
}

TTKFrameGeometry FloatingFrameGeometry(const QSize& clientSize, const TTKFloatingFrameMetrics& metrics) {
    TTKFrameGeometry frame;
    frame.kind = TTKFrameGeometry::Kind::Floating;
    const int bx = metrics.border.width();
    const int by = metrics.border.height();
    const int caption = metrics.captionHeight;
    // Example: client 100x50, border (3,3), caption 16 give outer 106x72, client at (3,19),
    // caption (3,3,100,15) and close button (88,3,15,15).
    frame.outer = QSize(clientSize.width() + 2 * bx, clientSize.height() + 2 * by + caption);
    frame.client = QRect(QPoint(bx, by + caption), clientSize);
    if (caption > 0) {
        // The caption is one pixel shorter than captionHeight. The row between caption and client
        // belongs to neither rectangle and hit-tests as client.
        frame.caption = QRect(bx, by, clientSize.width(), caption - 1);
        if (metrics.closeButton) {
            const int side = caption - 1;
            frame.closeButton = QRect(frame.caption.right() + 1 - side, by, side, side);
        }
    }
    frame.resizable = metrics.resizable;
    frame.eightCorner = metrics.eightCorner;
    // Only the vertical border is stored; FloatingBorderHit takes the horizontal one from
    // client.left().
    frame.border = by;
    frame.cornerLength = caption + by - 1;
    return frame;
}

} // namespace quarn
