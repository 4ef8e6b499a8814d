/*
 * A small test theme that draws toolbar, menu, status-bar and floating-window parts with classic
 * edges, frame controls and solid fills. Every background colour comes from ViewColor, which
 * ItemColor, ButtonColor and DrawPopupFrame all use, and that colour is picked from the kit's
 * shared colours by the view-type bits. DrawChevron and DrawEditButton reuse DrawButton, and
 * DrawMenuItem builds on DrawHighlight. The metrics give fixed pixel sizes for a few indices and
 * -1 for the rest, and BooleanMetric is false for every index.
 */
#include "PlainTheme.h"

#include "toolbars/items/TTKCommon.h"
#include "toolbars/items/TTKCustomImageList.h"
#include "toolbars/themes/TTKXClassicDraw.h"
#include "toolbars/themes/TTKXNexus.h"

#include <QPainter>

namespace quarn::test {

QPoint TTKXPlainTheme::ImageOffset(const TTKXItemInfo& itemInfo,
                                   const TTKCustomImageList* /*imageList*/) const {
    // A pushed or selected image moves down and right by one pixel, which matches the sunken edge
    // DrawButton draws in those same states.
    return (itemInfo.Pushed != 0 || itemInfo.Selected != 0) ? QPoint(1, 1) : QPoint(0, 0);
}

TColor TTKXPlainTheme::ItemColor(const TTKXItemInfo& itemInfo) const {
    return ViewColor(itemInfo.ViewType);
}

TColor TTKXPlainTheme::ButtonColor(const TTKXItemInfo& itemInfo) const {
    return ViewColor(itemInfo.ViewType);
}

TTKXMargins TTKXPlainTheme::ElementMargins(int elementId) const {
    if (elementId == ElementStatusPanel) {
        return {1, 3, 1, 1};
    }
    return {2, 2, 2, 2};
}

// The checks run in order, so a type with both the Floating and the Toolbar bit gets (3, 3), not
// (2, 2); a type with none of the three bits gets no border.
QPoint TTKXPlainTheme::ViewBorder(std::uint32_t viewType) const {
    if ((viewType & tvt::Floating) != 0) {
        return {3, 3};
    }
    if ((viewType & tvt::Toolbar) != 0) {
        return {2, 2};
    }
    if ((viewType & tvt::Popup) != 0) {
        return {3, 3};
    }
    return {0, 0};
}

TColor TTKXPlainTheme::ViewColor(std::uint32_t viewType) const {
    const TTKXSharedColors& shared = KitShared();
    if ((viewType & tvt::Popup) != 0) {
        // These are exact comparisons, not bit tests. A type that has the Popup bit but is neither
        // of the three listed types falls through to the toolbar colour.
        if (viewType == tvt::ListBox) {
            return clWindow;
        }
        if (viewType == tvt::PopupMenu || viewType == tvt::ChevronMenu) {
            return shared.PopupColor;
        }
    }
    return shared.ToolbarColor;
}

TTKXMargins TTKXPlainTheme::ViewMargins(std::uint32_t /*viewType*/) const {
    return {};
}

void TTKXPlainTheme::DrawBackground(QPainter& canvas, const QRect& /*dockRect*/, std::uint32_t /*viewType*/,
                                    bool dockBackgroundPainted, TColor color, const QRect& clientRect,
                                    const QRect& clipRect) {
    // When the dock has already painted the background, nothing is drawn. Otherwise only the part
    // of the client rect inside the clip rect is filled.
    if (!dockBackgroundPainted) {
        FillRectColor(canvas, clientRect & clipRect, color);
    }
}

void TTKXPlainTheme::DrawButton(QPainter& canvas, const QRect& rect, const TTKXItemInfo& itemInfo) {
    // Pushed or selected wins over hover, so a hovered and pressed button shows only the sunken
    // edge. The split arrow is drawn in any state.
    if (itemInfo.Pushed != 0 || itemInfo.Selected != 0) {
        DrawEdge(canvas, rect, BDR_SUNKENOUTER, BF_RECT);
    } else if (itemInfo.HoverKind == HoverEnabled) {
        DrawEdge(canvas, rect, BDR_RAISEDINNER, BF_RECT);
    }
    if (itemInfo.ComboPart == SplitArrow) {
        DrawDropDownArrow(canvas, rect, itemInfo);
    }
}

void TTKXPlainTheme::DrawCaption(QPainter& canvas, const QRect& rect, bool rotated, int format,
                                 const QString& text, const TTKXItemInfo& itemInfo) {
    // Highlighted text is used only for menu-style items under the mouse. A disabled item is grey
    // whatever its hover state.
    const bool menuHighlight =
        (itemInfo.ItemOptions & tio::ToolbarStyle) == 0 && itemInfo.HoverKind != HoverNone;
    canvas.setPen(
        ToQColor(itemInfo.Enabled == 0 ? clGrayText : (menuHighlight ? clHighlightText : clBtnText)));
    if (rotated) {
        // A rotated caption honours only the hide-prefix bit of the format; the other format bits
        // are not used.
        DrawVerticalCaption(canvas, text, rect, (format & DT_HIDEPREFIX) != 0);
        return;
    }
    DrawTextFormatted(canvas, rect, text, format);
}

void TTKXPlainTheme::DrawCheckMark(QPainter& canvas, const QRect& rect, const TTKXItemInfo& /*itemInfo*/) {
    DrawFrameControl(canvas, rect, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED | DFCS_FLAT);
}

void TTKXPlainTheme::DrawChevron(QPainter& canvas, const QRect& rect, const TTKXItemInfo& itemInfo) {
    DrawButton(canvas, rect, itemInfo);
}

void TTKXPlainTheme::DrawEditFrame(QPainter& canvas, const QRect& rect, const TTKXItemInfo& /*itemInfo*/,
                                   const TTKXEditInfo& /*editInfo*/) {
    DrawEdge(canvas, rect, EDGE_SUNKEN, BF_RECT);
}

void TTKXPlainTheme::DrawEditButton(QPainter& canvas, const QRect& rect, int /*buttonType*/, int buttonState,
                                    const TTKXItemInfo& itemInfo) {
    // The button face appears only while the button is hot or pressed, but the arrow is drawn in
    // every state.
    if ((buttonState & (teb::Hot | teb::Pressed)) != 0) {
        DrawButton(canvas, rect, itemInfo);
    }
    DrawDropDownArrow(canvas, rect, itemInfo);
}

void TTKXPlainTheme::DrawFloatingBorder(QPainter& canvas, const QRect& rect,
                                        const TTKXPanelInfo& /*panelInfo*/) {
    DrawEdge(canvas, rect, EDGE_RAISED, BF_RECT);
}

void TTKXPlainTheme::DrawDropDownArrow(QPainter& canvas, const QRect& rect, const TTKXItemInfo& itemInfo) {
    const QPoint centre = rect.center();
    const QColor color = ToQColor(itemInfo.Enabled != 0 ? clBtnText : clGrayText);
    canvas.setPen(color);
    canvas.setBrush(color);
    // A small downward triangle around the centre: for a centre at (10, 10) its corners are (8,
    // 9), (12, 9) and (10, 11).
    canvas.drawPolygon(QPolygon({centre + QPoint(-2, -1), centre + QPoint(2, -1), centre + QPoint(0, 1)}));
}

void TTKXPlainTheme::DrawFloatingCaption(QPainter& canvas, const QRect& rect,
                                         const TTKXFloatingWindowInfo& windowInfo) {
    // Each part is drawn only when its RedrawPart bit is set. The caption also needs ShowCaption,
    // and the close button also needs the Shown state bit.
    if ((windowInfo.RedrawPart & tfp::Border) != 0) {
        DrawEdge(canvas, rect, EDGE_RAISED, BF_RECT);
    }
    if ((windowInfo.RedrawPart & tfp::Caption) != 0 && windowInfo.ShowCaption) {
        DrawSmallCaption(canvas, FloatingCaptionRect(windowInfo, true, true), windowInfo.Caption,
                         SmallCaptionFont(), windowInfo.Active);
    }
    if ((windowInfo.RedrawPart & tfp::CloseButton) != 0 && (windowInfo.CloseButtonState & tcb::Shown) != 0) {
        const int pushed = (windowInfo.CloseButtonState & tcb::Pressed) != 0 ? DFCS_PUSHED : 0;
        DrawFrameControl(canvas, FloatingCloseButtonRect(windowInfo, true), DFC_CAPTION,
                         DFCS_CAPTIONCLOSE | pushed);
    }
}

void TTKXPlainTheme::DrawItemFrame(QPainter& canvas, const QRect& rect, const TTKXItemInfo& /*itemInfo*/) {
    DrawEdge(canvas, rect, BDR_SUNKENOUTER, BF_RECT);
}

void TTKXPlainTheme::DrawImage(QPainter& canvas, const QRect& rect, int imageIndex,
                               const TTKCustomImageList& imageList, const TTKXItemInfo& /*itemInfo*/) {
    // An index outside the list draws nothing; this includes -1 for an item without an image.
    if (imageIndex >= 0 && imageIndex < imageList.Count()) {
        canvas.drawPixmap(rect.topLeft(), imageList.Image(imageIndex));
    }
}

void TTKXPlainTheme::DrawMDIButton(QPainter& canvas, const QRect& rect, int buttonKind,
                                   const TTKXItemInfo& itemInfo) {
    DrawFrameControl(canvas, rect, DFC_CAPTION, buttonKind | (itemInfo.Pushed != 0 ? DFCS_PUSHED : 0));
}

void TTKXPlainTheme::DrawMenuItem(QPainter& canvas, const QRect& rect, const TTKXItemInfo& itemInfo) {
    DrawHighlight(canvas, rect, itemInfo);
    if ((itemInfo.ItemOptions & tio::HasSubmenu) != 0) {
        // The submenu arrow in the room the item keeps at its right end.
        const int x = rect.right() - rect.height() / 2;
        const int y = rect.center().y();
        const QColor color = ToQColor(itemInfo.HoverKind != HoverNone ? clHighlightText : clBtnText);
        canvas.setPen(color);
        canvas.setBrush(color);
        canvas.drawPolygon(QPolygon({QPoint(x - 2, y - 3), QPoint(x + 1, y), QPoint(x - 2, y + 3)}));
    }
}

void TTKXPlainTheme::DrawHighlight(QPainter& canvas, const QRect& rect, const TTKXItemInfo& itemInfo) {
    if (itemInfo.HoverKind != HoverNone) {
        FillRectColor(canvas, rect, clHighlight);
    }
}

void TTKXPlainTheme::DrawPageScrollButton(QPainter& canvas, const QRect& rect, int buttonType, bool hot) {
    DrawFrameControl(canvas, rect, DFC_SCROLL, (buttonType - 1) | (hot ? DFCS_FLAT : 0));
}

void TTKXPlainTheme::DrawPopupFrame(QPainter& canvas, const QRect& rect, const TTKXPopupInfo& popupInfo) {
    QRect ring = rect;
    // The raised edge is drawn on a copy of rect with BF_ADJUST, and the colour frame is then
    // drawn on that same copy, so it follows from whatever the edge call leaves in it.
    DrawEdge(canvas, ring, EDGE_RAISED, BF_RECT | BF_ADJUST);
    FrameRectColor(canvas, ring, ViewColor(popupInfo.ViewType), true);
}

void TTKXPlainTheme::DrawSeparator(QPainter& canvas, const QRect& rect, bool /*vertical*/,
                                   bool horizontalLine, const TTKXItemInfo& /*itemInfo*/) {
    QRect line = rect;
    if (horizontalLine) {
        // A two-pixel band at the middle: for a rect with top 0 and height 10, the band covers
        // rows 4 and 5, and only its etched top edge is drawn.
        line.setTop(rect.top() + rect.height() / 2 - 1);
        line.setHeight(2);
        DrawEdge(canvas, line, EDGE_ETCHED, BF_TOP);
    } else {
        line.setLeft(rect.left() + rect.width() / 2 - 1);
        line.setWidth(2);
        DrawEdge(canvas, line, EDGE_ETCHED, BF_LEFT);
    }
}

void TTKXPlainTheme::DrawToolbarNonClient(QPainter& canvas, const TTKXWindowInfo& windowInfo) {
    if (windowInfo.BorderStyle == TTKBorderStyle::bsSingle) {
        // The outer rect starts at the origin and adds the border on both sides. For example, a
        // 100 by 20 client with a (2, 2) border gives a 104 by 24 frame.
        const QRect outer(0, 0, windowInfo.ClientWidth + 2 * windowInfo.BorderSize.x(),
                          windowInfo.ClientHeight + 2 * windowInfo.BorderSize.y());
        DrawEdge(canvas, outer, BDR_RAISEDINNER, BF_RECT);
    }
}

void TTKXPlainTheme::DrawStatePart(QPainter& canvas, const QRect& rect, int partKind, int flags) {
    // Only check boxes and radio buttons are drawn; any other part kind leaves the canvas
    // untouched.
    if (partKind != StatePartCheckBox && partKind != StatePartRadio) {
        return;
    }
    int state = partKind == StatePartRadio ? DFCS_BUTTONRADIO : DFCS_BUTTONCHECK;
    if ((flags & tsp::Checked) != 0) {
        state |= DFCS_CHECKED;
    }
    if ((flags & tsp::Disabled) != 0) {
        state |= DFCS_INACTIVE;
    }
    if ((flags & tsp::Pressed) != 0) {
        state |= DFCS_PUSHED;
    }
    DrawFrameControl(canvas, rect, DFC_BUTTON, state);
}

void TTKXPlainTheme::DrawStatusBarPart(QPainter& canvas, const QRect& rect, int partKind) {
    // A status bar is filled with the button face colour, panels (with or without a grip) get a
    // sunken edge, and any other kind draws nothing.
    if (partKind == StatusBar) {
        FillRectColor(canvas, rect, clBtnFace);
    } else if (partKind == StatusPanel || partKind == StatusPanelWithGrip) {
        DrawEdge(canvas, rect, BDR_SUNKENOUTER, BF_RECT);
    }
}

// Any index that is not listed returns -1.
int TTKXPlainTheme::IntegerMetric(int index) const {
    switch (index) {
    case tim::SplitBtnWidth:
        return 11;
    case tim::DropdownArrowWidth:
        return 8;
    case tim::DropdownArrowMargin:
        return 3;
    case tim::ImageTextSpace:
        return 2;
    case tim::MenuLeftMargin:
        return 0;
    case tim::MenuImageTextSpace:
        return 1;
    case tim::MenuLeftCaptionMargin:
        return 2;
    case tim::MenuRightCaptionMargin:
        return 3;
    default:
        return -1;
    }
}

bool TTKXPlainTheme::BooleanMetric(int /*index*/) const {
    return false;
}

} // namespace quarn::test
