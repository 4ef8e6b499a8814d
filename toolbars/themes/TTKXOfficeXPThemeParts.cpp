/*
 * Maps item states to rows of the OfficeXP colour tables and draws the look's small fixed shapes:
 * the close cross, the check tick, the submenu arrow, the size grip, and check-box and radio
 * marks. The state functions return indices such as the `oxs` rows that `DrawOfficeXPStatePart`
 * reads from `colors.toolbarItems`. The drawing functions keep no state and use only the painter,
 * the rectangle and the colours given.
 */
#include "toolbars/themes/TTKXOfficeXPThemeParts.h"

#include "toolbars/themes/TTKXDefaultShapes.h"
#include "toolbars/themes/TTKXThemePaint.h"

#include <QPainter>
#include <algorithm>
#include <array>
#include <vector>

namespace quarn {
namespace {

QPoint CentreOf(const QRect& rect) {
    // Each coordinate is the halved sum of the two edges, so any fraction is dropped.
    return {(rect.left() + RightEdge(rect)) / 2, (rect.top() + BottomEdge(rect)) / 2};
}

void Pixel(QPainter& canvas, int x, int y, TColor color) {
    canvas.fillRect(QRect(x, y, 1, 1), ToQColor(color));
}

} // namespace

int OfficeXPToolbarState(bool enabled, int hoverKind, bool popupParent, bool pushed, bool checked) {
    // Disabled is checked first, then popup parent, pushed and checked in that order: an enabled
    // item that is both pushed and checked gets `oxsPushed`. Any positive hover kind counts as hot
    // when enabled, but only kind 1 when disabled.
    if (!enabled) {
        return hoverKind == 1 ? oxsDisabledHot : oxsDisabled;
    }
    const bool hot = hoverKind > 0;
    if (popupParent) {
        return oxsPopupParent;
    }
    if (pushed) {
        return oxsPushed;
    }
    if (checked) {
        return hot ? oxsCheckedHot : oxsChecked;
    }
    return hot ? oxsHot : oxsNormal;
}

int OfficeXPPopupState(bool enabled, int hoverKind) {
    if (enabled) {
        // As for toolbars, an enabled item is hot for any positive hover kind, but a disabled one
        // only for kind 1.
        return hoverKind > 0 ? oxpHot : oxpNormal;
    }
    return hoverKind == 1 ? oxpDisabledHot : oxpDisabled;
}

void DrawOfficeXPCloseGlyph(QPainter& canvas, const QRect& rect, TColor color) {
    static const TTKXRowGlyph kClose{8, {0xC3, 0x66, 0x3C, 0x18, 0x3C, 0x66, 0xC3}};
    DrawRowGlyphCentred(canvas, kClose, rect, color);
}

void DrawOfficeXPCheckTick(QPainter& canvas, const QRect& rect, TColor color) {
    const QPoint c = CentreOf(rect);
    // A closed outline of seven points, the last repeating the first, spanning from four pixels
    // left of the centre to two right.
    const std::array<QPoint, 7> tick{c + QPoint(-4, -1), c + QPoint(-2, 1), c + QPoint(2, -3),
                                     c + QPoint(2, -2),  c + QPoint(-2, 2), c + QPoint(-4, 0),
                                     c + QPoint(-4, -1)};
    DrawPolylineColor(canvas, tick, color);
}

void DrawSubmenuArrow(QPainter& canvas, const QRect& rect, int x, TColor color) {
    const int cy = CentreOf(rect).y();
    for (int column = 0; column < 3; ++column) {
        // Column heights are 5, 3 and 1 pixels (half = 2, 1, 0), each centred on `cy`, so the
        // arrow narrows to a point at `x + 2`.
        const int half = 2 - column;
        canvas.fillRect(QRect(x + column, cy - half, 1, 2 * half + 1), ToQColor(color));
    }
}

void DrawOfficeXPSizeGrip(QPainter& canvas, const QRect& rect) {
    const TColor face = clBtnFace;
    const TColor shadow = clBtnShadow;
    const TColor light = clBtnHighlight;
    // The smaller side picks the pattern: under 9 gives 6 lines, 9 to 11 and 12 to 14 give 9, and
    // 15 or more gives 16.
    const int size = std::min(rect.width(), rect.height());
    std::vector<TColor> lines;
    const auto repeat = [&lines](int times, std::initializer_list<TColor> group) {
        for (int i = 0; i < times; ++i) {
            lines.insert(lines.end(), group);
        }
    };
    if (size < 9) {
        repeat(3, {shadow, light});
    } else if (size < 12) {
        repeat(3, {face, shadow, light});
    } else if (size < 15) {
        repeat(3, {shadow, shadow, light});
    } else {
        repeat(4, {face, shadow, shadow, light});
    }
    const int right = RightEdge(rect);
    const int bottom = BottomEdge(rect);
    // Line n runs from (right - n - 1, bottom - 1) up to, without, (right, bottom - n - 2).
    for (int n = 0; n < static_cast<int>(lines.size()); ++n) {
        // Line n has n + 1 pixels stepping up and right; n = 2 sets (right-3, bottom-1), (right-2,
        // bottom-2) and (right-1, bottom-3).
        for (int step = 0; step <= n; ++step) {
            Pixel(canvas, right - n - 1 + step, bottom - 1 - step, lines[static_cast<std::size_t>(n)]);
        }
    }
}

void DrawOfficeXPStatePart(QPainter& canvas, const QRect& rect, int kind, int flags,
                           const TTKXOfficeXPColors& colors) {
    if (kind != 1 && kind != 2) {
        return;
    }
    const bool checked = (flags & 1) != 0;
    const bool mixed = (flags & 2) != 0;
    const bool disabled = (flags & 4) != 0;
    const bool hot = (flags & 8) != 0;
    const bool pressed = (flags & 16) != 0;
    const auto& table = colors.toolbarItems;

    TColor outline = clBtnShadow;
    TColor fill = clNone;
    TColor mark = table[oxsNormal].text;
    // Precedence is disabled, pressed, hot, then mixed; a hot mixed box keeps the hot fill but a
    // shadow-coloured mark.
    if (disabled) {
        mark = table[oxsDisabled].text;
    } else if (pressed) {
        outline = table[oxsPushed].frame;
        fill = table[oxsPushed].fill;
        mark = table[oxsPushed].text;
    } else if (hot) {
        outline = table[oxsHot].frame;
        fill = table[oxsHot].fill;
        mark = mixed ? clBtnShadow : table[oxsHot].text;
    } else if (mixed) {
        mark = clBtnShadow;
    }
    // The checker pattern appears only on a mixed box that is at rest.
    const bool checker = !disabled && !pressed && !hot && mixed;

    // The fill and the box outline use `inner`, while the tick outline is placed from the full
    // `rect`.
    const QRect inner = rect.adjusted(1, 1, -1, -1);
    if (kind == 1) {
        if (checker) {
            FillChecker(canvas, inner, clWindow, clBtnFace);
        } else {
            FillRectColor(canvas, inner, fill);
        }
        QRect frame = inner;
        FrameRectColor(canvas, frame, outline, false);
        if (checked || mixed) {
            FillPolygonColor(canvas, StateTickOutline(rect), mark);
        }
        return;
    }
    canvas.save();
    // With antialiasing off and a zero-width pen, the circle edges stay pixel-exact.
    canvas.setRenderHint(QPainter::Antialiasing, false);
    canvas.setPen(QPen(ToQColor(outline), 0));
    if (checker) {
        canvas.setBrush(Qt::NoBrush);
    } else {
        // A fill of `clNone` leaves the circle hollow rather than painting that colour.
        canvas.setBrush(fill == clNone ? QBrush(Qt::NoBrush) : QBrush(ToQColor(fill)));
    }
    canvas.drawEllipse(inner.adjusted(0, 0, -1, -1));
    if (checked) {
        canvas.setPen(QPen(ToQColor(mark), 0));
        canvas.setBrush(ToQColor(mark));
        // The dot is inset by 4 at the top-left and 5 at the bottom-right.
        canvas.drawEllipse(rect.adjusted(4, 4, -5, -5));
    }
    canvas.restore();
}

} // namespace quarn
