/*
 * Draws classic 3-D controls and formatted text with QPainter from flag sets. DrawEdge builds an
 * edge from up to two one-pixel rings, each taking its colours from the edge and flag bits, and
 * can shrink the caller's rectangle to what is left inside. DrawFrameControl uses it for button
 * faces before drawing a caption glyph, scroll arrow or check box or radio mark. Text drawing
 * turns the format bits into Qt alignment flags and cuts text to fit with an ellipsis, keeping a
 * path's last part when asked.
 */
#include "toolbars/themes/TTKXClassicDraw.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPolygon>

namespace quarn {
namespace {

// topLeft colours the left and top sides, bottomRight the right and bottom ones.
struct EdgeColors {
    TColor topLeft;
    TColor bottomRight;
};

// The two colours of one ring of a 3-D edge (outer or inner), or none when the edge has no such ring.
bool RingColors(int edge, bool outer, int flags, EdgeColors& colors) {
    const int raised = outer ? BDR_RAISEDOUTER : BDR_RAISEDINNER;
    const int sunken = outer ? BDR_SUNKENOUTER : BDR_SUNKENINNER;
    // A ring is drawn when either its raised or its sunken bit is set; when both are set, raised
    // wins.
    if ((edge & (raised | sunken)) == 0) {
        return false;
    }
    // BF_MONO takes precedence over BF_FLAT, and both ignore whether the ring is raised or sunken.
    if ((flags & BF_MONO) != 0) {
        colors = outer ? EdgeColors{clWindowFrame, clWindowFrame} : EdgeColors{clWindow, clWindow};
        return true;
    }
    if ((flags & BF_FLAT) != 0) {
        colors = outer ? EdgeColors{clBtnShadow, clBtnShadow} : EdgeColors{clBtnFace, clBtnFace};
        return true;
    }
    // A sunken outer ring uses the raised inner ring's colours swapped, and a sunken inner ring
    // uses the raised outer ones swapped.
    if ((edge & raised) != 0) {
        colors = outer ? EdgeColors{cl3DLight, cl3DDkShadow} : EdgeColors{clBtnHighlight, clBtnShadow};
    } else {
        colors = outer ? EdgeColors{clBtnShadow, clBtnHighlight} : EdgeColors{cl3DDkShadow, cl3DLight};
    }
    return true;
}

// One 1-pixel ring on the sides the flags name; the right and bottom colours own the corners they touch.
void DrawRing(QPainter& canvas, const QRect& rect, int flags, const EdgeColors& colors) {
    if (rect.width() <= 0 || rect.height() <= 0) {
        return;
    }
    if ((flags & BF_LEFT) != 0) {
        // Left and top stop one pixel short: for a 10-by-10 rect the left column is 9 pixels high,
        // leaving the bottom-left corner to the bottom row.
        canvas.fillRect(QRect(rect.left(), rect.top(), 1, rect.height() - 1), ToQColor(colors.topLeft));
    }
    if ((flags & BF_TOP) != 0) {
        canvas.fillRect(QRect(rect.left(), rect.top(), rect.width() - 1, 1), ToQColor(colors.topLeft));
    }
    if ((flags & BF_RIGHT) != 0) {
        canvas.fillRect(QRect(rect.right(), rect.top(), 1, rect.height()), ToQColor(colors.bottomRight));
    }
    if ((flags & BF_BOTTOM) != 0) {
        canvas.fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), ToQColor(colors.bottomRight));
    }
}

// Moves in by one pixel only on the sides that were drawn, so the next ring sits just inside the
// last.
QRect Shrunk(const QRect& rect, int flags) {
    return rect.adjusted((flags & BF_LEFT) != 0 ? 1 : 0, (flags & BF_TOP) != 0 ? 1 : 0,
                         (flags & BF_RIGHT) != 0 ? -1 : 0, (flags & BF_BOTTOM) != 0 ? -1 : 0);
}

