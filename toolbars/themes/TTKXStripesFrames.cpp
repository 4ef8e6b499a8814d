// Stripes' frames: docked toolbars' borders, dotted handles and close buttons, floating captions and
// panel frames.
#include "toolbars/items/TTKSettings.h"
#include "toolbars/themes/TTKXClassicDraw.h"
#include "toolbars/themes/TTKXDefaultShapes.h"
#include "toolbars/themes/TTKXNexus.h"
#include "toolbars/themes/TTKXStripesTheme.h"
#include "toolbars/themes/TTKXThemePaint.h"

#include <QFontMetrics>
#include <QPainter>

namespace quarn {
namespace {

// A rectangle outline whose four corner pixels are left out.
void FrameCutCorners(QPainter& canvas, const QRect& rect, TColor color) {
    // Fewer than three pixels on a side leaves no edge once both corners are dropped, so nothing
    // is drawn. At width 3 the top and bottom edges are each one pixel (left + 1, width - 2).
    if (rect.width() < 3 || rect.height() < 3) {
        return;
    }
    const QColor pen = ToQColor(color);
    // The top and bottom edges start at left + 1 and are width - 2 long. The side edges at 25 and
    // 26 start at top + 1 and are height - 2 long. Because no edge reaches a corner row or column,
    // all four corner pixels stay as they were.
    canvas.fillRect(QRect(rect.left() + 1, rect.top(), rect.width() - 2, 1), pen);
    canvas.fillRect(QRect(rect.left() + 1, rect.bottom(), rect.width() - 2, 1), pen);
    canvas.fillRect(QRect(rect.left(), rect.top() + 1, 1, rect.height() - 2), pen);
    canvas.fillRect(QRect(rect.right(), rect.top() + 1, 1, rect.height() - 2), pen);
}

// Parts of a caption strip beside a centred text box `boxWidth` wide get the dotted pattern, the box a
// plain fill; a box as wide as the strip or wider fills it all.
void FillCaptionStrip(QPainter& canvas, const QRect& strip, int boxWidth, bool dotted, int patternInset) {
    // When the strip is not dotted, or the text box covers the whole strip, it gets only the plain
    // face and no pattern.
    if (!dotted || boxWidth >= strip.width()) {
        FillRectColor(canvas, strip, clBtnFace);
        return;
    }
    // The whole strip is filled with face first, so the text box stays plain and the dots land on
    // a solid ground.
    FillRectColor(canvas, strip, clBtnFace);
    // A box width of zero or less, such as the 0 the callers pass for an empty caption, means the
    // pattern covers the whole strip, inset by patternInset on every side.
    if (boxWidth <= 0) {
        FillGripPattern(canvas, strip.adjusted(patternInset, patternInset, -patternInset, -patternInset),
                        clBtnFace);
        return;
    }
    // The box is centred. For a strip at left 10 and width 100 with a 40-pixel box, boxLeft = 10 +
    // 60 / 2 = 40. The left side then covers 10..39, and the right side starts at 80 and runs to
    // RightEdge(strip).
    const int boxLeft = strip.left() + (strip.width() - boxWidth) / 2;
    const QRect left(strip.left(), strip.top(), boxLeft - strip.left(), strip.height());
    const QRect right(boxLeft + boxWidth, strip.top(), RightEdge(strip) - boxLeft - boxWidth, strip.height());
    // Each side is inset by patternInset on every edge before dotting. FillGripPattern draws
    // nothing when the inset side comes out zero or negative in width or height.
    for (const QRect& side : {left, right}) {
        FillGripPattern(canvas, side.adjusted(patternInset, patternInset, -patternInset, -patternInset),
                        clBtnFace);
    }
}

} // namespace

// The docked, floating and panel close buttons in this theme all draw their glyph through this
// method, each passing its own pressed state as pushed.
void TTKXStripesTheme::DrawCloseGlyph(QPainter& canvas, const QRect& rect, bool pushed) {
    DrawRowGlyphCentred(canvas, StripesCloseGlyph(), rect, clBtnText, pushed ? 1 : 0);
}

void TTKXStripesTheme::DrawToolbarNonClient(QPainter& canvas, const TTKXWindowInfo& windowInfo) {
    const bool lowColor = KitShared().LowColor;
    // The ring spans the client area plus a border on each side. For example, a 100 x 24 client
    // with border (2, 2) gives a 104 x 28 ring at the origin.
    QRect ring(0, 0, windowInfo.ClientWidth + 2 * windowInfo.BorderSize.x(),
               windowInfo.ClientHeight + 2 * windowInfo.BorderSize.y());
    // Only a single-style border gets the raised inner edge around the whole ring.
    if (windowInfo.BorderStyle == TTKBorderStyle::bsSingle) {
        DrawEdge(canvas, ring, BDR_RAISEDINNER, BF_RECT | BF_ADJUST);
    }
    const bool closeShown = (windowInfo.CloseButtonState & tcb::Shown) != 0;
    // The close rectangle is computed only when the button is shown. The empty QRect used
    // otherwise is never drawn, because the block at 83 checks the same flag.
    const QRect close = closeShown ? DockedCloseButtonRect(windowInfo) : QRect();
    // The dotted handle needs both dragging allowed and a handle style other than none.
    if (windowInfo.AllowDrag && windowInfo.DragHandleStyle != dhNone) {
        const QRect strip = DockedHandleStrip(windowInfo);
        // A line two pixels before the strip's inner end, the rest the view's colour with the dots.
        const TColor lineColor = WeightedMixNearest(clBtnShadow, clBtnFace, 128);
        QRect rest = strip;
        // A vertical toolbar gets a horizontal line two pixels above the strip's bottom edge; a
        // horizontal one gets a vertical line two pixels before its right edge. `rest` is cut to
        // end just before that line, so the face fill and dots at 80–81 never cover it.
        if (windowInfo.IsVertical) {
            FillRectColor(canvas, QRect(strip.left(), BottomEdge(strip) - 2, strip.width(), 1), lineColor);
            rest.setBottom(BottomEdge(strip) - 3);
        } else {
            FillRectColor(canvas, QRect(RightEdge(strip) - 2, strip.top(), 1, strip.height()), lineColor);
            rest.setRight(RightEdge(strip) - 3);
        }
        // When the painter holds a solid brush, its colour becomes the handle's face, so the
        // handle matches the background the caller set. Otherwise the shared toolbar colour is
        // used.
        const TColor face = canvas.brush().style() == Qt::SolidPattern ? FromQColor(canvas.brush().color())
                                                                       : KitShared().ToolbarColor;
        FillRectColor(canvas, rest, face);
        // The pattern is inset by one pixel so a plain face border surrounds the dots.
        FillGripPattern(canvas, rest.adjusted(1, 1, -1, -1), face);
    }
    if (closeShown) {
        const QRect button = close.adjusted(1, 1, -1, -1);
        const bool pressed = (windowInfo.CloseButtonState & tcb::Pressed) != 0;
        const bool hot = (windowInfo.CloseButtonState & tcb::Hot) != 0;
        // Only a pressed or hot button gets a face and outline. An idle button shows just the
        // glyph.
        if (pressed || hot) {
            if (pressed) {
                FillPressed(canvas, button);
            } else {
                FillHot(canvas, button);
            }
            // In low colour the outline is shadow when pressed and face when hot. Otherwise both
            // states use the same shadow/face mix.
            const TColor outline =
                lowColor ? (pressed ? clBtnShadow : clBtnFace) : WeightedMix(clBtnShadow, clBtnFace, 191);
            FrameCutCorners(canvas, button, outline);
        }
        DrawCloseGlyph(canvas, button, pressed);
    }
}

void TTKXStripesTheme::DrawFloatingCaption(QPainter& canvas, const QRect& rect,
                                           const TTKXFloatingWindowInfo& windowInfo) {
    const QPoint border = windowInfo.FloatingBorderSize;
    // Each of the three sections is drawn only when requested: the ring by tfp::Border and the
    // caption text body by tfp::Caption. The close area at 146 is drawn whenever the button is
    // shown.
    if ((windowInfo.RedrawPart & tfp::Border) != 0) {
        QRect ring = rect;
        FrameRectColor(canvas, ring, WeightedMixNearest(clBtnShadow, clBlack, 127), true);
        DrawEdge(canvas, ring, BDR_RAISEDINNER, BF_RECT | BF_ADJUST);
        FrameRectColor(canvas, ring, clBtnFace, true);
        FrameRectColor(canvas, ring, clBtnFace, true);
        // The rest of the ring up to the client area takes the view colour.
        const QRect client = rect.adjusted(border.x(), border.y(), -border.x(), -border.y());
        // The view-colour fill is clipped to the band between `ring` and the client rectangle, so
        // the client area is never painted here. save/restore keep that clip from reaching later
        // drawing.
        canvas.save();
        canvas.setClipRegion(QRegion(ring) - QRegion(client));
        FillRectColor(canvas, ring, ViewColor(windowInfo.ViewType));
        canvas.restore();
    }
    if (!windowInfo.ShowCaption) {
        return;
    }
    const int captionHeight = KitSettings().SmallCaptionHeight();
    // The caption strip begins at the border offset, spans the client width and is one small
    // caption height tall.
    const QRect strip(border.x(), border.y(), windowInfo.ClientWidth, captionHeight);
    const bool closeShown = (windowInfo.CloseButtonState & tcb::Shown) != 0;
    // The close area is captionHeight + 1 wide and ends at the strip's right edge. For example, a
    // caption height of 16 gives a 17-pixel-wide area.
    const QRect closeArea = closeShown ? QRect(RightEdge(strip) - captionHeight - 1, strip.top(),
                                               captionHeight + 1, strip.height())
                                       : QRect();
    if ((windowInfo.RedrawPart & tfp::Caption) != 0) {
        QRect text = strip;
        // The caption body is narrowed only when the close button part is also being redrawn.
        // Otherwise it spans the full strip, and the close area painted afterwards covers its
        // right end.
        if (closeShown && (windowInfo.RedrawPart & tfp::CloseButton) != 0) {
            text.setRight(closeArea.left() - 1);
        }
        const QFont font = SmallCaptionFont();
        const int textWidth =
            windowInfo.Caption.isEmpty() ? 0 : QFontMetrics(font).horizontalAdvance(windowInfo.Caption) + 16;
        // The body leaves out the strip's two bottom rows. They receive the separator line and a
        // face row at 136–138.
        const QRect body(text.left(), text.top(), text.width(), text.height() - 2);
        // Only the active window's caption is dotted; an inactive one gets a plain face.
        FillCaptionStrip(canvas, body, textWidth, windowInfo.Active, 2);
        // The separator line overhangs the strip by one pixel on each side (left - 1, width + 2).
        FillRectColor(canvas, QRect(strip.left() - 1, BottomEdge(strip) - 2, strip.width() + 2, 1),
                      lineColor_);
        FillRectColor(canvas, QRect(strip.left(), BottomEdge(strip) - 1, strip.width(), 1), clBtnFace);
        canvas.save();
        canvas.setFont(font);
        canvas.setPen(ToQColor(clBtnText));
        // The text rectangle is raised 2 pixels and inset 2 pixels horizontally. It is laid out as
        // one centred line, and a caption too long to fit is cut with an ellipsis.
        DrawTextFormatted(canvas, body.adjusted(2, -2, -2, 0), windowInfo.Caption,
                          DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_HIDEPREFIX);
        canvas.restore();
    }
    if (closeShown) {
        FillRectColor(canvas, closeArea, clBtnFace);
        // The close area repeats the caption's separator line, so the line stays unbroken even
        // when only the close area is repainted.
        FillRectColor(canvas, QRect(closeArea.left(), BottomEdge(strip) - 2, closeArea.width(), 1),
                      lineColor_);
        // The button starts 4 pixels inside the close area's left edge, runs to its right edge,
        // and is 4 pixels shorter than the strip. A 16-pixel caption gives a button 12 pixels
        // high.
        const QRect button(closeArea.left() + 4, strip.top(), RightEdge(closeArea) - closeArea.left() - 4,
                           strip.height() - 4);
        const bool pressed = (windowInfo.CloseButtonState & tcb::Pressed) != 0;
        const bool hot = (windowInfo.CloseButtonState & tcb::Hot) != 0;
        if (pressed || hot) {
            // A hot or pressed button gets a shadow octagon with an inner fill one pixel in.
            // Pressed uses a plain highlight fill here rather than FillPressed's dither.
            DrawOctagonColor(canvas, button, 1, 1, clBtnShadow);
            const QRect inner = button.adjusted(1, 1, -1, -1);
            if (pressed) {
                FillRectColor(canvas, inner, clBtnHighlight);
            } else {
                FillHot(canvas, inner);
            }
        }
        DrawCloseGlyph(canvas, button, pressed);
    }
}

void TTKXStripesTheme::DrawFloatingBorder(QPainter& canvas, const QRect& rect,
                                          const TTKXPanelInfo& panelInfo) {
    const TTKXSharedColors& shared = KitShared();
    const int captionSize = KitSettings().SmallCaptionHeight();
    // DrawPanelRings paints the panel frame and returns the caption strip. Without ShowCaption
    // nothing more is drawn.
    QRect strip = DrawPanelRings(canvas, rect, panelInfo, ViewColor(panelInfo.ViewType));
    if (!panelInfo.ShowCaption) {
        return;
    }
    // For a vertical panel, `left` selects the side-caption layout for both the close button split
    // and the text.
    const bool left = panelInfo.IsVertical;
    DrawEdge(canvas, strip, BDR_RAISEDINNER, BF_RECT | BF_MIDDLE | BF_ADJUST);
    QRect text = strip;
    if ((panelInfo.CloseButtonState & tcb::Shown) != 0) {
        // The strip is split into a button part sized from captionSize - 1 and the remaining text
        // part. The button is then shrunk by 2 pixels on every side.
        const TTKXCaptionParts parts = SplitCaptionStrip(strip, left, captionSize - 1);
        QRect button = parts.button;
        text = parts.text;
        button.adjust(2, 2, -2, -2);
        const bool pressed = (panelInfo.CloseButtonState & tcb::Pressed) != 0;
        const bool hot = (panelInfo.CloseButtonState & tcb::Hot) != 0;
        if (pressed || hot) {
            if (pressed) {
                FillPressed(canvas, button);
            } else {
                FillHot(canvas, button);
            }
            // The outline is resolved shadow only in low colour when pressed; otherwise it is a
            // shadow/face mix. It is drawn one pixel outside the shrunk button, so it surrounds
            // the face.
            const TColor outline = shared.LowColor && pressed
                                       ? ResolveColor(clBtnShadow)
                                       : WeightedMixNearest(clBtnShadow, clBtnFace, 191);
            DrawOctagonColor(canvas, button.adjusted(-1, -1, 1, 1), 1, 1, outline);
        }
        DrawCloseGlyph(canvas, button, pressed);
    }
    // The text part is trimmed by one pixel at both ends along the caption's length.
    text = left ? text.adjusted(0, 1, 0, -1) : text.adjusted(1, 0, -1, 0);
    const QFont font = SmallCaptionFont();
    // Only a horizontal caption is dotted. Its padding of 12 and pattern inset of 1 are smaller
    // than the floating caption's 16 and 2, and the dotted area drops the text part's top row.
    if (!left) {
        const int textWidth =
            panelInfo.Caption.isEmpty() ? 0 : QFontMetrics(font).horizontalAdvance(panelInfo.Caption) + 12;
        FillCaptionStrip(canvas, text.adjusted(0, 1, 0, 0), textWidth, true, 1);
    }
    DrawPanelCaptionText(canvas, text, left, panelInfo.Caption,
                         DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_HIDEPREFIX);
}

} // namespace quarn
