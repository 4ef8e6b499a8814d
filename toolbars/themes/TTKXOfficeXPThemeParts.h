#pragma once

#include "toolbars/TKXUtils.h"
#include "toolbars/themes/TTKXOfficeXPThemeColors.h"

#include <QPoint>
#include <QRect>

class QPainter;

namespace quarn {

// The row of the toolbar item table for an item in this state; hover kind 1 is a highlighted disabled
// item.
int OfficeXPToolbarState(bool enabled, int hoverKind, bool popupParent, bool pushed, bool checked);
// The row of the pop-up item table.
int OfficeXPPopupState(bool enabled, int hoverKind);

// The 8 by 7 "x" of the close buttons, centred in the rectangle.
void DrawOfficeXPCloseGlyph(QPainter& canvas, const QRect& rect, TColor color);
// The tick of a checked pop-up item, around the rectangle's centre.
void DrawOfficeXPCheckTick(QPainter& canvas, const QRect& rect, TColor color);
// The 3-pixel submenu arrow pointing right, its base column at `x`, centred vertically in `rect`.
void DrawSubmenuArrow(QPainter& canvas, const QRect& rect, int x, TColor color);
// The diagonal size grip lines from the bottom-right corner, the colours chosen by the grip's size.
void DrawOfficeXPSizeGrip(QPainter& canvas, const QRect& rect);
// A check box (kind 1) or radio button (kind 2); flags 1 checked, 2 mixed, 4 disabled, 8 hot, 16 pressed.
// Any other kind draws nothing.
void DrawOfficeXPStatePart(QPainter& canvas, const QRect& rect, int kind, int flags,
                           const TTKXOfficeXPColors& colors);

} // namespace quarn