void FillPolygon(QPainter& canvas, const QPolygon& polygon, TColor color) {
    // Antialiasing off and a pen matching the brush give crisp edges; save and restore keep the
    // caller's painter state.
    canvas.save();
    canvas.setRenderHint(QPainter::Antialiasing, false);
    canvas.setPen(ToQColor(color));
    canvas.setBrush(ToQColor(color));
    canvas.drawPolygon(polygon);
    canvas.restore();
}

// A filled triangle pointing up (0), down (1), left (2) or right (3), centred in `rect`: its point half
// as far from the centre as its base.
void DrawArrow(QPainter& canvas, const QRect& rect, int direction, TColor color) {
    // Example: a 16-by-16 rect gives size 6, tip 3 and base 3, so the base is 12 pixels wide and 3
    // below the centre, with the point 3 above it; the minimum of 2 keeps tiny rects drawing.
    const int size = std::max(2, std::min(rect.width(), rect.height()) * 3 / 8);
    const QPoint c = rect.center();
    const int tip = size / 2;
    const int base = size - tip;
    QPolygon triangle;
    switch (direction) {
    case 0:
        triangle << QPoint(c.x() - size, c.y() + base) << QPoint(c.x() + size, c.y() + base)
                 << QPoint(c.x(), c.y() - tip);
        break;
    case 1:
        triangle << QPoint(c.x() - size, c.y() - base) << QPoint(c.x() + size, c.y() - base)
                 << QPoint(c.x(), c.y() + tip);
        break;
    case 2:
        triangle << QPoint(c.x() + base, c.y() - size) << QPoint(c.x() + base, c.y() + size)
                 << QPoint(c.x() - tip, c.y());
        break;
    default:
        triangle << QPoint(c.x() - base, c.y() - size) << QPoint(c.x() - base, c.y() + size)
                 << QPoint(c.x() + tip, c.y());
        break;
    }
    FillPolygon(canvas, triangle, color);
}

// The caption-button glyphs, drawn in `color` inside `rect`.
void DrawCaptionGlyph(QPainter& canvas, const QRect& rect, int kind, TColor color) {
    const QColor pen = ToQColor(color);
    // The glyph box is square, 6 pixels smaller than the rect's shorter side but at least 4, and
    // centred: a 16-by-14 rect gives an 8-pixel box.
    const int side = std::max(4, std::min(rect.width(), rect.height()) - 6);
    const QRect box(rect.left() + (rect.width() - side) / 2, rect.top() + (rect.height() - side) / 2, side,
                    side);
    // Only the low four bits of `kind` select the glyph; the rest is ignored here.
    switch (kind & 0xF) {
    case DFCS_CAPTIONCLOSE:
        // The cross is two diagonals of 2-pixel-wide steps, one from the top-left and one from the
        // top-right, with one row per pixel of the box.
        for (int i = 0; i < side; ++i) {
            canvas.fillRect(QRect(box.left() + i, box.top() + i, 2, 1), pen);
            canvas.fillRect(QRect(box.right() - i - 1, box.top() + i, 2, 1), pen);
        }
        break;
    case DFCS_CAPTIONMIN:
        // Minimise is a 2-pixel bar along the bottom, two thirds of the box wide.
        canvas.fillRect(QRect(box.left(), box.bottom() - 1, side * 2 / 3, 2), pen);
        break;
    case DFCS_CAPTIONMAX:
        // Maximise is a window outline with a 2-pixel title bar along its top.
        canvas.fillRect(QRect(box.left(), box.top(), side, 2), pen);
        canvas.fillRect(QRect(box.left(), box.top(), 1, side), pen);
        canvas.fillRect(QRect(box.right(), box.top(), 1, side), pen);
        canvas.fillRect(QRect(box.left(), box.bottom(), side, 1), pen);
        break;
    case DFCS_CAPTIONRESTORE: {
        // Restore is two such outlines, each two thirds of the box (6 pixels for a 9-pixel box):
        // the back one at the top-right is drawn first, the front one at the bottom-left over it.
        const int small = side * 2 / 3;
        const QRect back(box.right() - small + 1, box.top(), small, small);
        const QRect front(box.left(), box.bottom() - small + 1, small, small);
        for (const QRect& r : {back, front}) {
            canvas.fillRect(QRect(r.left(), r.top(), r.width(), 2), pen);
            canvas.fillRect(QRect(r.left(), r.top(), 1, r.height()), pen);
            canvas.fillRect(QRect(r.right(), r.top(), 1, r.height()), pen);
            canvas.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), pen);
        }
        break;
    }
    default:
        break;
    }
}

