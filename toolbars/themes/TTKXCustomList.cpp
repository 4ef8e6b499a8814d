/*
 * Keeps a list's committed selection in the item and, per view, a viewer with its own cursor row,
 * first shown row, row height and an optional vertical scroll bar; descendants supply the rows
 * through the virtual RowCount, RowHeight, DrawRow and MeasureRowWidth hooks. Keys, wheel and
 * mouse move the viewer's cursor through ChangeSelectedRow, which tells the item via
 * SelectedRowChanged and scrolls the row into view. Commit hands the cursor to SetSelectedRow,
 * which updates every registered viewer and then fires OnChange. Mouse drags run a nested input
 * loop guarded by a shared alive flag, with a timer driving auto-scroll while the pointer is
 * beyond the rows.
 */
#include "toolbars/themes/TTKXCustomList.h"

#include "toolbars/items/TTKCommon.h"
#include "toolbars/items/TTKInputTracker.h"
#include "toolbars/items/TTKSettings.h"
#include "toolbars/items/TTKView.h"

#include "platform/SystemColor.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWidget>
#include <algorithm>

namespace quarn {

namespace {

// Each full 120 units of wheel delta scroll one row. Smaller deltas add up in wheelRemainder_
// until they reach a whole step.
constexpr int kWheelStep = 120;
constexpr int kListMinWidth = 32;
// The colour that ColorValueToQColor uses to fill the space below the last drawn row.
constexpr std::uint32_t kClWindow = 0x80000005U;

} // namespace

// The speed grows with the distance, which callers pass as an absolute value. For example, 5 px
// gives 1 row every 150 ms, 20 px gives 1 row per 100 ms, 50 px gives 2 rows per 100 ms, and 51 px
// or more gives 4 rows per 100 ms.
TTKListAutoScrollRate ListAutoScrollRate(int outside) {
    if (outside < 10)
        return {1, 150};
    if (outside < 30)
        return {1, 100};
    if (outside <= 50)
        return {2, 100};
    return {4, 100};
}

// A row already in view leaves firstShown as it is; otherwise the list scrolls just far enough.
// Example: row 12, firstShown 0, rowsShown 8, rowCount 20 gives 12-8+1 = 5, which lies within the
// clamp range 0..12. A negative row keeps firstShown but still clamps it.
int FirstRowRevealing(int row, int firstShown, int rowsShown, int rowCount) {
    rowsShown = std::max(1, rowsShown);
    int first = firstShown;
    if (row >= 0) {
        if (row < first)
            first = row;
        else if (row >= first + rowsShown)
            first = row - rowsShown + 1;
    }
    return std::clamp(first, 0, std::max(0, rowCount - rowsShown));
}

// ---- TTKXCustomList

TTKXCustomList::TTKXCustomList() {
    SetMinWidth(kListMinWidth);
}

TTKXCustomList::~TTKXCustomList() = default;

// Only negative rows are normalised; there is no upper check against RowCount. DoChange runs even
// when the row was already selected.
void TTKXCustomList::SetSelectedRow(int row) {
    selectedRow_ = row < 0 ? -1 : row;
    if (viewers_) {
        // A copy: a viewer may go while it repaints.
        const std::vector<TTKXCustomListViewer*> viewers = *viewers_;
        for (TTKXCustomListViewer* viewer : viewers) {
            // Each viewer moves its own cursor and scrolls, which also calls SelectedRowChanged
            // back on this list.
            viewer->ChangeSelectedRow(selectedRow_);
        }
    }
    DoChange();
}

void TTKXCustomList::SetMaxWidth(int value) {
    // Equal values return early, so no change notice is sent.
    if (value == maxWidth_)
        return;
    maxWidth_ = value;
    NotifyChange(true);
}

void TTKXCustomList::SetVisibleRowLimit(int value) {
    if (value == visibleRowLimit_)
        return;
    visibleRowLimit_ = value;
    NotifyChange(true);
}

// Every view gets the same factory, TTKXCustomListViewer::Create.
TTKItemViewerClass TTKXCustomList::ViewerClass(const TTKView&) const {
    return &TTKXCustomListViewer::Create;
}

void TTKXCustomList::DoChange() {
    if (OnChange)
        OnChange(this);
}

// Base defaults: nothing to react to and no rows; descendants override both.
void TTKXCustomList::SelectedRowChanged(int) {}

int TTKXCustomList::RowCount() const {
    return 0;
}

// ---- TTKXCustomListViewer

TTKXCustomListViewer::TTKXCustomListViewer(TTKView& view, TTKCustomItem& item) : TTKXItemViewer(view, item) {
    TTKXCustomList& list = List();
    // Registering here lets SetSelectedRow reach this viewer; the destructor unregisters it.
    ListAddOnce(list.viewers_, this);
    rowCount_ = list.RowCount();
    selectedRow_ = list.SelectedRow();
    // rowCount_ must be set first, because RowsShown reads it. rowHeight_ stays 1 until
    // MeasureSize or DrawViewer runs.
    firstRow_ = FirstRowRevealing(selectedRow_, 0, RowsShown(), rowCount_);
    // A timer tick is the step branch of AutoScrollFor, with outside 0.
    QObject::connect(&autoTimer_, &QTimer::timeout, &autoTimer_, [this] { AutoScrollFor(0); });
}

TTKXCustomListViewer::~TTKXCustomListViewer() {
    *alive_ = false;
    if (tracker_)
        tracker_->Quit();
    ListRemoveAndFree(List().viewers_, this);
}

std::unique_ptr<TTKItemViewer> TTKXCustomListViewer::Create(TTKView& view, TTKCustomItem& item) {
    auto viewer = std::make_unique<TTKXCustomListViewer>(view, item);
    // Records the factory as the viewer's class.
    viewer->SetClass(&TTKXCustomListViewer::Create);
    return viewer;
}

TTKXCustomList& TTKXCustomListViewer::List() const {
    return static_cast<TTKXCustomList&>(Item());
}

int TTKXCustomListViewer::RowCount() const {
    return List().RowCount();
}

int TTKXCustomListViewer::RowHeight(const QFontMetrics& metrics) const {
    return metrics.height();
}

void TTKXCustomListViewer::DrawRow(QPainter&, const QRect&, int, bool) {}

int TTKXCustomListViewer::MeasureRowWidth(const QFontMetrics&, int) const {
    return 0;
}

void TTKXCustomListViewer::ScrollRequested(int&) {}

int TTKXCustomListViewer::RowsShown() const {
    // Never below 1, so an empty list still reserves one row of height. Example: 20 rows with a
    // limit of 8 gives 8; 3 rows gives 3; 0 rows gives 1.
    return std::max(1, std::min(rowCount_, List().VisibleRowLimit()));
}

// Width is the widest row, plus a scroll bar only when the rows exceed those shown, raised to
// MinWidth and capped by MaxWidth only if that is above MinWidth. Example: rows 120 wide, bar 17,
// min 32, max 100 gives 100; with max 0 it gives 137.
void TTKXCustomListViewer::MeasureSize(const QFontMetrics& metrics, int& width, int& height) {
    rowCount_ = RowCount();
    // A descendant answering 0 would leave paint and the row arithmetic without a step.
    rowHeight_ = std::max(1, RowHeight(metrics));
    const int shown = RowsShown();
    height = shown * rowHeight_;
    width = 0;
    for (int row = 0; row < rowCount_; ++row)
        width = std::max(width, MeasureRowWidth(metrics, row));
    scrollBarWidth_ = rowCount_ > shown ? KitSettings().ScrollBarWidth() : 0;
    width += scrollBarWidth_;
    const TTKXCustomList& list = List();
    width = std::max(width, list.MinWidth());
    if (list.MaxWidth() > list.MinWidth())
        width = std::min(width, list.MaxWidth());
    // Re-clamped because the row count may have shrunk since the last scroll.
    firstRow_ = std::clamp(firstRow_, 0, std::max(0, rowCount_ - shown));
}

void TTKXCustomListViewer::DrawViewer(QPainter& painter, const QRect& clientArea, bool, bool, bool) {
    // Count, height and bar width are taken again because the rows may have changed since
    // MeasureSize.
    rowCount_ = RowCount();
    rowHeight_ = std::max(1, RowHeight(QFontMetrics(painter.font())));
    scrollBarWidth_ = rowCount_ > RowsShown() ? KitSettings().ScrollBarWidth() : 0;
    QRect rows = clientArea;
    rows.setRight(rows.right() - scrollBarWidth_);
    int top = rows.top();
    // Rows are drawn from firstRow_ until the rows run out or a row would start below the area.
    // Each row is clipped, so DrawRow cannot paint over its neighbours or the bar.
    for (int row = firstRow_; row < rowCount_ && top <= rows.bottom(); ++row, top += rowHeight_) {
        const QRect rect(rows.left(), top, rows.width(), rowHeight_);
        painter.save();
        painter.setClipRect(rect.intersected(rows), Qt::IntersectClip);
        DrawRow(painter, rect, row, row == selectedRow_);
        painter.restore();
    }
    if (top <= rows.bottom())
        painter.fillRect(QRect(rows.left(), top, rows.width(), rows.bottom() - top + 1),
                         ColorValueToQColor(kClWindow));
    // Runs on every paint, which keeps the bar's bounds, range and position in step with the rows.
    // The first paint that needs a bar creates it.
    UpdateScrollBar(clientArea);
    if (scrollBar_ && scrollBarWidth_ > 0)
        scrollBar_->Paint(painter);
}

void TTKXCustomListViewer::UpdateScrollBar(const QRect& area) {
    // With no bar needed, an existing bar is kept but is neither painted nor hit-tested.
    if (scrollBarWidth_ <= 0)
        return;
    if (!scrollBar_) {
        scrollBar_ = std::make_unique<TTKXScrollBar>(TTKScrollBarKind::Vertical);
        scrollBar_->OnChange = [this] {
            // Only changes made by the user scroll the list; positions set from code are ignored
            // here.
            if (scrollBar_->UserChange())
                ScrollTo(scrollBar_->Position());
        };
        scrollBar_->OnRedraw = [this] { Repaint(); };
    }
    // right() - width + 1 makes the bar's right edge equal the area's right edge.
    scrollBar_->SetBounds(
        QRect(area.right() - scrollBarWidth_ + 1, area.top(), scrollBarWidth_, area.height()));
    scrollBar_->SetRange(rowCount_);
    scrollBar_->SetWindow(RowsShown());
    scrollBar_->SetPosition(firstRow_);
}

void TTKXCustomListViewer::Repaint() {
    if (QWidget* window = View().Window())
        window->update(BoundsRect());
}

void TTKXCustomListViewer::ScrollTo(int firstRow) {
    // The hook runs before the clamp, so it cannot push the list past its range. Example: 20 rows
    // with 8 shown allow first rows 0..12. An unchanged first row causes no repaint.
    ScrollRequested(firstRow);
    firstRow = std::clamp(firstRow, 0, std::max(0, rowCount_ - RowsShown()));
    if (firstRow == firstRow_)
        return;
    firstRow_ = firstRow;
    if (scrollBar_)
        scrollBar_->SetPosition(firstRow_);
    Repaint();
}

void TTKXCustomListViewer::ChangeSelectedRow(int row) {
    // selecting_ makes a nested call, for example through SelectedRowChanged reaching
    // SetSelectedRow, return at once.
    if (selecting_ || row == selectedRow_)
        return;
    selecting_ = true;
    selectedRow_ = row;
    List().SelectedRowChanged(row);
    ScrollTo(FirstRowRevealing(row, firstRow_, RowsShown(), rowCount_));
    // Repaints even when ScrollTo did not, because the highlighted row changed.
    Repaint();
    selecting_ = false;
}

void TTKXCustomListViewer::Commit() {
    List().SetSelectedRow(selectedRow_);
}

// Computes the target row, then clamps it to 0..last. From -1, Up gives -2, which clamps to 0. In
// an empty list the keys are consumed and do nothing. Enter commits even when no row is selected.
TTKViewerInput TTKXCustomListViewer::HandleKey(int key, Qt::KeyboardModifiers) {
    const int last = rowCount_ - 1;
    int row = selectedRow_;
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Commit();
        return TTKViewerInput::EndLoop;
    case Qt::Key_PageUp:
        row -= RowsShown();
        break;
    case Qt::Key_PageDown:
        row += RowsShown();
        break;
    case Qt::Key_Home:
        row = 0;
        break;
    case Qt::Key_End:
        row = last;
        break;
    case Qt::Key_Up:
        --row;
        break;
    case Qt::Key_Down:
        ++row;
        break;
    default:
        return TTKViewerInput::Pass;
    }
    if (last >= 0)
        ChangeSelectedRow(std::clamp(row, 0, last));
    return TTKViewerInput::Consumed;
}

