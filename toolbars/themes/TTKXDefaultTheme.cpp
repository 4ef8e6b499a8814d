/*
 * Answers the toolbar kit's questions for the Default theme: colours, view borders, margins, and
 * integer or boolean metrics. Whether visual styles are in use is read from the kit's shared state
 * through BooleanMetric. StyleFor asks the nexus for a style handle only then, and otherwise each
 * answer falls back to fixed classic values. ViewColor sends pop-up, chevron and list-box views
 * through PopupViewColor first, and ItemColor and ButtonColor fall back to ViewColor.
 */
#include "toolbars/themes/TTKXDefaultTheme.h"

#include "controls/UxTheme.h"
#include "toolbars/themes/TTKXNexus.h"

namespace quarn {
namespace {

// The distances between a 100 x 100 rectangle and the content rectangle the style leaves in it.
TTKXMargins ContentMargins(const TThemeData& style, int part, int state) {
    // Qt puts right() and bottom() of QRect(0,0,100,100) at 99. The content rectangle's edges are
    // inclusive in the same way, so the differences are pixel counts, returned as left, right,
    // top, bottom.
    const QRect bounds(0, 0, 100, 100);
    const QRect content = GetThemeBackgroundContentRect(style, part, state, bounds);
    return {content.left() - bounds.left(), bounds.right() - content.right(), content.top() - bounds.top(),
            bounds.bottom() - content.bottom()};
}

} // namespace

const TThemeData* TTKXDefaultTheme::StyleFor(TThemedElement element) const {
    // Without visual styles no handle is looked up, so every caller takes its classic branch.
    if (!UsesStyles()) {
        return nullptr;
    }
    return TTKXNexus::Instance().StyleHandle(element);
}

QPoint TTKXDefaultTheme::ImageOffset(const TTKXItemInfo& itemInfo,
                                     const TTKCustomImageList* /*imageList*/) const {
    // Selected carries the item's checked state, so the image moves one pixel down-right both when
    // pressed and when checked.
    return (itemInfo.Pushed != 0 || itemInfo.Selected != 0) ? QPoint(1, 1) : QPoint(0, 0);
}

TColor TTKXDefaultTheme::ItemColor(const TTKXItemInfo& itemInfo) const {
    // Only true pop-up menu items count here; a toolbar-styled item inside a pop-up keeps the view
    // colour.
    const bool popupItem =
        itemInfo.ViewType == tvt::PopupMenu && (itemInfo.ItemOptions & tio::ToolbarStyle) == 0;
    // With visual styles the styled layer paints the hover, so the classic highlight colour
    // applies only without them.
    if (popupItem && itemInfo.HoverKind != HoverNone && !UsesStyles()) {
        return clHighlight;
    }
    return ViewColor(itemInfo.ViewType);
}

TColor TTKXDefaultTheme::ButtonColor(const TTKXItemInfo& itemInfo) const {
    // Only a hovered menu-bar button under flat menus gets the highlight colour; every other case
    // uses the view colour.
    if (itemInfo.ViewType == tvt::MenuBar && KitShared().FlatMenus && itemInfo.HoverKind != HoverNone) {
        return clHighlight;
    }
    return ViewColor(itemInfo.ViewType);
}

TTKXMargins TTKXDefaultTheme::ElementMargins(int elementId) const {
    // Styled margins are measured from the style's content rectangle for the given part and state.
    // Without a handle the fixed classic margins are returned.
    if (elementId == ElementButton) {
        if (const TThemeData* toolbar = StyleFor(TThemedElement::teToolBar)) {
            return ContentMargins(*toolbar, 1, 2);
        }
        return {2, 2, 2, 2};
    }
    if (elementId == ElementStatusPanel) {
        if (const TThemeData* status = StyleFor(TThemedElement::teStatus)) {
            return ContentMargins(*status, 1, 0);
        }
        return {1, 3, 1, 1};
    }
    // Any other element id gets a default-constructed margin record.
    return {};
}

QPoint TTKXDefaultTheme::ViewBorder(std::uint32_t viewType) const {
    // Floating is tested first, so a floating toolbar or panel takes the frame width rather than
    // 2.
    if ((viewType & tvt::Floating) != 0) {
        const int frame = FloatingFrameWidth((viewType & tvt::Resizable) != 0);
        return {frame, frame};
    }
    if ((viewType & (tvt::Toolbar | tvt::Panel)) != 0) {
        return {2, 2};
    }
    if ((viewType & tvt::Popup) != 0) {
        // Only the low 16 bits are compared, so a list box gets a one-pixel border whatever higher
        // flags it carries. Other pop-ups get 3.
        return (viewType & 0xFFFF) == tvt::ListBox ? QPoint(1, 1) : QPoint(3, 3);
    }
    return {0, 0};
}

std::optional<TColor> TTKXDefaultTheme::PopupViewColor(std::uint32_t viewType) {
    // Only the bits the mask keeps are compared, so these views match whatever other flags they
    // carry.
    const std::uint32_t kind = viewType & 0xF00F;
    if (kind == tvt::PopupMenu || kind == tvt::ChevronMenu) {
        return KitShared().PopupColor;
    }
    if (kind == tvt::ListBox) {
        return clWindow;
    }
    return std::nullopt;
}

TColor TTKXDefaultTheme::ViewColor(std::uint32_t viewType) const {
    // Pop-up kinds return early. A panel gets the toolbar colour mixed toward the window colour
    // with weight 64, and any other view gets the toolbar colour itself.
    if (const std::optional<TColor> popup = PopupViewColor(viewType)) {
        return *popup;
    }
    const TTKXSharedColors& shared = KitShared();
    if ((viewType & tvt::Panel) != 0) {
        return WeightedMixNearest(shared.ToolbarColor, clWindow, 64);
    }
    return shared.ToolbarColor;
}

TTKXMargins TTKXDefaultTheme::ViewMargins(std::uint32_t viewType) const {
    // Only a view flagged both Toolbar and Floating gets margins; docked toolbars and floating
    // panels get none.
    if ((viewType & tvt::Toolbar) != 0 && (viewType & tvt::Floating) != 0) {
        return {4, 4, 2, 1};
    }
    return {};
}

int TTKXDefaultTheme::IntegerMetric(int index) const {
    switch (index) {
    case tim::SplitBtnWidth:
        // The visual-style layer answers no part sizes; its split arrow is drawn in the classic width.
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
    case tim::MenuSeparatorSize:
        // -1 is the "not known" answer, so the separator viewer then measures as the plain
        // separator does.
        return -1;
    case tim::MenuMdiDW:
        return 2;
    case tim::MenuMdiDH:
        return 4;
    case 40:
        return 6;
    case tim::EditFrameWidth:
        return 2;
    case tim::EditTextMarginHorz:
        return 2;
    case tim::EditTextMarginVert:
        return 1;
    case tim::EditButtonSpace:
        return 4;
    case tim::EditMenuMiddleWidth:
        return 13;
    // Every index not listed answers -1, which callers such as Metric clamp to zero room.
    default:
        return -1;
    }
}

bool TTKXDefaultTheme::BooleanMetric(int index) const {
    // Only the visual-styles query is answered: it mirrors StylesOpen in the shared state, and
    // every other boolean metric is false.
    if (index == tbm::UsesVisualStyles) {
        return KitShared().StylesOpen;
    }
    return false;
}

} // namespace quarn