// The tick of a check box, 7 by 7, centred.
void DrawTick(QPainter& canvas, const QRect& rect, TColor color) {
    const QPoint c = rect.center();
    const QColor pen = ToQColor(color);
    // Column tops run -1, 0, 1, 0, -1, -2, -3 rows from the centre, each column 3 pixels tall: a
    // short stroke down, then a longer one up.
    for (int i = 0; i < 7; ++i) {
        const int x = c.x() - 3 + i;
        const int y = i < 3 ? c.y() - 1 + i : c.y() + 1 - (i - 2);
        canvas.fillRect(QRect(x, y, 1, 3), pen);
    }
}

// Draws in a square of at most 13 pixels centred in `rect`; the mixed look needs both the
// three-state and the checked bit.
void DrawButtonControl(QPainter& canvas, const QRect& rect, int state) {
    const bool radio = (state & DFCS_BUTTONRADIO) != 0;
    const bool checked = (state & DFCS_CHECKED) != 0;
    const bool mixed = (state & DFCS_BUTTON3STATE) != 0 && checked;
    const bool inactive = (state & DFCS_INACTIVE) != 0;
    const bool pushed = (state & DFCS_PUSHED) != 0;
    const int side = std::min({rect.width(), rect.height(), 13});
    const QRect box(rect.left() + (rect.width() - side) / 2, rect.top() + (rect.height() - side) / 2, side,
                    side);
    // Inactive or pushed boxes get the button face instead of the window colour; an inactive mark
    // is gray text, and a mixed one the shadow colour.
    const TColor face = (inactive || pushed) ? clBtnFace : clWindow;
    const TColor mark = inactive ? clGrayText : (mixed ? clBtnShadow : clWindowText);
    if (radio) {
        canvas.save();
        canvas.setRenderHint(QPainter::Antialiasing, false);
        canvas.setPen(ToQColor(clBtnShadow));
        canvas.setBrush(ToQColor(face));
        canvas.drawEllipse(box.adjusted(0, 0, -1, -1));
        canvas.setPen(ToQColor(clBtnHighlight));
        canvas.setBrush(Qt::NoBrush);
        // Qt angles are sixteenths of a degree, counter-clockwise from three o'clock, so this arc
        // from -135 to 45 degrees lights the lower-right half.
        canvas.drawArc(box.adjusted(0, 0, -1, -1), -135 * 16, 180 * 16);
        if (checked) {
            canvas.setPen(ToQColor(mark));
            canvas.setBrush(ToQColor(mark));
            // The dot is inset 4 pixels top-left and 5 bottom-right, so a 13-pixel box gives a
            // 4-pixel dot.
            canvas.drawEllipse(box.adjusted(4, 4, -5, -5));
        }
        canvas.restore();
        return;
    }
    QRect inside = box;
    // BF_ADJUST makes DrawEdge shrink `inside` to the area within the sunken edge, which is then
    // filled and ticked.
    DrawEdge(canvas, inside, EDGE_SUNKEN, ((state & DFCS_FLAT) != 0 ? BF_FLAT : 0) | BF_RECT | BF_ADJUST);
    if (mixed) {
        FillChecker(canvas, inside, clWindow, clBtnFace);
    } else {
        FillRectColor(canvas, inside, face);
    }
    if (checked) {
        DrawTick(canvas, inside, mark);
    }
}

} // namespace