TTKViewerInput TTKXCustomListViewer::WheelAt(int delta, int, int) {
    // Positive deltas scroll up. Example: a delta of 180 scrolls one row and leaves 60, and a
    // following delta of 60 scrolls another row.
    wheelRemainder_ += delta;
    while (wheelRemainder_ >= kWheelStep) {
        wheelRemainder_ -= kWheelStep;
        ScrollTo(firstRow_ - 1);
    }
    while (wheelRemainder_ <= -kWheelStep) {
        wheelRemainder_ += kWheelStep;
        ScrollTo(firstRow_ + 1);
    }
    return TTKViewerInput::Consumed;
}

// y is measured from the viewer's top. The row is found by integer division and clamped to the
// rows in view. Example: firstRow_ 5, height 16, y 40 gives 5+2 = 7, and a y below the rows
// selects the last shown row.
void TTKXCustomListViewer::RowFromPoint(int y) {
    if (rowCount_ <= 0)
        return;
    const int shownLast = std::min(rowCount_, firstRow_ + RowsShown()) - 1;
    const int row = firstRow_ + (y < 0 ? 0 : y / rowHeight_);
    ChangeSelectedRow(std::clamp(row, firstRow_, std::max(firstRow_, shownLast)));
}

void TTKXCustomListViewer::AutoScrollFor(int outside) {
    // A new speed sets rows per step with a sign. The timer restarts only when the interval
    // changes or the timer is stopped, so repeated moves at the same speed do not keep resetting
    // the tick.
    if (outside != 0) {
        const int direction = outside < 0 ? -1 : 1;
        const TTKListAutoScrollRate rate = ListAutoScrollRate(std::abs(outside));
        autoDirection_ = direction * rate.rows;
        if (autoTimer_.interval() != rate.intervalMs || !autoTimer_.isActive())
            autoTimer_.start(rate.intervalMs);
        return;
    }
    // A timer step: scroll and select the row at the edge the mouse is beyond.
    if (autoDirection_ == 0) {
        autoTimer_.stop();
        return;
    }
    ScrollTo(firstRow_ + autoDirection_);
    // The first shown row when moving up, the last shown row when moving down. The value is -1 for
    // an empty list, and then nothing is selected.
    const int edge = autoDirection_ < 0 ? firstRow_ : std::min(rowCount_, firstRow_ + RowsShown()) - 1;
    if (edge >= 0)
        ChangeSelectedRow(edge);
}

