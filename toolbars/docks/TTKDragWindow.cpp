/*
 * Runs the modal drag of a dockable window and finds the docks it may go to. DragDockableWindow
 * builds a DragLoop, which first records where the window started. It then collects candidates:
 * the floating size first, then each dock from CandidateDocks with the window's size there and a
 * snapshot of the dock's rows. On each cursor move or Ctrl change the loop recomputes the target
 * dock and the screen rectangle through the TTKDragRules functions. A smooth drag moves the window
 * at once without committing positions, while an outline drag only moves an outline until the
 * drop. At the end a drop commits, a cancelled smooth drag restores the start, and the drag state
 * of each touched dock is cleared.
 */
#include "toolbars/docks/TTKDragWindow.h"

#include "toolbars/docks/TTKCustomDockableWindow.h"
#include "toolbars/docks/TTKDock.h"
#include "toolbars/docks/TTKDockLoop.h"
#include "toolbars/docks/TTKDragOutline.h"
#include "toolbars/docks/TTKDragRules.h"
#include "toolbars/docks/TTKFloatingWindowParent.h"
#include "toolbars/docks/TTKFrameHitTest.h"
#include "toolbars/items/TTKSettings.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <algorithm>
#include <memory>

namespace quarn {

namespace {

// Order in which WalkForDocks recurses into a control's docks by edge, before its other children.
constexpr TTKDockPosition kDockOrder[] = {dpTop, dpBottom, dpLeft, dpRight};

// True when `widget` is `ancestor` itself or one of its descendants; used to skip the dragged
// window and everything inside it.
bool IsInside(const QWidget* widget, const QWidget* ancestor) {
    for (; widget; widget = widget->parentWidget()) {
        if (widget == ancestor) {
            return true;
        }
    }
    return false;
}

// A form's docks in the order a drag tries them: for each control its docks by edge, then its other
// children, then the control itself when it is a dock.
void WalkForDocks(QWidget& control, const TTKCustomDockableWindow& window, std::vector<TTKDock*>& docks) {
    // Only visible child widgets that are not windows and lie outside the dragged window are
    // walked.
    std::vector<QWidget*> children;
    for (QObject* object : control.children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (!child || child->isWindow() || child->isHidden() || IsInside(child, &window)) {
            continue;
        }
        children.push_back(child);
    }
    // Docks are recursed edge by edge in kDockOrder, so a top dock and its nested docks come
    // before a sibling left dock whatever the child order.
    for (const TTKDockPosition position : kDockOrder) {
        for (QWidget* child : children) {
            auto* dock = qobject_cast<TTKDock*>(child);
            if (dock && dock->Position() == position) {
                WalkForDocks(*child, window, docks);
            }
        }
    }
    for (QWidget* child : children) {
        if (!qobject_cast<TTKDock*>(child)) {
            WalkForDocks(*child, window, docks);
        }
    }
    // The control itself is listed after everything inside it; the find keeps each dock listed
    // once, e.g. the current dock that CandidateDocks already put first.
    auto* dock = qobject_cast<TTKDock*>(&control);
    if (dock && dock->Accepts(window) && std::find(docks.begin(), docks.end(), dock) == docks.end()) {
        docks.push_back(dock);
    }
}

TTKOrientationCode OrientationOf(const TTKDock& dock) {
    return dock.IsVertical() ? ocVerticalDock : ocHorizontalDock;
}

// One place the window may go: a dock, or floating (no dock).
struct Candidate {
    // Null for the floating candidate; as a QPointer it also reads null once its dock is
    // destroyed, and FindTarget skips null entries.
    QPointer<TTKDock> dock;
    // Outer size the window would take at this place, used to place the drag rectangle under the
    // cursor.
    QSize size;
    // Thickness and full-size flag of each row as the drag began, read by FindDropRow; empty for
    // the floating candidate.
    std::vector<TTKDropRowInfo> rows;
};

class DragLoop : public TTKDockLoop {
public:
    // `point` is relative to the client rectangle, hence the ClientRect offset before mapping it
    // to the screen; the start values let Restore undo a smooth drag.
    DragLoop(TTKCustomDockableWindow& window, const QPoint& point) : window_(&window), dragged_(&window) {
        startDock_ = window.Docked() ? window.CurrentDock() : nullptr;
        startFloating_ = window.Floating();
        startRow_ = window.DockRow();
        startPos_ = window.DockPos();
        startFloatPos_ = window.FloatingPosition();
        smooth_ = window.SmoothDrag();
        mayNotFloat_ = window.DockMode() != dmCanFloat;
        ctrl_ = QGuiApplication::keyboardModifiers().testFlag(Qt::ControlModifier);
        startCursor_ = window.mapToGlobal(point + window.ClientRect().topLeft());
        // Marks the start dock as dragging this window and arranges its rows once, so that the
        // dock reports through canSplit whether the window's row may be split.
        if (startDock_) {
            TTKDockDragState& state = startDock_->DragState();
            state.draggingWindow = &window;
            state.splitting = false;
            state.canSplit = false;
            state.commitNewPositions = true;
            startDock_->ArrangeRows();
            canSplit_ = state.canSplit;
        }
        const QRect outer = OuterScreenRect();
        // The grab point is measured against the outer rectangle, which for a floating window is
        // its form, so the form keeps its offset under the cursor.
        grab_ = TTKDragGrab{startCursor_ - outer.topLeft(), outer.size()};
        CollectCandidates();
        // Only a non-smooth drag shows an outline; a smooth one moves the window itself.
        if (!smooth_) {
            outline_ = std::make_unique<TTKDragOutline>();
        }
        window.SetDraggingSmoothly(smooth_);
    }

