// OfficeXP: the items - buttons, pop-up menu items, captions, marks, separators and edit frames.
#include "toolbars/items/TTKCommon.h"
#include "toolbars/items/TTKSettings.h"
#include "toolbars/themes/TTKXClassicDraw.h"
#include "toolbars/themes/TTKXDefaultShapes.h"
#include "toolbars/themes/TTKXNexus.h"
#include "toolbars/themes/TTKXOfficeXPTheme.h"
#include "toolbars/themes/TTKXOfficeXPThemeParts.h"
#include "toolbars/themes/TTKXThemePaint.h"

#include <QPainter>

namespace quarn {
namespace {

// `rightEnd` is exclusive: the one-pixel-high strip covers `left` up to `rightEnd - 1`.
void HorizontalLine(QPainter& canvas, int left, int rightEnd, int y, TColor color) {
    FillRectColor(canvas, QRect(left, y, rightEnd - left, 1), color);
}
void VerticalLine(QPainter& canvas, int x, int top, int bottomEnd, TColor color) {
    FillRectColor(canvas, QRect(x, top, 1, bottomEnd - top), color);
}
// Compares only the bits under 0x200F, so other flags set on the view type do not stop a tool-box
// pop-up from matching.
bool IsEditPopup(std::uint32_t viewType) {
    return (viewType & 0x200F) == tvt::ToolboxPopup;
}

} // namespace

void TTKXOfficeXPTheme::DrawBackground(QPainter& canvas, const QRect& /*dockRect*/,
                                       std::uint32_t /*viewType*/, bool dockBackgroundPainted, TColor color,
                                       const QRect& clientRect, const QRect& clipRect) {
    // When the dock has already painted behind the bar, filling again would cover it; the fill is
    // also limited to the part of the client that lies in the clip.
    if (!dockBackgroundPainted) {
        FillRectColor(canvas, clientRect & clipRect, color);
    }
}

void TTKXOfficeXPTheme::DrawButton(QPainter& canvas, const QRect& rect, const TTKXItemInfo& itemInfo) {
    // An unselected item in design mode shows only a thin outline mixed from shadow and face, with
    // no state fill, and skips the arrow.
    if ((itemInfo.ItemOptions & tio::DesignMode) != 0 && itemInfo.Selected == 0) {
        QRect frame = rect;
        FrameRectColor(canvas, frame, WeightedMix(clBtnShadow, clBtnFace, 100), false);
        return;
    }
    QRect box = rect;
    if (itemInfo.IsPopupParent != 0) {
        // The two parts of an open split item join into one box.
        if (itemInfo.ComboPart == SplitMain) {
            // Only the frame box is widened; the arrow below still uses the original `rect`, so it
            // stays centred in its own part.
            box.setRight(box.right() + 1);
        } else if (itemInfo.ComboPart == SplitArrow) {
            box.setLeft(box.left() - 1);
        }
    }
    // Drawn before the arrow so that the arrow sits on top of the fill.
    PaintFramedBox(canvas, box, ToolbarStateColors(itemInfo));
    if (itemInfo.ComboPart == SplitArrow) {
        DrawDropDownArrow(canvas, rect, itemInfo);
    }
}

void TTKXOfficeXPTheme::DrawItemFrame(QPainter& canvas, const QRect& rect, const TTKXItemInfo& itemInfo) {
    PaintFramedBox(canvas, rect, ItemStateColors(itemInfo));
}

void TTKXOfficeXPTheme::DrawHighlight(QPainter& canvas, const QRect& rect, const TTKXItemInfo& itemInfo) {
    QRect highlight = rect;
    // Outside tool-box pop-ups, the icon column (`PopupMargin + 2` wide, e.g. 24 px for a margin
    // of 22) is first repainted in toolbar background, and the frame then starts one pixel in.
    if (!IsEditPopup(itemInfo.ViewType)) {
        FillRectColor(canvas, QRect(rect.left(), rect.top(), itemInfo.PopupMargin + 2, rect.height()),
                      colors_.toolbarBackground);
        highlight.setLeft(highlight.left() + 1);
    }
    DrawItemFrame(canvas, highlight, itemInfo);
}

void TTKXOfficeXPTheme::DrawMenuItem(QPainter& canvas, const QRect& rect, const TTKXItemInfo& itemInfo) {
    // Paints in order: highlight, then the combo divider and submenu arrow over it, then the
    // checked box in the margin last.
    DrawHighlight(canvas, rect, itemInfo);
    const TTKXItemStateColors colors = ItemStateColors(itemInfo);
    const bool enabled = itemInfo.Enabled != 0;
    const bool hot = itemInfo.HoverKind != HoverNone;
    const int check = KitSettings().MenuCheckSize();
    // The divider lies `check + 1` pixels left of the right edge, e.g. `RightEdge - 14` for a
    // check size of 13. It uses the text colour when disabled, the frame colour when hot and the
    // pop-up separator otherwise.
    if ((itemInfo.ItemOptions & tio::Combo) != 0) {
        TColor line = colors.text;
        if (enabled) {
            line = hot ? colors.frame : colors_.popupSeparator;
        }
        VerticalLine(canvas, RightEdge(rect) - (check + 1), rect.top() + 1, BottomEdge(rect) - 1, line);
    }
    if ((itemInfo.ItemOptions & tio::HasSubmenu) != 0) {
        // With integer division, a check size of 13 gives 2*13/3 = 8, so the arrow's base column
        // is `RightEdge - 9`.
        DrawSubmenuArrow(canvas, rect, RightEdge(rect) - 2 * check / 3 - 1, colors.text);
    }
    if (itemInfo.Selected != 0 && enabled) {
        // The box fills the icon margin inset by one pixel on each side and takes toolbar button
        // colours, not pop-up item colours.
        const QRect box(rect.left() + 1, rect.top() + 1, itemInfo.PopupMargin - 2, rect.height() - 2);
        PaintFramedBox(canvas, box, ToolbarStateColors(itemInfo));
    }
}

void TTKXOfficeXPTheme::DrawCaption(QPainter& canvas, const QRect& rect, bool rotated, int format,
                                    const QString& text, const TTKXItemInfo& itemInfo) {
    // Save and restore keep the pen and brush changes from reaching later drawing on the shared
    // painter.
    canvas.save();
    canvas.setPen(ToQColor(ItemStateColors(itemInfo).text));
    canvas.setBrush(Qt::NoBrush);
    if (rotated) {
        // Only the prefix-hiding bit of `format` reaches vertical captions; the other format bits
        // are used only for horizontal text.
        DrawVerticalCaption(canvas, text, rect, (format & DT_HIDEPREFIX) != 0);
    } else {
        DrawTextFormatted(canvas, rect, text, format);
    }
    canvas.restore();
}

void TTKXOfficeXPTheme::DrawCheckMark(QPainter& canvas, const QRect& rect, const TTKXItemInfo& itemInfo) {
    DrawOfficeXPCheckTick(canvas, rect, ToolbarStateColors(itemInfo).text);
}

void TTKXOfficeXPTheme::DrawDropDownArrow(QPainter& canvas, const QRect& rect, const TTKXItemInfo& itemInfo) {
    FillPolygonColor(canvas, DropDownTriangle(rect, itemInfo.IsVertical != 0),
                     ItemStateColors(itemInfo).text);
}

void TTKXOfficeXPTheme::DrawChevron(QPainter& canvas, const QRect& rect, const TTKXItemInfo& itemInfo) {
    // The chevron glyph is drawn after the full button, in the item's text colour.
    DrawButton(canvas, rect, itemInfo);
    const bool vertical = itemInfo.IsVertical != 0;
    DrawRowGlyph(canvas, ChevronGlyph(vertical), ChevronGlyphOrigin(rect, vertical),
                 ItemStateColors(itemInfo).text);
}

void TTKXOfficeXPTheme::DrawSeparator(QPainter& canvas, const QRect& rect, bool /*vertical*/,
                                      bool horizontalLine, const TTKXItemInfo& itemInfo) {
    // A vertical separator is a one-pixel line at the horizontal midpoint.
    if (!horizontalLine) {
        VerticalLine(canvas, (rect.left() + RightEdge(rect)) / 2, rect.top(), BottomEdge(rect),
                     colors_.toolbarSeparator);
        return;
    }
    const int y = (rect.top() + BottomEdge(rect)) / 2;
    // In pop-up menus the icon column is repainted and the line begins `PopupMargin + 9` from the
    // left, e.g. at `left + 31` for a margin of 22, so it clears the icons.
    if ((itemInfo.ViewType & 0x200F) == tvt::PopupMenu) {
        FillRectColor(canvas, QRect(rect.left(), rect.top(), itemInfo.PopupMargin + 2, rect.height()),
                      colors_.toolbarBackground);
        HorizontalLine(canvas, rect.left() + itemInfo.PopupMargin + 9, RightEdge(rect), y,
                       colors_.popupSeparator);
        return;
    }
    HorizontalLine(canvas, rect.left(), RightEdge(rect), y, colors_.toolbarSeparator);
}

void TTKXOfficeXPTheme::DrawEditFrame(QPainter& canvas, const QRect& rect, const TTKXItemInfo& itemInfo,
                                      const TTKXEditInfo& editInfo) {
    DrawItemFrame(canvas, rect, itemInfo);
    // The field is the item frame inset by the edit frame width on every side.
    QRect inner = rect.adjusted(IntegerMetric(tim::EditFrameWidth), IntegerMetric(tim::EditFrameWidth),
                                -IntegerMetric(tim::EditFrameWidth), -IntegerMetric(tim::EditFrameWidth));
    const bool opaque = (itemInfo.ViewType & tvt::ItemsOpaque) != 0;
    // A disabled field gets at most an outline in the disabled text colour: no window-coloured
    // fill and no button.
    if (itemInfo.Enabled == 0) {
        if (!opaque) {
            FrameRectColor(canvas, inner, ToolbarStateColors(itemInfo).text, false);
        }
        return;
    }
    // The field border is window-coloured when the item is toolbar-styled or its state has a
    // frame, and toolbar-background otherwise, so that it blends into an unframed bar.
    const bool framedItem =
        (itemInfo.ItemOptions & tio::ToolbarStyle) != 0 || ItemStateColors(itemInfo).frame != clNone;
    FrameRectColor(canvas, inner, framedItem ? clWindow : colors_.toolbarBackground, true);
    FillRectColor(canvas, inner, clWindow);
    if (editInfo.RightBtnWidth > 0) {
        const QRect button(RightEdge(inner) - editInfo.RightBtnWidth, inner.top(), editInfo.RightBtnWidth,
                           inner.height());
        // The drop-down button takes the full height of the field at its right end; type 1 is
        // passed but ignored by `DrawEditButton`.
        DrawEditButton(canvas, button, 1, editInfo.RightBtnState, itemInfo);
    }
}

void TTKXOfficeXPTheme::DrawEditButton(QPainter& canvas, const QRect& rect, int /*buttonType*/,
                                       int buttonState, const TTKXItemInfo& itemInfo) {
    // A disabled button draws nothing, not even its arrow.
    if ((buttonState & teb::Disabled) != 0) {
        return;
    }
    const bool opaque = (itemInfo.ViewType & tvt::ItemsOpaque) != 0;
    // A copy of the item info is used so that the button's pressed and hot looks come from
    // `buttonState`, not from the edit item's own state.
    TTKXItemInfo button = itemInfo;
    button.Pushed = (buttonState & teb::Pressed) != 0 ? 1 : 0;
    button.HoverKind = (buttonState & teb::Hot) != 0 ? HoverEnabled : HoverNone;
    if ((buttonState & (teb::Pressed | teb::Hot)) != 0 || opaque) {
        // Grown by one pixel at the top, bottom and right so the button's frame meets the field
        // border.
        DrawButton(canvas, rect.adjusted(0, -1, 1, 1), button);
    } else if ((itemInfo.ViewType & tvt::Toolbar) != 0) {
        // At rest on a toolbar, a window-coloured outline plus the column just left of the button
        // merge the button into the white field.
        QRect frame = rect;
        FrameRectColor(canvas, frame, clWindow, false);
        VerticalLine(canvas, rect.left() - 1, rect.top(), BottomEdge(rect), clWindow);
    }
    DrawDropDownArrow(canvas, rect, button);
}

} // namespace quarn
