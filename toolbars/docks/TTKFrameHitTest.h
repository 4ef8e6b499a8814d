#pragma once

#include "toolbars/docks/TTKDockTypes.h"

#include <QPoint>
#include <QRect>
#include <QSize>

namespace quarn {

// The ring of a kit window: Qt widgets have no non-client area, so a docked window and a floating form
// keep their frame inside their own rectangle and answer hit tests for it here. All rectangles are in
// the widget's own coordinates.
struct TTKFrameGeometry {
    enum class Kind : std::uint8_t { Docked, Floating };
    Kind kind = Kind::Docked;
    QSize outer;
    QRect client;
    QRect closeButton; // empty when there is none
    QRect caption;     // floating only; empty without caption
    bool resizable = false;
    bool eightCorner = true;
    int border = 0;       // floating: the sizing border on each side
    int cornerLength = 0; // floating: how far a corner code reaches along a side
};

// The one hit test of the kit's frames: htClient, htDragHandle, htCloseButton, htFloatingCaption, the
// sizing codes htLeft..htBottomRight, or htNowhere outside the rectangle.
int FrameHitTest(const TTKFrameGeometry& frame, const QPoint& point);

// The docked frame: 2 pixels on each side plus the drag handle on the leading edge (left in top and
// bottom docks, top in left and right docks) when the dock allows dragging.
TTKFrameGeometry DockedFrameGeometry(const QSize& outer, TTKDockPosition position, bool allowDrag,
                                     bool closeButtonWhenDocked, TTKDragHandleStyle style);

// The floating form's frame around a client of `clientSize`.
struct TTKFloatingFrameMetrics {
    QSize border;      // floating border size (x, y)
    int captionHeight; // small caption height; 0 without caption
    bool closeButton;
    bool resizable;
    bool eightCorner;
};
TTKFrameGeometry FloatingFrameGeometry(const QSize& clientSize, const TTKFloatingFrameMetrics& metrics);

} // namespace quarn
