#include "toolbars/themes/TTKXOfficeXPThemeParts.h"

#include <QPainter>
#include <QPolygon>
#include <algorithm>
#include <vector>

namespace quarn {
namespace {

// The kit's rectangles end one past their last pixel, as the system's do.
int RightEnd(const QRect& rect) {
    return rect.left() + rect.width();
}
int BottomEnd(const QRect& rect) {
    return rect.top() + rect.height();
}
QPoint CentreOf(const QRect& rect) {
    return {(rect.left() + RightEnd(rect)) / 2, (rect.top() + BottomEnd(rect)) / 2};
}

QPolygon Around(QPoint centre, std::initializer_list<QPoint> points) {
    QPolygon polygon;
    for (const QPoint& p : points) {
        polygon << centre + p;
    }
    return polygon;
}

class PlainPen {
public:
    PlainPen(QPainter& canvas, TColor color) : canvas_(canvas) {
        canvas_.save();
        canvas_.setRenderHint(QPainter::Antialiasing, false);
        canvas_.setPen(QPen(ToQColor(color), 0));
        canvas_.setBrush(Qt::NoBrush);
    }
    ~PlainPen() { canvas_.restore(); }
    PlainPen(const PlainPen&) = delete;
    PlainPen& operator=(const PlainPen&) = delete;

private:
    QPainter& canvas_;
};

void Pixel(QPainter& canvas, int x, int y, TColor color) {
    canvas.fillRect(QRect(x, y, 1, 1), ToQColor(color));
}

} // namespace

int OfficeXPToolbarState(bool enabled, int hoverKind, bool popupParent, bool pushed, bool checked) {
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
        return hoverKind > 0 ? oxpHot : oxpNormal;
    }
    return hoverKind == 1 ? oxpDisabledHot : oxpDisabled;
}

void DrawGlyphRows(QPainter& canvas, QPoint topLeft, int width, std::initializer_list<std::uint8_t> rows,
                   TColor color) {
    int y = topLeft.y();
    for (const std::uint8_t row : rows) {
        for (int column = 0; column < width; ++column) {
            if ((row & (0x80 >> column)) != 0) {
                Pixel(canvas, topLeft.x() + column, y, color);
            }
        }
        ++y;
    }
}

void DrawClosedPolyline(QPainter& canvas, QPoint centre, std::initializer_list<QPoint> points, TColor color) {
    const PlainPen pen(canvas, color);
    QPolygon line = Around(centre, points);
    line << line.front();
    canvas.drawPolyline(line);
}

void FillPolygonColor(QPainter& canvas, QPoint centre, std::initializer_list<QPoint> points, TColor color) {
    const PlainPen pen(canvas, color);
    canvas.setBrush(ToQColor(color));
    canvas.drawPolygon(Around(centre, points));
}

void DrawOfficeXPCloseGlyph(QPainter& canvas, const QRect& rect, TColor color) {
    const QPoint at((rect.left() + RightEnd(rect) - 8) / 2, (rect.top() + BottomEnd(rect) - 7) / 2);
    DrawGlyphRows(canvas, at, 8, {0xC3, 0x66, 0x3C, 0x18, 0x3C, 0x66, 0xC3}, color);
}

void DrawOfficeXPChevronGlyph(QPainter& canvas, const QRect& rect, bool vertical, TColor color) {
    if (vertical) {
        DrawGlyphRows(canvas, {RightEnd(rect) - 9, rect.top() + 2}, 5,
                      {0x88, 0xD8, 0x70, 0x20, 0x88, 0xD8, 0x70, 0x20}, color);
    } else {
        DrawGlyphRows(canvas, {rect.left() + 2, rect.top() + 4}, 8, {0xCC, 0x66, 0x33, 0x66, 0xCC}, color);
    }
}

void DrawOfficeXPCheckTick(QPainter& canvas, const QRect& rect, TColor color) {
    DrawClosedPolyline(canvas, CentreOf(rect), {{-4, -1}, {-2, 1}, {2, -3}, {2, -2}, {-2, 2}, {-4, 0}},
                       color);
}

void DrawOfficeXPDropDownTriangle(QPainter& canvas, const QRect& rect, bool vertical, TColor color) {
    if (vertical) {
        FillPolygonColor(canvas, CentreOf(rect), {{0, 1}, {0, -3}, {-2, -1}}, color);
    } else {
        FillPolygonColor(canvas, CentreOf(rect), {{-2, -1}, {2, -1}, {0, 1}}, color);
    }
}

