/*
 * Implements the OfficeXP theme's colour lookup and image drawing. Setup fills colors_ from
 * ComputeOfficeXPColors using the kit's low-colour flag and the screen depth; until it runs, every
 * cache entry is still clNone. Item and button colours are looked up in the cache's state tables,
 * falling back to the view colour when a state leaves the fill unpainted. DrawImage either draws
 * an image list's own state images or makes the state look itself, using a shade, silhouette, tint
 * or contrast effect picked from the item's state and its button colour's luminance. Margins,
 * borders and metrics are passed on to the OfficeXP helper functions.
 */
#include "toolbars/themes/TTKXOfficeXPTheme.h"

#include "toolbars/TKXImages.h"
#include "toolbars/items/TTKCustomImageList.h"
#include "toolbars/themes/TTKXDefaultShapes.h"
#include "toolbars/themes/TTKXNexus.h"
#include "toolbars/themes/TTKXOfficeXPThemeMetrics.h"
#include "toolbars/themes/TTKXOfficeXPThemeParts.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <algorithm>

namespace quarn {
namespace {

constexpr const char* kThemeName = "OfficeXP";

// Low colour forces 8 bits. Without a QGuiApplication, or without a primary screen, 32 bits is
// assumed, so this also works in a process with no GUI.
int ScreenBitsPerPixel() {
    if (KitShared().LowColor) {
        return 8;
    }
    const QScreen* screen = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                                ? QGuiApplication::primaryScreen()
                                : nullptr;
    return screen == nullptr ? 32 : screen->depth();
}

// A list with state lists of its own chooses its images itself; a plain list is worked on by the theme.
bool DrawsItself(const TTKCustomImageList* list) {
    return list != nullptr && (list->CheckedImages() != nullptr || list->DisabledImages() != nullptr ||
                               list->HotImages() != nullptr);
}

// The checks run in priority order: the disabled list for a disabled item, then the hot list for
// an enabled hovered item, then the checked list for a selected item. For example, a hovered
// checked item whose list has both hot and checked lists uses the hot one. The plain list is the
// fallback.
const TTKCustomImageList& StateList(const TTKCustomImageList& list, const TTKXItemInfo& info) {
    if (info.Enabled == 0 && list.DisabledImages() != nullptr) {
        return *list.DisabledImages();
    }
    if (info.Enabled != 0 && info.HoverKind != HoverNone && list.HotImages() != nullptr) {
        return *list.HotImages();
    }
    if (info.Selected != 0 && list.CheckedImages() != nullptr) {
        return *list.CheckedImages();
    }
    return list;
}

void DrawPlainImage(QPainter& canvas, const QRect& rect, const TTKCustomImageList& list, int index) {
    // An index outside the list draws nothing rather than failing.
    if (index < 0 || index >= list.Count()) {
        return;
    }
    const QPixmap image = list.Image(index);
    // The source rectangle is the smaller of the target and the image, so the image is never
    // scaled. It is drawn from the target's top-left corner and cropped to fit.
    canvas.drawPixmap(
        rect.topLeft(), image,
        QRect(0, 0, std::min(rect.width(), image.width()), std::min(rect.height(), image.height())));
}

// Hot, unchecked and either not pushed or the open pop-up's parent: the image lifts off its shadow.
bool LiftsImage(const TTKXItemInfo& info) {
    return info.Enabled != 0 && info.HoverKind == HoverEnabled && info.Selected == 0 &&
           (info.Pushed == 0 || info.IsPopupParent != 0);
}

} // namespace

// The masked view-type bits must equal the pop-up menu type exactly. An item with the ToolbarStyle
// option is drawn as a button even inside a pop-up.
bool IsPopupMenuItem(const TTKXItemInfo& itemInfo) {
    return (itemInfo.ViewType & 0x200F) == tvt::PopupMenu && (itemInfo.ItemOptions & tio::ToolbarStyle) == 0;
}

// The glyph strip is shared among all OfficeXP theme objects and is taken when each theme is
// constructed.
TTKXOfficeXPTheme::TTKXOfficeXPTheme() : glyphs_(AcquireGlyphList()) {}

void TTKXOfficeXPTheme::DrawStripGlyph(QPainter& canvas, const QRect& rect, int index, TColor color) const {
    // Centres the glyph between the rectangle's edges. For example, with left 0, right edge 16 and
    // a glyph 8 wide, x is (0 + 16 - 8) / 2 = 4.
    const QPoint at((rect.left() + RightEdge(rect) - glyphs_->Width()) / 2,
                    (rect.top() + BottomEdge(rect) - glyphs_->Height()) / 2);
    glyphs_->Draw(canvas, at, index, color);
}

void TTKXOfficeXPTheme::Setup() {
    // Recomputes the whole cache. ScreenBitsPerPixel already answers 8 in low colour, but
    // ComputeOfficeXPColors then ignores the depth and returns the symbolic table.
    colors_ = ComputeOfficeXPColors(KitShared().LowColor, ScreenBitsPerPixel());
}

TTKXItemStateColors TTKXOfficeXPTheme::ToolbarStateColors(const TTKXItemInfo& info) const {
    // The five flags are reduced to one of the eight oxs rows of the toolbar item table.
    const int state = OfficeXPToolbarState(info.Enabled != 0, info.HoverKind, info.IsPopupParent != 0,
                                           info.Pushed != 0, info.Selected != 0);
    TTKXItemStateColors colors = colors_.toolbarItems[static_cast<std::size_t>(state)];
    // Both the Toolbar and the ItemsOpaque bits must be set. An opaque item never stays unpainted:
    // a missing fill becomes the toolbar background and a missing frame the button shadow. A
    // selected item always gets the window-frame colour.
    const bool opaque = (info.ViewType & tvt::Toolbar) != 0 && (info.ViewType & tvt::ItemsOpaque) != 0;
    if (opaque) {
        if (colors.fill == clNone) {
            colors.fill = colors_.toolbarBackground;
        }
        if (colors.frame == clNone) {
            colors.frame = clBtnShadow;
        }
        if (info.Selected != 0) {
            colors.frame = clWindowFrame;
        }
    }
    return colors;
}

TTKXItemStateColors TTKXOfficeXPTheme::ItemStateColors(const TTKXItemInfo& info) const {
    // Pop-up menu items use the four-row pop-up table, indexed by enabled state and hover only.
    if (IsPopupMenuItem(info)) {
        return colors_
            .popupItems[static_cast<std::size_t>(OfficeXPPopupState(info.Enabled != 0, info.HoverKind))];
    }
    return ToolbarStateColors(info);
}

void TTKXOfficeXPTheme::PaintFramedBox(QPainter& canvas, QRect rect,
                                       const TTKXItemStateColors& colors) const {
    // The rectangle is a copy, so the frame's inset does not reach the caller, and the fill then
    // covers only the inside of the frame.
    FrameRectColor(canvas, rect, colors.frame, true);
    FillRectColor(canvas, rect, colors.fill);
}

QPoint TTKXOfficeXPTheme::ImageOffset(const TTKXItemInfo& itemInfo,
                                      const TTKCustomImageList* imageList) const {
    // The (-1, -1) offset matches where DrawImage draws a lifted image, so a list with its own
    // state images is never shifted.
    return LiftsImage(itemInfo) && !DrawsItself(imageList) ? QPoint(-1, -1) : QPoint(0, 0);
}

TColor TTKXOfficeXPTheme::ItemColor(const TTKXItemInfo& itemInfo) const {
    const TColor fill = ItemStateColors(itemInfo).fill;
    // A state with no fill, such as the normal row, reports the colour of the view behind it.
    return fill == clNone ? ViewColor(itemInfo.ViewType) : fill;
}

TColor TTKXOfficeXPTheme::ButtonColor(const TTKXItemInfo& itemInfo) const {
    // Unlike ItemColor, this always reads the toolbar table, even for pop-up menu items.
    const TColor fill = ToolbarStateColors(itemInfo).fill;
    return fill == clNone ? ViewColor(itemInfo.ViewType) : fill;
}

TTKXMargins TTKXOfficeXPTheme::ElementMargins(int elementId) const {
    const auto m = OfficeXPElementMargins(elementId);
    return {m[0], m[1], m[2], m[3]};
}

QPoint TTKXOfficeXPTheme::ViewBorder(std::uint32_t viewType) const {
    // The frame width used depends only on the Resizable bit.
    const int frame = FloatingFrameWidth((viewType & tvt::Resizable) != 0);
    const QSize border = OfficeXPViewBorder(viewType, QSize(frame, frame));
    return {border.width(), border.height()};
}

TColor TTKXOfficeXPTheme::ViewColor(std::uint32_t viewType) const {
    return OfficeXPViewColor(viewType, colors_);
}

TTKXMargins TTKXOfficeXPTheme::ViewMargins(std::uint32_t /*viewType*/) const {
    return {};
}

int TTKXOfficeXPTheme::IntegerMetric(int index) const {
    return OfficeXPIntegerMetric(index);
}

bool TTKXOfficeXPTheme::BooleanMetric(int index) const {
    return OfficeXPBooleanMetric(index);
}

void TTKXOfficeXPTheme::DrawImage(QPainter& canvas, const QRect& rect, int imageIndex,
                                  const TTKCustomImageList& imageList, const TTKXItemInfo& itemInfo) {
    // Lists with their own state images get no theme effects; the chosen state list is drawn as it
    // is.
    if (DrawsItself(&imageList)) {
        DrawPlainImage(canvas, rect, StateList(imageList, itemInfo), imageIndex);
        return;
    }
    const int luminance = Luminance(ButtonColor(itemInfo));
    // A button colour with luminance under 80 counts as dark, and several branches below depend on
    // this choice.
    const bool dark = luminance < 80;
    // Disabled items draw as a button-shadow silhouette on a dark button, and as a shade on a
    // light one.
    if (itemInfo.Enabled == 0) {
        if (dark) {
            DrawImageSilhouette(canvas, rect, imageList, clBtnShadow, imageIndex);
        } else {
            DrawImageShade(canvas, rect, imageList, false, imageIndex);
        }
        return;
    }
    if (itemInfo.HoverKind != HoverNone || itemInfo.Pushed != 0 || itemInfo.Selected != 0) {
        // A lifted image gets a shade at (+1, +1) and the image itself at (-1, -1), so the shadow
        // shows 2 pixels down and to the right.
        if (LiftsImage(itemInfo)) {
            DrawImageShade(canvas, rect.translated(1, 1), imageList, false, imageIndex);
            DrawPlainImage(canvas, rect.translated(-1, -1), imageList, imageIndex);
        } else {
            DrawPlainImage(canvas, rect, imageList, imageIndex);
        }
        return;
    }
    // Idle items are tinted toward the window colour only on a light button in full colour without
    // a white face. Dark buttons get the contrast effect, and the remaining cases (low colour or a
    // white face) draw the image plain.
    const TTKXSharedColors& shared = KitShared();
    if (!dark && !shared.LowColor && !shared.WhiteFace) {
        DrawImageTinted(canvas, rect, imageList, 178, clWindow, imageIndex);
    } else if (dark) {
        DrawImageContrast(canvas, rect, imageList, true, imageIndex);
    } else {
        DrawPlainImage(canvas, rect, imageList, imageIndex);
    }
}

void RegisterOfficeXPTheme() {
    TTKXNexus& nexus = TTKXNexus::Instance();
    const std::vector<QString> names = nexus.ThemeNames();
    // The name check keeps repeated calls from adding a second "OfficeXP" record.
    if (std::find(names.begin(), names.end(), QString(kThemeName)) == names.end()) {
        nexus.RegisterTheme(&MakeTheme<TTKXOfficeXPTheme>, kThemeName);
    }
}

} // namespace quarn
