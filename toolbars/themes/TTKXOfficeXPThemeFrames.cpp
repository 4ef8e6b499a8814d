// OfficeXP: frames and windows - pop-up frames, docked and floating non-client areas, panels, status
// bars, page-scroll and MDI buttons, check boxes and radio buttons.
#include "toolbars/items/TTKCommon.h"
#include "toolbars/items/TTKSettings.h"
#include "toolbars/themes/TTKXClassicDraw.h"
#include "toolbars/themes/TTKXDefaultShapes.h"
#include "toolbars/themes/TTKXNexus.h"
#include "toolbars/themes/TTKXOfficeXPTheme.h"
#include "toolbars/themes/TTKXOfficeXPThemeParts.h"
#include "toolbars/themes/TTKXThemePaint.h"

#include <QPainter>
#include <QRegion>

namespace quarn {
namespace {

// Fills a single pixel.
void Pixel(QPainter& canvas, int x, int y, TColor color) {
    FillRectColor(canvas, QRect(x, y, 1, 1), color);
}
void FrameOnce(QPainter& canvas, const QRect& rect, TColor color) {
    // Frames a copy, so the caller's rectangle is never changed.
    QRect frame = rect;
    FrameRectColor(canvas, frame, color, false);
}
// The ring of 1 pixel along the rectangle's edge, filled with the checker of the two colours.
void CheckerFrame(QPainter& canvas, const QRect& rect, TColor color1, TColor color2) {
    // Draws the top and bottom rows, then the left and right columns; the four corners are painted
    // twice, with the same checker.
    FillChecker(canvas, QRect(rect.left(), rect.top(), rect.width(), 1), color1, color2);
    FillChecker(canvas, QRect(rect.left(), BottomEdge(rect) - 1, rect.width(), 1), color1, color2);
    FillChecker(canvas, QRect(rect.left(), rect.top(), 1, rect.height()), color1, color2);
    FillChecker(canvas, QRect(RightEdge(rect) - 1, rect.top(), 1, rect.height()), color1, color2);
}
void Corners(QPainter& canvas, const QRect& rect, TColor color) {
    // The last column and row are at RightEdge - 1 and BottomEdge - 1.
    Pixel(canvas, rect.left(), rect.top(), color);
    Pixel(canvas, RightEdge(rect) - 1, rect.top(), color);
    Pixel(canvas, rect.left(), BottomEdge(rect) - 1, color);
    Pixel(canvas, RightEdge(rect) - 1, BottomEdge(rect) - 1, color);
}

} // namespace

void TTKXOfficeXPTheme::DrawPopupFrame(QPainter& canvas, const QRect& rect, const TTKXPopupInfo& popupInfo) {
    QRect inside = rect;
    // The frame insets the rectangle's copy, so the background fills only the inside.
    FrameRectColor(canvas, inside, colors_.popupFrame, true);
    FillRectColor(canvas, inside, colors_.popupBackground);
    const QRect parent = popupInfo.ParentRect;
    // A pop-up with no parent item keeps its full frame.
    if (parent.isEmpty()) {
        return;
    }
    // The edge the pop-up shares with its item goes in the item's colour, inside the corners.
    const int left = std::max(parent.left() + 1, rect.left() + 1);
    const int right = std::min(RightEdge(parent) - 1, RightEdge(rect) - 1);
    const int top = std::max(parent.top() + 1, rect.top() + 1);
    const int bottom = std::min(BottomEdge(parent) - 1, BottomEdge(rect) - 1);
    // The cases are tried in order: parent above, below, to the left, to the right. Only the first
    // match paints, and nothing is painted when the shared span is empty.
    if (BottomEdge(parent) <= rect.top() + 1 && right > left) {
        FillRectColor(canvas, QRect(left, rect.top(), right - left, 1), colors_.toolbarBackground);
    } else if (parent.top() >= BottomEdge(rect) - 1 && right > left) {
        FillRectColor(canvas, QRect(left, BottomEdge(rect) - 1, right - left, 1), colors_.toolbarBackground);
    } else if (RightEdge(parent) <= rect.left() + 1 && bottom > top) {
        FillRectColor(canvas, QRect(rect.left(), top, 1, bottom - top), colors_.toolbarBackground);
    } else if (parent.left() >= RightEdge(rect) - 1 && bottom > top) {
        FillRectColor(canvas, QRect(RightEdge(rect) - 1, top, 1, bottom - top), colors_.toolbarBackground);
    }
}

void TTKXOfficeXPTheme::DrawToolbarNonClient(QPainter& canvas, const TTKXWindowInfo& windowInfo) {
    // The whole window, client area plus the border on both sides.
    QRect rect(0, 0, windowInfo.ClientWidth + 2 * windowInfo.BorderSize.x(),
               windowInfo.ClientHeight + 2 * windowInfo.BorderSize.y());
    const TColor viewColor = ViewColor(windowInfo.ViewType);
    if (windowInfo.BorderStyle == TTKBorderStyle::bsSingle) {
        const int faceLuminance = Luminance(clBtnFace);
        const bool menuBar = IsMenuBar(windowInfo.ViewType);
        // A plain face-coloured frame is used outside low colour when the face luminance lies
        // between 50 and 254; menu bars always get it.
        if ((!KitShared().LowColor && faceLuminance >= 50 && faceLuminance <= 254) || menuBar) {
            FrameOnce(canvas, rect, clBtnFace);
        } else {
            // A face too light or too dark for a plain frame to show: a dithered one, rounded.
            CheckerFrame(canvas, rect, colors_.toolbarBackground, colors_.toolbarItems[oxsDisabled].text);
            // The corner pixels in the view colour round the checker ring, and a second ring in
            // the view colour sits inside it.
            Corners(canvas, rect, viewColor);
            FrameOnce(canvas, rect.adjusted(1, 1, -1, -1), viewColor);
        }
        // Shrinks the rectangle past the one-pixel border.
        rect.adjust(1, 1, -1, -1);
    }
    // Without dragging, or with no handle style, only the border is drawn.
    if (!windowInfo.AllowDrag || windowInfo.DragHandleStyle == dhNone) {
        return;
    }
    const bool closeShown = (windowInfo.CloseButtonState & tcb::Shown) != 0;
    const QRect closeRect = DockedCloseButtonRect(windowInfo);
    // The double handle style moves the grip 2 pixels in, except when the close button takes the
    // handle's start.
    const int across = windowInfo.DragHandleStyle == dhDouble && !closeShown ? 2 : 0;
    // Built from the unadjusted border sizes, not from the shrunken rectangle.
    const QRect inner = QRect(windowInfo.BorderSize.x(), windowInfo.BorderSize.y(), windowInfo.ClientWidth,
                              windowInfo.ClientHeight);
    if (windowInfo.IsVertical) {
        // The handle runs along the top; the grip is made of short upright lines.
        const int start = inner.left() + (closeShown ? closeRect.width() : 0);
        const int end = RightEdge(inner);
        // A line every 2 pixels, 3 pixels clear of both ends. For example, with start 2,
        // RightEdge(inner) 22 and no close button, x runs 5, 7, ..., 17, which is seven lines.
        for (int x = start + 3; x < end - 3; x += 2) {
            FillRectColor(canvas, QRect(x, inner.top() + across, 1, 3), colors_.grip);
        }
    } else {
        const int start = inner.top() + (closeShown ? closeRect.height() : 0);
        const int end = BottomEdge(inner);
        for (int y = start + 3; y < end - 3; y += 2) {
            FillRectColor(canvas, QRect(inner.left() + across, y, 3, 1), colors_.grip);
        }
    }
    if (closeShown) {
        int state = oxsNormal;
        // Pressed wins over hot.
        if ((windowInfo.CloseButtonState & tcb::Pressed) != 0) {
            state = oxsPushed;
        } else if ((windowInfo.CloseButtonState & tcb::Hot) != 0) {
            state = oxsHot;
        }
        const TTKXItemStateColors& colors = colors_.toolbarItems[static_cast<std::size_t>(state)];
        PaintFramedBox(canvas, closeRect, colors);
        DrawOfficeXPCloseGlyph(canvas, closeRect, colors.text);
    }
}

void TTKXOfficeXPTheme::DrawFloatingCaption(QPainter& canvas, const QRect& rect,
                                            const TTKXFloatingWindowInfo& windowInfo) {
    // Row 0 is used for an active window, row 1 for an inactive one.
    const std::size_t row = windowInfo.Active ? 0 : 1;
    const bool panel = (windowInfo.ViewType & tvt::Panel) != 0;
    const TTKXFloatingColors& colors = panel ? colors_.floatingPanel[row] : colors_.floatingToolbar[row];
    const TColor viewColor = ViewColor(windowInfo.ViewType);
    const QPoint border = windowInfo.FloatingBorderSize;

    if ((windowInfo.RedrawPart & tfp::Border) != 0) {
        // Clipping to the ring between the rectangle and its inner part keeps the fill out of the
        // client area; save and restore undo the clip.
        QRegion ring(rect);
        ring -= QRegion(rect.adjusted(border.x(), border.y(), -border.x(), -border.y()));
        canvas.save();
        canvas.setClipRegion(ring, Qt::IntersectClip);
        FillRectColor(canvas, rect, colors.border);
        canvas.restore();
        // The outline just inside the ring, its corners cut so the window looks rounded.
        const QRect outline = rect.adjusted(border.x() - 1, border.y() - 1, 1 - border.x(), 1 - border.y());
        FrameOnce(canvas, outline, viewColor);
        Corners(canvas, outline, colors.border);
    }
    // The border is drawn even when the caption is hidden.
    if (!windowInfo.ShowCaption) {
        return;
    }
    const bool closeShown = (windowInfo.CloseButtonState & tcb::Shown) != 0;
    if ((windowInfo.RedrawPart & tfp::Caption) != 0) {
        const QRect caption = FloatingCaptionRect(windowInfo, true, false);
        FillRectColor(canvas, caption, colors.captionFill);
        // A one-pixel line in the view colour just below the caption separates it from the client
        // area.
        FillRectColor(canvas, QRect(caption.left(), BottomEdge(caption), caption.width(), 1), viewColor);
        // The text rectangle is the caption rectangle from the second call, narrowed by 2 pixels
        // on each side.
        QRect textRect = FloatingCaptionRect(windowInfo, true, true).adjusted(2, 0, -2, 0);
        canvas.save();
        canvas.setFont(SmallCaptionFont());
        canvas.setPen(ToQColor(colors.captionText));
        DrawTextFormatted(canvas, textRect, windowInfo.Caption,
                          DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_HIDEPREFIX);
        canvas.restore();
    }
    if ((windowInfo.RedrawPart & tfp::CloseButton) != 0 && closeShown) {
        const QRect button = FloatingCloseButtonRect(windowInfo, true);
        // A one-pixel line in the view colour marks off the button's left side.
        FillRectColor(canvas, QRect(button.left(), button.top(), 1, button.height()), viewColor);
        int state = oxsNormal;
        // An inactive window always shows the disabled state, ahead of pressed or hot.
        if (!windowInfo.Active) {
            state = oxsDisabled;
        } else if ((windowInfo.CloseButtonState & tcb::Pressed) != 0) {
            state = oxsPushed;
        } else if ((windowInfo.CloseButtonState & tcb::Hot) != 0) {
            state = oxsHot;
        }
        const TTKXItemStateColors& item = colors_.toolbarItems[static_cast<std::size_t>(state)];
        // Skips the separator column just painted.
        const QRect square = button.adjusted(1, 0, 0, 0);
        PaintFramedBox(canvas, square, item);
        // States with no fill (normal, disabled) draw the glyph in the caption text colour, so it
        // reads on the caption fill.
        const TColor glyph = item.fill == clNone ? colors.captionText : item.text;
        DrawStripGlyph(canvas, square, TTKXGlyphList::kClose, glyph);
    }
}

void TTKXOfficeXPTheme::DrawFloatingBorder(QPainter& canvas, const QRect& rect,
                                           const TTKXPanelInfo& panelInfo) {
    // The panel colour comes from the painter's current brush, so the caller must set that brush
    // first.
    const TColor panelColor = FromQColor(canvas.brush().color());
    const int faceLuminance = Luminance(clBtnFace);
    QRect frame = rect;
    // A plain frame is used outside low colour when the face luminance lies between 64 and 250.
    const bool plain = !KitShared().LowColor && faceLuminance >= 64 && faceLuminance <= 250;
    // Paints the top-left pixel, plus bottom-left for a vertical panel or top-right for a
    // horizontal one.
    const auto innerCorners = [&](const QRect& inner, TColor color) {
        Pixel(canvas, inner.left(), inner.top(), color);
        if (panelInfo.IsVertical) {
            Pixel(canvas, inner.left(), BottomEdge(inner) - 1, color);
        } else {
            Pixel(canvas, RightEdge(inner) - 1, inner.top(), color);
        }
    };
    if (plain) {
        FrameRectColor(canvas, frame, clBtnFace, true);
        FrameOnce(canvas, frame, panelColor);
        innerCorners(frame, clBtnFace);
    } else {
        FrameRectColor(canvas, frame, panelColor, true);
        // The dithered ring mixes in white on a very dark face (luminance under 64) and the button
        // shadow otherwise.
        CheckerFrame(canvas, frame, panelColor, faceLuminance < 64 ? clWhite : clBtnShadow);
        innerCorners(frame, panelColor);
        frame.adjust(1, 1, -1, -1);
        FrameOnce(canvas, frame, panelColor);
    }
    if (!panelInfo.ShowCaption) {
        return;
    }
    const QRect inner = rect.adjusted(panelInfo.BorderSize.x(), panelInfo.BorderSize.y(),
                                      -panelInfo.BorderSize.x(), -panelInfo.BorderSize.y());
    // The caption strip runs down the left side of a vertical panel and along the top of a
    // horizontal one.
    const int thickness = KitSettings().SmallCaptionHeight() - 1;
    QRect strip = panelInfo.IsVertical ? QRect(inner.left(), inner.top(), thickness, inner.height())
                                       : QRect(inner.left(), inner.top(), inner.width(), thickness);
    FillRectColor(canvas, strip, clBtnFace);
    // A one-pixel panel-coloured line just past the strip separates it from the contents.
    if (panelInfo.IsVertical) {
        FillRectColor(canvas, QRect(RightEdge(strip), strip.top(), 1, strip.height()), panelColor);
    } else {
        FillRectColor(canvas, QRect(strip.left(), BottomEdge(strip), strip.width(), 1), panelColor);
    }
    QRect textArea = strip;
    if ((panelInfo.CloseButtonState & tcb::Shown) != 0) {
        QRect button;
        if (panelInfo.IsVertical) {
            // The close square sits at the strip's top on a vertical panel, so the text starts
            // below it.
            button = QRect(strip.left(), strip.top(), thickness, thickness);
            textArea.setTop(BottomEdge(button));
        } else {
            button = QRect(RightEdge(strip) - thickness, strip.top(), thickness, thickness);
            // The text stops one pixel before the square, which sits at the strip's right end.
            textArea.setRight(button.left() - 1);
        }
        int state = oxsNormal;
        if ((panelInfo.CloseButtonState & tcb::Pressed) != 0) {
            state = oxsPushed;
        } else if ((panelInfo.CloseButtonState & tcb::Hot) != 0) {
            state = oxsHot;
        }
        const TTKXItemStateColors& colors = colors_.toolbarItems[static_cast<std::size_t>(state)];
        PaintFramedBox(canvas, button, colors);
        DrawOfficeXPCloseGlyph(canvas, button, colors.text);
    }
    canvas.save();
    canvas.setFont(SmallCaptionFont());
    canvas.setPen(ToQColor(clBtnText));
    if (panelInfo.IsVertical) {
        // Vertical captions keep 4 pixels clear at each end of the strip, as horizontal ones do at
        // each side.
        DrawVerticalCaption(canvas, panelInfo.Caption, textArea.adjusted(0, 4, 0, -4), true);
    } else {
        DrawTextFormatted(canvas, textArea.adjusted(4, 0, -4, 0), panelInfo.Caption,
                          DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_HIDEPREFIX);
    }
    canvas.restore();
}

void TTKXOfficeXPTheme::DrawPageScrollButton(QPainter& canvas, const QRect& rect, int buttonType, bool hot) {
    const TTKXItemStateColors& hotColors = colors_.toolbarItems[oxsHot];
    QRect inside = rect;
    // A hot button uses the hot frame, the selection fill and the hot text; otherwise it uses the
    // shadow frame, the face fill and the normal text.
    FrameRectColor(canvas, inside, hot ? hotColors.frame : clBtnShadow, true);
    FillRectColor(canvas, inside, hot ? colors_.selection : clBtnFace);
    FillPolygonColor(canvas, PageScrollTriangle(rect, buttonType),
                     hot ? hotColors.text : colors_.toolbarItems[oxsNormal].text);
}

void TTKXOfficeXPTheme::DrawStatusBarPart(QPainter& canvas, const QRect& rect, int partKind) {
    switch (partKind) {
    case StatusBar:
        FillRectColor(canvas, rect, clBtnFace);
        break;
    case StatusPanel:
        // A plain panel leaves its last 2 columns unframed; the panel with the grip is framed at
        // full width.
        FrameOnce(canvas, rect.adjusted(0, 0, -2, 0), colors_.statusBar);
        break;
    case StatusPanelWithGrip:
        FrameOnce(canvas, rect, colors_.statusBar);
        break;
    case StatusGrip:
        DrawOfficeXPSizeGrip(canvas, rect);
        break;
    // Unknown part kinds draw nothing.
    default:
        break;
    }
}

void TTKXOfficeXPTheme::DrawMDIButton(QPainter& canvas, const QRect& rect, int buttonKind,
                                      const TTKXItemInfo& itemInfo) {
    // The face is painted first, then the glyph on top.
    DrawButton(canvas, rect, itemInfo);
    int glyph = -1;
    switch (buttonKind) {
    case MdiClose:
        glyph = TTKXGlyphList::kClose;
        break;
    case MdiMinimize:
        glyph = TTKXGlyphList::kMinimise;
        break;
    case MdiRestore:
        glyph = TTKXGlyphList::kRestore;
        break;
    default:
        return; // maximise: the face alone
    }
    // The glyph takes the text colour of the table that ItemStateColors picks, which is the pop-up
    // table for pop-up menu items.
    DrawStripGlyph(canvas, rect, glyph, ItemStateColors(itemInfo).text);
}

void TTKXOfficeXPTheme::DrawStatePart(QPainter& canvas, const QRect& rect, int partKind, int flags) {
    // Passes the cache on, so the state part uses the colours from the last Setup.
    DrawOfficeXPStatePart(canvas, rect, partKind, flags, colors_);
}

} // namespace quarn
