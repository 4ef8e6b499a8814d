/*
 * Gives edit items their text box. The item stores caption, options, width and text; a
 * size-changing value asks the parent's views to relayout, while a text change asks only for a
 * repaint. The viewer measures and paints an optional caption followed by a framed box.
 * ViewerClass picks the edit viewer except on vertical toolbars without tboUseEditWhenVertical,
 * and ViewerClassChanged compares each viewer against that choice. Typed text passes through
 * DoAcceptText, where OnAcceptText may veto or rewrite it before the case rule is applied and the
 * text is stored.
 */
#include "toolbars/items/TTKEditItem.h"

#include "toolbars/items/TTKCommon.h"
#include "toolbars/items/TTKEditAction.h"
#include "toolbars/items/TTKInputTracker.h"
#include "toolbars/items/TTKView.h"

#include "platform/SystemColor.h"
#include "toolbars/TKXUtils.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QPainter>
#include <QPalette>
#include <QWidget>
#include <qdrawutil.h>

namespace quarn {

namespace {

// Pixels between the caption text and the box in menus.
constexpr int kCaptionGap = 10;
// The box is at least this many pixels taller than one text line.
constexpr int kBoxMinExtra = 7;
// The I-beam shows only this far inside the box's edges.
constexpr int kCursorInset = 2;
constexpr int kTextInset = 3;

} // namespace

// ecNormal, and any value outside the enum, leaves the text unchanged.
QString ApplyCharCase(const QString& text, TEditCharCase charCase) {
    switch (charCase) {
    case TEditCharCase::ecUpperCase:
        return text.toUpper();
    case TEditCharCase::ecLowerCase:
        return text.toLower();
    case TEditCharCase::ecNormal:
        break;
    }
    return text;
}

// ---- TTKEditItem

TTKEditItem::TTKEditItem() = default;

TTKEditItem::~TTKEditItem() = default;

void TTKEditItem::SetEditCaption(const QString& value) {
    if (value == editCaption_)
        return;
    editCaption_ = value;
    NotifyChange(true);
}

void TTKEditItem::SetEditOptions(TTKEditItemOptions value) {
    if (value == editOptions_)
        return;
    editOptions_ = value;
    // The viewer kind on vertical toolbars may change with it.
    NotifyChange(true);
}

void TTKEditItem::SetEditWidth(int value) {
    if (value == editWidth_)
        return;
    editWidth_ = value;
    NotifyChange(true);
}

void TTKEditItem::SetText(const QString& value) {
    if (value == text_)
        return;
    text_ = value;
    // The text does not change the size, so only a repaint is asked for.
    NotifyChange(false);
}

TTKItemViewerClass TTKEditItem::ViewerClass(const TTKView& view) const {
    if (view.IsToolbarStyle() && view.Orientation() == TTKOrientation::Vertical &&
        (editOptions_ & EditOptionBit(tboUseEditWhenVertical)) == 0)
        return TTKCustomItem::ViewerClass(view);
    return &TTKEditItemViewer::Create;
}

bool TTKEditItem::ViewerClassChanged(const TTKItemViewer& viewer) const {
    // For example, a view that turns vertical with tboUseEditWhenVertical unset now yields the
    // base class, which differs from the stored Create.
    return ViewerClass(viewer.View()) != viewer.Class();
}

void TTKEditItem::DoBeginEdit(TTKEditItemViewer& viewer, QLineEdit& edit) {
    if (OnBeginEdit)
        OnBeginEdit(this, &viewer, &edit);
}

bool TTKEditItem::DoAcceptText(QString& newText) {
    // Accepted unless the handler clears accept; the handler may also rewrite newText, and the
    // case rule applies to what it leaves.
    bool accept = true;
    if (OnAcceptText)
        OnAcceptText(this, newText, accept);
    if (accept)
        SetText(ApplyCharCase(newText, charCase_));
    return accept;
}

std::unique_ptr<TTKCustomItemActionLink> TTKEditItem::CreateActionLink(QAction& action) {
    return std::make_unique<TTKEditItemActionLink>(*this, action);
}

// ---- TTKEditItemViewer (size and paint; editing is in TTKEditLoop.cpp)

TTKEditItemViewer::TTKEditItemViewer(TTKView& view, TTKCustomItem& item) : TTKItemViewer(view, item) {}

TTKEditItemViewer::~TTKEditItemViewer() {
    *alive_ = false;
    if (tracker_)
        tracker_->Quit();
}

std::unique_ptr<TTKItemViewer> TTKEditItemViewer::Create(TTKView& view, TTKCustomItem& item) {
    auto viewer = std::make_unique<TTKEditItemViewer>(view, item);
    // Records its maker so that ViewerClassChanged has something to compare with.
    viewer->SetClass(&TTKEditItemViewer::Create);
    return viewer;
}

TTKEditItem& TTKEditItemViewer::EditItem() const {
    return static_cast<TTKEditItem&>(Item());
}

bool TTKEditItemViewer::ShowsEditCaption() const {
    return !View().IsToolbarStyle();
}

QString TTKEditItemViewer::CaptionPart() const {
    return EditItem().EditCaption();
}

QString TTKEditItemViewer::ShownText() const {
    return EditItem().Text();
}

void TTKEditItemViewer::MeasureSize(const QFontMetrics& metrics, int& width, int& height) {
    const int textHeight = metrics.height();
    height = textHeight;
    // In menus a quarter line more, rounded up: a 13-pixel line gives 13 + 4 = 17, then the
    // minimum of 13 + 7 = 20 wins.
    if (ShowsEditCaption())
        height += (textHeight + 3) / 4;
    height = std::max(height, textHeight + kBoxMinExtra);
    width = EditItem().EditWidth();
    captionWidth_ = 0;
    if (ShowsEditCaption()) {
        // Kept for EditBoxRect, CursorAt and DrawViewer; on toolbars it stays 0.
        captionWidth_ = TextWidthNoPrefix(metrics, EditItem().EditCaption(), true) + kCaptionGap;
        width += captionWidth_;
    }
}

QRect TTKEditItemViewer::EditBoxRect() const {
    QRect box(QPoint(0, 0), BoundsRect().size());
    if (ShowsEditCaption())
        box.setLeft(std::min(box.right() + 1, captionWidth_));
    return box;
}

bool TTKEditItemViewer::CursorAt(const QPoint& point, Qt::CursorShape& cursor) const {
    if (!Item().Enabled())
        return false;
    if (!EditBoxRect().adjusted(kCursorInset, kCursorInset, -kCursorInset, -kCursorInset).contains(point))
        return false;
    cursor = Qt::IBeamCursor;
    return true;
}

void TTKEditItemViewer::DrawViewer(QPainter& painter, const QRect& clientArea, bool selected, bool, bool) {
    const bool enabled = Item().Enabled();
    QRect box = clientArea;
    if (ShowsEditCaption()) {
        // The same clamp as EditBoxRect, in client coordinates.
        box.setLeft(std::min(box.right() + 1, clientArea.left() + captionWidth_));
        const QRect captionRect(clientArea.left(), clientArea.top(), box.left() - clientArea.left(),
                                clientArea.height());
        if (selected)
            painter.fillRect(captionRect, ColorValueToQColor(clHighlight));
        // Mnemonic underlines follow the view's AccelsVisible.
        const bool hidePrefix = !View().AccelsVisible();
        painter.setPen(ColorValueToQColor(!enabled ? clGrayText : selected ? clHighlightText : clMenuText));
        DrawCaptionText(painter, captionRect.adjusted(kTextInset, 0, 0, 0), CaptionPart(),
                        Qt::AlignVCenter | Qt::TextSingleLine |
                            (hidePrefix ? Qt::TextHideMnemonic : Qt::TextShowMnemonic));
    }
    // Only a selected, enabled item gets the sunken panel around its box.
    if (selected && enabled) {
        QPalette palette = View().Window() ? View().Window()->palette() : QPalette();
        qDrawShadePanel(&painter, box, palette, false, 1);
    }
    const QRect frame = box.adjusted(1, 1, -1, -1);
    painter.setPen(ColorValueToQColor(clBtnShadow));
    painter.setBrush(ColorValueToQColor(enabled ? clWindow : clBtnFace));
    // With a pen, drawRect covers one pixel past the rectangle's right and bottom edges, so the
    // frame is shrunk by one there to stay inside.
    painter.drawRect(frame.adjusted(0, 0, -1, -1));
    painter.setPen(ColorValueToQColor(enabled ? clWindowText : clGrayText));
    painter.drawText(frame.adjusted(kTextInset, 0, -kTextInset, 0), Qt::AlignVCenter | Qt::TextSingleLine,
                     ShownText());
}

} // namespace quarn
