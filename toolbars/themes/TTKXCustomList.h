#pragma once

#include "toolbars/items/TTKCustomItem.h"
#include "toolbars/themes/TTKXItemViewer.h"
#include "toolbars/themes/TTKXItems.h"
#include "toolbars/themes/TTKXScrollBar.h"

#include <QFontMetrics>
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

namespace quarn {

class TTKInputTracker;
class TTKXCustomListViewer;

// How fast a list scrolls while the mouse is dragged `outside` pixels above or below its rows.
struct TTKListAutoScrollRate {
    int rows;
    int intervalMs;
};
TTKListAutoScrollRate ListAutoScrollRate(int outside);

// The first row to show so that `row` is in view, from the first row shown now.
int FirstRowRevealing(int row, int firstShown, int rowsShown, int rowCount);

// A list of rows shown inside a menu or toolbar, with its own scroll bar. What the rows are and how they
// look is the descendants': they answer RowCount and make viewers that draw and measure rows.
class TTKXCustomList : public TTKXCustomItem {
    Q_OBJECT
public:
    TTKXCustomList();
    ~TTKXCustomList() override;

    int SelectedRow() const { return selectedRow_; }
    // Commits a row: negative values become -1; every viewer shows it, then the change event runs.
    void SetSelectedRow(int row);
    // The least width is the themed item's MinWidth, 32 for a list. The greatest: 0 for no limit,
    // and only one above the least counts.
    int MaxWidth() const { return maxWidth_; }
    void SetMaxWidth(int value);
    int VisibleRowLimit() const { return visibleRowLimit_; }
    void SetVisibleRowLimit(int value);

    std::function<void(TTKXCustomList* sender)> OnChange;

    TTKItemViewerClass ViewerClass(const TTKView& view) const override;

    // The change notice; calls OnChange.
    virtual void DoChange();
    // Told while the user moves through the rows, before any commit.
    virtual void SelectedRowChanged(int row);
    virtual int RowCount() const;

    int ViewerCount() const { return viewers_ ? static_cast<int>(viewers_->size()) : 0; }

private:
    friend class TTKXCustomListViewer;
    std::unique_ptr<std::vector<TTKXCustomListViewer*>> viewers_;
    int selectedRow_ = -1;
    int maxWidth_ = 0;
    int visibleRowLimit_ = 8;
};

// A list's rows in one view: as many as fit the row limit, scrolled, selected with mouse, keys and
// wheel. Releasing the mouse on a row, or ENTER, commits the selected row and ends the menu loop.
class TTKXCustomListViewer : public TTKXItemViewer {
public:
    TTKXCustomListViewer(TTKView& view, TTKCustomItem& item);
    ~TTKXCustomListViewer() override;
    static std::unique_ptr<TTKItemViewer> Create(TTKView& view, TTKCustomItem& item);

    void MeasureSize(const QFontMetrics& metrics, int& width, int& height) override;
    void DrawViewer(QPainter& painter, const QRect& clientArea, bool selected, bool pushed,
                    bool disabledShadow) override;
    TTKViewerInput HandleKey(int key, Qt::KeyboardModifiers shift) override;
    TTKViewerInput PressAt(Qt::KeyboardModifiers shift, int x, int y) override;
    TTKViewerInput WheelAt(int delta, int x, int y) override;

    // Descendants' rows.
    virtual int RowCount() const;
    virtual int RowHeight(const QFontMetrics& metrics) const;
    virtual void DrawRow(QPainter& painter, const QRect& rect, int row, bool selected);
    virtual int MeasureRowWidth(const QFontMetrics& metrics, int row) const;
    // May change the first row a scroll is about to show.
    virtual void ScrollRequested(int& firstRow);

    TTKXCustomList& List() const;
    int SelectedRow() const { return selectedRow_; }
    // Moves the selection (not a commit): the item is told, the row scrolled into view, the viewer repainted.
    void ChangeSelectedRow(int row);
    int FirstShownRow() const { return firstRow_; }
    void ScrollTo(int firstRow);
    int RowsShown() const;
    // The height of one row as last measured; never below 1.
    int MeasuredRowHeight() const { return rowHeight_; }
    int ScrollBarWidth() const { return scrollBarWidth_; }
    const TTKXScrollBar* ScrollBar() const { return scrollBar_.get(); }
    bool DraggingInList() const { return draggingList_; }
    // While dragging beyond the rows: rows per step (negative upwards) and the step's interval.
    int AutoScrollRows() const { return autoTimer_.isActive() ? autoDirection_ : 0; }
    int AutoScrollInterval() const { return autoTimer_.isActive() ? autoTimer_.interval() : 0; }

    // One step of the auto-scroll while dragging with the mouse `outside` pixels beyond the rows
    // (negative above); exposed for the loop and for tests.
    void AutoScrollFor(int outside);

private:
    void Commit();
    void Repaint();
    void UpdateScrollBar(const QRect& area);
    void RowFromPoint(int y);
    // Follow the mouse until its release; false when the viewer went meanwhile.
    // Runs an input loop that hands every mouse move to `onMove` until the button goes up; false when
    // the viewer went meanwhile.
    bool TrackDrag(const std::function<void(const QPoint& at)>& onMove);
    bool TrackList(const QPoint& press);
    bool TrackScrollBar(const QPoint& press);

    // Tells a running input loop that the viewer went; the loop then ends at once.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    QPointer<TTKInputTracker> tracker_;

    int rowCount_ = 0;
    int rowHeight_ = 1;
    int selectedRow_ = -1;
    int firstRow_ = 0;
    int scrollBarWidth_ = 0;
    std::unique_ptr<TTKXScrollBar> scrollBar_;
    int wheelRemainder_ = 0;
    bool draggingList_ = false;
    bool draggingScrollBar_ = false;
    bool selecting_ = false;
    int autoDirection_ = 0;
    QTimer autoTimer_;
};

} // namespace quarn
