/*
 * A dock is a strip along one side of its host that lays out dockable windows in rows. dockList_
 * holds every window that names this dock, floating ones whose last dock it is included, while
 * visibleList_ holds only the ones shown here. Changes to the visible list, to the dock's length
 * and to its layout properties go through ArrangeRows, which DisableArrange and EnableArrange can
 * hold back. ArrangeNow collects each window's sizes, hands them to ArrangeDockRows, places the
 * windows by the result and sets the dock's thickness from it.
 */
#include "toolbars/docks/TTKDock.h"

#include "controls/ButtonGlyph.h"
#include "toolbars/TKXUtils.h"
#include "toolbars/docks/TTKCustomDockableWindow.h"
#include "toolbars/docks/TTKDockArrange.h"
#include "toolbars/items/TTKCommon.h"

#include <QChildEvent>
#include <QLayout>
#include <QPainter>
#include <QResizeEvent>
#include <algorithm>

namespace quarn {

namespace {

// Counts one per side, not per bit: with lines blLeft|blRight and mask blLeft|blRight this gives
// 1+1 = 2; blTop alone under that mask gives 0.
int CountBits(TTKDockBoundLines lines, TTKDockBoundLines mask) {
    return ((lines & mask & (blTop | blLeft)) ? 1 : 0) + ((lines & mask & (blBottom | blRight)) ? 1 : 0);
}

} // namespace

void CheckDockParent(const QWidget* parent) {
    // Every ancestor is checked, so a dock may sit neither in a dockable window nor in another
    // dock, however deeply.
    for (const QWidget* widget = parent; widget; widget = widget->parentWidget()) {
        if (qobject_cast<const TTKDock*>(widget) || qobject_cast<const TTKCustomDockableWindow*>(widget)) {
            throw EInvalidOperation(kTextDockInToolWindow);
        }
    }
}

TTKDock::TTKDock(QWidget* parent, TTKDockPosition position) : QWidget(parent), position_(position) {
    CheckDockParent(parent);
    setAutoFillBackground(false);
    // A new dock has no thickness until windows arrive.
    SetThickness(0);
}

TTKDock::~TTKDock() {
    // With destroying_ set, ArrangeRows only marks the need, so the windows let go below trigger
    // no layout.
    destroying_ = true;
    if (background_) {
        background_->UnregisterChanges(this);
    }
    // The windows outlive this object's members while QWidget frees the children: let go of them now.
    for (TTKCustomDockableWindow* window : dockList_) {
        window->DockDestroying(this);
    }
    dockList_.clear();
    visibleList_.clear();
}

void TTKDock::SetParent(QWidget* parent) {
    CheckDockParent(parent);
    QWidget::setParent(parent);
}

void TTKDock::SetAllowDrag(bool value) {
    if (allowDrag_ == value) {
        return;
    }
    allowDrag_ = value;
    // The drag handle comes or goes: every docked window's frame changes.
    for (TTKCustomDockableWindow* window : dockList_) {
        if (window->CurrentDock() == this) {
            window->update();
        }
    }
    ArrangeRows();
}

void TTKDock::SetBackground(TTKBasicBackground* value) {
    if (background_ == value) {
        return;
    }
    // The old background is unregistered before the new one registers; BackgroundChanged runs even
    // when the background is cleared.
    if (background_) {
        background_->UnregisterChanges(this);
    }
    background_ = value;
    if (background_) {
        background_->RegisterChanges(this, [this] { BackgroundChanged(); });
    }
    BackgroundChanged();
}

void TTKDock::SetBackgroundOnToolbars(bool value) {
    if (backgroundOnToolbars_ != value) {
        backgroundOnToolbars_ = value;
        BackgroundChanged();
    }
}

void TTKDock::SetBoundLines(TTKDockBoundLines value) {
    if (boundLines_ == value) {
        return;
    }
    boundLines_ = value;
    // The frame sizes are updated before arranging, since AvailableLength and ClientRect read
    // them.
    UpdateNonClientThickness();
    ArrangeRows();
    update();
}

void TTKDock::SetColor(std::uint32_t value) {
    color_ = value;
    update();
}

void TTKDock::SetFixAlign(bool value) {
    if (fixAlign_ != value) {
        fixAlign_ = value;
        ArrangeRows();
    }
}

void TTKDock::SetLimitToOneRow(bool value) {
    if (limitToOneRow_ != value) {
        limitToOneRow_ = value;
        ArrangeRows();
    }
}

void TTKDock::SetPosition(TTKDockPosition value) {
    if (position_ == value) {
        return;
    }
    // The position may change only while the dock has no direct child widgets.
    if (!findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty()) {
        throw EInvalidOperation(kTextDockPositionWithControls);
    }
    position_ = value;
    // The old orientation fixed one dimension through SetThickness; the limits are opened before
    // arranging for the new one.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    ArrangeRows();
}

void TTKDock::UpdateNonClientThickness() {
    nonClientWidth_ = CountBits(boundLines_, blLeft | blRight);
    nonClientHeight_ = CountBits(boundLines_, blTop | blBottom);
}

QRect TTKDock::ClientRect() const {
    // Each present line takes one pixel: a 100 by 30 dock with blTop|blBottom gets a client of
    // QRect(0, 1, 100, 28).
    const int left = (boundLines_ & blLeft) ? 1 : 0;
    const int top = (boundLines_ & blTop) ? 1 : 0;
    return QRect(left, top, std::max(0, width() - nonClientWidth_), std::max(0, height() - nonClientHeight_));
}

int TTKDock::AvailableLength() const {
    const int length = IsVertical() ? height() - nonClientHeight_ : width() - nonClientWidth_;
    // Never negative, even when the frame lines are larger than the dock.
    return std::max(0, length);
}

bool TTKDock::Accepts(const TTKCustomDockableWindow& window) const {
    return allowDrag_ && (window.DockableTo() & DockableToBit(position_)) != 0;
}

void TTKDock::DisableArrange() {
    ++disableArrange_;
}

void TTKDock::EnableArrange() {
    QUARN_ASSERT(disableArrange_ > 0, "TTKDock");
    --disableArrange_;
    // Only the outermost EnableArrange runs an arrange, and only when one was asked for meanwhile.
    if (disableArrange_ == 0 && arrangeNeeded_) {
        ArrangeRows();
    }
}

void TTKDock::ArrangeRows() {
    // A held-back or dying dock just records that an arrange is owed.
    if (disableArrange_ > 0 || destroying_) {
        arrangeNeeded_ = true;
        return;
    }
    // Raised during ArrangeNow so the calls it triggers only mark the need; the mark is cleared
    // afterwards.
    ++disableArrange_;
    ArrangeNow();
    --disableArrange_;
    arrangeNeeded_ = false;
    // Committing new stored positions applies to one arrange only.
    dragState_.commitNewPositions = false;
}

void TTKDock::ArrangeNow() {
    const int across = IsVertical() ? nonClientWidth_ : nonClientHeight_;
    if (visibleList_.empty()) {
        // With nothing shown, the thickness is 1 when fixAlign_ is set, otherwise 0, with no frame
        // lines added.
        SetThickness(fixAlign_ ? 1 : 0);
        return;
    }
    if (limitToOneRow_) {
        // In one-row mode every stored row is reset to 0 before arranging.
        for (TTKCustomDockableWindow* window : dockList_) {
            window->dockRow_ = 0;
        }
    }
    // Windows floating with this dock as their last one are in the list but have no place here.
    std::vector<TTKCustomDockableWindow*> windows = dockList_;
    const bool vertical = IsVertical();
    const TTKOrientationCode orientation = vertical ? ocVerticalDock : ocHorizontalDock;
    TTKArrangeInput input;
    input.availableLength = AvailableLength();
    input.limitToOneRow = limitToOneRow_;
    input.splitting = dragState_.splitting;
    for (size_t i = 0; i < windows.size(); ++i) {
        TTKCustomDockableWindow* window = windows[i];
        TTKArrangeWindow entry;
        entry.dockRow = window->DockRow();
        entry.dockPos = window->DockPos();
        // A window counts as visible only when this is its current dock and it is in visibleList_;
        // others pass only their stored row and position.
        entry.visible = window->CurrentDock() == this &&
                        std::find(visibleList_.begin(), visibleList_.end(), window) != visibleList_.end();
        if (entry.visible) {
            const QSize base = window->BaseSize();
            const QSize frame = window->NonClientSize();
            const QRect client = window->ClientRect();
            entry.fullSize = window->FullSize();
            entry.stretch = window->Stretch();
            entry.openRowBefore = window->OpenRowBefore();
            entry.shrinkMode = window->ShrinkMode();
            // Full length is the base length plus the frame along the dock.
            entry.fullLength = vertical ? base.height() + frame.height() : base.width() + frame.width();
            entry.minLength = window->MinimumLength();
            entry.baseThickness = vertical ? base.width() : base.height();
            entry.presentThickness = vertical ? client.width() : client.height();
            entry.currentSize = window->CurrentSize();
        }
        if (window == dragState_.draggingWindow) {
            input.draggedIndex = static_cast<int>(i);
        }
        input.windows.push_back(entry);
    }
    // The arranger asks thickness for a trial length: currentSize_ is set, the window lays itself
    // out for this dock, and its size across is returned.
    input.thicknessAtLength = [&](int index, int currentSize) {
        TTKCustomDockableWindow* window = windows[index];
        window->currentSize_ = currentSize;
        const QSize size = window->CalculateSize(true, orientation, this);
        return vertical ? size.width() : size.height();
    };
    const TTKArrangeResult result = ArrangeDockRows(input);

    const bool commit = dragState_.commitNewPositions;
    const QPoint origin = ClientRect().topLeft();
    for (size_t i = 0; i < windows.size(); ++i) {
        TTKCustomDockableWindow* window = windows[i];
        const TTKArrangePlace& place = result.places[i];
        window->openRowBefore_ = false;
        // A window given no place gets effectiveRow_ -1 only if this is its current dock.
        if (place.row < 0) {
            if (window->CurrentDock() == this) {
                window->effectiveRow_ = -1;
            }
            continue;
        }
        window->effectiveRow_ = place.row;
        window->effectivePos_ = place.position;
        window->currentSize_ = place.currentSize;
        if (commit) {
            window->dockRow_ = place.storedRow;
            window->dockPos_ = place.storedPos;
        }
        // Position runs along the dock and offset across it; a vertical dock swaps them.
        const QRect rect = vertical ? QRect(place.offset, place.position, place.thickness, place.length)
                                    : QRect(place.position, place.offset, place.length, place.thickness);
        // Translated by the client origin so the windows stay inside the bound lines.
        window->ApplyPlace(rect.translated(origin));
        if (place.resized) {
            window->update();
        }
    }
    // On commit, dockList_ takes the arranger's sorted order.
    if (commit) {
        std::vector<TTKCustomDockableWindow*> ordered;
        ordered.reserve(windows.size());
        for (int index : result.sortedOrder) {
            ordered.push_back(windows[index]);
        }
        dockList_ = ordered;
    }
    // canSplit is only ever set here, never cleared.
    if (result.canSplit) {
        dragState_.canSplit = true;
    }
    // Content thickness plus the frame lines across the dock.
    SetThickness(result.contentThickness + across);
}

void TTKDock::SetThickness(int thickness) {
    const QRect before = geometry();
    // A dock in its parent's layout is positioned by the layout; only otherwise is it moved here.
    const bool managed =
        parentWidget() && parentWidget()->layout() && parentWidget()->layout()->indexOf(this) >= 0;
    if (IsVertical()) {
        setFixedWidth(thickness);
    } else {
        setFixedHeight(thickness);
    }
    // A bottom or right dock grows towards the middle of its host: its outer edge stays put.
    if (!managed && position_ == dpBottom) {
        // Example: a bottom dock at y 400, 30 high, growing to 50 moves to y 380, keeping its
        // bottom at 430.
        move(x(), before.y() + before.height() - thickness);
    } else if (!managed && position_ == dpRight) {
        move(before.x() + before.width() - thickness, y());
    }
}

int TTKDock::HighestRow(bool effective) const {
    // -1 when no window sits in this dock.
    int highest = -1;
    for (const TTKCustomDockableWindow* window : dockList_) {
        if (window->CurrentDock() == this) {
            highest = std::max(highest, effective ? window->EffectiveRow() : window->DockRow());
        }
    }
    return highest;
}

int TTKDock::RowThickness(int row, bool* hasFullSize) const {
    int thickness = 0;
    bool fullSize = false;
    for (const TTKCustomDockableWindow* window : visibleList_) {
        if (window->EffectiveRow() != row) {
            continue;
        }
        // A row is as thick as its thickest shown window.
        thickness = std::max(thickness, IsVertical() ? window->width() : window->height());
        fullSize = fullSize || window->FullSize();
    }
    if (hasFullSize) {
        *hasFullSize = fullSize;
    }
    return thickness;
}

int TTKDock::LargestLastRowSize(int row, const TTKCustomDockableWindow* except) const {
    int largest = 0;
    for (const TTKCustomDockableWindow* window : visibleList_) {
        if (window != except && window->EffectiveRow() == row) {
            largest = std::max(largest, window->LastRowSize());
        }
    }
    return largest;
}

void TTKDock::AddToDockList(TTKCustomDockableWindow* window) {
    // A window is added at most once.
    if (std::find(dockList_.begin(), dockList_.end(), window) == dockList_.end()) {
        dockList_.push_back(window);
    }
}

void TTKDock::RemoveFromDockList(TTKCustomDockableWindow* window) {
    dockList_.erase(std::remove(dockList_.begin(), dockList_.end(), window), dockList_.end());
    RemoveFromVisibleList(window);
}

void TTKDock::UpdateVisibleList(TTKCustomDockableWindow* window) {
    // Shown here means this is its current dock, it is visible and its hidden count is zero.
    const bool shows = window->CurrentDock() == this && window->Visible() && window->HiddenCount() == 0;
    if (shows) {
        AddToVisibleList(window);
    } else {
        RemoveFromVisibleList(window);
    }
}

void TTKDock::AddToVisibleList(TTKCustomDockableWindow* window) {
    if (std::find(visibleList_.begin(), visibleList_.end(), window) != visibleList_.end()) {
        return;
    }
    visibleList_.push_back(window);
    // Arranged before the callback, so OnInsertRemoveBar sees the new layout.
    ArrangeRows();
    if (OnInsertRemoveBar) {
        OnInsertRemoveBar(this, true, window);
    }
}

void TTKDock::RemoveFromVisibleList(TTKCustomDockableWindow* window) {
    const auto found = std::find(visibleList_.begin(), visibleList_.end(), window);
    if (found == visibleList_.end()) {
        return;
    }
    visibleList_.erase(found);
    ArrangeRows();
    if (OnInsertRemoveBar) {
        OnInsertRemoveBar(this, false, window);
    }
}

void TTKDock::BackgroundChanged() {
    update();
    for (TTKCustomDockableWindow* window : visibleList_) {
        window->update();
    }
}

bool TTKDock::PaintsBackgroundOnToolbars() const {
    return backgroundOnToolbars_ && background_ && background_->UsingBackground();
}

void TTKDock::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect client = ClientRect();
    // Colour first, then the background clipped to the client, then the bound lines on top.
    painter.fillRect(rect(), ToQColor(color_));
    if (background_ && background_->UsingBackground()) {
        painter.save();
        painter.setClipRect(client);
        background_->Paint(painter, client);
        painter.restore();
    }
    // Bound lines are drawn only while some window is shown.
    if (visibleList_.empty() || boundLines_ == 0) {
        return;
    }
    // Top and left lines use the shadow colour, bottom and right the highlight.
    const QColor shadow = ToQColor(clBtnShadow);
    const QColor highlight = ToQColor(clBtnHighlight);
    const QRect all = rect();
    if (boundLines_ & blTop) {
        painter.fillRect(QRect(all.left(), all.top(), all.width(), 1), shadow);
    }
    if (boundLines_ & blLeft) {
        painter.fillRect(QRect(all.left(), all.top(), 1, all.height()), shadow);
    }
    if (boundLines_ & blBottom) {
        painter.fillRect(QRect(all.left(), all.bottom(), all.width(), 1), highlight);
    }
    if (boundLines_ & blRight) {
        painter.fillRect(QRect(all.right(), all.top(), 1, all.height()), highlight);
    }
}

void TTKDock::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const QSize before = event->oldSize();
    const QSize after = event->size();
    // Only a change in length rearranges; thickness changes come from SetThickness itself and must
    // not start another arrange.
    const bool lengthChanged =
        IsVertical() ? before.height() != after.height() : before.width() != after.width();
    if (lengthChanged) {
        ArrangeRows();
    }
    if (OnResize) {
        OnResize(this);
    }
}

void TTKDock::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
}

void TTKDock::childEvent(QChildEvent* event) {
    QWidget::childEvent(event);
    if (event->type() != QEvent::ChildRemoved) {
        return;
    }
    // A window taken away by a plain QWidget::setParent has no place in the rows any more. Only the
    // pointer is compared: the child may be half destroyed already.
    const QObject* child = event->child();
    const auto same = [child](const TTKCustomDockableWindow* window) {
        // Compared as QObject pointers, so nothing of the departing window is called.
        return static_cast<const QObject*>(window) == child;
    };
    const auto found = std::find_if(visibleList_.begin(), visibleList_.end(), same);
    if (found != visibleList_.end()) {
        visibleList_.erase(found);
        ArrangeRows();
    }
}

} // namespace quarn
