// The Default theme's views and items in them: backgrounds, pop-up menu items and their highlight,
// captions, pop-up frames and separators.
#include "toolbars/items/TTKSettings.h"
#include "toolbars/themes/TTKXClassicDraw.h"
#include "toolbars/themes/TTKXDefaultShapes.h"
#include "toolbars/themes/TTKXDefaultTheme.h"
#include "toolbars/themes/TTKXNexus.h"
#include "toolbars/themes/TTKXThemePaint.h"

#include <QPainter>

namespace quarn {
namespace {

// Both helpers compare the same masked bits of the view type, the mask that DrawPopupFrame also
// uses for its list-box test.
bool IsPopupMenu(std::uint32_t viewType) {
    return (viewType & 0xF00F) == tvt::PopupMenu;
}

bool IsEditPopup(std::uint32_t viewType) {
    return (viewType & 0xF00F) == tvt::ToolboxPopup;
}

} // namespace

void TTKXDefaultTheme::DrawBackground(QPainter& canvas, const QRect& /*dockRect*/, std::uint32_t /*viewType*/,
                                      bool dockBackgroundPainted, TColor color, const QRect& clientRect,
                                      const QRect& clipRect) {
    // This paints only when the dock has not already painted the background, and only within the
    // intersection of the client and clip rectangles. The dock rectangle and view type are
    // ignored.
    if (!dockBackgroundPainted) {
        FillRectColor(canvas, clientRect & clipRect, color);
    }
}

void TTKXDefaultTheme::DrawHighlight(QPainter& canvas, const QRect& rect, const TTKXItemInfo& itemInfo) {
    // Any hover kind other than none fills the rectangle with the highlight colour. Otherwise
    // nothing is drawn and the background shows through.
    if (itemInfo.HoverKind != HoverNone) {
        FillRectColor(canvas, rect, clHighlight);
    }
}

QRect TTKXDefaultTheme::MenuItemHighlightRect(const QRect& rect, const TTKXItemInfo& itemInfo) const {
    QRect highlight = rect;
    // With an image column, the highlight starts past the popup margin plus the image-to-text
    // space, which leaves the column itself unhighlighted.
    if (itemInfo.ImageShown != 0 || itemInfo.Selected != 0) {
        highlight.setLeft(rect.left() + IntegerMetric(tim::MenuImageTextSpace) + itemInfo.PopupMargin);
    }
    // Enabled combo items also lose a check-size slice on the right, so their arrow part stays
    // outside the highlight.
    if (itemInfo.Enabled != 0 && (itemInfo.ItemOptions & tio::Combo) != 0) {
        highlight.setRight(highlight.right() - KitSettings().MenuCheckSize());
    }
    return highlight;
}

void TTKXDefaultTheme::DrawMenuItem(QPainter& canvas, const QRect& rect, const TTKXItemInfo& itemInfo) {
    const TTKXSharedColors& shared = KitShared();
    const int checkSize = KitSettings().MenuCheckSize();
    const bool enabled = itemInfo.Enabled != 0;
    const bool hot = itemInfo.HoverKind != HoverNone;
    const bool split = (itemInfo.ItemOptions & tio::Combo) != 0;
    const bool imageColumn = itemInfo.ImageShown != 0 || itemInfo.Selected != 0;

    // The highlight is painted first so that the arrow, split edge and image button land on top of
    // it.
    DrawHighlight(canvas, MenuItemHighlightRect(rect, itemInfo), itemInfo);

    if (split) {
        const QRect arrowPart = MenuSplitArrowPart(rect, checkSize);
        // When enabled and hot, the split arrow part gets a sunken frame. Otherwise it gets only
        // an etched line on its left side.
        if (enabled && hot) {
            DrawEdge(canvas, arrowPart, BDR_SUNKENOUTER, BF_RECT);
        } else {
            DrawEdge(canvas, arrowPart, EDGE_ETCHED, BF_LEFT);
        }
    }
    if ((itemInfo.ItemOptions & tio::HasSubmenu) != 0) {
        const std::array<QPoint, 3> arrow = SubmenuArrowTriangle(rect, checkSize);
        // A disabled arrow is drawn twice: a highlight copy shifted by (1, 1), then a shadow copy
        // on top, which gives an embossed look.
        if (!enabled) {
            const std::array<QPoint, 3> shifted{arrow[0] + QPoint(1, 1), arrow[1] + QPoint(1, 1),
                                                arrow[2] + QPoint(1, 1)};
            FillPolygonColor(canvas, shifted, clBtnHighlight);
            FillPolygonColor(canvas, arrow, clBtnShadow);
        } else {
            // The arrow uses the highlight-text colour only when the item is hot and not split,
            // because only then does the highlight reach it.
            FillPolygonColor(canvas, arrow, hot && !split ? clHighlightText : shared.PopupTextColor);
        }
    }
    // The image-column button appears on enabled items that have a column and are hot or selected.
    // Flat menus fill the column with the tool-bar colour first.
    if (enabled && imageColumn && (hot || itemInfo.Selected != 0)) {
        const QRect column(rect.left(), rect.top(), itemInfo.PopupMargin, rect.height());
        if (shared.FlatMenus) {
            FillRectColor(canvas, column, shared.ToolbarColor);
        }
        DrawButton(canvas, column, itemInfo);
    }
}

void TTKXDefaultTheme::DrawCaption(QPainter& canvas, const QRect& rect, bool rotated, int format,
                                   const QString& text, const TTKXItemInfo& itemInfo) {
    const TTKXSharedColors& shared = KitShared();
    const bool enabled = itemInfo.Enabled != 0;
    const bool hot = itemInfo.HoverKind != HoverNone;
    const bool toolbarStyle = (itemInfo.ItemOptions & tio::ToolbarStyle) != 0;
    const bool popupItem = !toolbarStyle && (itemInfo.ViewType & tvt::Popup) != 0;
    const bool flatMenuBar = IsMenuBar(itemInfo.ViewType) && shared.FlatMenus;

    QRect place = rect;
    // Enabled tool-bar-style items that are pushed or selected shift their text by (1, 1), except
    // on flat menu bars.
    if (enabled && toolbarStyle && (itemInfo.Pushed != 0 || itemInfo.Selected != 0) && !flatMenuBar) {
        place.translate(1, 1);
    }
    const auto paint = [&](const QRect& where, TColor color) {
        canvas.save();
        canvas.setPen(ToQColor(color));
        if (rotated) {
            // Reads downwards: the text's top faces the item's right edge.
            canvas.translate(RightEdge(where), where.top());
            canvas.rotate(90);
            DrawTextFormatted(canvas, QRect(0, 0, where.height(), where.width()), text, format);
        } else {
            DrawTextFormatted(canvas, where, text, format);
        }
        canvas.restore();
    };

    if (enabled) {
        // Enabled popup items and flat menu bars follow the highlight (highlight text when hot).
        // Other enabled items use button text.
        if (popupItem || flatMenuBar) {
            paint(place, hot ? clHighlightText : shared.PopupTextColor);
        } else {
            paint(place, clBtnText);
        }
        return;
    }
    // Disabled text is plain grey for a hot popup item or when styles are in use. Otherwise it is
    // embossed: a highlight copy offset by (1, 1) under a shadow copy.
    if ((popupItem && hot) || UsesStyles()) {
        paint(place, clGrayText);
        return;
    }
    paint(place.translated(1, 1), clBtnHighlight);
    paint(place, clBtnShadow);
}

void TTKXDefaultTheme::DrawPopupFrame(QPainter& canvas, const QRect& rect, const TTKXPopupInfo& popupInfo) {
    const TTKXSharedColors& shared = KitShared();
    QRect ring = rect;
    // List boxes get a window-frame ring and then a window-colour ring, and skip the menu rules
    // below.
    if ((popupInfo.ViewType & 0xF00F) == tvt::ListBox) {
        FrameRectColor(canvas, ring, clWindowFrame, true);
        FrameRectColor(canvas, ring, clWindow, true);
        return;
    }
    const bool edit = IsEditPopup(popupInfo.ViewType);
    TColor color = shared.PopupColor;
    // Edit popups and non-flat menus get a raised edge and then a ring in the tool-bar colour
    // (edit) or the popup colour. Flat menus get a shadow ring followed by a popup-colour ring.
    if (edit || !shared.FlatMenus) {
        DrawEdge(canvas, ring, EDGE_RAISED, BF_RECT | BF_ADJUST);
        color = edit ? shared.ToolbarColor : shared.PopupColor;
        FrameRectColor(canvas, ring, color, true);
    } else {
        FrameRectColor(canvas, ring, clBtnShadow, true);
        FrameRectColor(canvas, ring, color, true);
    }
    // In every non-list-box case, one more ring in the same colour follows the branch's own rings.
    FrameRectColor(canvas, ring, color, true);
}

void TTKXDefaultTheme::DrawSeparator(QPainter& canvas, const QRect& rect, bool vertical, bool horizontalLine,
                                     const TTKXItemInfo& itemInfo) {
    // Pop-up menus keep the etched line; elsewhere the styles draw their own tool-bar separator.
    const TThemeData* toolbar =
        IsPopupMenu(itemInfo.ViewType) ? nullptr : StyleFor(TThemedElement::teToolBar);
    if (toolbar != nullptr) {
        DrawThemeBackground(*toolbar, canvas, horizontalLine ? TP_SEPARATORVERT : TP_SEPARATOR, 1, rect);
        return;
    }
    // The inset is 12 for horizontal lines in popup menus. Vertical separators get 1 in floating
    // views and 4 elsewhere. All other cases get 0.
    int inset = 0;
    if (horizontalLine && IsPopupMenu(itemInfo.ViewType)) {
        inset = 12;
    } else if (vertical) {
        inset = (itemInfo.ViewType & tvt::Floating) != 0 ? 1 : 4;
    }
    if (horizontalLine) {
        // The etched line sits 1 pixel above the midpoint. For example, a top of 0 and a bottom
        // edge of 10 give y = 4, with a 2-pixel band whose top edge is etched.
        const int y = (rect.top() + BottomEdge(rect)) / 2 - 1;
        DrawEdge(canvas, QRect(rect.left() + inset, y, rect.width() - 2 * inset, 2), EDGE_ETCHED, BF_TOP);
    } else {
        const int x = (rect.left() + RightEdge(rect)) / 2 - 1;
        DrawEdge(canvas, QRect(x, rect.top() + inset, 2, rect.height() - 2 * inset), EDGE_ETCHED, BF_LEFT);
    }
}

} // namespace quarn