    // The first Recompute passes `first`, so a window that starts floating stays floating until
    // the cursor moves; Run's result decides whether End drops or cancels.
    void Start() {
        Recompute(startCursor_, true);
        const bool drop = Run();
        End(drop);
    }

protected:
    void KeyPressed(const QKeyEvent& event) override {
        if (event.key() == Qt::Key_Escape) {
            Finish(false);
        } else if (event.key() == Qt::Key_Control) {
            SetCtrl(true);
        }
    }

    void KeyReleased(const QKeyEvent& event) override {
        if (event.key() == Qt::Key_Control) {
            SetCtrl(false);
        }
    }

    void MouseMoved(const QMouseEvent& event) override {
        const QPoint cursor = event.globalPosition().toPoint();
        const bool ctrl = event.modifiers().testFlag(Qt::ControlModifier);
        // A repeated position with unchanged Ctrl is skipped, sparing a needless rearrangement.
        if (cursor == lastCursor_ && ctrl == ctrl_) {
            return;
        }
        ctrl_ = ctrl;
        Recompute(cursor, false);
    }

private:
    QRect OuterScreenRect() const {
        if (window_->Floating() && window_->FloatParent()) {
            const QWidget* form = window_->FloatParent();
            return QRect(form->mapToGlobal(QPoint(0, 0)), form->size());
        }
        return QRect(window_->mapToGlobal(QPoint(0, 0)), window_->size());
    }

    // Before anything moves, each docked window on every candidate dock gets its effective place
    // reset to its stored row and position.
    void CollectCandidates() {
        const std::vector<TTKDock*> docks = CandidateDocks(*window_);
        for (TTKDock* dock : docks) {
            for (TTKCustomDockableWindow* other : dock->DockList()) {
                other->SetEffectivePlace(other->DockRow(), other->DockPos());
            }
        }
        // The floating candidate goes first: FindTarget skips it and Recompute takes its size
        // through front().
        Candidate floating;
        floating.size = FloatingFormSize(*window_, window_->CalculateSize(false, ocFloating, nullptr));
        candidates_.push_back(floating);
        for (TTKDock* dock : docks) {
            Candidate candidate;
            candidate.dock = dock;
            // On its own dock the window keeps its current size. Elsewhere it takes its client
            // size for that dock's orientation plus 4 each way and the handle along the dock, e.g.
            // a 100×20 client with a 9-wide handle on a horizontal dock gives 113×24.
            if (dock == startDock_) {
                candidate.size = window_->size();
            } else {
                const QSize client = window_->CalculateSize(false, OrientationOf(*dock), dock);
                const int handle =
                    DragHandleWidth(window_->CloseButtonWhenDocked(), window_->DragHandleStyle());
                candidate.size =
                    dock->IsVertical() ? client + QSize(4, 4 + handle) : client + QSize(4 + handle, 4);
            }
            // Rows 0 through HighestRow(true), inclusive.
            for (int row = 0; row <= dock->HighestRow(true); ++row) {
                bool fullSize = false;
                const int thickness = dock->RowThickness(row, &fullSize);
                candidate.rows.push_back({thickness, fullSize});
            }
            candidates_.push_back(std::move(candidate));
        }
    }

