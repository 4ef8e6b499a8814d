/*
 * Extends the edit item with a password mask, a read-only switch and a change callback fired on
 * each user keystroke, and gives it a viewer that the current theme sizes and paints. The item
 * picks its viewer from what the plain edit item would choose, and DoBeginEdit configures the line
 * edit before handing it to the base class. The viewer's MeasureSize stores the caption part width
 * that BoxIn later reads, so a viewer must be measured before its box reflects a caption.
 * DrawViewer paints the caption, then the theme's frame, then the text, masked when a password
 * character is set.
 */
#include "toolbars/themes/TTKXEditItem.h"

#include "toolbars/items/TTKCommon.h"
#include "toolbars/items/TTKSettings.h"
#include "toolbars/items/TTKView.h"
#include "toolbars/themes/TTKXClassicDraw.h"
#include "toolbars/themes/TTKXItemViewer.h"
#include "toolbars/themes/TTKXNexus.h"
#include "toolbars/themes/TTKXPopupWindow.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QPainter>
#include <algorithm>

namespace quarn {

namespace {

// A metric the theme does not know (-1) takes no room.
int Metric(int index) {
    // Clamping keeps -1 answers from shrinking a width or height.
    return std::max(0, CurrentTheme().IntegerMetric(index));
}

// The image column and its space, where the theme answers a space for it.
int ImageColumnPart(const TTKItemViewer& viewer, const QFontMetrics& metrics) {
    // A theme answering a negative image-text space has no image column, so the whole part is 0,
    // not just the space.
    if (CurrentTheme().IntegerMetric(tim::MenuImageTextSpace) < 0) {
        return 0;
    }
    return ThemedImageColumnWidth(viewer, metrics) + Metric(tim::MenuImageTextSpace);
}

} // namespace

TTKXEditItem::TTKXEditItem() = default;

void TTKXEditItem::SetPasswordChar(QChar value) {
    // Setting the same character does nothing, so no change notification goes out.
    if (value == passwordChar_)
        return;
    passwordChar_ = value;
    NotifyChange(false);
}

TTKItemViewerClass TTKXEditItem::ViewerClass(const TTKView& view) const {
    const TTKItemViewerClass plain = TTKEditItem::ViewerClass(view);
    // The themed edit box replaces only the plain edit box; any other viewer the plain item picks
    // becomes the generic themed viewer.
    if (plain == &TTKEditItemViewer::Create)
        return &TTKXEditItemViewer::Create;
    // A button on a vertical toolbar is a themed button there.
    return &TTKXItemViewer::Create;
}

TTKPopupWindowClass TTKXEditItem::PopupWindowClass() const {
    return &TTKXPopupWindow::Create;
}

void TTKXEditItem::DoBeginEdit(TTKEditItemViewer& viewer, QLineEdit& edit) {
    // The line edit masks with its own character; the box shows PasswordChar when not editing.
    if (!passwordChar_.isNull())
        edit.setEchoMode(QLineEdit::Password);
    // Read-only is applied each time editing begins, so SetReadOnly takes effect at the next edit,
    // not during one.
    edit.setReadOnly(readOnly_);
    // The item is the connection's context object, so the connection ends when the item is
    // destroyed. textEdited fires only for user edits, not for setText, so OnChange sees typing
    // only.
    QObject::connect(&edit, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (OnChange)
            OnChange(this, text);
    });
    // The base runs last, after the echo mode, read-only state and signal are set up.
    TTKEditItem::DoBeginEdit(viewer, edit);
}

// ---- TTKXEditItemViewer

std::unique_ptr<TTKItemViewer> TTKXEditItemViewer::Create(TTKView& view, TTKCustomItem& item) {
    auto viewer = std::make_unique<TTKXEditItemViewer>(view, item);
    viewer->SetClass(&TTKXEditItemViewer::Create);
    return viewer;
}

QString TTKXEditItemViewer::ShownText() const {
    const auto& item = static_cast<const TTKXEditItem&>(Item());
    const QString text = TTKEditItemViewer::ShownText();
    // The mask keeps the length: "abc" with '*' shows "***".
    return item.PasswordChar().isNull() ? text : QString(text.size(), item.PasswordChar());
}

TTKXItemInfo TTKXEditItemViewer::ItemInfo(bool selected, bool pushed) const {
    TTKXItemInfo info = ThemedItemInfo(*this, selected, pushed);
    info.ItemOptions |= tio::EditItem;
    return info;
}