void DrawEdge(QPainter& canvas, QRect& rect, int edge, int flags) {
    // Only the four side bits reach the rings, so the other flags do not change which sides are
    // drawn.
    const int sides = flags & BF_RECT;
    QRect inner = rect;
    EdgeColors colors{};
    // The outer ring is drawn first and the inner ring inside what it left; an edge with neither
    // ring bit leaves the rect as it was.
    if (RingColors(edge, true, flags, colors)) {
        DrawRing(canvas, inner, sides, colors);
        inner = Shrunk(inner, sides);
    }
    if (RingColors(edge, false, flags, colors)) {
        DrawRing(canvas, inner, sides, colors);
        inner = Shrunk(inner, sides);
    }
    // The middle is filled only if something remains: a 2-pixel-wide rect with both rings on all
    // sides ends invalid and gets no fill.
    if ((flags & BF_MIDDLE) != 0 && inner.isValid()) {
        FillRectColor(canvas, inner, (flags & BF_MONO) != 0 ? clWindow : clBtnFace);
    }
    // With BF_ADJUST the caller's rect becomes the inner area, so content can be drawn inside the
    // edge.
    if ((flags & BF_ADJUST) != 0) {
        rect = inner;
    }
}

void DrawFrameControl(QPainter& canvas, const QRect& rect, int kind, int state) {
    if (kind == DFC_BUTTON) {
        DrawButtonControl(canvas, rect, state);
        return;
    }
    const bool pushed = (state & DFCS_PUSHED) != 0;
    const bool flat = (state & DFCS_FLAT) != 0;
    QRect face = rect;
    // Pushed faces sink and others rise. The flat variants use one ring only, and only a flat
    // pushed face adds BF_FLAT for its shadow-coloured ring.
    const int edge = pushed ? (flat ? BDR_SUNKENOUTER : EDGE_SUNKEN) : (flat ? BDR_RAISEDINNER : EDGE_RAISED);
    DrawEdge(canvas, face, edge, BF_RECT | BF_MIDDLE | BF_ADJUST | (flat && pushed ? BF_FLAT : 0));
    if (pushed) {
        // The glyph moves one pixel down and right so the button looks pressed.
        face.translate(1, 1);
    }
    const bool inactive = (state & DFCS_INACTIVE) != 0;
    if (kind == DFC_CAPTION) {
        // Inactive glyphs look embossed: a highlight copy one pixel down-right, then the
        // shadow-coloured glyph over it.
        if (inactive) {
            DrawCaptionGlyph(canvas, face.translated(1, 1), state, clBtnHighlight);
        }
        DrawCaptionGlyph(canvas, face, state, inactive ? clBtnShadow : clBtnText);
    } else if (kind == DFC_SCROLL) {
        if (inactive) {
            // The low two bits of state choose the arrow direction.
            DrawArrow(canvas, face.translated(1, 1), state & 0x3, clBtnHighlight);
        }
        DrawArrow(canvas, face, state & 0x3, inactive ? clBtnShadow : clBtnText);
    }
}

void DrawSmallCaption(QPainter& canvas, const QRect& rect, const QString& text, const QFont& font,
                      bool active) {
    FillRectColor(canvas, rect, active ? clActiveCaption : clInactiveCaption);
    canvas.save();
    canvas.setFont(font);
    canvas.setPen(ToQColor(active ? clCaptionText : clInactiveCaptionText));
    // The text is inset 2 pixels on each side and kept on one vertically centred line, cut with an
    // ellipsis.
    DrawTextFormatted(canvas, rect.adjusted(2, 0, -2, 0), text,
                      DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_HIDEPREFIX);
    canvas.restore();
}