    const Candidate* CandidateFor(const TTKDock* dock) const {
        for (const Candidate& candidate : candidates_) {
            if (candidate.dock == dock) {
                return &candidate;
            }
        }
        return nullptr;
    }

    // A Ctrl key press or release re-runs Recompute at the last cursor, since no mouse move comes
    // with it.
    void SetCtrl(bool ctrl) {
        if (ctrl == ctrl_) {
            return;
        }
        ctrl_ = ctrl;
        Recompute(lastCursor_, false);
    }

    static QRect ScreenRectOf(const QWidget& widget) {
        return QRect(widget.mapToGlobal(QPoint(0, 0)), widget.size());
    }

    // A dock that is already splitting keeps the drag. Otherwise Ctrl, or the first step of a drag
    // that began floating, forces floating. Docks are tried in candidate order, and the first one
    // that passes the docking test and is not refused by OnRequestDock wins.
    TTKDock* FindTarget(const QPoint& cursor, bool first) {
        if (target_ && target_->DragState().splitting) {
            return target_;
        }
        if ((first && startFloating_) || ctrl_) {
            return nullptr;
        }
        for (const Candidate& candidate : candidates_) {
            TTKDock* dock = candidate.dock;
            if (!dock) {
                continue;
            }
            const QRect dragRect = PlaceDragRect(candidate.size, cursor, grab_);
            if (!PassesDockingTest(ScreenRectOf(*dock), dock->IsVertical(), cursor, grab_, dragRect)) {
                continue;
            }
            bool accept = true;
            if (dock->OnRequestDock) {
                dock->OnRequestDock(dock, window_, accept);
            }
            if (accept) {
                return dock;
            }
        }
        return nullptr;
    }

    void Recompute(const QPoint& cursor, bool first) {
        // A window destroyed mid-drag cancels the loop.
        if (!window_) {
            Finish(false);
            return;
        }
        lastCursor_ = cursor;
        target_ = FindTarget(cursor, first);
        QRect rect;
        if (target_) {
            rect = PlaceDragRect(CandidateFor(target_)->size, cursor, grab_);
        } else if (!mayNotFloat_) {
            TTKSettings& settings = KitSettings();
            const QRect work = settings.MonitorRectForPoint(cursor, true);
            const QPoint clamped = ClampToArea(cursor, work);
            rect = KeepCaptionReachable(PlaceDragRect(candidates_.front().size, clamped, grab_), work,
                                        window_->FloatingBorderSize(), FloatingCaptionHeight(*window_));
        }
        dragRect_ = rect;
        // An empty rectangle means nowhere to go, and End then treats a drop as a cancel.
        if (rect.isEmpty()) {
            SetCursor(QCursor(Qt::ForbiddenCursor));
        } else if (target_ && target_->DragState().splitting) {
            SetCursor(QCursor(target_->IsVertical() ? Qt::SizeVerCursor : Qt::SizeHorCursor));
        } else {
            SetCursor(window_->cursor());
        }
        if (outline_) {
            // The outline is 1 pixel thick over a dock and as wide as the floating border when
            // floating.
            const int thickness = target_ ? 1 : window_->FloatingBorderSize().width();
            outline_->MoveTo(rect, thickness);
        } else if (!rect.isEmpty()) {
            Apply(rect, target_, cursor, false);
        }
    }

