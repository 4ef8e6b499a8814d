#pragma once

#include "toolbars/docks/TTKBasicBackground.h"
#include "toolbars/docks/TTKDockTypes.h"

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <vector>

namespace quarn {

class TTKCustomDockableWindow;

// What a drag (the dragging unit) keeps in the dock it started from or passes over.
struct TTKDockDragState {
    TTKCustomDockableWindow* draggingWindow = nullptr;
    bool splitting = false;
    bool canSplit = false;
    bool commitNewPositions = false;
};

// A strip along one edge of a form holding dockable windows in rows. Docked windows are children of the
// dock placed by ArrangeRows; the dock's thickness is its fixed height (top, bottom) or width (left, right)
// in its host, and bound lines take one pixel each from the inside of its rectangle.
class TTKDock : public QWidget {
    Q_OBJECT
public:
    explicit TTKDock(QWidget* parent = nullptr, TTKDockPosition position = dpTop);
    ~TTKDock() override;
    TTKDock(const TTKDock&) = delete;
    TTKDock& operator=(const TTKDock&) = delete;

    // Properties.
    bool AllowDrag() const { return allowDrag_; }
    void SetAllowDrag(bool value);
    TTKBasicBackground* Background() const { return background_; }
    void SetBackground(TTKBasicBackground* value);
    bool BackgroundOnToolbars() const { return backgroundOnToolbars_; }
    void SetBackgroundOnToolbars(bool value);
    TTKDockBoundLines BoundLines() const { return boundLines_; }
    void SetBoundLines(TTKDockBoundLines value);
    std::uint32_t Color() const { return color_; }
    void SetColor(std::uint32_t value);
    bool FixAlign() const { return fixAlign_; }
    void SetFixAlign(bool value);
    bool LimitToOneRow() const { return limitToOneRow_; }
    void SetLimitToOneRow(bool value);
    TTKDockPosition Position() const { return position_; }
    // Raises EInvalidOperation when the dock already holds controls.
    void SetPosition(TTKDockPosition value);
    bool IsVertical() const { return position_ == dpLeft || position_ == dpRight; }

    TTKInsertRemoveEvent OnInsertRemoveBar;
    TTKRequestDockEvent OnRequestDock;

    // Arrangement.
    void ArrangeRows();
    void DisableArrange();
    void EnableArrange();
    bool ArrangeNeeded() const { return arrangeNeeded_; }

    // Row queries of the drag. HighestRow over the stored rows (DockRow) or the effective rows.
    int HighestRow(bool effective) const;
    // The thickest visible window of effective row `row`; `hasFullSize` tells whether one is FullSize.
    int RowThickness(int row, bool* hasFullSize = nullptr) const;
    // The largest last row size of the windows of effective row `row` other than `except`.
    int LargestLastRowSize(int row, const TTKCustomDockableWindow* except) const;

    // The non-client thickness: bound lines on left plus right (x) and top plus bottom (y).
    int NonClientWidth() const { return nonClientWidth_; }
    int NonClientHeight() const { return nonClientHeight_; }
    // The inner rectangle windows are placed in.
    QRect ClientRect() const;
    // The length available along the dock.
    int AvailableLength() const;

    // Every window that belongs to the dock (docked ones, and floating ones whose LastDock it is), in row
    // and position order after each committed arrangement; and those of them that are visible.
    const std::vector<TTKCustomDockableWindow*>& DockList() const { return dockList_; }
    const std::vector<TTKCustomDockableWindow*>& VisibleList() const { return visibleList_; }

    TTKDockDragState& DragState() { return dragState_; }
    const TTKDockDragState& DragState() const { return dragState_; }

    // Whether the dock would take `window` at all: AllowDrag and its position in the window's DockableTo.
    bool Accepts(const TTKCustomDockableWindow& window) const;

    // Re-parents the dock; raises EInvalidOperation inside a dockable window or another dock.
    void SetParent(QWidget* parent);
    // Whether docked windows paint the dock's background in their frames.
    bool PaintsBackgroundOnToolbars() const;
    std::function<void(TTKDock* sender)> OnResize;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void childEvent(QChildEvent* event) override;

private:
    friend class TTKCustomDockableWindow;

    void AddToDockList(TTKCustomDockableWindow* window);
    void RemoveFromDockList(TTKCustomDockableWindow* window);
    void AddToVisibleList(TTKCustomDockableWindow* window);
    void RemoveFromVisibleList(TTKCustomDockableWindow* window);
    void UpdateVisibleList(TTKCustomDockableWindow* window);
    void SetThickness(int thickness);
    void BackgroundChanged();
    void UpdateNonClientThickness();
    void ArrangeNow();

    bool allowDrag_ = true;
    QPointer<TTKBasicBackground> background_;
    bool backgroundOnToolbars_ = true;
    TTKDockBoundLines boundLines_ = 0;
    std::uint32_t color_ = 0x8000000F;
    bool fixAlign_ = false;
    bool limitToOneRow_ = false;
    TTKDockPosition position_ = dpTop;

    std::vector<TTKCustomDockableWindow*> dockList_;
    std::vector<TTKCustomDockableWindow*> visibleList_;
    int disableArrange_ = 0;
    bool arrangeNeeded_ = false;
    int nonClientWidth_ = 0;
    int nonClientHeight_ = 0;
    TTKDockDragState dragState_;
    bool destroying_ = false;
};

// Raises EInvalidOperation when a dock would sit inside a dockable window or another dock.
void CheckDockParent(const QWidget* parent);

} // namespace quarn
