// The Default theme's frames: docked toolbars' borders, handles and close buttons, floating windows'
// captions, panel frames and the status bar.
#include "toolbars/items/TTKSettings.h"
#include "toolbars/themes/TTKXClassicDraw.h"
#include "toolbars/themes/TTKXDefaultShapes.h"
#include "toolbars/themes/TTKXDefaultTheme.h"
#include "toolbars/themes/TTKXNexus.h"
#include "toolbars/themes/TTKXThemePaint.h"

#include <QPainter>
#include <algorithm>

namespace quarn {
namespace {

QRect WindowRect(const TTKXWindowInfo& info) {
    return {0, 0, info.ClientWidth + 2 * info.BorderSize.x(), info.ClientHeight + 2 * info.BorderSize.y()};
}

// The colours of the status bar's grip lines, from the bottom-right corner outwards, by the grip's size.
std::vector<TColor> GripLineColors(int size) {
    std::vector<TColor> colors;
    // The lambda appends the whole group `times` times, so the list has group size × times
    // entries: 6 below size 9, 9 for sizes 9 to 14, and 16 from size 15 up. For example, size 10
    // gives Face, Shadow, Highlight three times over, which is nine colours and one diagonal grip
    // line each.
    const auto repeat = [&colors](std::initializer_list<TColor> group, int times) {
        for (int i = 0; i < times; ++i) {
            colors.insert(colors.end(), group);
        }
    };
    if (size < 9) {
        repeat({clBtnShadow, clBtnHighlight}, 3);
    } else if (size < 12) {
        repeat({clBtnFace, clBtnShadow, clBtnHighlight}, 3);
    } else if (size < 15) {
        repeat({clBtnShadow, clBtnShadow, clBtnHighlight}, 3);
    } else {
        repeat({clBtnFace, clBtnShadow, clBtnShadow, clBtnHighlight}, 4);
    }
    return colors;
}

// The "WINDOW" style's small frame round a floating window: its caption part covers the top edge too,
// the sides and the bottom are the small frame's parts; then the caption text and the small close button.
void DrawStyledFloatingCaption(QPainter& canvas, const QRect& rect, const TTKXFloatingWindowInfo& info,
                               const TThemeData& window, const QRect& caption, const QRect& text,
                               const QRect& close) {
    // The same state number goes to every frame part and to the caption: 1 for an active window, 2
    // for an inactive one.
    const int state = info.Active ? 1 : 2;
    const QPoint border = info.FloatingBorderSize;
    // The side parts start at `top`. That is below the caption when the caption is shown,
    // otherwise just under the top border row.
    const int top = info.ShowCaption ? BottomEdge(caption) : rect.top() + border.y();
    if ((info.RedrawPart & tfp::Border) != 0) {
        // The sides run from `top` down to the bottom border only, so they overlap neither the
        // caption part nor the bottom part.
        const int sideHeight = BottomEdge(rect) - border.y() - top;
        DrawThemeBackground(window, canvas, WP_SMALLFRAMELEFT, state,
                            QRect(rect.left(), top, border.x(), sideHeight));
        DrawThemeBackground(window, canvas, WP_SMALLFRAMERIGHT, state,
                            QRect(RightEdge(rect) - border.x(), top, border.x(), sideHeight));
        DrawThemeBackground(window, canvas, WP_SMALLFRAMEBOTTOM, state,
                            QRect(rect.left(), BottomEdge(rect) - border.y(), rect.width(), border.y()));
        // With no caption, the top edge reuses the bottom-frame part, drawn as a border-high strip
        // across the top.
        if (!info.ShowCaption) {
            DrawThemeBackground(window, canvas, WP_SMALLFRAMEBOTTOM, state,
                                QRect(rect.left(), rect.top(), rect.width(), border.y()));
        }
    }
    // Without a caption there is no caption, text or close button to paint, so this returns even
    // when RedrawPart asks for them.
    if (!info.ShowCaption) {
        return;
    }
    if ((info.RedrawPart & tfp::Caption) != 0) {
        // The caption part runs from the rectangle's top down to `top`, so it also covers the top
        // border row.
        DrawThemeBackground(window, canvas, WP_SMALLCAPTION, state,
                            QRect(rect.left(), rect.top(), rect.width(), top - rect.top()));
        // The save/restore pair keeps the caption font and pen from carrying over into later
        // painting on the same canvas.
        canvas.save();
        canvas.setFont(SmallCaptionFont());
        // The style's inactive caption is a face-coloured bar, where the classic inactive caption text
        // (meant for a dark bar) would vanish: the face's text colour reads there.
        canvas.setPen(ToQColor(info.Active ? clCaptionText : clBtnText));
        // The text is inset 2 pixels on each side and drawn on a single line, vertically centred,
        // cut short with an ellipsis, with prefix characters hidden.
        DrawTextFormatted(canvas, text.adjusted(2, 0, -2, 0), info.Caption,
                          DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_HIDEPREFIX);
        canvas.restore();
    }
    // The button is repainted when either the caption bit or the close-button bit is set in
    // RedrawPart, and never when its rectangle is empty.
    if (!close.isEmpty() && (info.RedrawPart & (tfp::Caption | tfp::CloseButton)) != 0) {
        // Pressed outranks Hot: pressed gives state 3, hot gives 2, and anything else gives 1.
        const int closeState = (info.CloseButtonState & tcb::Pressed) != 0 ? 3
                               : (info.CloseButtonState & tcb::Hot) != 0   ? 2
                                                                           : 1;
        // The button is drawn 1 pixel inside the close rectangle on every side.
        DrawThemeBackground(window, canvas, WP_SMALLCLOSEBUTTON, closeState, close.adjusted(1, 1, -1, -1));
    }
}

} // namespace

// The pushed flag becomes the last argument, 1 or 0, to the centred glyph drawing. The glyph is
// drawn in button-text colour.
void TTKXDefaultTheme::DrawCloseGlyph(QPainter& canvas, const QRect& rect, bool pushed) {
    DrawRowGlyphCentred(canvas, DefaultCloseGlyph(), rect, clBtnText, pushed ? 1 : 0);
}

void TTKXDefaultTheme::DrawToolbarNonClient(QPainter& canvas, const TTKXWindowInfo& windowInfo) {
    // This is null when there is no tool-bar style, and then each step below falls back to classic
    // edges.
    const TThemeData* toolbar = StyleFor(TThemedElement::teToolBar);
    QRect ring = WindowRect(windowInfo);
    // Only a single border style draws a frame. With a style, a raised theme edge is drawn and the
    // ring is then shrunk by 1 pixel by hand.
    if (windowInfo.BorderStyle == TTKBorderStyle::bsSingle) {
        if (toolbar != nullptr) {
            DrawThemeEdge(*toolbar, canvas, 0, 0, ring, EDGE_RAISED);
            ring.adjust(1, 1, -1, -1);
        } else {
            DrawEdge(canvas, ring, BDR_RAISEDINNER, BF_RECT | BF_ADJUST);
        }
    }
    const bool closeShown = (windowInfo.CloseButtonState & tcb::Shown) != 0;
    // When the close button is hidden, its rectangle is empty.
    const QRect close = closeShown ? DockedCloseButtonRect(windowInfo) : QRect();
    // A handle is drawn only when dragging is allowed and a handle style other than none is set.
    if (windowInfo.AllowDrag && windowInfo.DragHandleStyle != dhNone) {
        const QRect strip = DockedHandleStrip(windowInfo);
        if (const TThemeData* rebar = StyleFor(TThemedElement::teRebar)) {
            // The styled gripper is a 6-pixel band centred across the strip. For a horizontal
            // strip 20 pixels wide, it starts 7 pixels in, since (20 - 6) / 2 = 7. For a vertical
            // strip, it is 6 pixels high and spans the full width.
            const QRect gripper =
                windowInfo.IsVertical
                    ? QRect(strip.left(), strip.top() + (strip.height() - 6) / 2, strip.width(), 6)
                    : QRect(strip.left() + (strip.width() - 6) / 2, strip.top(), 6, strip.height());
            DrawThemeBackground(*rebar, canvas, windowInfo.IsVertical ? RP_GRIPPERVERT : RP_GRIPPER, 0,
                                gripper);
        } else {
            // There is one raised line per offset. The offsets depend on whether the handle is
            // double and whether the close button is shown.
            for (const int offset :
                 ClassicGripLineOffsets(windowInfo.DragHandleStyle == dhDouble, closeShown)) {
                // Raised 3-pixel lines across the strip, a pixel short of each end.
                const QRect line = windowInfo.IsVertical
                                       ? QRect(strip.left() + 1, strip.top() + offset, strip.width() - 2, 3)
                                       : QRect(strip.left() + offset, strip.top() + 1, 3, strip.height() - 2);
                // A strip 2 pixels or less across leaves a line with no width or height, which is
                // skipped.
                if (line.width() <= 0 || line.height() <= 0) {
                    continue;
                }
                DrawEdge(canvas, line, BDR_RAISEDINNER, BF_RECT);
                // This adds one highlight pixel at the line's bottom-left corner.
                FillRectColor(canvas, QRect(line.left(), line.bottom(), 1, 1), clBtnHighlight);
            }
        }
    }
    if (closeShown) {
        const bool pressed = (windowInfo.CloseButtonState & tcb::Pressed) != 0;
        const bool hot = (windowInfo.CloseButtonState & tcb::Hot) != 0;
        if (toolbar != nullptr) {
            // With a style, part 1 is drawn with state 3 when pressed, 2 when hot and 1 otherwise.
            DrawThemeBackground(*toolbar, canvas, 1, pressed ? 3 : hot ? 2 : 1, close);
        } else if (pressed) {
            DrawEdge(canvas, close, BDR_SUNKENOUTER, BF_RECT);
        } else if (hot) {
            DrawEdge(canvas, close, BDR_RAISEDINNER, BF_RECT);
        }
        // The glyph is drawn in both paths, after the button's frame, so it stays on top.
        DrawCloseGlyph(canvas, close, pressed);
    }
}

void TTKXDefaultTheme::DrawFloatingCaption(QPainter& canvas, const QRect& rect,
                                           const TTKXFloatingWindowInfo& windowInfo) {
    const bool closeShown = (windowInfo.CloseButtonState & tcb::Shown) != 0;
    const bool captionShown = windowInfo.ShowCaption;
    // This rectangle and the text rectangle below come from the same call and differ only in the
    // last argument: false here, `closeShown` for the text.
    const QRect caption = captionShown ? FloatingCaptionRect(windowInfo, true, false) : QRect();
    // With a window style, all painting is handed to the styled helper and the classic path below
    // never runs.
    if (const TThemeData* window = StyleFor(TThemedElement::teWindow)) {
        DrawStyledFloatingCaption(canvas, rect, windowInfo, *window, caption,
                                  captionShown ? FloatingCaptionRect(windowInfo, true, closeShown) : QRect(),
                                  captionShown && closeShown ? FloatingCloseButtonRect(windowInfo, true)
                                                             : QRect());
        return;
    }
    if ((windowInfo.RedrawPart & tfp::Border) != 0) {
        canvas.save();
        // When only the border needs redrawing, the caption is clipped out. This way the raised
        // edge's filled middle (BF_MIDDLE) does not paint over the caption already there.
        if (captionShown && (windowInfo.RedrawPart & tfp::Caption) == 0) {
            canvas.setClipRegion(QRegion(rect) - QRegion(caption));
        }
        DrawEdge(canvas, rect, EDGE_RAISED, BF_RECT | BF_MIDDLE);
        canvas.restore();
    }
    if (!captionShown) {
        return;
    }
    if ((windowInfo.RedrawPart & tfp::Caption) != 0) {
        const QRect text = FloatingCaptionRect(windowInfo, true, closeShown);
        DrawSmallCaption(canvas, text, windowInfo.Caption, SmallCaptionFont(), windowInfo.Active);
        // Adds a one-pixel face-coloured line at the caption's bottom edge, across its full width.
        FillRectColor(canvas, QRect(caption.left(), BottomEdge(caption), caption.width(), 1), clBtnFace);
    }
    if (closeShown && (windowInfo.RedrawPart & (tfp::Caption | tfp::CloseButton)) != 0) {
        const QRect square = FloatingCloseButtonRect(windowInfo, true);
        // The square is filled with the active or inactive caption colour to match the caption.
        // The classic close control is then drawn 2 pixels inside it, pushed when pressed.
        FillRectColor(canvas, square, windowInfo.Active ? clActiveCaption : clInactiveCaption);
        const bool pressed = (windowInfo.CloseButtonState & tcb::Pressed) != 0;
        DrawFrameControl(canvas, square.adjusted(2, 2, -2, -2), DFC_CAPTION,
                         DFCS_CAPTIONCLOSE | (pressed ? DFCS_PUSHED : 0));
    }
}

QRect TTKXDefaultTheme::DrawPanelRings(QPainter& canvas, const QRect& rect, const TTKXPanelInfo& panelInfo,
                                       TColor innerColor) {
    // The caption strip's thickness is the small-caption height from the settings.
    const int captionSize = KitSettings().SmallCaptionHeight();
    QRect outer = rect;
    FrameRectColor(canvas, outer, KitShared().ToolbarColor, true);
    QRect inner = outer;
    if (panelInfo.ShowCaption) {
        // When a caption is shown, the inner ring starts a caption height lower, so it frames only
        // the area below the caption.
        inner.setTop(inner.top() + captionSize);
    }
    FrameRectColor(canvas, inner, innerColor, false);
    // Returns the caption strip. It lies along the left edge, a caption size wide, for vertical
    // panels, and along the top, a caption size high, otherwise. Either way it is anchored at the
    // outer ring's corner.
    return panelInfo.IsVertical ? QRect(outer.left(), outer.top(), captionSize, outer.height())
                                : QRect(outer.left(), outer.top(), outer.width(), captionSize);
}

TTKXDefaultTheme::TTKXCaptionParts TTKXDefaultTheme::SplitCaptionStrip(const QRect& strip, bool left,
                                                                       int side) {
    // The text part starts as the whole strip with an empty button, and the branch below trims it.
    TTKXCaptionParts parts{QRect(), strip};
    // On a vertical strip, the button takes the top `side` rows and the text starts on the next
    // row. For example, a strip with top 10 and side 16 gives a button on rows 10 to 25 and text
    // from row 26.
    if (left) {
        parts.button = QRect(strip.left(), strip.top(), strip.width(), side);
        parts.text.setTop(parts.button.bottom() + 1);
    } else {
        // Otherwise the button is `side` pixels wide at the right end, and the text ends one
        // column before it.
        parts.button = QRect(RightEdge(strip) - side, strip.top(), side, strip.height());
        parts.text.setRight(parts.button.left() - 1);
    }
    return parts;
}

void TTKXDefaultTheme::DrawPanelCaptionText(QPainter& canvas, const QRect& text, bool left,
                                            const QString& caption, int format) {
    canvas.save();
    canvas.setFont(SmallCaptionFont());
    canvas.setPen(ToQColor(clBtnText));
    if (left) {
        // Reads upwards along the left edge.
        canvas.translate(text.left(), BottomEdge(text));
        // After moving the origin to the text's bottom-left corner and rotating by -90 degrees,
        // the x axis points up the strip.
        canvas.rotate(-90);
        // Width and height are swapped because, after the rotation, the text's length runs along
        // the original height.
        DrawTextFormatted(canvas, QRect(0, 0, text.height(), text.width()), caption, format);
    } else {
        DrawTextFormatted(canvas, text, caption, format);
    }
    canvas.restore();
}

void TTKXDefaultTheme::DrawFloatingBorder(QPainter& canvas, const QRect& rect,
                                          const TTKXPanelInfo& panelInfo) {
    const TTKXSharedColors& shared = KitShared();
    const int captionSize = KitSettings().SmallCaptionHeight();
    // The inner ring uses the window colour. The returned strip is where the caption goes.
    QRect strip = DrawPanelRings(canvas, rect, panelInfo, clWindow);
    if (!panelInfo.ShowCaption) {
        return;
    }
    const bool left = panelInfo.IsVertical;
    // The caption strip gets a raised inner edge before the button and text are laid over it.
    DrawEdge(canvas, strip, BDR_RAISEDINNER, BF_RECT | BF_ADJUST);
    QRect text = strip;
    if ((panelInfo.CloseButtonState & tcb::Shown) != 0) {
        // The caption size serves as the button's side, so the button takes one caption-size slice
        // of the strip.
        const TTKXCaptionParts parts = SplitCaptionStrip(strip, left, captionSize);
        QRect button = parts.button;
        text = parts.text;
        FillRectColor(canvas, button, shared.ToolbarColor);
        // The button shrinks 1 pixel all round, then 1 more pixel on the side facing the text: the
        // bottom for a vertical strip, the left otherwise.
        button.adjust(1, 1, -1, -1);
        if (left) {
            button.setBottom(button.bottom() - 1);
        } else {
            button.setLeft(button.left() + 1);
        }
        const bool pressed = (panelInfo.CloseButtonState & tcb::Pressed) != 0;
        const bool hot = (panelInfo.CloseButtonState & tcb::Hot) != 0;
        if (const TThemeData* toolbar = StyleFor(TThemedElement::teToolBar)) {
            // With a style, part 1 is drawn with state 3 when pressed, 2 when hot and 1 otherwise.
            // Without a style, an idle button gets no edge.
            DrawThemeBackground(*toolbar, canvas, 1, pressed ? 3 : hot ? 2 : 1, button);
        } else if (pressed || hot) {
            DrawEdge(canvas, button, pressed ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
        }
        // The glyph sits 2 pixels inside the button's frame.
        DrawCloseGlyph(canvas, button.adjusted(2, 2, -2, -2), pressed);
    }
    // The text background is filled first, then inset 2 pixels along the reading direction: top
    // and bottom when vertical, left and right otherwise.
    FillRectColor(canvas, text, shared.ToolbarColor);
    text = left ? text.adjusted(0, 2, 0, -2) : text.adjusted(2, 0, -2, 0);
    DrawPanelCaptionText(canvas, text, left, panelInfo.Caption,
                         DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_HIDEPREFIX);
}

void TTKXDefaultTheme::DrawStatusBarPart(QPainter& canvas, const QRect& rect, int partKind) {
    // The status bar asks the handles, not this theme's metric: Stripes inherits the styled parts.
    if (const TThemeData* status = TTKXNexus::Instance().StyleHandle(TThemedElement::teStatus)) {
        // The part kind is passed directly as the style part, with state 0.
        DrawThemeBackground(*status, canvas, partKind, 0, rect);
        return;
    }
    switch (partKind) {
    case StatusBar:
        FillRectColor(canvas, rect, clBtnFace);
        return;
    case StatusPanel:
    case StatusPanelWithGrip: {
        // A plain panel gives up 2 pixels on the right, while a panel with a grip keeps the full
        // width.
        QRect panel = partKind == StatusPanel ? rect.adjusted(0, 0, -2, 0) : rect;
        DrawBevelLines(canvas, panel, clBtnShadow, clBtnHighlight);
        return;
    }
    case StatusGrip: {
        const int right = RightEdge(rect);
        const int bottom = BottomEdge(rect);
        // The grip's size is the smaller of the rectangle's two dimensions.
        const std::vector<TColor> colors = GripLineColors(std::min(rect.width(), rect.height()));
        for (std::size_t n = 0; n < colors.size(); ++n) {
            const int i = static_cast<int>(n);
            // Line n runs from (right - n - 2, bottom - 2) to (right - 1, bottom - n - 3), so each
            // line is a diagonal one step further from the corner. For n = 0, that is from (right
            // - 2, bottom - 2) to (right - 1, bottom - 3).
            DrawLineColor(canvas, QPoint(right - i - 2, bottom - 2), QPoint(right - 1, bottom - i - 3),
                          colors[n]);
        }
        // Face-coloured lines are then drawn along the bottom row and the right column, over any
        // grip pixels there.
        DrawLineColor(canvas, QPoint(rect.left(), bottom - 1), QPoint(right, bottom - 1), clBtnFace);
        DrawLineColor(canvas, QPoint(right - 1, rect.top()), QPoint(right - 1, bottom), clBtnFace);
        return;
    }
    // Any other part kind draws nothing.
    default:
        return;
    }
}

} // namespace quarn
