/*
 * Paints the small close button of kit frames: a button-face fill, a one-pixel bevel whose light
 * and dark sides swap between Raised and Sunken, and a cross glyph drawn pixel row by pixel row.
 */
#include "toolbars/docks/TTKFramePaint.h"

#include "toolbars/TKXUtils.h"

#include <QPainter>

namespace quarn {

namespace {

void DrawCross(QPainter& painter, const QRect& rect, const QColor& color) {
    // Two-pixel strokes on the diagonals of the largest square inside `rect`.
    const int side = std::min(rect.width(), rect.height());
    // With less than two pixels there is no room for the strokes, so nothing is drawn.
    if (side < 2) {
        return;
    }
    const int left = rect.left() + (rect.width() - side) / 2;
    const int top = rect.top() + (rect.height() - side) / 2;
    for (int i = 0; i < side; ++i) {
        // Each row is two pixels wide except the last, which keeps the strokes inside the square;
        // with side 5, rows 0 to 3 are two pixels wide and row 4 is one.
        const int width = i + 1 < side ? 2 : 1;
        painter.fillRect(QRect(left + i, top + i, width, 1), color);
        painter.fillRect(QRect(left + side - i - width, top + i, width, 1), color);
    }
}

} // namespace

void DrawFrameCloseButton(QPainter& painter, const QRect& rect, TTKFrameButtonState state) {
    if (rect.isEmpty()) {
        return;
    }
    painter.fillRect(rect, ToQColor(clBtnFace));
    QRect ring = rect;
    // Flat draws no ring, only the face.
    if (state == TTKFrameButtonState::Raised) {
        DrawBevelLines(painter, ring, clBtnHighlight, clBtnShadow);
    } else if (state == TTKFrameButtonState::Sunken) {
        DrawBevelLines(painter, ring, clBtnShadow, clBtnHighlight);
    }
    // The glyph is inset 3 pixels on each side. When sunken it shifts one pixel down and right.
    QRect glyph = rect.adjusted(3, 3, -3, -3);
    if (state == TTKFrameButtonState::Sunken) {
        glyph.translate(1, 1);
    }
    DrawCross(painter, glyph, ToQColor(clBtnText));
}

} // namespace quarn
