#pragma once

#include "controls/UxTheme.h"
#include "toolbars/TKXUtils.h"
#include "toolbars/themes/TTKXTheme.h"

#include <QRect>
#include <QString>

class QFont;
class QFontMetrics;
class QPainter;

namespace quarn {

// The classic look painted without the system: 3-D edges, caption and scroll buttons, check boxes and
// radio buttons in the classic system colours, and DrawText flags turned into Qt's.

// Edge kinds (EDGE_RAISED and EDGE_SUNKEN come with the visual-style unit).
inline constexpr int BDR_RAISEDOUTER = 0x0001;
inline constexpr int BDR_SUNKENOUTER = 0x0002;
inline constexpr int BDR_RAISEDINNER = 0x0004;
inline constexpr int BDR_SUNKENINNER = 0x0008;
inline constexpr int EDGE_ETCHED = BDR_SUNKENOUTER | BDR_RAISEDINNER;
inline constexpr int EDGE_BUMP = BDR_RAISEDOUTER | BDR_SUNKENINNER;

// Edge flags.
inline constexpr int BF_LEFT = 0x0001;
inline constexpr int BF_TOP = 0x0002;
inline constexpr int BF_RIGHT = 0x0004;
inline constexpr int BF_BOTTOM = 0x0008;
inline constexpr int BF_RECT = BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM;
inline constexpr int BF_MIDDLE = 0x0800;
inline constexpr int BF_SOFT = 0x1000;
inline constexpr int BF_ADJUST = 0x2000;
inline constexpr int BF_FLAT = 0x4000;
inline constexpr int BF_MONO = 0x8000;

// DrawFrameControl kinds and states.
inline constexpr int DFC_CAPTION = 1;
inline constexpr int DFC_SCROLL = 3;
inline constexpr int DFC_BUTTON = 4;
inline constexpr int DFCS_CAPTIONCLOSE = 0x0000;
inline constexpr int DFCS_CAPTIONMIN = 0x0001;
inline constexpr int DFCS_CAPTIONMAX = 0x0002;
inline constexpr int DFCS_CAPTIONRESTORE = 0x0003;
inline constexpr int DFCS_SCROLLUP = 0x0000;
inline constexpr int DFCS_SCROLLDOWN = 0x0001;
inline constexpr int DFCS_SCROLLLEFT = 0x0002;
inline constexpr int DFCS_SCROLLRIGHT = 0x0003;
inline constexpr int DFCS_BUTTONCHECK = 0x0000;
inline constexpr int DFCS_BUTTONRADIO = 0x0004;
inline constexpr int DFCS_BUTTON3STATE = 0x0008;
inline constexpr int DFCS_INACTIVE = 0x0100;
inline constexpr int DFCS_PUSHED = 0x0200;
inline constexpr int DFCS_CHECKED = 0x0400;
inline constexpr int DFCS_FLAT = 0x4000;

// Paints the edge inside `rect`; with BF_ADJUST `rect` shrinks by the edge's width on the sides drawn,
// with BF_MIDDLE the inside is filled with clBtnFace. BF_FLAT draws a flat (one-colour) frame.
void DrawEdge(QPainter& canvas, QRect& rect, int edge, int flags);
inline void DrawEdge(QPainter& canvas, const QRect& rect, int edge, int flags) {
    QRect copy = rect;
    DrawEdge(canvas, copy, edge, flags);
}

// A caption button (DFC_CAPTION: close, minimise, maximise, restore), a scroll arrow (DFC_SCROLL) or a
// check box or radio button (DFC_BUTTON), with the DFCS state bits.
void DrawFrameControl(QPainter& canvas, const QRect& rect, int kind, int state);

// The small-caption bar of a tool window: the active or inactive caption colour and the text in the
// caption text colour, single line, vertically centred, end ellipsis. Gradient captions are off.
void DrawSmallCaption(QPainter& canvas, const QRect& rect, const QString& text, const QFont& font,
                      bool active);

// The Qt alignment and text flags of DrawText `format` bits (DT_* in TTKXTheme.h): alignment, single
// line, Qt::TextHideMnemonic for DT_HIDEPREFIX, Qt::TextShowMnemonic unless DT_NOPREFIX.
int QtTextFlags(int format);
// The text as it fits `width` with the format's ellipsis: end ellipsis by Qt's elision, path ellipsis
// keeping the last path part ("\" or "/") whole.
QString EllipsizedText(const QFontMetrics& metrics, const QString& text, int width, int format);
// DrawText: the text in `rect` with the painter's pen and font; with DT_CALCRECT only the measured
// rectangle is answered (top-left of `rect`).
QRect DrawTextFormatted(QPainter& canvas, const QRect& rect, const QString& text, int format);

} // namespace quarn