    // Puts the window where `rect` (screen) says: into `dock`, or floating without one.
    void Apply(const QRect& rect, TTKDock* dock, const QPoint& cursor, bool commit) {
        if (!dock) {
            canSplit_ = false;
            window_->SetFloatingPosition(rect.topLeft());
            window_->SetFloating(true);
            window_->KeepOnScreen();
            window_->update();
            return;
        }
        TTKDockDragState& state = dock->DragState();
        state.draggingWindow = window_;
        // The screen rectangle is turned into the dock's client coordinates, from which the row
        // and the position are read.
        const QRect local = rect.translated(-dock->mapToGlobal(dock->ClientRect().topLeft()));
        int row = window_->DockRow();
        bool openRowBefore = false;
        // While splitting, the row is held and only the position along the dock follows the
        // cursor.
        if (!state.splitting) {
            const Candidate* candidate = CandidateFor(dock);
            // The rectangle's centre across the dock picks the row: x for a vertical dock, y for a
            // horizontal one.
            const int across = dock->IsVertical() ? local.center().x() : local.center().y();
            const TTKDropRow drop = FindDropRow(candidate->rows, across, window_->FullSize());
            row = drop.row;
            if (drop.opensNewRow) {
                canSplit_ = false;
                // Set only for a new row before an existing one, e.g. drop row 1 of 3 rows; row 3
                // of 3 opens a new last row and needs no flag.
                openRowBefore = drop.row < static_cast<int>(candidate->rows.size());
            }
        }
        // Splitting can begin only on the start dock and start row, and any step elsewhere clears
        // canSplit_ for the rest of the drag; with kSplitDistance 9, a travel of 10 along the dock
        // starts it and 9 does not.
        if (canSplit_ && dock == startDock_ && row == startRow_) {
            const QPoint travel = cursor - startCursor_;
            if (SplitStarts(dock->IsVertical() ? travel.y() : travel.x())) {
                state.splitting = true;
                canSplit_ = false;
                SetCursor(QCursor(dock->IsVertical() ? Qt::SizeVerCursor : Qt::SizeHorCursor));
            }
        } else {
            canSplit_ = false;
        }
        window_->SetDockRow(row);
        // The position is the rectangle's leading edge along the dock.
        window_->SetDockPos(dock->IsVertical() ? local.top() : local.left());
        if (window_->parentWidget() != dock) {
            window_->SetParent(dock);
        }
        // Smooth steps arrange without committing new positions; a commit or any outline drag
        // commits.
        state.commitNewPositions = commit || !smooth_;
        // The open-row flag holds only for this ArrangeRows and is cleared right after it.
        window_->SetOpenRowBefore(openRowBefore);
        dock->ArrangeRows();
        window_->SetOpenRowBefore(false);
        window_->update();
    }

    // Back to where the drag found the window, after a cancelled smooth drag.
    void Restore() {
        // An outline drag never moves the window, so End calls this only for smooth drags.
        if (startDock_) {
            window_->SetDockRow(startRow_);
            window_->SetDockPos(startPos_);
            if (window_->parentWidget() != startDock_) {
                window_->SetParent(startDock_);
            }
            startDock_->DragState().commitNewPositions = true;
            startDock_->ArrangeRows();
        } else if (startFloating_) {
            window_->SetFloatingPosition(startFloatPos_);
            window_->SetFloating(true);
        }
    }

    // Hides the outline, then either commits a drop that has a rectangle or restores a cancelled
    // smooth drag. The floating form is disposed of once the window ends up docked, and the drag
    // state is cleared on each candidate dock and on the start dock.
    void End(bool drop) {
        if (outline_) {
            outline_->MoveTo(QRect(), 0);
        }
        if (window_) {
            if (drop && !dragRect_.isEmpty()) {
                Apply(dragRect_, target_, lastCursor_, true);
            } else if (smooth_) {
                Restore();
            }
            window_->SetDraggingSmoothly(false);
            // With UseLastDock set, remembers the dock the window ended in.
            if (window_->UseLastDock() && window_->Docked() && window_->CurrentDock()) {
                window_->SetLastDock(window_->CurrentDock());
            }
            // A smooth drag kept the floating form in case the window came back into it.
            TTKFloatingWindowParent* form = window_->FloatParent();
            if (form && !window_->Floating()) {
                form->hide();
                form->deleteLater();
            }
        }
        for (const Candidate& candidate : candidates_) {
            ClearDragState(candidate.dock);
        }
        ClearDragState(startDock_);
    }