void DrawSubmenuArrow(QPainter& canvas, const QRect& rect, int x, TColor color) {
    const int cy = CentreOf(rect).y();
    for (int column = 0; column < 3; ++column) {
        const int half = 2 - column;
        canvas.fillRect(QRect(x + column, cy - half, 1, 2 * half + 1), ToQColor(color));
    }
}

void DrawPageScrollTriangle(QPainter& canvas, const QRect& rect, int direction, TColor color) {
    const int cx = (rect.left() + RightEnd(rect)) / 2;
    const int cy = (rect.top() + BottomEnd(rect)) / 2;
    const int size = std::min(cx - rect.left(), cy - rect.top()) * 3 / 4;
    const QPoint origin(0, 0);
    switch (direction) {
    case 1: {
        const int y = cy + size / 2;
        FillPolygonColor(canvas, origin, {{cx - size, y}, {cx + size, y}, {cx, y - size}}, color);
        break;
    }
    case 2: {
        const int y = (rect.top() + BottomEnd(rect) - 1) / 2 - size / 2;
        FillPolygonColor(canvas, origin, {{cx - size, y}, {cx + size, y}, {cx, y + size}}, color);
        break;
    }
    case 3: {
        const int x = cx + size / 2;
        FillPolygonColor(canvas, origin, {{x, cy - size}, {x, cy + size}, {x - size, cy}}, color);
        break;
    }
    case 4: {
        const int x = (rect.left() + RightEnd(rect) - 1) / 2 - size / 2;
        FillPolygonColor(canvas, origin, {{x, cy - size}, {x, cy + size}, {x + size, cy}}, color);
        break;
    }
    default:
        break;
    }
}

void DrawOfficeXPSizeGrip(QPainter& canvas, const QRect& rect) {
    const TColor face = clBtnFace;
    const TColor shadow = clBtnShadow;
    const TColor light = clBtnHighlight;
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
    const int right = RightEnd(rect);
    const int bottom = BottomEnd(rect);
    // Line n runs from (right - n - 1, bottom - 1) up to, without, (right, bottom - n - 2).
    for (int n = 0; n < static_cast<int>(lines.size()); ++n) {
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
    const bool checker = !disabled && !pressed && !hot && mixed;

    const QRect inner = rect.adjusted(1, 1, -1, -1);
    const QPoint centre = CentreOf(rect);
    if (kind == 1) {
        if (checker) {
            FillChecker(canvas, inner, clWindow, clBtnFace);
        } else {
            FillRectColor(canvas, inner, fill);
        }
        QRect frame = inner;
        FrameRectColor(canvas, frame, outline, false);
        if (checked || mixed) {
            FillPolygonColor(canvas, centre, {{-3, 1}, {-1, 3}, {3, -1}, {3, -3}, {-1, 1}, {-3, -1}}, mark);
        }
        return;
    }
    canvas.save();
    canvas.setRenderHint(QPainter::Antialiasing, false);
    canvas.setPen(QPen(ToQColor(outline), 0));
    if (checker) {
        canvas.setBrush(Qt::NoBrush);
    } else {
        canvas.setBrush(fill == clNone ? QBrush(Qt::NoBrush) : QBrush(ToQColor(fill)));
    }
    canvas.drawEllipse(inner.adjusted(0, 0, -1, -1));
    if (checked) {
        canvas.setPen(QPen(ToQColor(mark), 0));
        canvas.setBrush(ToQColor(mark));
        canvas.drawEllipse(rect.adjusted(4, 4, -5, -5));
    }
    canvas.restore();
}

void DrawThemeGlyph(QPainter& canvas, QPoint topLeft, int index, TColor color) {
    // The strip's glyphs sit in the middle of their 16-pixel cells; only the drawn rows are kept here.
    const QPoint at = topLeft + QPoint(4, 4);
    switch (index) {
    case 0:
        DrawGlyphRows(canvas, at, 8, {0x00, 0xC3, 0x66, 0x3C, 0x18, 0x3C, 0x66, 0xC3}, color);
        break;
    case 2:
        DrawGlyphRows(canvas, at, 8, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x7E, 0x7E}, color);
        break;
    case 3:
        DrawGlyphRows(canvas, at, 8, {0x1F, 0x1F, 0x11, 0x7D, 0x7D, 0x47, 0x44, 0x7C}, color);
        break;
    default:
        break;
    }
}

} // namespace quarn
