/*
 * Resizes a floating dockable window by dragging one of its edges. SizeFloatingDockableWindow
 * checks that the window floats, has a float parent and that the edge is 0 to 7, then builds a
 * SizeLoop and runs it. The loop turns the window's floating minimum and maximum client sizes into
 * form sizes and records the starting form rectangle and cursor. On each mouse move it derives a
 * new rectangle from the cursor's offset. In smooth mode every change is applied at once through
 * ApplyFloatingRect and undone on cancel; otherwise an outline follows the drag and the rectangle
 * is applied only when the loop ends with apply.
 */
#include "toolbars/docks/TTKSizeFloating.h"

#include "toolbars/docks/TTKCustomDockableWindow.h"
#include "toolbars/docks/TTKDockLoop.h"
#include "toolbars/docks/TTKDragOutline.h"
#include "toolbars/docks/TTKDragRules.h"
#include "toolbars/docks/TTKFloatingWindowParent.h"
#include "toolbars/items/TTKSettings.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <memory>

namespace quarn {

namespace {

// Maps the edge numbers (0 left, 1 right, 2 top, 3 top-left, 4 top-right, 5 bottom, 6 bottom-left,
// 7 bottom-right) to Qt's sizing cursors; 4 and 6 fall to the default, the other diagonal.
Qt::CursorShape SizingCursor(int edge) {
    switch (edge) {
    case 0:
    case 1:
        return Qt::SizeHorCursor;
    case 2:
    case 5:
        return Qt::SizeVerCursor;
    case 3:
    case 7:
        return Qt::SizeFDiagCursor;
    default:
        return Qt::SizeBDiagCursor;
    }
}

class SizeLoop : public TTKDockLoop {
public:
    SizeLoop(TTKCustomDockableWindow& window, int edge, TTKFloatingWindowParent& form)
        : window_(&window), form_(&form), edge_(edge) {
        // FloatingMinMaxSize gives client sizes, while the drag sizes the whole form, so the
        // form's frame around the window is added to the limits.
        const QSize frame = form.size() - window.size();
        window.FloatingMinMaxSize(minSize_, maxSize_);
        minSize_ += frame;
        // Only a positive maximum gets the frame added; a zero or negative maximum keeps its
        // value.
        if (maxSize_.width() > 0) {
            maxSize_.rwidth() += frame.width();
        }
        if (maxSize_.height() > 0) {
            maxSize_.rheight() += frame.height();
        }
        // The rectangle is kept in screen coordinates, the same space as the cursor positions and
        // as ApplyFloatingRect's argument.
        startRect_ = QRect(form.mapToGlobal(QPoint(0, 0)), form.size());
        rect_ = startRect_;
        smooth_ = window.SmoothDrag();
        if ((window.DockableWindowStyles() & dwsResizeClipCursor) != 0) {
            clipArea_ = KitSettings().MonitorRectForPoint(QCursor::pos(), true);
        }
        // The start cursor is clamped like every later move, so the offset stays zero until the
        // pointer really moves inside the area.
        startCursor_ = ClampToArea(QCursor::pos(), clipArea_);
        if (!smooth_) {
            outline_ = std::make_unique<TTKDragOutline>();
        }
    }

    void Start() {
        window_->ResizingStarting(edge_);
        SetCursor(QCursor(SizingCursor(edge_)));
        if (outline_) {
            outline_->MoveTo(rect_, window_->FloatingBorderSize().width());
        }
        // Run returns whether the drag ended to be kept; Escape reaches it as Finish(false).
        const bool apply = Run();
        if (outline_) {
            outline_->MoveTo(QRect(), 0);
        }
        // The window may have been destroyed while the loop ran; the QPointer is then null and
        // nothing more is touched.
        if (!window_) {
            return;
        }
        // With an outline nothing has been applied yet, so a kept drag applies the final rectangle
        // now; in smooth mode each move was already applied, so a cancelled drag must restore
        // startRect_.
        if (apply && !smooth_ && rect_ != startRect_) {
            ApplyFloatingRect(*window_, rect_);
        } else if (!apply && smooth_ && rect_ != startRect_) {
            ApplyFloatingRect(*window_, startRect_);
        }
        window_->ResizingFinished(edge_);
    }

protected:
    void KeyPressed(const QKeyEvent& event) override {
        if (event.key() == Qt::Key_Escape) {
            Finish(false);
        }
    }

    void MouseMoved(const QMouseEvent& event) override {
        if (!window_ || !form_) {
            Finish(false);
            return;
        }
        // Example: for edge 1 the cursor moving 30 pixels right gives an offset of (30, 0), which
        // ResizedRect applies to the start rectangle within minSize_ and maxSize_.
        const QPoint cursor = ClampToArea(event.globalPosition().toPoint(), clipArea_);
        QRect rect = ResizedRect(startRect_, edge_, cursor - startCursor_, minSize_, maxSize_);
        window_->ResizingTrack(edge_, rect);
        // An unchanged rectangle is not applied again, which avoids repeated geometry changes
        // while the pointer moves along a limit.
        if (rect == rect_) {
            return;
        }
        rect_ = rect;
        if (outline_) {
            outline_->MoveTo(rect_, window_->FloatingBorderSize().width());
        } else {
            ApplyFloatingRect(*window_, rect_);
        }
    }

private:
    QPointer<TTKCustomDockableWindow> window_;
    QPointer<TTKFloatingWindowParent> form_;
    int edge_;
    QSize minSize_;
    QSize maxSize_;
    QRect startRect_;
    QRect rect_;
    QRect clipArea_;
    QPoint startCursor_;
    bool smooth_ = true;
    std::unique_ptr<TTKDragOutline> outline_;
};

} // namespace

// Announces the change with ResizeApplying, sets the form's geometry and the window's floating
// position, sizes the window to the form minus its frame, announces ResizeApplied, and keeps the
// form on screen last so the final position wins.
void ApplyFloatingRect(TTKCustomDockableWindow& window, const QRect& rect) {
    TTKFloatingWindowParent* form = window.FloatParent();
    if (!form) {
        return;
    }
    window.ResizeApplying(rect);
    // The form size for an empty client is exactly the frame that must be taken off the window's
    // size.
    const QSize frame = form->FormSizeFor(QSize(0, 0));
    form->setGeometry(rect);
    window.SetFloatingPosition(rect.topLeft());
    window.resize(rect.size() - frame);
    window.ResizeApplied(rect);
    window.KeepOnScreen();
}

void SizeFloatingDockableWindow(TTKCustomDockableWindow& window, int edge) {
    TTKFloatingWindowParent* form = window.FloatParent();
    if (!window.Floating() || !form || edge < 0 || edge > 7) {
        return;
    }
    SizeLoop loop(window, edge, *form);
    loop.Start();
}

} // namespace quarn
