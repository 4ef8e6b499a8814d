#pragma once

#include "toolbars/TKXUtils.h"
#include "toolbars/themes/TTKXDefaultShapes.h"

#include <QPoint>
#include <QRect>
#include <span>

class QPainter;

namespace quarn {

// The few pen strokes the Default and Stripes themes paint with, pixel for pixel as the classic
// drawing calls do them: no anti-aliasing, and a line stops one pixel short of its end point.

// A line from `from` towards `to`, the end point left out.
void DrawLineColor(QPainter& canvas, QPoint from, QPoint to, TColor color);
// Connected lines through the points; every point drawn but the last.
void DrawPolylineColor(QPainter& canvas, std::span<const QPoint> points, TColor color);
// A closed polygon, outlined and filled in one colour.
void FillPolygonColor(QPainter& canvas, std::span<const QPoint> points, TColor color);
// The glyph's ink pixels in `color`, its top-left at `origin`.
void DrawRowGlyph(QPainter& canvas, const TTKXRowGlyph& glyph, QPoint origin, TColor color);
// The glyph centred in the rectangle (rounded towards the top-left), moved by `shift`.
void DrawRowGlyphCentred(QPainter& canvas, const TTKXRowGlyph& glyph, const QRect& rect, TColor color,
                         int shift = 0);
// An outline whose corners are cut diagonally: `leftCut` pixels at the two left corners, `rightCut` at
// the two right ones.
void DrawOctagonColor(QPainter& canvas, const QRect& rect, int leftCut, int rightCut, TColor color);
// A filled ellipse touching the rectangle's inner edges.
void FillEllipseColor(QPainter& canvas, const QRect& rect, TColor color, TColor outline);

} // namespace quarn