// Centre beats right, and left is the default. Vertical alignment applies only to single-line
// text; multi-line text is always top-aligned and wraps only with DT_WORDBREAK.
int QtTextFlags(int format) {
    int flags = 0;
    if ((format & DT_CENTER) != 0) {
        flags |= Qt::AlignHCenter;
    } else if ((format & DT_RIGHT) != 0) {
        flags |= Qt::AlignRight;
    } else {
        flags |= Qt::AlignLeft;
    }
    if ((format & DT_SINGLELINE) != 0) {
        flags |= Qt::TextSingleLine;
        if ((format & DT_VCENTER) != 0) {
            flags |= Qt::AlignVCenter;
        } else if ((format & DT_BOTTOM) != 0) {
            flags |= Qt::AlignBottom;
        } else {
            flags |= Qt::AlignTop;
        }
    } else {
        flags |= Qt::AlignTop;
        if ((format & DT_WORDBREAK) != 0) {
            flags |= Qt::TextWordWrap;
        }
    }
    if ((format & DT_EXPANDTABS) != 0) {
        flags |= Qt::TextExpandTabs;
    }
    if ((format & DT_NOCLIP) != 0) {
        flags |= Qt::TextDontClip;
    }
    // Unless DT_NOPREFIX is given, '&' marks a mnemonic, underlined normally or hidden with
    // DT_HIDEPREFIX.
    if ((format & DT_NOPREFIX) == 0) {
        flags |= (format & DT_HIDEPREFIX) != 0 ? Qt::TextHideMnemonic : Qt::TextShowMnemonic;
    }
    return flags;
}

QString EllipsizedText(const QFontMetrics& metrics, const QString& text, int width, int format) {
    // Widths are measured with the same mnemonic handling the drawing uses, so '&' counts the same
    // way in both.
    const int mnemonic = (format & DT_NOPREFIX) != 0 ? 0 : Qt::TextShowMnemonic;
    const auto widthOf = [&](const QString& s) { return metrics.size(mnemonic, s).width(); };
    // Text that already fits is returned unchanged, whatever the flags.
    if (widthOf(text) <= width) {
        return text;
    }
    if ((format & DT_PATH_ELLIPSIS) != 0) {
        const int separator = std::max(text.lastIndexOf('\\'), text.lastIndexOf('/'));
        // A separator at index 0, as in "/file", is not taken as a path split and falls through to
        // the plain end ellipsis.
        if (separator > 0) {
            // The last path part stays whole; the folders before it give way.
            const QString tail = text.mid(separator);
            const QString head = text.left(separator);
            // Example: if the tail "\name.txt", which keeps its leading separator, needs 60 of 100
            // pixels, the folders get the remaining 40 and are elided at their end.
            const int room = width - widthOf(tail);
            const QString ellipsis(QChar(0x2026));
            if (room > widthOf(ellipsis)) {
                return metrics.elidedText(head, Qt::ElideRight, room, mnemonic) + tail;
            }
            // With no room for even an ellipsis before the tail, the tail is shown after an
            // ellipsis if that fits; otherwise that whole string is cut at its end.
            if (widthOf(ellipsis + tail) <= width) {
                return ellipsis + tail;
            }
            return metrics.elidedText(ellipsis + tail, Qt::ElideRight, width, mnemonic);
        }
    }
    if ((format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS)) != 0) {
        return metrics.elidedText(text, Qt::ElideRight, width, mnemonic);
    }
    return text;
}

QRect DrawTextFormatted(QPainter& canvas, const QRect& rect, const QString& text, int format) {
    const QFontMetrics metrics(canvas.font());
    if ((format & DT_CALCRECT) != 0) {
        // Measures only and draws nothing: vertical alignment is dropped, and the measured size is
        // placed at the rect's top-left.
        const QRect bounds = metrics.boundingRect(rect, QtTextFlags(format) & ~Qt::AlignVertical_Mask, text);
        return {rect.topLeft(), bounds.size()};
    }
    // Ellipsizing happens only when an ellipsis flag is set; after drawing, the whole rect is
    // returned.
    const QString shown = (format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS)) != 0
                              ? EllipsizedText(metrics, text, rect.width(), format)
                              : text;
    canvas.drawText(rect, QtTextFlags(format), shown);
    return rect;
}

} // namespace quarn