    // Resets only a dock whose state still names this drag's window, comparing the raw pointer
    // because window_ may be null by now; a dock left splitting is rearranged after the reset.
    void ClearDragState(TTKDock* dock) {
        if (!dock) {
            return;
        }
        TTKDockDragState& state = dock->DragState();
        if (state.draggingWindow != dragged_) {
            return;
        }
        const bool wasSplitting = state.splitting;
        state = TTKDockDragState{};
        if (wasSplitting) {
            dock->ArrangeRows();
        }
    }

    // Null once the window is destroyed; Recompute and End check it.
    QPointer<TTKCustomDockableWindow> window_;
    // The same window for the docks' drag state, which may still name it after it is gone.
    TTKCustomDockableWindow* dragged_;
    QPointer<TTKDock> startDock_;
    bool startFloating_ = false;
    int startRow_ = 0;
    int startPos_ = 0;
    QPoint startFloatPos_;
    bool smooth_ = true;
    bool mayNotFloat_ = false;
    // Starts from the start dock's answer and only ever turns false during the drag.
    bool canSplit_ = false;
    bool ctrl_ = false;
    QPoint startCursor_;
    QPoint lastCursor_;
    TTKDragGrab grab_;
    std::vector<Candidate> candidates_; // floating first, then the docks in the order they are tried
    // The dock found by the last Recompute; null when floating or when the window may go nowhere.
    QPointer<TTKDock> target_;
    // Screen rectangle from the last Recompute; empty when the window may go nowhere.
    QRect dragRect_;
    std::unique_ptr<TTKDragOutline> outline_;
};

} // namespace

std::vector<TTKDock*> CandidateDocks(TTKCustomDockableWindow& window) {
    std::vector<TTKDock*> docks;
    TTKDock* current = window.Docked() ? window.CurrentDock() : nullptr;
    // With dmCannotFloatOrChangeDocks the window's own dock is the only candidate, and it is
    // listed without the Accepts check.
    if (window.DockMode() == dmCannotFloatOrChangeDocks) {
        if (current) {
            docks.push_back(current);
        }
        return docks;
    }
    if (current && current->Accepts(window)) {
        docks.push_back(current);
    }
    // The forms searched are the owning form plus each visible extra dock form, each listed once.
    std::vector<QWidget*> forms;
    if (QWidget* form = window.OwningForm()) {
        forms.push_back(form);
    }
    for (const QPointer<QWidget>& extra : window.ExtraDockForms()) {
        if (extra && extra->isVisible() &&
            std::find(forms.begin(), forms.end(), extra.data()) == forms.end()) {
            forms.push_back(extra);
        }
    }
    for (QWidget* form : forms) {
        WalkForDocks(*form, window, docks);
    }
    return docks;
}

QSize FloatingFormSize(const TTKCustomDockableWindow& window, const QSize& clientSize) {
    // A floating form answers with its own metrics; without one, the same metrics are built here
    // from the window.
    if (const TTKFloatingWindowParent* form = window.FloatParent()) {
        return form->FormSizeFor(clientSize);
    }
    const TTKFloatingFrameMetrics metrics{window.FloatingBorderSize(), FloatingCaptionHeight(window),
                                          window.CloseButton(), window.Resizable(),
                                          (window.DockableWindowStyles() & dwsResizeEightCorner) != 0};
    return FloatingFrameGeometry(clientSize, metrics).outer;
}

int FloatingCaptionHeight(const TTKCustomDockableWindow& window) {
    return window.ShowCaption() ? KitSettings().SmallCaptionHeight() : 0;
}

void DragDockableWindow(TTKCustomDockableWindow& window, const QPoint& point) {
    DragLoop loop(window, point);
    // Returns only after the whole drag, End included, has run.
    loop.Start();
}

} // namespace quarn