TTKViewerInput TTKXCustomListViewer::PressAt(Qt::KeyboardModifiers, int x, int y) {
    // Disabled items let the press pass on.
    if (!Item().Enabled())
        return TTKViewerInput::Pass;
    const QPoint press(x, y);
    // The bar is made by the first paint; a press may come before it.
    UpdateScrollBar(QRect(QPoint(0, 0), BoundsRect().size()));
    // A press on the bar tracks the bar and keeps the menu loop running. A press on the rows
    // tracks the rows, then commits and ends the loop. If the viewer was destroyed meanwhile, the
    // loop ends without a commit or any further member access.
    if (scrollBar_ && scrollBarWidth_ > 0 && scrollBar_->Bounds().contains(press)) {
        TrackScrollBar(press);
        return TTKViewerInput::Consumed;
    }
    if (!TrackList(press))
        return TTKViewerInput::EndLoop;
    Commit();
    return TTKViewerInput::EndLoop;
}

namespace {

// The global mouse point of a mouse event, in `viewer`'s own coordinates.
QPoint ViewerLocal(const TTKItemViewer& viewer, const QMouseEvent& event) {
    // Maps the global point into the window, then subtracts the viewer's top-left. Without a
    // window, the global point is used as is.
    QWidget* window = viewer.View().Window();
    const QPoint global = event.globalPosition().toPoint();
    return (window ? window->mapFromGlobal(global) : global) - viewer.BoundsRect().topLeft();
}

} // namespace

