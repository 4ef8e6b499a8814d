// Stripes' views and items: striped backgrounds and highlights, octagonal buttons, captions, pop-up
// menu items, frames, separators, arrows, edit parts, images and the small buttons.
#include "toolbars/TKXImages.h"
#include "toolbars/items/TTKCustomImageList.h"
#include "toolbars/items/TTKSettings.h"
#include "toolbars/themes/TTKXClassicDraw.h"
#include "toolbars/themes/TTKXDefaultShapes.h"
#include "toolbars/themes/TTKXNexus.h"
#include "toolbars/themes/TTKXStripesTheme.h"
#include "toolbars/themes/TTKXThemePaint.h"

#include <QPainter>
#include <QPainterPath>

namespace quarn {
namespace {

// An enabled item counts as highlighted with any hover kind. A disabled item counts only when its
// hover kind is HoverDisabled.
bool Highlighted(const TTKXItemInfo& info) {
    return (info.Enabled != 0 && info.HoverKind != HoverNone) ||
           (info.Enabled == 0 && info.HoverKind == HoverDisabled);
}

} // namespace

// Low colour gets a plain highlight fill. Otherwise the fill is a checker of highlight and a
// highlight/face mix. DrawButton, the close buttons, edit buttons and state parts all use this for
// their pressed faces.
void TTKXStripesTheme::FillPressed(QPainter& canvas, const QRect& rect) const {
    if (KitShared().LowColor) {
        FillRectColor(canvas, rect, clBtnHighlight);
    } else {
        FillChecker(canvas, rect, clBtnHighlight, WeightedMix(clBtnHighlight, clBtnFace, 126));
    }
}

// This is the hot counterpart of FillPressed: plain face in low colour, otherwise a checker of
// face and a lighter highlight/face mix.
void TTKXStripesTheme::FillHot(QPainter& canvas, const QRect& rect) const {
    if (KitShared().LowColor) {
        FillRectColor(canvas, rect, clBtnFace);
    } else {
        FillChecker(canvas, rect, clBtnFace, WeightedMix(clBtnHighlight, clBtnFace, 192));
    }
}

void TTKXStripesTheme::DrawBackground(QPainter& canvas, const QRect& dockRect, std::uint32_t viewType,
                                      bool dockBackgroundPainted, TColor color, const QRect& clientRect,
                                      const QRect& clipRect) {
    // Low colour hands the whole background to the default theme, so there are no stripes.
    if (KitShared().LowColor) {
        TTKXDefaultTheme::DrawBackground(canvas, dockRect, viewType, dockBackgroundPainted, color, clientRect,
                                         clipRect);
        return;
    }
    // Only the part of the client rectangle inside the clip is painted. It gets the base colour
    // unless the dock has already painted it.
    const QRect area = clientRect & clipRect;
    if (!dockBackgroundPainted) {
        FillRectColor(canvas, area, color);
    }
    // Menu bars, opaque-item views and the panel kind picked out by the mask test keep the plain
    // fill without stripes.
    const bool plain =
        IsMenuBar(viewType) || (viewType & 0xF00F) == (tvt::Panel | 1) || ItemsOpaque(viewType);
    if (plain || color == clNone || area.isEmpty()) {
        return;
    }
    const TTKXStripeColors stripes = StripeColors(color);
    const QColor first = ToQColor(stripes.firstLine);
    const QColor second = ToQColor(stripes.secondLine);
    // Stripes repeat every 5 rows counted from clientRect.top(), not from the clip, so the bands
    // stay aligned however the clip cuts them. Each period is one row of the first colour, one of
    // the second, and three of base colour. Rows above the clip intersect `area` to an empty
    // rectangle and paint nothing; for example, with client top 0 and clip starting at row 7,
    // drawing begins with rows 10 and 11.
    for (int y = clientRect.top(); y < BottomEdge(area); y += 5) {
        canvas.fillRect(QRect(area.left(), y, area.width(), 1) & area, first);
        canvas.fillRect(QRect(area.left(), y + 1, area.width(), 1) & area, second);
    }
}

void TTKXStripesTheme::DrawButton(QPainter& canvas, const QRect& rect, const TTKXItemInfo& itemInfo) {
    const bool lowColor = KitShared().LowColor;
    const bool enabled = itemInfo.Enabled != 0;
    const bool pushed = itemInfo.Pushed != 0;
    const bool checked = itemInfo.Selected != 0;
    const bool hot = itemInfo.HoverKind != HoverNone;
    const bool design = (itemInfo.ItemOptions & tio::DesignMode) != 0;
    // Toolbar-style items get octagon corners cut by 2 pixels, other items by 1. On a split button
    // the joined side is always cut by 1. The arrow part's face also reaches one pixel further
    // left to overlap the main part's border.
    const int cut = (itemInfo.ItemOptions & tio::ToolbarStyle) != 0 ? 2 : 1;
    QRect face = rect;
    int leftCut = cut;
    int rightCut = cut;
    if (itemInfo.ComboPart == SplitMain) {
        rightCut = 1;
    } else if (itemInfo.ComboPart == SplitArrow) {
        leftCut = 1;
        face.setLeft(face.left() - 1);
    }

    // Menu bar items get only a solid highlight when pushed, checked or hot. They return before
    // the split arrow at 326 is drawn.
    if (IsMenuBar(itemInfo.ViewType)) {
        if (pushed || checked || hot) {
            FillRectColor(canvas, rect, clHighlight);
        }
        return;
    }
    // In opaque views an idle item gets a light face with a soft outline, or just a face-coloured
    // outline when disabled. A hot item skips this and takes the hot branch at 319.
    if (ItemsOpaque(itemInfo.ViewType) && !hot) {
        if (enabled) {
            FillRectColor(canvas, face.adjusted(1, 1, -1, -1), WeightedMixNearest(clWindow, clBtnFace, 16));
            DrawOctagonColor(canvas, face, leftCut, rightCut, WeightedMixNearest(clWindow, clBtnShadow, 64));
        } else {
            DrawOctagonColor(canvas, face, leftCut, rightCut, clBtnFace);
        }
    }
    if (enabled && (pushed || checked)) {
        const QRect inner = face.adjusted(1, 1, -1, -1);
        // A checked item that is neither hot nor pushed gets a highlight/window checker. Every
        // other pushed or checked state uses the pressed dither.
        if (checked && !hot && !pushed) {
            FillChecker(canvas, inner, clBtnHighlight, clWindow);
        } else {
            FillPressed(canvas, inner);
        }
        // A one-pixel face line along the inner left and top edges sets the pressed face apart
        // from the shadow octagon drawn after it.
        FillRectColor(canvas, QRect(inner.left(), inner.top(), 1, inner.height()), clBtnFace);
        FillRectColor(canvas, QRect(inner.left(), inner.top(), inner.width(), 1), clBtnFace);
        DrawOctagonColor(canvas, face, leftCut, rightCut, clBtnShadow);
    } else if ((enabled && hot) || design) {
        if (enabled && hot) {
            FillHot(canvas, face.adjusted(1, 1, -1, -1));
        }
        DrawOctagonColor(canvas, face, leftCut, rightCut,
                         lowColor ? clBtnShadow : WeightedMix(clBtnShadow, clBtnFace, 191));
    }
    if (itemInfo.ComboPart == SplitArrow) {
        DrawDropDownArrow(canvas, rect, itemInfo);
    }
}

void TTKXStripesTheme::DrawCaption(QPainter& canvas, const QRect& rect, bool rotated, int format,
                                   const QString& text, const TTKXItemInfo& itemInfo) {
    const bool enabled = itemInfo.Enabled != 0;
    const bool toolbarStyle = (itemInfo.ItemOptions & tio::ToolbarStyle) != 0;
    const bool menuBar = IsMenuBar(itemInfo.ViewType);
    const bool popupItem = !toolbarStyle && (itemInfo.ViewType & tvt::Popup) != 0;
    TColor color = clMenuText;
    QRect place = rect;
    if (!enabled) {
        // Disabled text is shadow only for a popup item hovered while disabled; otherwise it takes
        // the theme's line colour.
        color = popupItem && itemInfo.HoverKind == HoverDisabled ? clBtnShadow : lineColor_;
    } else {
        // Pushed or selected text shifts by (1, 1), matching the arrow at 425 and the images at
        // 503. Menu bar items never shift.
        if ((itemInfo.Pushed != 0 || itemInfo.Selected != 0) && !menuBar) {
            place.translate(1, 1);
        }
        // Toolbar-style items outside menu bars use button text. Other items use highlight text
        // while hovered and menu text otherwise.
        if (toolbarStyle && !menuBar) {
            color = clBtnText;
        } else {
            color = itemInfo.HoverKind != HoverNone ? clHighlightText : clMenuText;
        }
    }
    canvas.save();
    canvas.setPen(ToQColor(color));
    // The painter is moved to the top-right of `place` and turned 90 degrees clockwise. Text is
    // laid out in a rectangle with width and height swapped, so it reads downward; a 20 x 80 place
    // becomes an 80 x 20 layout.
    if (rotated) {
        canvas.translate(RightEdge(place), place.top());
        canvas.rotate(90);
        DrawTextFormatted(canvas, QRect(0, 0, place.height(), place.width()), text, format);
    } else {
        DrawTextFormatted(canvas, place, text, format);
    }
    canvas.restore();
}

void TTKXStripesTheme::DrawHighlight(QPainter& canvas, const QRect& rect, const TTKXItemInfo& itemInfo) {
    if (Highlighted(itemInfo)) {
        // The highlight reuses the striped background in the highlight colour. Passing false for
        // dock-painted makes DrawBackground fill `rect` before striping it, and `rect` serves as
        // both client and clip.
        DrawBackground(canvas, QRect(), itemInfo.ViewType, false, clHighlight, rect, rect);
    }
}

void TTKXStripesTheme::DrawMenuItem(QPainter& canvas, const QRect& rect, const TTKXItemInfo& itemInfo) {
    const int checkSize = KitSettings().MenuCheckSize();
    const bool enabled = itemInfo.Enabled != 0;
    const bool hot = itemInfo.HoverKind != HoverNone;
    const bool split = (itemInfo.ItemOptions & tio::Combo) != 0;
    const bool imageColumn = itemInfo.ImageShown != 0 || itemInfo.Selected != 0;

    // Drawing order matters: the highlight goes first, then the split part and submenu arrow. The
    // image column's button is drawn last so it sits above the highlight.
    DrawHighlight(canvas, MenuItemHighlightRect(rect, itemInfo), itemInfo);

    if (split) {
        // A split item's arrow part gets its own highlight when enabled and hot. Otherwise a
        // line-coloured divider is drawn at its left edge.
        const QRect arrowPart = MenuSplitArrowPart(rect, checkSize);
        if (enabled && hot) {
            DrawBackground(canvas, QRect(), itemInfo.ViewType, false, clHighlight, arrowPart, arrowPart);
        } else {
            FillRectColor(canvas, QRect(arrowPart.left(), arrowPart.top(), 1, arrowPart.height()),
                          lineColor_);
        }
    }
    if ((itemInfo.ItemOptions & tio::HasSubmenu) != 0) {
        // The submenu arrow follows the same colour rule as DrawCaption's text.
        const TColor color = !enabled ? (itemInfo.HoverKind == HoverDisabled ? clBtnShadow : lineColor_)
                             : hot    ? clHighlightText
                                      : clMenuText;
        FillPolygonColor(canvas, SubmenuArrowTriangle(rect, checkSize), color);
    }
    // The image column's button is drawn only for enabled items that show an image or are
    // selected, and only while hot or selected. It is PopupMargin wide.
    if (enabled && imageColumn && (hot || itemInfo.Selected != 0)) {
        DrawButton(canvas, QRect(rect.left(), rect.top(), itemInfo.PopupMargin, rect.height()), itemInfo);
    }
}

void TTKXStripesTheme::DrawPopupFrame(QPainter& canvas, const QRect& rect, const TTKXPopupInfo& popupInfo) {
    const TTKXSharedColors& shared = KitShared();
    const std::uint32_t kind = popupInfo.ViewType & 0xF00F;
    QRect ring = rect;
    // Every popup gets the dark outer frame first. The body then depends on the kind: list boxes
    // use window colour, flat menus other than toolbox popups use the popup colour, and everything
    // else gets a raised edge on toolbar colour.
    FrameRectColor(canvas, ring, WeightedMixNearest(clBtnShadow, clBlack, 127), true);
    if (kind == tvt::ListBox) {
        FillRectColor(canvas, ring, clWindow);
    } else if (shared.FlatMenus && kind != tvt::ToolboxPopup) {
        FillRectColor(canvas, ring, shared.PopupColor);
    } else {
        DrawEdge(canvas, ring, BDR_RAISEDINNER, BF_RECT | BF_ADJUST);
        FillRectColor(canvas, ring, shared.ToolbarColor);
    }
}

void TTKXStripesTheme::DrawSeparator(QPainter& canvas, const QRect& rect, bool /*vertical*/,
                                     bool horizontalLine, const TTKXItemInfo& /*itemInfo*/) {
    // The separator is a one-pixel line through the rectangle's middle, inset one pixel at each
    // end. The vertical flag and the item info are ignored.
    if (horizontalLine) {
        const int y = (rect.top() + BottomEdge(rect)) / 2;
        FillRectColor(canvas, QRect(rect.left() + 1, y, rect.width() - 2, 1), lineColor_);
    } else {
        const int x = (rect.left() + RightEdge(rect)) / 2;
        FillRectColor(canvas, QRect(x, rect.top() + 1, 1, rect.height() - 2), lineColor_);
    }
}

void TTKXStripesTheme::DrawDropDownArrow(QPainter& canvas, const QRect& rect, const TTKXItemInfo& itemInfo) {
    const QRect place = (itemInfo.Pushed != 0 || itemInfo.Selected != 0) ? rect.translated(1, 1) : rect;
    // A disabled arrow uses the line colour. Otherwise it uses button text for toolbar-style items
    // and menu text for the rest.
    const TColor color = itemInfo.Enabled == 0                             ? lineColor_
                         : (itemInfo.ItemOptions & tio::ToolbarStyle) != 0 ? clBtnText
                                                                           : clMenuText;
    FillPolygonColor(canvas, DropDownTriangle(place, itemInfo.IsVertical != 0), color);
}

void TTKXStripesTheme::DrawItemFrame(QPainter& canvas, const QRect& rect, const TTKXItemInfo& itemInfo) {
    const bool enabled = itemInfo.Enabled != 0;
    // A disabled item not hovered as disabled gets a plain rectangle frame one pixel inside. Any
    // other item gets an octagon only when pushed, selected, hovered, in design mode or in an
    // opaque view.
    if (!enabled && itemInfo.HoverKind != HoverDisabled) {
        QRect frame = rect.adjusted(1, 1, -1, -1);
        FrameRectColor(canvas, frame, lineColor_, false);
        return;
    }
    const bool marked = itemInfo.Pushed != 0 || itemInfo.Selected != 0 || itemInfo.HoverKind != HoverNone ||
                        (itemInfo.ItemOptions & tio::DesignMode) != 0 || ItemsOpaque(itemInfo.ViewType);
    if (marked) {
        DrawOctagonColor(canvas, rect, 1, 1, lineColor_);
    }
}

void TTKXStripesTheme::DrawEditFrame(QPainter& canvas, const QRect& rect, const TTKXItemInfo& itemInfo,
                                     const TTKXEditInfo& editInfo) {
    DrawItemFrame(canvas, rect, itemInfo);
    TTKXEditAreas areas = EditAreas(rect, editInfo);
    if (itemInfo.Enabled != 0) {
        // The text area's frame takes window colour while hovered, matching the fill drawn inside
        // it next, and line colour otherwise. A disabled item skips both, and the right button is
        // drawn in every case.
        FrameRectColor(canvas, areas.text, itemInfo.HoverKind != HoverNone ? clWindow : lineColor_, true);
        FillRectColor(canvas, areas.text, clWindow);
    }
    DrawEditRightButton(canvas, areas.inner, itemInfo, editInfo);
}

void TTKXStripesTheme::DrawEditButton(QPainter& canvas, const QRect& rect, int /*buttonType*/,
                                      int buttonState, const TTKXItemInfo& itemInfo) {
    const bool disabled = (buttonState & teb::Disabled) != 0;
    const bool hot = (buttonState & teb::Hot) != 0;
    const bool pressed = (buttonState & teb::Pressed) != 0;
    // The button starts one pixel right, leaving the column at its left for a divider. A disabled
    // button gets only its arrow.
    QRect button = rect.adjusted(1, 0, 0, 0);
    if (!disabled) {
        if (pressed || hot) {
            // A hot or pressed button gets a line-coloured divider. Pressed also gets the face
            // lines along its left and top edges, as in DrawButton.
            FillRectColor(canvas, QRect(button.left() - 1, rect.top(), 1, rect.height()), lineColor_);
            if (pressed) {
                FillPressed(canvas, button);
                FillRectColor(canvas, QRect(button.left(), button.top(), 1, button.height()), clBtnFace);
                FillRectColor(canvas, QRect(button.left(), button.top(), button.width(), 1), clBtnFace);
            } else {
                FillHot(canvas, button);
            }
        } else {
            // An idle button gets a face fill only in opaque views, then a line-coloured frame.
            // Its divider is repainted in window colour except for the end pixels.
            if (ItemsOpaque(itemInfo.ViewType)) {
                FillRectColor(canvas, button, clBtnFace);
            }
            QRect frame = button;
            FrameRectColor(canvas, frame, lineColor_, false);
            FillRectColor(canvas, QRect(button.left() - 1, rect.top() + 1, 1, rect.height() - 2), clWindow);
        }
    }
    DrawEditButtonArrow(canvas, button, buttonState, itemInfo);
}

void TTKXStripesTheme::DrawImage(QPainter& canvas, const QRect& rect, int imageIndex,
                                 const TTKCustomImageList& imageList, const TTKXItemInfo& itemInfo) {
    const bool enabled = itemInfo.Enabled != 0;
    const bool pushed = itemInfo.Pushed != 0;
    const bool checked = itemInfo.Selected != 0;
    const bool hot = itemInfo.HoverKind != HoverNone;
    // A state image, when DrawStateImage draws one, replaces everything below.
    if (DrawStateImage(canvas, rect, imageIndex, imageList, itemInfo)) {
        return;
    }
    // A button colour with luminance below 80 selects the dark variants: a silhouette when
    // disabled, and contrast drawing with the dark flag set otherwise.
    const bool dark = Luminance(ButtonColor(itemInfo)) < 80;
    if (!enabled) {
        if (dark) {
            DrawImageSilhouette(canvas, rect, imageList, clBtnShadow, imageIndex);
        } else {
            DrawImageShade(canvas, rect, imageList, false, imageIndex);
        }
        return;
    }
    // Checked or pushed images shift by (1, 1), matching the caption offset.
    if (checked || pushed) {
        DrawImageContrast(canvas, rect.translated(1, 1), imageList, dark, imageIndex);
        return;
    }
    if (hot) {
        // A hot image gets two shade copies at +1 and +2 pixels, then the image itself at its
        // unshifted place on top.
        DrawImageShade(canvas, rect.translated(1, 1), imageList, true, imageIndex);
        DrawImageShade(canvas, rect.translated(2, 2), imageList, true, imageIndex);
        DrawImageContrast(canvas, rect, imageList, dark, imageIndex);
        return;
    }
    // An idle image is drawn in contrast mode for a dark button or a white face, and translucently
    // with value 200 otherwise.
    if (dark || KitShared().WhiteFace) {
        DrawImageContrast(canvas, rect, imageList, dark, imageIndex);
        return;
    }
    DrawImageTranslucent(canvas, rect, imageList, 200, imageIndex);
}

void TTKXStripesTheme::DrawMDIButton(QPainter& canvas, const QRect& rect, int buttonKind,
                                     const TTKXItemInfo& itemInfo) {
    DrawButton(canvas, rect, itemInfo);
    // Only close, minimise and restore kinds get a glyph. Any other kind gets only the button
    // face.
    const int glyph = buttonKind == MdiClose      ? TTKXGlyphList::kClose
                      : buttonKind == MdiMinimize ? TTKXGlyphList::kMinimise
                      : buttonKind == MdiRestore  ? TTKXGlyphList::kRestore
                                                  : -1;
    if (glyph < 0) {
        return;
    }
    // The glyph is centred between left and RightEdge. The vertical term subtracts one extra pixel
    // before halving, which rounds an odd remainder upward. A pushed button moves the glyph by (1,
    // 1).
    QPoint origin((rect.left() + RightEdge(rect) - glyphs_->Width()) / 2,
                  (rect.top() + BottomEdge(rect) - glyphs_->Height() - 1) / 2);
    if (itemInfo.Pushed != 0) {
        origin += QPoint(1, 1);
    }
    glyphs_->Draw(canvas, origin, glyph, clBtnText);
}

void TTKXStripesTheme::DrawPageScrollButton(QPainter& canvas, const QRect& rect, int buttonType, bool hot) {
    const QRect inner = rect.adjusted(1, 1, -1, -1);
    if (hot) {
        FillChecker(canvas, inner, clBtnFace, clBtnHighlight);
    } else {
        FillRectColor(canvas, inner, clBtnFace);
    }
    DrawOctagonColor(canvas, rect, 1, 1, WeightedMixNearest(clWindow, clBtnShadow, 64));
    const QColor face = ToQColor(clBtnFace);
    // After the octagon, all four corner pixels are repainted in face colour, whatever the octagon
    // left there.
    for (const QPoint& corner : {rect.topLeft(), rect.topRight(), rect.bottomLeft(), rect.bottomRight()}) {
        canvas.fillRect(QRect(corner, QSize(1, 1)), face);
    }
    FillPolygonColor(canvas, PageScrollTriangle(rect, buttonType), clBtnText);
}

void TTKXStripesTheme::DrawStatePart(QPainter& canvas, const QRect& rect, int partKind, int flags) {
    // Only check boxes and radio buttons are drawn here; every other part goes to the default
    // theme.
    if (partKind != StatePartCheckBox && partKind != StatePartRadio) {
        TTKXDefaultTheme::DrawStatePart(canvas, rect, partKind, flags);
        return;
    }
    const bool checked = (flags & tsp::Checked) != 0;
    const bool mixed = (flags & tsp::Mixed) != 0;
    const bool disabled = (flags & tsp::Disabled) != 0;
    const bool hot = (flags & tsp::Hot) != 0;
    const bool pressed = (flags & tsp::Pressed) != 0;
    // The outline is button text only for an enabled part that is hot or pressed. The mark is face
    // when disabled, shadow for mixed and button text otherwise.
    const TColor outline = !disabled && (hot || pressed) ? clBtnText : clBtnShadow;
    const TColor mark = disabled ? clBtnFace : mixed ? clBtnShadow : clBtnText;
    const QRect shape = rect.adjusted(1, 1, -1, -1);
    // A disabled part gets no fill. Otherwise pressed wins over hot, and hot over mixed. An idle,
    // non-mixed part keeps whatever lies beneath.
    const auto fill = [&](const QRect& area) {
        if (disabled) {
            return;
        }
        if (pressed) {
            FillPressed(canvas, area);
        } else if (hot) {
            FillHot(canvas, area);
        } else if (mixed) {
            FillChecker(canvas, area, clWindow, clBtnFace);
        }
    };
    if (partKind == StatePartCheckBox) {
        fill(shape);
        QRect frame = shape;
        FrameRectColor(canvas, frame, outline, false);
        // Checked and mixed check boxes both get the tick; the mark colour set at 564 tells them
        // apart.
        if (checked || mixed) {
            FillPolygonColor(canvas, StateTickOutline(rect), mark);
        }
        return;
    }
    // The radio fill is clipped to an ellipse inside `shape`, one pixel smaller on the right and
    // bottom. save/restore drop that clip before the outline is drawn, and the ellipse outline is
    // drawn with no fill (clNone).
    canvas.save();
    QPainterPath round;
    round.addEllipse(QRectF(shape).adjusted(0, 0, -1, -1));
    canvas.setClipPath(round, Qt::IntersectClip);
    fill(shape);
    canvas.restore();
    FillEllipseColor(canvas, shape, clNone, outline);
    // Only a checked radio gets the dot, inset 4 pixels from `rect`. A mixed radio gets the
    // checker fill but no dot.
    if (checked) {
        FillEllipseColor(canvas, rect.adjusted(4, 4, -4, -4), mark, mark);
    }
}

} // namespace quarn
