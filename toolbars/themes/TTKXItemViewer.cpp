/*
 * Provides the themed item viewers for plain, separator and chevron items: each measures itself
 * from the current theme's integer metrics and paints by passing a TTKXItemInfo record to the
 * theme's draw calls. ThemedItemInfo builds that record from a viewer's state: the view type found
 * by ContainerViewType, enabled, hot, pushed, checked, image size, orientation and open submenu.
 * The edit viewer reuses the record too. Button-styled items are laid out as toolbar buttons with
 * an optional split or drop-down arrow part, and the others as pop-up menu rows with an image
 * column, caption, shortcut and right margin. MeasureSize raises its result to a themed item's
 * minimum width and height.
 */
#include "toolbars/themes/TTKXItemViewer.h"

#include "toolbars/items/TTKCommon.h"
#include "toolbars/items/TTKCustomItem.h"
#include "toolbars/items/TTKSettings.h"
#include "toolbars/items/TTKView.h"
#include "toolbars/themes/TTKXItems.h"
#include "toolbars/themes/TTKXNexus.h"

#include <QFontMetrics>
#include <QPainter>
#include <QWidget>
#include <algorithm>

namespace quarn {
namespace {

int MulDiv(int a, int b, int c) {
    // Rounds to the nearest integer by adding c/2 before dividing, and widens to long long so a*b
    // cannot overflow an int. A zero divisor gives 0. Example: MulDiv(10,3,4) = (30+2)/4 = 8.
    return c == 0 ? 0 : static_cast<int>((static_cast<long long>(a) * b + c / 2) / c);
}

// The image size assumed when the viewer has no image list.
constexpr int kMenuImageSize = 16;

} // namespace

std::uint32_t ContainerViewType(const TTKView& view) {
    // Walks from the view's window up through its parents, and the first non-zero view type wins.
    for (QWidget* window = view.Window(); window != nullptr; window = window->parentWidget()) {
        if (const std::uint32_t type = GetViewType(window); type != 0) {
            return type;
        }
    }
    // With no type found, the type is chosen by whether the view is a pop-up.
    return view.IsPopup() ? tvt::PopupMenu : tvt::NormalToolbar;
}

std::unique_ptr<TTKItemViewer> TTKXItemViewer::Create(TTKView& view, TTKCustomItem& item) {
    auto viewer = std::make_unique<TTKXItemViewer>(view, item);
    viewer->SetClass(&TTKXItemViewer::Create);
    return viewer;
}

const TTKXCustomItem* TTKXItemViewer::ThemedItem() const {
    // Null when the item is not a themed item; callers then use auto layout, no minimum size and
    // no callbacks.
    return qobject_cast<const TTKXCustomItem*>(&Item());
}

bool TTKXItemViewer::IsSplit() const {
    // A split item needs both a submenu and the combo style bit.
    return HasSubmenu() && (Item().StyleBits() & tbis::Combo) != 0;
}

bool TTKXItemViewer::ShowsDropdownArrow() const {
    // Split items never show the separate drop-down arrow, since their arrow part takes its place.
    return HasSubmenu() && !IsSplit() && HasOption(Item().EffectiveOptions(), tboDropdownArrow);
}

bool TTKXItemViewer::IsGlyphTop() const {
    const TTKXCustomItem* item = ThemedItem();
    const TTKXItemLayout layout = item != nullptr ? item->Layout() : tbxlAuto;
    // An explicit layout on a themed item overrides both the option and the orientation.
    if (layout != tbxlAuto) {
        return layout == tbxlGlyphTop;
    }
    // In auto layout the image goes above the caption on request, or on any vertical view.
    return HasOption(Item().EffectiveOptions(), tboImageAboveCaption) ||
           View().Orientation() == TTKOrientation::Vertical;
}

bool TTKXItemViewer::IsRotated() const {
    const TTKXCustomItem* item = ThemedItem();
    const bool explicitLayout = item != nullptr && item->Layout() != tbxlAuto;
    const TTKItemOptions options = Item().EffectiveOptions();
    // Rotation needs a button-styled item on a vertical view, in auto layout, with neither
    // image-above nor no-rotation set. A rotated caption swaps text width and height in
    // MeasureSize.
    return ButtonStyled() && View().Orientation() == TTKOrientation::Vertical && !explicitLayout &&
           !HasOption(options, tboImageAboveCaption) && !HasOption(options, tboNoRotation);
}

QFont ThemedCaptionFont(TTKItemViewer& viewer, int state) {
    QFont font = viewer.View().ViewFont();
    const auto* item = qobject_cast<const TTKXCustomItem*>(&viewer.Item());
    if (item != nullptr && item->FontSize() != tbxfNormal) {
        // Smaller scales by 7/8 and larger by 9/8. Example: a 16-pixel font becomes 14 or 18
        // pixels, and an 8-point font becomes 7 or 9 points.
        const int eighths = item->FontSize() == tbxfSmaller ? 7 : 9;
        // A font set in pixels reports pixelSize > 0, so the font keeps its own unit. A scaled
        // pixel size is rounded down but never goes below 1.
        if (font.pixelSize() > 0) {
            font.setPixelSize(std::max(1, font.pixelSize() * eighths / 8));
        } else {
            font.setPointSizeF(font.pointSizeF() * eighths / 8.0);
        }
    }
    if (HasOption(viewer.Item().EffectiveOptions(), tboDefault)) {
        font.setBold(true);
    }
    // The item's callback sees the font last, after the size and bold changes, and may change it
    // in place.
    if (item != nullptr && item->OnAdjustFont) {
        item->OnAdjustFont(&viewer.Item(), &viewer, state, font);
    }
    return font;
}

QFont TTKXItemViewer::CaptionFont(int state) {
    return ThemedCaptionFont(*this, state);
}

int ThemedImageColumnWidth(const TTKItemViewer& viewer, const QFontMetrics& metrics) {
    const int m = CurrentTheme().IntegerMetric(tim::ImageTextSpace);
    const TTKCustomImageList* images = viewer.ImageList();
    const int imageWidth = images != nullptr ? images->Width() : kMenuImageSize;
    const int imageHeight = images != nullptr ? images->Height() : kMenuImageSize;
    // The row is as tall as the text or the image, whichever is taller, each with the metric on
    // both sides, and the column keeps the image cell's aspect ratio at that height. Example:
    // metric 2, 16x16 images and text height 13 give row max(17,20) = 20 and width
    // MulDiv(20,20,20) = 20; text height 24 gives a row and width of 28.
    const int rowHeight = std::max(metrics.height() + 2 * m, imageHeight + 2 * m);
    return MulDiv(rowHeight, imageWidth + 2 * m, imageHeight + 2 * m);
}

int TTKXItemViewer::ImageColumnWidth(const QFontMetrics& metrics) const {
    return ThemedImageColumnWidth(*this, metrics);
}

TTKXItemInfo ThemedItemInfo(const TTKItemViewer& viewer, bool selected, bool pushed) {
    const TTKView& view = viewer.View();
    const TTKCustomItem& item = viewer.Item();
    // Split is computed here as IsSplit does, because this free function also serves viewers that
    // are not TTKXItemViewer, such as the edit viewer.
    const bool split = viewer.HasSubmenu() && (item.StyleBits() & tbis::Combo) != 0;
    TTKXItemInfo info;
    info.ViewType = ContainerViewType(view);
    if (viewer.ButtonStyled()) {
        info.ItemOptions |= tio::ToolbarStyle;
    }
    if (viewer.HasSubmenu()) {
        info.ItemOptions |= tio::HasSubmenu;
    }
    if (split) {
        info.ItemOptions |= tio::Combo;
    }
    info.Enabled = item.Enabled() ? 1 : 0;
    info.Pushed = pushed ? 1 : 0;
    if (selected) {
        // Only a selected item gets a hover kind, and a disabled one gets the disabled kind.
        info.HoverKind = item.Enabled() ? HoverEnabled : HoverDisabled;
    }
    // Selected carries the checked state; the selection itself goes into HoverKind.
    info.Selected = item.Checked() ? 1 : 0;
    const TTKCustomImageList* images = viewer.ImageList();
    // An image is reported only when the viewer shows images and its list has a positive width and
    // height.
    if (images != nullptr && viewer.ShowsImage() && images->Width() > 0 && images->Height() > 0) {
        info.ImageShown = 1;
        info.ImageWidth = images->Width();
        info.ImageHeight = images->Height();
    }
    // A split item is never reported as vertical, even on a vertical view.
    info.IsVertical = view.Orientation() == TTKOrientation::Vertical && !split ? 1 : 0;
    // The item counts as a popup parent only when it is the view's open viewer and a submenu
    // window exists.
    info.IsPopupParent = view.OpenViewer() == &viewer && view.OpenSubmenuWindow() != nullptr ? 1 : 0;
    if (!viewer.ButtonStyled()) {
        // Only menu-styled items carry the image column width, which DrawViewer uses as the image
        // cell's width.
        info.PopupMargin = ThemedImageColumnWidth(viewer, QFontMetrics(view.ViewFont()));
    }
    return info;
}

TTKXItemInfo TTKXItemViewer::ItemInfo(bool selected, bool pushed) const {
    return ThemedItemInfo(*this, selected, pushed);
}

void TTKXItemViewer::MeasureSize(const QFontMetrics& /*viewMetrics*/, int& width, int& height) {
    TTKXTheme& theme = CurrentTheme();
    // Measures with the caption font in its enabled or disabled state and ignores the view metrics
    // passed in.
    const QFontMetrics metrics(CaptionFont(Item().Enabled() ? 0 : tis::Disabled));
    const TTKCustomImageList* images = ImageList();
    const bool image = images != nullptr && ShowsImage();
    const bool caption = ShowsCaption();
    const QString text = CaptionPart();
    const int textWidth = caption ? TextWidthNoPrefix(metrics, text, true) : 0;
    const int textHeight = caption ? metrics.height() : 0;

    if (ButtonSized()) {
        // Buttons start at 6 by 6 and grow by caption, image and arrow. Example: an unrotated
        // 40x13 caption gives 52 x 19; a 16x16 glyph on the left then makes it 68 x max(19,22) =
        // 68 x 22.
        width = 6;
        height = 6;
        const bool rotated = IsRotated();
        if (caption) {
            if (rotated) {
                width += textHeight;
                height += textWidth + 6;
            } else {
                width += textWidth + 6;
                height += textHeight;
            }
        }
        const bool glyphTop = IsGlyphTop();
        if (image) {
            if (!glyphTop) {
                width += images->Width();
                height = std::max(height, images->Height() + 6);
            } else {
                height += images->Height();
                // A glyph on top adds the image height and keeps the width at least image width +
                // 7, so 52 x 19 becomes 52 x 35.
                width = std::max(width, images->Width() + 7);
            }
        }
        if (IsSplit()) {
            // A split item adds the theme's split width across, even on vertical views; a
            // drop-down arrow adds along the toolbar's flow.
            width += theme.IntegerMetric(tim::SplitBtnWidth);
        } else if (ShowsDropdownArrow()) {
            const bool vertical = View().Orientation() == TTKOrientation::Vertical;
            const int arrow = theme.IntegerMetric(tim::DropdownArrowWidth);
            int& along = vertical ? height : width;
            // With the glyph on top, the arrow sits beside the image instead of being added, so
            // the length along the flow is at least arrow + image + 9. Example: a horizontal item
            // with an 8-pixel arrow and a 16-wide image needs a width of at least 33.
            if (glyphTop && image) {
                along = std::max(along, arrow + (vertical ? images->Height() : images->Width()) + 9);
            } else {
                along += arrow;
            }
        }
    } else {
        const int m30 = theme.IntegerMetric(tim::ImageTextSpace);
        const int m31 = theme.IntegerMetric(tim::MenuLeftMargin);
        // Menu row height is the taller of the text with its leading and the image, each with the
        // image-text space above and below.
        width = 2 * m31 + textWidth;
        const int imageHeight = images != nullptr ? images->Height() : kMenuImageSize;
        height = std::max(2 * m30 + metrics.height() + metrics.leading(), 2 * m30 + imageHeight);
        width += theme.IntegerMetric(tim::MenuImageTextSpace) + ImageColumnWidth(metrics) +
                 theme.IntegerMetric(tim::MenuLeftCaptionMargin) +
                 theme.IntegerMetric(tim::MenuRightCaptionMargin);
        const QString shortCut = Item().ShortCutText();
        if (!shortCut.isEmpty()) {
            // A shortcut adds its width plus height - 6.
            width += metrics.horizontalAdvance(shortCut) + height - 6;
        }
        // Every row adds one more row height on the right. Example with the Default theme's
        // metrics, no image list, a 13-pixel font and 50-pixel text: height 20, width 0 + 50 + 1 +
        // 20 + 2 + 3 + 20 = 96.
        width += height;
    }
    if (const TTKXCustomItem* item = ThemedItem(); item != nullptr) {
        // The themed item's minimums can only raise the measured size.
        width = std::max(width, item->MinWidth());
        height = std::max(height, item->MinHeight());
    }
}

bool TTKXItemViewer::InButtonArea(int x, int /*y*/) const {
    // For a split item only the part left of the arrow is the button area; the arrow is the split
    // width on toolbars and the menu check size in pop-ups. Otherwise the whole item is the button
    // area unless it has a submenu, and y is never used.
    if (IsSplit()) {
        const int arrow =
            ButtonStyled() ? CurrentTheme().IntegerMetric(tim::SplitBtnWidth) : KitSettings().MenuCheckSize();
        return x < BoundsRect().width() - arrow;
    }
    return !HasSubmenu();
}

void TTKXItemViewer::DrawViewer(QPainter& painter, const QRect& clientArea, bool selected, bool pushed,
                                bool /*disabledShadow*/) {
    TTKXTheme& theme = CurrentTheme();
    TTKXItemInfo info = ItemInfo(selected, pushed);
    const int state = ItemStateBits(info);
    const QFont font = CaptionFont(state);
    const QFontMetrics metrics(font);
    const bool toolbarStyle = ButtonStyled();
    const bool vertical = View().Orientation() == TTKOrientation::Vertical;

    QRect content = clientArea;
    QRect imageCell;
    if (toolbarStyle) {
        if (IsSplit()) {
            const int arrow = theme.IntegerMetric(tim::SplitBtnWidth);
            QRect main = clientArea;
            // QRect right() is inclusive. With left 0, width 40 and arrow 11, main ends at 28 and
            // the arrow part covers 29 to 39, exactly 11 pixels.
            main.setRight(clientArea.right() - arrow);
            QRect arrowPart = clientArea;
            arrowPart.setLeft(main.right() + 1);
            // ComboPart tells the theme which part it paints, and it is reset to the whole item
            // before the caption and image reuse the same record.
            info.ComboPart = SplitMain;
            theme.DrawButton(painter, main, info);
            info.ComboPart = SplitArrow;
            theme.DrawButton(painter, arrowPart, info);
            info.ComboPart = SplitWhole;
            content = main;
        } else {
            theme.DrawButton(painter, clientArea, info);
            if (ShowsDropdownArrow()) {
                const int arrow = theme.IntegerMetric(tim::DropdownArrowWidth);
                const int margin = theme.IntegerMetric(tim::DropdownArrowMargin);
                QRect strip = clientArea;
                if (vertical) {
                    // The strip is arrow pixels long and ends margin pixels before the end of the
                    // flow, and the content stops just before it. Example: right 39, margin 3 and
                    // arrow 8 give a strip from 29 to 36 and a content right of 28.
                    strip.setTop(clientArea.bottom() - margin - arrow + 1);
                    strip.setBottom(clientArea.bottom() - margin);
                    content.setBottom(strip.top() - 1);
                } else {
                    strip.setLeft(clientArea.right() - margin - arrow + 1);
                    strip.setRight(clientArea.right() - margin);
                    content.setRight(strip.left() - 1);
                }
                theme.DrawDropDownArrow(painter, strip, info);
            }
        }
        // The toolbar content is then inset by 2 pixels on each side of what remains.
        content.adjust(2, 2, -2, -2);
    } else {
        theme.DrawMenuItem(painter, clientArea, info);
        const int left = clientArea.left() + theme.IntegerMetric(tim::MenuLeftMargin);
        // The image cell starts after the left margin and is PopupMargin wide; the caption starts
        // after it, plus the image-text space and the caption margin.
        imageCell = QRect(left, clientArea.top(), info.PopupMargin, clientArea.height());
        content.setLeft(imageCell.right() + 1 + theme.IntegerMetric(tim::MenuImageTextSpace) +
                        theme.IntegerMetric(tim::MenuLeftCaptionMargin));
        content.setRight(clientArea.right() - theme.IntegerMetric(tim::MenuRightCaptionMargin));
    }

    // Image: glyph left or glyph top in toolbars, centred in the image column in pop-ups.
    TTKCustomImageList* images = ImageList();
    // Relies on ImageShown, so a zero-sized list draws nothing and a checked menu row falls back
    // to the check mark.
    const bool image = info.ImageShown != 0 && images != nullptr;
    const bool caption = ShowsCaption();
    QRect captionRect = content;
    QRect imageRect;
    if (image) {
        const QSize size(images->Width(), images->Height());
        if (!toolbarStyle) {
            imageRect = QRect(imageCell.left() + (imageCell.width() - size.width()) / 2,
                              imageCell.top() + (imageCell.height() - size.height()) / 2, size.width(),
                              size.height());
        } else if (!caption) {
            imageRect =
                QRect(content.left() + (content.width() - size.width()) / 2,
                      content.top() + (content.height() - size.height()) / 2, size.width(), size.height());
        } else if (IsGlyphTop()) {
            imageRect = QRect(content.left() + (content.width() - size.width()) / 2, content.top(),
                              size.width(), size.height());
            // The caption then takes the space below the image, or in the next case the space to
            // its right.
            captionRect.setTop(imageRect.bottom() + 1);
        } else {
            imageRect = QRect(content.left(), content.top() + (content.height() - size.height()) / 2,
                              size.width(), size.height());
            captionRect.setLeft(imageRect.right() + 1);
        }
    }

    if (caption) {
        int format = DT_SINGLELINE | DT_VCENTER;
        if (toolbarStyle) {
            format |= DT_CENTER;
        }
        if (!View().AccelsVisible() && !KitSettings().KeyboardCuesShown()) {
            format |= DT_HIDEPREFIX;
        }
        painter.save();
        painter.setFont(font);
        theme.DrawCaption(painter, captionRect, IsRotated(), format, CaptionPart(), info);
        if (!toolbarStyle) {
            const QString shortCut = Item().ShortCutText();
            if (!shortCut.isEmpty()) {
                QRect shortCutRect = content;
                // The shortcut is right-aligned and ends one row height before the item's right
                // edge, the extra room MeasureSize adds to every row.
                shortCutRect.setRight(clientArea.right() - clientArea.height());
                theme.DrawCaption(painter, shortCutRect, false,
                                  DT_SINGLELINE | DT_VCENTER | DT_RIGHT | DT_NOPREFIX, shortCut, info);
            }
        }
        // Restored before the image is drawn, so the caption font does not carry over into the
        // image or check-mark drawing.
        painter.restore();
    }

    if (image) {
        // The image is drawn after the caption, moved by the theme's offset, and OnDrawImage
        // receives both the moved rectangle and that offset.
        const QPoint offset = theme.ImageOffset(info, images);
        const QRect moved = imageRect.translated(offset);
        theme.DrawImage(painter, moved, Item().ImageIndex(), *images, info);
        if (const TTKXCustomItem* item = ThemedItem(); item != nullptr && item->OnDrawImage) {
            item->OnDrawImage(&Item(), this, painter, moved, offset, state);
        }
    } else if (!toolbarStyle && Item().Checked()) {
        // A check mark goes in the image cell only for menu rows without an image.
        theme.DrawCheckMark(painter, imageCell, info);
    }
}

// ---- Separator ----

std::unique_ptr<TTKItemViewer> TTKXSeparatorItemViewer::Create(TTKView& view, TTKCustomItem& item) {
    auto viewer = std::make_unique<TTKXSeparatorItemViewer>(view, item);
    viewer->SetClass(&TTKXSeparatorItemViewer::Create);
    return viewer;
}

void TTKXSeparatorItemViewer::MeasureSize(const QFontMetrics& metrics, int& width, int& height) {
    const auto* separator = qobject_cast<const TTKXSeparatorItem*>(&Item());
    // A negative size on the item defers to the theme. If the theme also answers -1, a temporary
    // plain viewer does the measuring.
    int size = separator != nullptr ? separator->Size() : -1;
    if (size < 0) {
        size = CurrentTheme().IntegerMetric(ButtonSized() ? tim::TbSeparatorSize : tim::MenuSeparatorSize);
    }
    if (size < 0) {
        // The theme leaves it to the plain separator.
        TTKSeparatorItemViewer plain(View(), Item());
        plain.MeasureSize(metrics, width, height);
        return;
    }
    if (ButtonSized()) {
        width = size;
        height = size;
    } else {
        // Menu separators are 6 wide with the theme's size as their height, while toolbar
        // separators are square.
        width = 6;
        height = size;
    }
}

void TTKXSeparatorItemViewer::DrawViewer(QPainter& painter, const QRect& clientArea, bool selected,
                                         bool pushed, bool /*disabledShadow*/) {
    const auto* separator = qobject_cast<const TTKSeparatorItem*>(&Item());
    // The cast is to the plain separator class, so any blank separator paints nothing.
    if (separator != nullptr && separator->Blank()) {
        return;
    }
    const TTKXItemInfo info = ItemInfo(selected, pushed);
    const bool vertical = View().Orientation() == TTKOrientation::Vertical;
    bool horizontalLine = false;
    if (!ButtonSized()) {
        // In menus the line is horizontal unless every chevron-menu bit of the view type is set.
        horizontalLine = (info.ViewType & tvt::ChevronMenu) != tvt::ChevronMenu;
    } else {
        // Across the flow of the toolbar; a separator that became the line between rows runs along it.
        horizontalLine = LineSeparator() ? !vertical : vertical;
    }
    CurrentTheme().DrawSeparator(painter, clientArea, vertical, horizontalLine, info);
}

// ---- Chevron ----

std::unique_ptr<TTKItemViewer> TTKXChevronItemViewer::Create(TTKView& view, TTKCustomItem& item) {
    auto viewer = std::make_unique<TTKXChevronItemViewer>(view, item);
    viewer->SetClass(&TTKXChevronItemViewer::Create);
    return viewer;
}

void TTKXChevronItemViewer::MeasureSize(const QFontMetrics&, int& width, int& height) {
    // Fixed at 12 by 12, whatever the font.
    width = 12;
    height = 12;
}

void TTKXChevronItemViewer::DrawViewer(QPainter& painter, const QRect& clientArea, bool selected, bool pushed,
                                       bool /*disabledShadow*/) {
    // Built by hand instead of through ThemedItemInfo: always toolbar-styled, with no image,
    // checked or split state, and only enabled, pushed, hover and orientation set.
    TTKXItemInfo info;
    info.ViewType = ContainerViewType(View());
    info.ItemOptions = tio::ToolbarStyle;
    info.Enabled = Item().Enabled() ? 1 : 0;
    info.Pushed = pushed ? 1 : 0;
    if (selected) {
        info.HoverKind = Item().Enabled() ? HoverEnabled : HoverDisabled;
    }
    info.IsVertical = View().Orientation() == TTKOrientation::Vertical ? 1 : 0;
    CurrentTheme().DrawChevron(painter, clientArea, info);
}

} // namespace quarn
