#pragma once

#include "toolbars/TKXUtils.h"
#include "toolbars/themes/TTKXOfficeXPThemeColors.h"

#include <QPoint>
#include <QRect>
#include <cstdint>
#include <initializer_list>

class QPainter;

namespace quarn {

// The row of the toolbar item table for an item in this state; hover kind 1 is a highlighted disabled
// item.
int OfficeXPToolbarState(bool enabled, int hoverKind, bool popupParent, bool pushed, bool checked);
// The row of the pop-up item table.
int OfficeXPPopupState(bool enabled, int hoverKind);

// A monochrome glyph given by its rows (bit 7 the leftmost pixel), its set pixels in `color`.
void DrawGlyphRows(QPainter& canvas, QPoint topLeft, int width, std::initializer_list<std::uint8_t> rows,
                   TColor color);
// One closed line through the points relative to `centre`.
void DrawClosedPolyline(QPainter& canvas, QPoint centre, std::initializer_list<QPoint> points, TColor color);
// A polygon relative to `centre`, outline and fill in one colour.
void FillPolygonColor(QPainter& canvas, QPoint centre, std::initializer_list<QPoint> points, TColor color);

// The 8 by 7 "x" of the close buttons, centred in the rectangle.
void DrawOfficeXPCloseGlyph(QPainter& canvas, const QRect& rect, TColor color);
// The chevron's double arrow: 8 by 5 at (left + 2, top + 4) across, 5 by 8 at (right - 9, top + 2) down.
void DrawOfficeXPChevronGlyph(QPainter& canvas, const QRect& rect, bool vertical, TColor color);
// The tick of a checked pop-up item, around the rectangle's centre.
void DrawOfficeXPCheckTick(QPainter& canvas, const QRect& rect, TColor color);
// The small drop-down triangle, down across and left in vertical views.
void DrawOfficeXPDropDownTriangle(QPainter& canvas, const QRect& rect, bool vertical, TColor color);
// The 3-pixel submenu arrow pointing right, its tip column at `x`, centred vertically in `rect`.
void DrawSubmenuArrow(QPainter& canvas, const QRect& rect, int x, TColor color);
// The page-scroll triangle: three quarters of the button's smaller side, centred, pointing up (1),
// down (2), left (3) or right (4).
void DrawPageScrollTriangle(QPainter& canvas, const QRect& rect, int direction, TColor color);
// The diagonal size grip lines from the bottom-right corner, the colours chosen by the grip's size.
void DrawOfficeXPSizeGrip(QPainter& canvas, const QRect& rect);
// A check box (kind 1) or radio button (kind 2); flags 1 checked, 2 mixed, 4 disabled, 8 hot, 16 pressed.
// Any other kind draws nothing.
void DrawOfficeXPStatePart(QPainter& canvas, const QRect& rect, int kind, int flags,
                           const TTKXOfficeXPColors& colors);

} // namespace quarn

namespace quarn {

// The glyphs of the shared glyph strip, 16 by 16: close 0, minimise 2, restore 3. Drawn monochrome in
// `color`; an index the strip lacks draws nothing.
inline constexpr int kThemeGlyphSize = 16;
void DrawThemeGlyph(QPainter& canvas, QPoint topLeft, int index, TColor color);

} // namespace quarn
