/*
 * Implements the pixel-exact drawing primitives the themes use: lines and polylines that stop
 * short of their end point, filled polygons, octagon outlines, ellipses, and glyphs plotted pixel
 * by pixel. Each stroke goes through a scoped pen object that saves the painter, turns
 * anti-aliasing off and sets a cosmetic pen, then restores the painter when it goes out of scope.
 * This leaves the caller's pen, brush and hints unchanged. A clNone colour skips the drawing; for
 * the ellipse it skips only the fill or only the outline.
 */
#include "toolbars/themes/TTKXThemePaint.h"

#include <QPainter>
#include <QPolygon>
#include <algorithm>
#include <cstdlib>

namespace quarn {
namespace {

// Pixel-exact strokes: no smoothing, a 1-pixel cosmetic pen.
class PlainPen {
public:
    // The save here is paired with the restore in the destructor. Anything set on the painter
    // while the object lives, such as a brush, is undone with it.
    PlainPen(QPainter& canvas, TColor color) : canvas_(canvas) {
        canvas_.save();
        canvas_.setRenderHint(QPainter::Antialiasing, false);
        QPen pen(ToQColor(color));
        // Width 0 gives Qt's cosmetic pen, which is one pixel wide whatever the painter's
        // transform.
        pen.setWidth(0);
        canvas_.setPen(pen);
    }
    ~PlainPen() { canvas_.restore(); }
    PlainPen(const PlainPen&) = delete;
    PlainPen& operator=(const PlainPen&) = delete;

private:
    QPainter& canvas_;
};

int Sign(int value) {
    // Gives -1, 0 or 1 from two comparisons.
    return (value > 0) - (value < 0);
}

// The pixel before `to` on the way from `from`: for the straight and diagonal lines the themes draw
// this is exact; other slopes stop at the nearest pixel.
QPoint OneShort(QPoint from, QPoint to) {
    const int dx = to.x() - from.x();
    const int dy = to.y() - from.y();
    // Steps back one pixel along the longer axis and interpolates the other axis with rounding.
    // For example, from (0,0) to (10,4): x = 9 and y = (4*9 + 10/2)/10 = 4, giving (9,4). From
    // (0,0) to (5,5) this gives (4,4).
    if (std::abs(dx) >= std::abs(dy)) {
        const int x = to.x() - Sign(dx);
        // dx is zero here only when dy is zero as well, and that case is caught before the
        // division.
        const int y = dx == 0 ? to.y() : from.y() + (dy * (x - from.x()) + Sign(dy) * std::abs(dx) / 2) / dx;
        return {x, y};
    }
    const int y = to.y() - Sign(dy);
    const int x = from.x() + (dx * (y - from.y()) + Sign(dx) * std::abs(dy) / 2) / dy;
    return {x, y};
}

} // namespace

void DrawLineColor(QPainter& canvas, QPoint from, QPoint to, TColor color) {
    // A zero-length line draws nothing. A one-pixel line such as (0,0) to (1,0) yields end ==
    // from, so only the start point is drawn.
    if (color == clNone || from == to) {
        return;
    }
    PlainPen pen(canvas, color);
    const QPoint end = OneShort(from, to);
    if (end == from) {
        canvas.drawPoint(from);
    } else {
        // drawLine is given the pixel before `to`, so `to` itself stays unpainted.
        canvas.drawLine(from, end);
    }
}

void DrawPolylineColor(QPainter& canvas, std::span<const QPoint> points, TColor color) {
    // Each segment leaves out its end point, and the next segment starts on it, so only the last
    // point is undrawn. Fewer than two points draw nothing.
    for (std::size_t i = 1; i < points.size(); ++i) {
        DrawLineColor(canvas, points[i - 1], points[i], color);
    }
}

void FillPolygonColor(QPainter& canvas, std::span<const QPoint> points, TColor color) {
    if (color == clNone || points.empty()) {
        return;
    }
    PlainPen pen(canvas, color);
    // The brush is set inside the pen's save, so it is restored along with the pen.
    canvas.setBrush(ToQColor(color));
    canvas.drawPolygon(QPolygon(QList<QPoint>(points.begin(), points.end())));
}

void DrawRowGlyph(QPainter& canvas, const TTKXRowGlyph& glyph, QPoint origin, TColor color) {
    if (color == clNone) {
        return;
    }
    const QColor ink = ToQColor(color);
    for (int y = 0; y < glyph.Height(); ++y) {
        for (int x = 0; x < glyph.width; ++x) {
            if (glyph.Ink(x, y)) {
                // Each ink pixel is filled as a 1x1 rectangle, which avoids any pen or
                // anti-aliasing effects.
                canvas.fillRect(QRect(origin.x() + x, origin.y() + y, 1, 1), ink);
            }
        }
    }
}

void DrawRowGlyphCentred(QPainter& canvas, const TTKXRowGlyph& glyph, const QRect& rect, TColor color,
                         int shift) {
    // Integer division rounds the offset: a 5-wide glyph in an 8-wide rect starts at left + 1.
    // `shift` moves both axes by the same amount.
    const QPoint origin(rect.left() + (rect.width() - glyph.width) / 2 + shift,
                        rect.top() + (rect.height() - glyph.Height()) / 2 + shift);
    DrawRowGlyph(canvas, glyph, origin, color);
}

void DrawOctagonColor(QPainter& canvas, const QRect& rect, int leftCut, int rightCut, TColor color) {
    if (color == clNone || rect.width() <= 0 || rect.height() <= 0) {
        return;
    }
    const int left = rect.left();
    const int top = rect.top();
    const int right = rect.right();
    const int bottom = rect.bottom();
    // The first point is repeated at the end to close the outline. Because right() and bottom()
    // are the last pixels inside, the outline stays within rect. Cuts of 0 give a plain rectangle.
    const QPoint points[] = {{left + leftCut, top},      {right - rightCut, top},    {right, top + rightCut},
                             {right, bottom - rightCut}, {right - rightCut, bottom}, {left + leftCut, bottom},
                             {left, bottom - leftCut},   {left, top + leftCut},      {left + leftCut, top}};
    PlainPen pen(canvas, color);
    canvas.drawPolyline(points, static_cast<int>(std::size(points)));
}

void FillEllipseColor(QPainter& canvas, const QRect& rect, TColor color, TColor outline) {
    if (rect.width() <= 0 || rect.height() <= 0) {
        return;
    }
    canvas.save();
    canvas.setRenderHint(QPainter::Antialiasing, false);
    canvas.setPen(outline == clNone ? QPen(Qt::NoPen) : QPen(ToQColor(outline), 0));
    canvas.setBrush(color == clNone ? QBrush(Qt::NoBrush) : QBrush(ToQColor(color)));
    // The rectangle is shrunk by one on its far edges so the outline lands on rect's last row and
    // column rather than one past them.
    canvas.drawEllipse(rect.adjusted(0, 0, -1, -1));
    canvas.restore();
}

} // namespace quarn
