/*
 * Handles the held close button and the toggle and close actions of a dockable window.
 * TrackDockableCloseButton runs a CloseButtonLoop, a TTKDockLoop whose Track follows the cursor
 * against the button's screen square. The button shows pressed only while the cursor is over it,
 * and the window is closed only when the left button comes up there. CloseDockableWindow lets
 * OnCloseQuery veto before it hides the window and calls OnClose.
 */
#include "toolbars/docks/TTKDockToggleClose.h"

#include "toolbars/docks/TTKCustomDockableWindow.h"
#include "toolbars/docks/TTKDock.h"
#include "toolbars/docks/TTKDockLoop.h"
#include "toolbars/docks/TTKFloatingWindowParent.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPointer>

namespace quarn {

namespace {

// Docked before every other window of its row.
constexpr int kFirstInRow = -8;

class CloseButtonLoop : public TTKDockLoop {
public:
    explicit CloseButtonLoop(TTKCustomDockableWindow& window) : window_(&window) {}

    // True when the button was released over itself.
    bool Track() {
        // Sets the pressed look for the starting position before the loop runs, since no move may
        // arrive before the release.
        Follow(QCursor::pos());
        const bool released = Run();
        if (window_) {
            window_->SetCloseButtonState(false, false);
            Repaint();
        }
        // Run returns false when the base loop was cancelled, so even a release over the button
        // then closes nothing.
        return released && over_;
    }

protected:
    void KeyPressed(const QKeyEvent&) override {}
    void MouseMoved(const QMouseEvent& event) override { Follow(event.globalPosition().toPoint()); }
    // Empty, so a left press no longer cancels the loop as the base version does; the filter still
    // swallows it.
    void MousePressed(const QMouseEvent&) override {}
    void MouseReleased(const QMouseEvent& event) override {
        if (event.button() != Qt::LeftButton) {
            return;
        }
        Follow(event.globalPosition().toPoint());
        Finish(true);
    }

private:
    // The button's square on the screen: on the floating form, or in the docked frame.
    QRect ButtonRect() const {
        if (window_->Floating() && window_->FloatParent()) {
            const TTKFloatingWindowParent* form = window_->FloatParent();
            return form->CloseButtonRect().translated(form->mapToGlobal(QPoint(0, 0)));
        }
        return window_->CloseButtonRect().translated(window_->mapToGlobal(QPoint(0, 0)));
    }

    void Follow(const QPoint& global) {
        // The window can be destroyed during the loop; the QPointer then reads null and the loop
        // ends without applying.
        if (!window_) {
            Finish(false);
            return;
        }
        const bool over = ButtonRect().contains(global);
        // Nothing is repainted when neither the hover state nor the window's pressed flag would
        // change.
        if (over == over_ && window_->CloseButtonDown() == over) {
            return;
        }
        over_ = over;
        window_->SetCloseButtonState(over, over);
        Repaint();
    }

    void Repaint() {
        window_->update();
        if (TTKFloatingWindowParent* form = window_->FloatParent()) {
            form->update();
        }
    }

    QPointer<TTKCustomDockableWindow> window_;
    bool over_ = false;
};

} // namespace

void ToggleDockableWindow(TTKCustomDockableWindow& window) {
    if (window.Floating()) {
        if (TTKDock* last = window.LastDock()) {
            window.SetParent(last);
        } else if (TTKDock* dock = window.DefaultDock()) {
            window.SetDockRow(0);
            window.SetDockPos(kFirstInRow);
            window.SetParent(dock);
        }
        return;
    }
    if (window.Docked() && window.DockMode() == dmCanFloat) {
        window.SetFloating(true);
        window.KeepOnScreen();
    }
}

void CloseDockableWindow(TTKCustomDockableWindow& window) {
    bool canClose = true;
    if (window.OnCloseQuery) {
        window.OnCloseQuery(&window, canClose);
    }
    if (!canClose) {
        return;
    }
    window.hide();
    if (window.OnClose) {
        window.OnClose(&window);
    }
}

void TrackDockableCloseButton(TTKCustomDockableWindow& window) {
    QPointer<TTKCustomDockableWindow> guard(&window);
    CloseButtonLoop loop(window);
    // The guard covers the window being destroyed while the loop ran.
    if (loop.Track() && guard) {
        CloseDockableWindow(window);
    }
}

} // namespace quarn
