// The Default theme's buttons: item faces, split and drop-down arrows, check marks, chevrons, edit
// frames and buttons, page-scroll and MDI buttons, check boxes and radio buttons.
#include "toolbars/TKXImages.h"
#include "toolbars/items/TTKCustomImageList.h"
#include "toolbars/items/TTKSettings.h"
#include "toolbars/themes/TTKXClassicDraw.h"
#include "toolbars/themes/TTKXDefaultShapes.h"
#include "toolbars/themes/TTKXDefaultTheme.h"
#include "toolbars/themes/TTKXNexus.h"
#include "toolbars/themes/TTKXThemePaint.h"

#include <QPainter>

namespace quarn {
namespace {

bool Hot(const TTKXItemInfo& info) {
    // Any hover kind counts, including on disabled items.
    return info.HoverKind != HoverNone;
}

// The "TOOLBAR" style's button part for the item's split part, and its state.
int ToolbarStylePart(const TTKXItemInfo& info) {
    // The "TOOLBAR" part number: 3 for a split main part, 4 for a split arrow, 2 for an item with
    // a submenu, 1 otherwise.
    if (info.ComboPart == SplitMain) {
        return 3;
    }
    if (info.ComboPart == SplitArrow) {
        return 4;
    }
    return (info.ItemOptions & tio::HasSubmenu) != 0 ? 2 : 1;
}

int ToolbarStyleState(const TTKXItemInfo& info) {
    // The checks go in order: disabled, then pushed, then checked, then plain. A disabled hot item
    // gets 2, the same as an enabled hot one. Example: an enabled, checked, hovered item gives 6.
    if (info.Enabled == 0) {
        return Hot(info) ? 2 : 4;
    }
    if (info.Pushed != 0) {
        return 3;
    }
    if (info.Selected != 0) {
        return Hot(info) ? 6 : 5;
    }
    return Hot(info) ? 2 : 1;
}

// A triangle in the colour, or embossed (highlight one pixel down-right under the shadow) when disabled.
void DrawTriangle(QPainter& canvas, const std::array<QPoint, 3>& points, bool enabled, TColor color) {
    if (!enabled) {
        // The highlight is filled first, one pixel down-right, and the shadow covers it except
        // along that offset.
        const std::array<QPoint, 3> shifted{points[0] + QPoint(1, 1), points[1] + QPoint(1, 1),
                                            points[2] + QPoint(1, 1)};
        FillPolygonColor(canvas, shifted, clBtnHighlight);
        FillPolygonColor(canvas, points, clBtnShadow);
        return;
    }
    FillPolygonColor(canvas, points, color);
}

} // namespace

void TTKXDefaultTheme::DrawButton(QPainter& canvas, const QRect& rect, const TTKXItemInfo& itemInfo) {
    const TTKXSharedColors& shared = KitShared();
    const bool menuBar = IsMenuBar(itemInfo.ViewType);
    const bool opaque = ItemsOpaque(itemInfo.ViewType);
    const bool design = (itemInfo.ItemOptions & tio::DesignMode) != 0;
    const bool enabled = itemInfo.Enabled != 0;
    const bool pushed = itemInfo.Pushed != 0;
    const bool checked = itemInfo.Selected != 0;
    const bool hot = enabled && Hot(itemInfo);

    // Three paths: the toolbar style when one exists and this is not a menu bar; a highlight fill
    // alone for flat-menu menu bars; otherwise hand-drawn classic edges. Only the classic path
    // requires the item to be enabled to count as hot.
    if (const TThemeData* toolbar = menuBar ? nullptr : StyleFor(TThemedElement::teToolBar)) {
        if (opaque || design) {
            // Opaque or design-mode items get a toolbar-coloured face and shadow frame under the
            // themed part.
            QRect frame = rect;
            FillRectColor(canvas, frame, shared.ToolbarColor);
            FrameRectColor(canvas, frame, clBtnShadow, false);
        }
        DrawThemeBackground(*toolbar, canvas, ToolbarStylePart(itemInfo), ToolbarStyleState(itemInfo), rect);
        if (itemInfo.ComboPart == SplitArrow) {
            DrawDropDownArrow(canvas, rect, itemInfo);
        }
        return;
    }

    if (menuBar && shared.FlatMenus) {
        // Uses Hot directly, so a hovered disabled menu-bar item is highlighted as well.
        if (pushed || checked || Hot(itemInfo)) {
            FillRectColor(canvas, rect, clHighlight);
        }
        return;
    }
    if (shared.FlatMenus && (pushed || checked || hot)) {
        FillRectColor(canvas, rect, shared.ToolbarColor);
    }
    QRect face = rect;
    if (opaque) {
        int flags = BF_RECT | BF_MIDDLE | BF_ADJUST;
        // The raised 3-D look appears only when hot and neither pushed nor checked. Otherwise the
        // edge is flat. BF_ADJUST shrinks face, so the checker below covers only the inside.
        if (!(hot && !pushed && !checked)) {
            flags |= BF_FLAT;
        }
        DrawEdge(canvas, face, EDGE_RAISED, flags);
        // A checked item at rest shows the checker pattern instead of a plain face.
        if (checked && enabled && !hot) {
            FillChecker(canvas, face, shared.ToolbarColor, clBtnHighlight);
        }
    } else if (pushed || checked) {
        // Transparent views draw an edge only for pushed, checked, hot or design items. A pushed
        // or checked item gets a sunken edge, and a checked one gets the checker only at rest.
        DrawEdge(canvas, face, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
        if (checked && !pushed && !hot) {
            FillChecker(canvas, face, shared.ToolbarColor, clBtnHighlight);
        }
    } else if (hot || design) {
        DrawEdge(canvas, face, BDR_RAISEDINNER, BF_RECT | BF_ADJUST);
    }
    if (itemInfo.ComboPart == SplitArrow) {
        // The arrow sits in the part less a pixel on each side.
        DrawDropDownArrow(canvas, rect.adjusted(1, 0, -1, 0), itemInfo);
    }
}

void TTKXDefaultTheme::DrawDropDownArrow(QPainter& canvas, const QRect& rect, const TTKXItemInfo& itemInfo) {
    QRect place = rect;
    // Pushed or checked contents shift by (1,1), except in a split arrow part, where the part's
    // own edge already shows the state.
    if ((itemInfo.Pushed != 0 || itemInfo.Selected != 0) && itemInfo.ComboPart != SplitArrow) {
        place.translate(1, 1);
    }
    const bool toolbarStyle = (itemInfo.ItemOptions & tio::ToolbarStyle) != 0;
    // Toolbar-style items use the button text colour; popup items use the shared popup text
    // colour.
    const TColor color = toolbarStyle ? clBtnText : KitShared().PopupTextColor;
    DrawTriangle(canvas, DropDownTriangle(place, itemInfo.IsVertical != 0), itemInfo.Enabled != 0, color);
}

void TTKXDefaultTheme::DrawCheckMark(QPainter& canvas, const QRect& rect, const TTKXItemInfo& itemInfo) {
    const bool enabled = itemInfo.Enabled != 0;
    DrawPolylineColor(canvas, CheckMarkOutline(rect), enabled ? clBtnText : clGrayText);
    // A disabled check mark is a single grey outline with no highlight line.
    if (enabled) {
        DrawPolylineColor(canvas, CheckMarkHighlight(rect), clBtnHighlight);
    }
}

void TTKXDefaultTheme::DrawChevron(QPainter& canvas, const QRect& rect, const TTKXItemInfo& itemInfo) {
    DrawButton(canvas, rect, itemInfo);
    const bool vertical = itemInfo.IsVertical != 0;
    QPoint origin = ChevronGlyphOrigin(rect, vertical);
    // The glyph moves with the pressed face.
    if (itemInfo.Pushed != 0) {
        origin += QPoint(1, 1);
    }
    const TTKXRowGlyph& glyph = ChevronGlyph(vertical);
    if (itemInfo.Enabled != 0) {
        DrawRowGlyph(canvas, glyph, origin, clBtnText);
        return;
    }
    // The embossed copy sits only one pixel lower, not diagonal as in DrawTriangle.
    DrawRowGlyph(canvas, glyph, origin + QPoint(0, 1), clBtnHighlight);
    DrawRowGlyph(canvas, glyph, origin, clBtnShadow);
}

void TTKXDefaultTheme::DrawItemFrame(QPainter& canvas, const QRect& rect, const TTKXItemInfo& itemInfo) {
    const TTKXSharedColors& shared = KitShared();
    const bool opaque = ItemsOpaque(itemInfo.ViewType);
    // Design mode counts as active, so its frame always shows.
    const bool active = itemInfo.Pushed != 0 || itemInfo.Selected != 0 || Hot(itemInfo) ||
                        (itemInfo.ItemOptions & tio::DesignMode) != 0;
    QRect frame = rect;
    if (UsesStyles()) {
        // With styles, the outer frame, the combo background when active, and an inner
        // window-coloured frame are drawn in that order.
        FrameRectColor(canvas, frame, opaque ? clBtnShadow : shared.ToolbarColor, true);
        const TThemeData* combo = StyleFor(TThemedElement::teComboBox);
        if (active && combo != nullptr) {
            DrawThemeBackground(*combo, canvas, 0, 0, frame);
        }
        FrameRectColor(canvas, frame, clWindow, true);
        return;
    }
    if (opaque) {
        // Opaque views get a full sunken edge when active and a flat sunken line at rest.
        DrawEdge(canvas, frame, active ? EDGE_SUNKEN : BDR_SUNKENOUTER,
                 BF_RECT | BF_ADJUST | (active ? 0 : BF_FLAT));
        return;
    }
    if (active) {
        DrawEdge(canvas, frame, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
    } else {
        FrameRectColor(canvas, frame, shared.ToolbarColor, true);
    }
    FrameRectColor(canvas, frame, clWindow, true);
}

TTKXDefaultTheme::TTKXEditAreas TTKXDefaultTheme::EditAreas(const QRect& rect,
                                                            const TTKXEditInfo& editInfo) const {
    // inner is rect less the edit frame width on each side. The text area loses each button's
    // width less 2. Example: a 100-wide rect with inset 2 gives inner x 2..97, and a 16-wide right
    // button ends the text at 97-14 = 83.
    const int inset = IntegerMetric(tim::EditFrameWidth);
    const QRect inner = rect.adjusted(inset, inset, -inset, -inset);
    QRect text = inner;
    if (editInfo.LeftBtnWidth > 0) {
        text.setLeft(text.left() + editInfo.LeftBtnWidth - 2);
    }
    if (editInfo.RightBtnWidth > 0) {
        text.setRight(text.right() - (editInfo.RightBtnWidth - 2));
    }
    return {inner, text};
}

void TTKXDefaultTheme::DrawEditRightButton(QPainter& canvas, const QRect& inner, const TTKXItemInfo& itemInfo,
                                           const TTKXEditInfo& editInfo) {
    // Nothing is drawn without a right button.
    if (editInfo.RightBtnWidth <= 0) {
        return;
    }
    const QRect button(RightEdge(inner) - editInfo.RightBtnWidth, inner.top(), editInfo.RightBtnWidth,
                       inner.height());
    DrawEditButton(canvas, button, 0, editInfo.RightBtnState, itemInfo);
}

void TTKXDefaultTheme::DrawEditButtonArrow(QPainter& canvas, const QRect& button, int buttonState,
                                           const TTKXItemInfo& itemInfo) {
    TTKXItemInfo arrowInfo = itemInfo;
    // Button state overrides the item's state. A disabled button disables the arrow, and a pressed
    // button pushes it, shifting it by (1,1). Selected is cleared so a checked item does not shift
    // its arrow.
    arrowInfo.Enabled = (buttonState & teb::Disabled) != 0 ? 0 : itemInfo.Enabled;
    arrowInfo.Pushed = (buttonState & teb::Pressed) != 0 ? 1 : 0;
    arrowInfo.Selected = 0;
    DrawDropDownArrow(canvas, button, arrowInfo);
}

void TTKXDefaultTheme::DrawEditFrame(QPainter& canvas, const QRect& rect, const TTKXItemInfo& itemInfo,
                                     const TTKXEditInfo& editInfo) {
    DrawItemFrame(canvas, rect, itemInfo);
    const TTKXEditAreas areas = EditAreas(rect, editInfo);
    // A disabled edit keeps whatever the frame drew behind the text.
    if (itemInfo.Enabled != 0) {
        FillRectColor(canvas, areas.text, clWindow);
    }
    DrawEditRightButton(canvas, areas.inner, itemInfo, editInfo);
}

void TTKXDefaultTheme::DrawEditButton(QPainter& canvas, const QRect& rect, int /*buttonType*/,
                                      int buttonState, const TTKXItemInfo& itemInfo) {
    const bool disabled = (buttonState & teb::Disabled) != 0;
    const bool hot = (buttonState & teb::Hot) != 0;
    const bool pressed = (buttonState & teb::Pressed) != 0;
    if (const TThemeData* combo = StyleFor(TThemedElement::teComboBox)) {
        // Priority order: disabled, then pressed, then hot, then normal. A hot button is drawn one
        // pixel larger on every side.
        const int state = disabled ? 4 : pressed ? 3 : hot ? 2 : 1;
        DrawThemeBackground(*combo, canvas, 1, state, hot ? rect.adjusted(-1, -1, 1, 1) : rect);
        return;
    }
    const TColor toolbarColor = KitShared().ToolbarColor;
    // The classic button starts 2 pixels in from the text, with a vertical separator line at
    // left+1.
    QRect button = rect.adjusted(2, 0, 0, 0);
    const QPoint lineTop(rect.left() + 1, rect.top());
    const QPoint lineEnd(rect.left() + 1, BottomEdge(rect));
    if (!disabled) {
        // Hot or pressed: an edge, then a toolbar-coloured fill inside it, and the separator in
        // the same colour. At rest, opaque views get a shadow separator and transparent views a
        // window-coloured frame and separator. Both at-rest cases shrink the arrow's area by 1. A
        // disabled button gets the arrow only.
        if (pressed || hot) {
            DrawEdge(canvas, button, pressed ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT | BF_ADJUST);
            FillRectColor(canvas, button, toolbarColor);
            DrawLineColor(canvas, lineTop, lineEnd, toolbarColor);
        } else if (ItemsOpaque(itemInfo.ViewType)) {
            DrawLineColor(canvas, lineTop, lineEnd, clBtnShadow);
            button.adjust(1, 1, -1, -1);
        } else {
            QRect frame = button;
            FrameRectColor(canvas, frame, clWindow, false);
            DrawLineColor(canvas, lineTop, lineEnd, clWindow);
            button.adjust(1, 1, -1, -1);
        }
    }
    DrawEditButtonArrow(canvas, button, buttonState, itemInfo);
}

void TTKXDefaultTheme::DrawPageScrollButton(QPainter& canvas, const QRect& rect, int buttonType, bool hot) {
    if (const TThemeData* toolbar = StyleFor(TThemedElement::teToolBar)) {
        // Hot uses state 3, otherwise 2.
        DrawThemeBackground(*toolbar, canvas, 1, hot ? 3 : 2, rect);
        // Always the button text colour: whatever pen the canvas holds may be the face's own colour.
        FillPolygonColor(canvas, PageScrollTriangle(rect, buttonType), clBtnText);
        return;
    }
    static constexpr int kScrollKinds[] = {DFCS_SCROLLUP, DFCS_SCROLLDOWN, DFCS_SCROLLLEFT, DFCS_SCROLLRIGHT};
    // buttonType 1..4 chooses up, down, left or right. Out-of-range values are clamped, so 0 gives
    // up and 7 gives right. Hot adds the flat flag.
    const int kind = kScrollKinds[std::clamp(buttonType, 1, 4) - 1];
    DrawFrameControl(canvas, rect, DFC_SCROLL, kind | (hot ? DFCS_FLAT : 0));
}

void TTKXDefaultTheme::DrawMDIButton(QPainter& canvas, const QRect& rect, int buttonKind,
                                     const TTKXItemInfo& itemInfo) {
    const bool pushed = itemInfo.Pushed != 0;
    if (const TThemeData* window = StyleFor(TThemedElement::teWindow)) {
        // Window parts for close, minimise and restore; any other kind gets part 0. State 3 for
        // pushed, 2 for hot, 1 otherwise.
        const int part = buttonKind == MdiClose      ? 20
                         : buttonKind == MdiMinimize ? 16
                         : buttonKind == MdiRestore  ? 22
                                                     : 0;
        DrawThemeBackground(*window, canvas, part, pushed ? 3 : Hot(itemInfo) ? 2 : 1, rect);
        return;
    }
    // buttonKind goes straight into the caption state bits, and pushed adds DFCS_PUSHED.
    DrawFrameControl(canvas, rect, DFC_CAPTION, buttonKind | (pushed ? DFCS_PUSHED : 0));
}

void TTKXDefaultTheme::DrawStatePart(QPainter& canvas, const QRect& rect, int partKind, int flags) {
    // Only check boxes and radio buttons are drawn; any other part draws nothing.
    if (partKind != StatePartCheckBox && partKind != StatePartRadio) {
        return;
    }
    const bool checked = (flags & tsp::Checked) != 0;
    // Mixed applies only to check boxes.
    const bool mixed = (flags & tsp::Mixed) != 0 && partKind == StatePartCheckBox;
    const bool disabled = (flags & tsp::Disabled) != 0;
    const bool hot = (flags & tsp::Hot) != 0;
    const bool pressed = (flags & tsp::Pressed) != 0;
    if (const TThemeData* button = StyleFor(TThemedElement::teButton)) {
        // The state is base plus offset. Base: mixed 9, checked 5, clear 1. Offset: disabled 3,
        // pressed 2, hot 1. Example: a checked, pressed box gives 5+2 = 7. Check boxes use part 3
        // and radios part 2.
        const int base = mixed ? 9 : checked ? 5 : 1;
        const int offset = disabled ? 3 : pressed ? 2 : hot ? 1 : 0;
        DrawThemeBackground(*button, canvas, partKind == StatePartCheckBox ? 3 : 2, base + offset, rect);
        return;
    }
    // Enabled hot or pressed parts use the classic frame control. Mixed sets both the three-state
    // and checked bits.
    if (!disabled && (hot || pressed)) {
        int state = partKind == StatePartCheckBox ? DFCS_BUTTONCHECK : DFCS_BUTTONRADIO;
        if (checked) {
            state |= DFCS_CHECKED;
        }
        if (mixed) {
            state |= DFCS_BUTTON3STATE | DFCS_CHECKED;
        }
        if (pressed) {
            state |= DFCS_PUSHED;
        }
        DrawFrameControl(canvas, rect, DFC_BUTTON, state);
        return;
    }
    // Parts at rest, or disabled, are drawn by hand. Disabled parts get the button face colour.
    const TColor face = disabled || pressed ? clBtnFace : clWindow;
    if (partKind == StatePartCheckBox) {
        QRect box = rect.adjusted(1, 1, -1, -1);
        FrameRectColor(canvas, box, clBtnShadow, true);
        // An enabled mixed box gets a window/face checker instead of a plain fill.
        if (mixed && !disabled && !pressed) {
            FillChecker(canvas, box, clWindow, clBtnFace);
        } else {
            FillRectColor(canvas, box, face);
        }
        if (checked || mixed) {
            // The mark is grey when disabled, shadow-coloured when mixed, and text-coloured when
            // checked.
            const TColor mark = disabled ? clGrayText : mixed ? clBtnShadow : clBtnText;
            FillPolygonColor(canvas, StateTickOutline(rect), mark);
        }
        return;
    }
    // The circle's box is inset 2 px on the left and 1 px at the top, and is 3 px narrower and
    // shorter. Antialiasing is off for crisp pixel edges, and radii of nearly half the size make
    // the rounded rect a circle. The dot is inset 3 px more on each side.
    const QRect round(rect.left() + 2, rect.top() + 1, rect.width() - 3, rect.height() - 3);
    canvas.save();
    canvas.setRenderHint(QPainter::Antialiasing, false);
    canvas.setPen(QPen(ToQColor(clBtnShadow), 0));
    canvas.setBrush(ToQColor(face));
    canvas.drawRoundedRect(round.adjusted(0, 0, -1, -1), (round.width() - 2) / 2.0,
                           (round.height() - 2) / 2.0);
    canvas.restore();
    if (checked) {
        FillEllipseColor(canvas, round.adjusted(3, 3, -3, -3), clBtnText, clBtnText);
    }
}

bool TTKXDefaultTheme::DrawStateImage(QPainter& canvas, const QRect& rect, int imageIndex,
                                      const TTKCustomImageList& imageList, const TTKXItemInfo& itemInfo) {
    // A list with images of its own for the states draws the one for the item's state.
    const bool checked = itemInfo.Selected != 0;
    // Disabled, checked and hot select their own lists, in that order. The normal state has no
    // list here.
    const TTKCustomImageList* stateList = itemInfo.Enabled == 0 ? imageList.DisabledImages()
                                          : checked             ? imageList.CheckedImages()
                                          : Hot(itemInfo)       ? imageList.HotImages()
                                                                : nullptr;
    // Returns false so DrawImage falls back to the main list when the state list is missing or
    // lacks the index.
    if (stateList == nullptr || imageIndex >= stateList->Count()) {
        return false;
    }
    const QRect place = (itemInfo.Pushed != 0 || checked) ? rect.translated(1, 1) : rect;
    canvas.drawPixmap(place.topLeft(), stateList->Image(imageIndex));
    return true;
}

void TTKXDefaultTheme::DrawImage(QPainter& canvas, const QRect& rect, int imageIndex,
                                 const TTKCustomImageList& imageList, const TTKXItemInfo& itemInfo) {
    const bool enabled = itemInfo.Enabled != 0;
    const bool pushed = itemInfo.Pushed != 0;
    const bool checked = itemInfo.Selected != 0;
    const bool hot = Hot(itemInfo);
    // A dedicated state image wins over every drawing below.
    if (DrawStateImage(canvas, rect, imageIndex, imageList, itemInfo)) {
        return;
    }
    const QRect place = (pushed || checked) ? rect.translated(1, 1) : rect;

    const TTKXSharedColors& shared = KitShared();
    const bool popupItem =
        (itemInfo.ViewType & tvt::Popup) != 0 && (itemInfo.ItemOptions & tio::ToolbarStyle) == 0;
    // The plain path applies when styles are off, or for popup items in menus that are not flat.
    // Enabled images are drawn as is and disabled ones shaded.
    const bool plain = !UsesStyles() || (popupItem && !shared.FlatMenus);
    if (plain) {
        if (enabled) {
            canvas.drawPixmap(place.topLeft(), imageList.Image(imageIndex));
        } else {
            DrawImageShade(canvas, place, imageList, false, imageIndex);
        }
        return;
    }
    if (!enabled) {
        DrawImageShade(canvas, place, imageList, false, imageIndex);
        return;
    }
    const bool normalState = !hot && !pushed && !checked;
    // A face with luminance below 80 counts as dark and always gets the full image.
    const bool dark = Luminance(ButtonColor(itemInfo)) < 80;
    // At rest on a light face, unless low colour or white is set, the image is drawn tinted with
    // the window colour. Hot, pushed or checked images are drawn in full.
    if (normalState && !dark && !shared.LowColorOrWhite) {
        DrawImageTinted(canvas, place, imageList, 178, clWindow, imageIndex);
        return;
    }
    canvas.drawPixmap(place.topLeft(), imageList.Image(imageIndex));
}

} // namespace quarn