QRect TTKXEditItemViewer::TextRectIn(const QRect& box) {
    // Example with the Default theme's metrics (frame 2, margins 2 across and 1 up and down): the
    // box shrinks by 4 on each side and by 3 at the top and bottom.
    const int across = Metric(tim::EditFrameWidth) + Metric(tim::EditTextMarginHorz);
    const int upDown = Metric(tim::EditFrameWidth) + Metric(tim::EditTextMarginVert);
    return box.adjusted(across, upDown, -across, -upDown);
}

void TTKXEditItemViewer::MeasureSize(const QFontMetrics& metrics, int& width, int& height) {
    // Height starts from the menu font, which is also the font DrawViewer paints the text in.
    const QFontMetrics textMetrics(KitSettings().MenuFont());
    int textHeight = textMetrics.height();
    // Reset on each measure so the width never carries over from an earlier caption.
    captionPartWidth_ = 0;
    width = EditItem().EditWidth();
    if (ShowsEditCaption()) {
        const QFontMetrics captionMetrics(ThemedCaptionFont(*this, Item().Enabled() ? 0 : tis::Disabled));
        textHeight = std::max(textHeight, captionMetrics.height());
        // The sum runs from the left margin to the gap before the box; the right margin goes only
        // into the total width.
        captionPartWidth_ = Metric(tim::MenuLeftMargin) + ImageColumnPart(*this, metrics) +
                            Metric(tim::MenuLeftCaptionMargin) +
                            TextWidthNoPrefix(captionMetrics, EditItem().EditCaption(), true) +
                            Metric(tim::EditButtonSpace);
        width += captionPartWidth_ + Metric(tim::MenuRightCaptionMargin);
    }
    // Example with the Default theme's metrics and a 13-pixel text: 2*1 + 13 + 2*2 = 19, which
    // height % 2 rounds up to 20, so the height is always even.
    height = 2 * Metric(tim::EditTextMarginVert) + textHeight + 2 * Metric(tim::EditFrameWidth);
    height += height % 2;
}

QRect TTKXEditItemViewer::BoxIn(const QRect& area) const {
    if (!ShowsEditCaption())
        return area;
    QRect box = area;
    box.setRight(area.right() - Metric(tim::MenuRightCaptionMargin));
    // Clamped to right+1, so a caption wider than the area leaves an empty box rather than one
    // whose left lies past its right.
    box.setLeft(std::min(box.right() + 1, area.left() + captionPartWidth_));
    return box;
}

QRect TTKXEditItemViewer::EditBoxRect() const {
    // The box is in the viewer's own coordinates, with its origin at 0,0.
    return BoxIn(QRect(QPoint(0, 0), BoundsRect().size()));
}

void TTKXEditItemViewer::DrawViewer(QPainter& painter, const QRect& clientArea, bool selected, bool pushed,
                                    bool /*disabledShadow*/) {
    TTKXTheme& theme = CurrentTheme();
    const TTKXItemInfo info = ItemInfo(selected, pushed);
    const QRect box = BoxIn(clientArea);
    if (ShowsEditCaption()) {
        const QFont font = ThemedCaptionFont(*this, ItemStateBits(info));
        QRect caption = clientArea;
        caption.setLeft(clientArea.left() + Metric(tim::MenuLeftMargin) +
                        ImageColumnPart(*this, QFontMetrics(View().ViewFont())) +
                        Metric(tim::MenuLeftCaptionMargin));
        // The caption ends one pixel before the box, less the button space.
        caption.setRight(box.left() - 1 - Metric(tim::EditButtonSpace));
        int format = DT_SINGLELINE | DT_VCENTER;
        if (!View().AccelsVisible() && !KitSettings().KeyboardCuesShown())
            format |= DT_HIDEPREFIX;
        painter.save();
        painter.setFont(font);
        theme.DrawCaption(painter, caption, false, format, CaptionPart(), info);
        painter.restore();
    }
    // Default edit information is passed, so the frame is drawn from the item's record alone.
    theme.DrawEditFrame(painter, box, info, TTKXEditInfo{});
    painter.save();
    painter.setFont(KitSettings().MenuFont());
    // Enabled the text sits on the window colour, disabled on the face the theme leaves there.
    painter.setPen(ToQColor(Item().Enabled() ? clWindowText : clBtnText));
    // DT_NOPREFIX keeps an '&' in the text from turning into an underline.
    DrawTextFormatted(painter, TextRectIn(box), ShownText(), DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER);
    painter.restore();
}

} // namespace quarn