bool TTKXCustomListViewer::TrackDrag(const std::function<void(const QPoint& at)>& onMove) {
    // Copied so the loop can check it after the viewer has been destroyed.
    const std::shared_ptr<bool> alive = alive_;
    TTKInputTracker tracker([&](QObject*, QEvent* event) {
        if (!*alive) {
            tracker.Quit();
            return false;
        }
        switch (event->type()) {
        case QEvent::MouseMove:
            onMove(ViewerLocal(*this, *static_cast<QMouseEvent*>(event)));
            return true;
        case QEvent::MouseButtonRelease:
            tracker.Quit();
            return true;
        // Presses, keys and wheel events are swallowed for the whole drag, so they reach nothing
        // else until release.
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Wheel:
            return true;
        default:
            return false;
        }
    });
    // Lets the destructor quit the loop.
    tracker_ = &tracker;
    tracker.Run();
    // After the loop, only the local copy of the flag is read, which stays valid even if the
    // viewer is gone.
    return *alive;
}

bool TTKXCustomListViewer::TrackList(const QPoint& press) {
    draggingList_ = true;
    RowFromPoint(press.y());
    // Taken before the loop, so the boundary between rows and outside stays fixed during the drag.
    const int rowsHeight = RowsShown() * rowHeight_;
    const bool alive = TrackDrag([&](const QPoint& at) {
        if (at.y() < 0) {
            AutoScrollFor(at.y());
        } else if (at.y() >= rowsHeight) {
            // The +1 makes the first pixel below the rows count as 1 px outside, not 0, because 0
            // would mean a timer step.
            AutoScrollFor(at.y() - rowsHeight + 1);
        } else {
            // Back over the rows, auto-scroll stops and the row under the pointer is selected.
            autoDirection_ = 0;
            autoTimer_.stop();
            RowFromPoint(at.y());
        }
    });
    // If the viewer is gone, it returns at once without touching any member.
    if (!alive)
        return false;
    autoDirection_ = 0;
    autoTimer_.stop();
    draggingList_ = false;
    return true;
}

bool TTKXCustomListViewer::TrackScrollBar(const QPoint& press) {
    draggingScrollBar_ = true;
    scrollBar_->MouseDown(press);
    // Same as TrackList: on loss of the viewer it returns without MouseUp or any other member
    // access.
    if (!TrackDrag([&](const QPoint& at) { scrollBar_->MouseMove(at); }))
        return false;
    scrollBar_->MouseUp();
    draggingScrollBar_ = false;
    return true;
}

} // namespace quarn
