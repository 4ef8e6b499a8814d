/*
 * Measures and draws one item inside a view, and takes its input. In toolbar-style views, or with
 * the toolbar-size option, items are laid out as buttons; otherwise they become menu rows with an
 * image column, caption, shortcut and submenu arrow. The input hooks return Pass by default so
 * that subclasses can override them. The separator viewer sizes itself as a small gap and draws a
 * shaded line whose direction depends on the view.
 */
#include "toolbars/items/TTKItemViewer.h"

#include "toolbars/items/TTKCommon.h"
#include "toolbars/items/TTKCustomItem.h"
#include "toolbars/items/TTKItems.h"
#include "toolbars/items/TTKSettings.h"
#include "toolbars/items/TTKView.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPalette>
#include <QWidget>
#include <qdrawutil.h>

namespace quarn {

namespace {

constexpr int kSplitArrowWidth = 11;
constexpr int kDropdownArrowLength = 8;
constexpr int kSeparatorInset = 12;

// Rounds half up by adding c/2 and uses a 64-bit product so the multiplication does not overflow;
// c == 0 gives 0. Example: MulDiv(19, 22, 19) = 427 / 19 = 22.
int MulDiv(int a, int b, int c) {
    return c == 0 ? 0 : static_cast<int>((static_cast<long long>(a) * b + c / 2) / c);
}

// The palette of the window the viewer is drawn in, else the application's.
QPalette PaletteOf(const TTKView& view) {
    return view.Window() ? view.Window()->palette() : QPalette();
}

} // namespace

TTKItemViewer::TTKItemViewer(TTKView& view, TTKCustomItem& item) : view_(&view), item_(&item) {}

TTKItemViewer::~TTKItemViewer() = default;

std::unique_ptr<TTKItemViewer> TTKItemViewer::Create(TTKView& view, TTKCustomItem& item) {
    return std::make_unique<TTKItemViewer>(view, item);
}

bool TTKItemViewer::ButtonSized() const {
    // Sets the size of a button, while ButtonStyled decides whether it is drawn as one; either
    // holds for every item on a toolbar-style view.
    return view_->IsToolbarStyle() || HasOption(item_->EffectiveOptions(), tboToolbarSize);
}

bool TTKItemViewer::ButtonStyled() const {
    return view_->IsToolbarStyle() || HasOption(item_->EffectiveOptions(), tboToolbarStyle);
}

bool TTKItemViewer::TextVertical() const {
    const TTKItemOptions options = item_->EffectiveOptions();
    // Text is vertical only on vertical views, and tboNoRotation or tboImageAboveCaption keeps it
    // horizontal.
    return view_->Orientation() == TTKOrientation::Vertical && !HasOption(options, tboNoRotation) &&
           !HasOption(options, tboImageAboveCaption);
}

bool TTKItemViewer::ShowsImage() const {
    // A negative index never shows an image; nbdmTextOnlyInMenus shows it only on toolbar-style
    // views, and the modes not listed hide it.
    if (item_->ImageIndex() < 0)
        return false;
    const TTKItemDisplayMode mode = item_->DisplayMode();
    return mode == TTKItemDisplayMode::nbdmDefault || mode == TTKItemDisplayMode::nbdmImageAndText ||
           (mode == TTKItemDisplayMode::nbdmTextOnlyInMenus && view_->IsToolbarStyle());
}

bool TTKItemViewer::ShowsCaption() const {
    const TTKItemDisplayMode mode = item_->DisplayMode();
    // A non-empty caption shows in menu rows, when there is no image, or in the text modes;
    // tboImageAboveCaption shows it in any case, even when empty.
    if (!item_->Caption().isEmpty() &&
        (!ButtonSized() || item_->ImageIndex() < 0 || mode == TTKItemDisplayMode::nbdmTextOnly ||
         mode == TTKItemDisplayMode::nbdmImageAndText))
        return true;
    return HasOption(item_->EffectiveOptions(), tboImageAboveCaption);
}

bool TTKItemViewer::HasSubmenu() const {
    return (item_->StyleBits() & tbis::Submenu) != 0;
}

TTKCustomImageList* TTKItemViewer::ImageList() const {
    if (item_->Images())
        return item_->Images();
    // The item's own list comes first; then, going up through the views, each level's shown item's
    // submenu images are tried before its root item's.
    for (const TTKView* view = view_; view; view = view->ParentView()) {
        if (view->ShownItem() && view->ShownItem()->SubMenuImages())
            return view->ShownItem()->SubMenuImages();
        if (view->RootItem() && view->RootItem()->SubMenuImages())
            return view->RootItem()->SubMenuImages();
    }
    return nullptr;
}

QString TTKItemViewer::CaptionPart() const {
    const QString& caption = item_->Caption();
    const qsizetype tab = caption.indexOf(QLatin1Char('\t'));
    // Only the part before the first tab is drawn as the caption; the rest is the shortcut.
    return tab < 0 ? caption : caption.left(tab);
}

void TTKItemViewer::MeasureSize(const QFontMetrics& metrics, int& width, int& height) {
    TTKCustomImageList* images = ImageList();
    const bool image = images && ShowsImage();
    const bool caption = ShowsCaption();
    const int textWidth = caption ? TextWidthNoPrefix(metrics, CaptionPart(), true) : 0;
    if (ButtonSized()) {
        width = 6;
        height = 6;
        const bool vertical = TextVertical();
        // Example: a horizontal button with a caption 40 wide and a font height of 13 is 52 by 19;
        // a 16x16 image then makes it 69 by 22.
        if (caption) {
            if (vertical) {
                width += metrics.height();
                height += textWidth + 6;
            } else {
                height += metrics.height();
                width += textWidth + 6;
            }
        }
        if (image) {
            if (!vertical && !HasOption(item_->EffectiveOptions(), tboImageAboveCaption)) {
                width += images->Width() + 1;
                height = std::max(height, images->Height() + 6);
            } else {
                height += images->Height();
                width = std::max(width, images->Width() + 7);
            }
        }
        // A combo's split arrow takes precedence over the dropdown arrow, which lengthens the
        // button along the view: its height on vertical views.
        if (HasSubmenu() && (item_->StyleBits() & tbis::Combo) != 0)
            width += kSplitArrowWidth;
        else if (HasSubmenu() && HasOption(item_->EffectiveOptions(), tboDropdownArrow))
            (view_->Orientation() == TTKOrientation::Vertical ? height : width) += kDropdownArrowLength;
        return;
    }
    // Row height is font height plus leading plus 4, raised to fit the image plus 3.
    int rowHeight = metrics.height() + metrics.leading() + 4;
    if (images)
        rowHeight = std::max(rowHeight, images->Height() + 3);
    // Scales the padded image cell to the row height, keeping its aspect: a 16x16 image with
    // rowHeight 22 gives MulDiv(19, 22, 19) = 22. Without images the column is a square of the row
    // height.
    const int imageColumn = images ? MulDiv(images->Width() + 3, rowHeight, images->Height() + 3) : rowHeight;
    width = imageColumn + 6 + textWidth;
    const QString shortCut = item_->ShortCutText();
    if (!shortCut.isEmpty())
        width += metrics.horizontalAdvance(shortCut) + rowHeight - 6;
    if (HasSubmenu())
        width += rowHeight;
    height = rowHeight;
}

void TTKItemViewer::DrawCaptionText(QPainter& painter, const QRect& rect, const QString& caption, int flags) {
    // A button on a vertical toolbar reads downwards.
    if (ButtonStyled() && TextVertical())
        DrawVerticalCaption(painter, caption, rect, (flags & Qt::TextHideMnemonic) != 0);
    else
        painter.drawText(rect, flags, caption);
}

void TTKItemViewer::SelectionEntered() {
    if (item_->OnSelect)
        item_->OnSelect(item_, this, true);
}

void TTKItemViewer::SelectionLeft() {
    if (item_->OnSelect)
        item_->OnSelect(item_, this, false);
}

bool TTKItemViewer::InButtonArea(int x, int) const {
    if (HasSubmenu() && (item_->StyleBits() & tbis::Combo) != 0) {
        // In a combo only the part left of the arrow is the button; the arrow is kSplitArrowWidth
        // wide on toolbars and the menu check size in menus. Plain submenu items have no button
        // area, and all other items are button everywhere.
        const int arrow = view_->IsToolbarStyle() ? kSplitArrowWidth : KitSettings().MenuCheckSize();
        return x < bounds_.width() - arrow;
    }
    return !HasSubmenu();
}

bool TTKItemViewer::Selectable() const {
    // Requires that the viewer is shown or clipped, that the item is visible, and that the
    // selectable style bit is set.
    return (shown_ || clipped_) && item_->Visible() && (item_->StyleBits() & tbis::Selectable) != 0;
}

void TTKItemViewer::DrawViewer(QPainter& painter, const QRect& clientArea, bool selected, bool pushed,
                               bool disabledShadow) {
    const QPalette palette = PaletteOf(*view_);
    const bool enabled = item_->Enabled();
    const bool buttonStyled = ButtonStyled();
    QColor text = buttonStyled ? palette.color(QPalette::ButtonText) : palette.color(QPalette::WindowText);
    QRect content = clientArea;
    if (buttonStyled) {
        // A checked button stays sunk; a selected enabled one is sunk only while pushed. In both
        // cases the content shifts by 1,1.
        if ((selected && enabled) || item_->Checked())
            qDrawShadePanel(&painter, clientArea, palette, pushed || item_->Checked(), 1);
        if (item_->Checked() || pushed)
            content.translate(1, 1);
    } else if (selected) {
        painter.fillRect(clientArea, palette.color(QPalette::Highlight));
        text = palette.color(QPalette::HighlightedText);
    }
    // The disabled colour replaces the highlighted text colour as well.
    if (!enabled)
        text = palette.color(QPalette::Disabled, QPalette::WindowText);

    int textLeft = content.left() + 3;
    TTKCustomImageList* images = ImageList();
    // An index beyond the list draws nothing. Menu rows use a square column as tall as the
    // content, so their text lines up whether or not there is an image.
    if (images && ShowsImage() && item_->ImageIndex() < images->Count()) {
        const QPixmap pixmap = images->Image(item_->ImageIndex());
        const int column = buttonStyled ? pixmap.width() + 6 : content.height();
        const QRect cell(content.left(), content.top(), column, content.height());
        painter.drawPixmap(cell.center() - QPoint(pixmap.width() / 2, pixmap.height() / 2), pixmap);
        textLeft = cell.right() + 4;
    } else if (!buttonStyled) {
        textLeft = content.left() + content.height() + 3;
    }
    if (!ShowsCaption())
        return;
    QFont font = painter.font();
    font.setBold(HasOption(item_->EffectiveOptions(), tboDefault));
    painter.setFont(font);
    // The mnemonic underline is hidden only when the view hides accelerators and the system
    // keyboard cues are off.
    const bool hidePrefix = !view_->AccelsVisible() && !KitSettings().KeyboardCuesShown();
    const int flags = Qt::AlignVCenter | Qt::TextSingleLine |
                      (buttonStyled ? Qt::AlignHCenter : Qt::AlignLeft) |
                      (hidePrefix ? Qt::TextHideMnemonic : Qt::TextShowMnemonic);
    const QRect textRect =
        buttonStyled ? content : QRect(textLeft, content.top(), content.right() - textLeft, content.height());
    if (!enabled && disabledShadow) {
        // The shadow copy is drawn first, in the light colour and shifted by 1,1, so the text
        // drawn after it lies on top.
        painter.setPen(palette.color(QPalette::Light));
        DrawCaptionText(painter, textRect.translated(1, 1), CaptionPart(), flags);
    }
    painter.setPen(text);
    DrawCaptionText(painter, textRect, CaptionPart(), flags);
    if (buttonStyled)
        return;
    const QString shortCut = item_->ShortCutText();
    if (!shortCut.isEmpty()) {
        // The shortcut column ends half way into the arrow column, which the measured width leaves free
        // enough for a gap after the widest caption.
        const QRect shortCutRect(content.left(), content.top(), content.width() - content.height() / 2,
                                 content.height());
        painter.drawText(shortCutRect, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, shortCut);
    }
    if (HasSubmenu()) {
        // The arrow is a small triangle centred in the last square column, half the row height
        // from the right edge.
        const int x = content.right() - content.height() / 2;
        const int y = content.center().y();
        const QPoint arrow[3] = {QPoint(x - 2, y - 4), QPoint(x + 2, y), QPoint(x - 2, y + 4)};
        painter.setBrush(text);
        painter.drawPolygon(arrow, 3);
    }
}

TTKViewerInput TTKItemViewer::HandleKey(int, Qt::KeyboardModifiers) {
    return TTKViewerInput::Pass;
}

TTKViewerInput TTKItemViewer::PressAt(Qt::KeyboardModifiers, int, int) {
    return TTKViewerInput::Pass;
}

void TTKItemViewer::MoveAt(int, int) {}

TTKViewerInput TTKItemViewer::ReleaseAt(int, int) {
    return TTKViewerInput::Pass;
}

TTKViewerInput TTKItemViewer::WheelAt(int, int, int) {
    return TTKViewerInput::Pass;
}

bool TTKItemViewer::CursorAt(const QPoint&, Qt::CursorShape&) const {
    return false;
}

std::unique_ptr<TTKItemViewer> TTKSeparatorItemViewer::Create(TTKView& view, TTKCustomItem& item) {
    auto viewer = std::make_unique<TTKSeparatorItemViewer>(view, item);
    viewer->SetClass(&TTKSeparatorItemViewer::Create);
    return viewer;
}

void TTKSeparatorItemViewer::MeasureSize(const QFontMetrics& metrics, int& width, int& height) {
    // Separators are 6 by 6 in button layouts; menu rows add two thirds of the font height, so a
    // height of 13 gives 6 + 28 / 3 = 15.
    width = 6;
    height = 6;
    if (!ButtonSized())
        height += (2 * metrics.height() + 2) / 3;
}

void TTKSeparatorItemViewer::DrawViewer(QPainter& painter, const QRect& clientArea, bool, bool, bool) {
    const auto* separator = qobject_cast<const TTKSeparatorItem*>(&Item());
    // A blank separator keeps its space but draws nothing.
    if (separator && separator->Blank())
        return;
    const QPalette palette = PaletteOf(View());
    const int midX = clientArea.center().x();
    const int midY = clientArea.center().y();
    if (LineSeparator()) {
        // A line separator is horizontal, inset 1 on floating views and 4 otherwise; button
        // layouts draw a vertical line; menu rows draw a horizontal line inset 12.
        const int inset = View().Orientation() == TTKOrientation::Floating ? 1 : 4;
        qDrawShadeLine(&painter, clientArea.left() + inset, midY, clientArea.right() - inset, midY, palette);
    } else if (ButtonSized()) {
        qDrawShadeLine(&painter, midX, clientArea.top(), midX, clientArea.bottom(), palette);
    } else {
        qDrawShadeLine(&painter, clientArea.left() + kSeparatorInset, midY,
                       clientArea.right() - kSeparatorInset, midY, palette);
    }
}

} // namespace quarn
