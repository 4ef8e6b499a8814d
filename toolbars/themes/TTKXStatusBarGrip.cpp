/*
 * Resizes a top-level window by its bottom-right corner from the status bar's grip. The window
 * manager's own resize is tried first, and only on platforms that hand the button back. Otherwise
 * a modal loop built on TTKDockLoop follows the mouse. The loop keeps the window's starting
 * geometry and the press position in screen coordinates. It sizes the window from the cursor's
 * travel since the press and puts the starting geometry back when the run does not succeed.
 */
#include "toolbars/themes/TTKXStatusBarGrip.h"

#include "toolbars/docks/TTKDockLoop.h"
#include "toolbars/docks/TTKDragRules.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace quarn {

namespace {

// The sizing edge code of the bottom-right corner.
constexpr int kBottomRight = 7;

class GripResizeLoop : public TTKDockLoop {
public:
    GripResizeLoop(QWidget& window, const QPoint& pressAt)
        : window_(&window), startRect_(window.geometry()), startCursor_(pressAt) {
        // Even a window with no minimum is kept at least 1×1, so the travel can never shrink it to
        // nothing.
        minSize_ = window.minimumSize().expandedTo(QSize(1, 1));
        maxSize_ = window.maximumSize();
    }

    void Start() {
        SetCursor(QCursor(Qt::SizeFDiagCursor));
        // A run that ends unsuccessfully, such as one ended by Escape, restores the geometry,
        // unless the window was deleted meanwhile.
        if (!Run() && window_)
            window_->setGeometry(startRect_);
    }

protected:
    void KeyPressed(const QKeyEvent& event) override {
        if (event.key() == Qt::Key_Escape)
            Finish(false);
    }

    void MouseMoved(const QMouseEvent& event) override {
        // The QPointer goes null if the window is deleted during the loop; the loop then ends
        // instead of resizing nothing.
        if (!window_) {
            Finish(false);
            return;
        }
        const QPoint travel = event.globalPosition().toPoint() - startCursor_;
        const QRect rect = ResizedRect(startRect_, kBottomRight, travel, minSize_, maxSize_);
        // A move that leaves the computed size unchanged triggers no resize.
        if (rect.size() != window_->size())
            window_->resize(rect.size());
    }

private:
    QPointer<QWidget> window_;
    QRect startRect_;
    QPoint startCursor_;
    QSize minSize_;
    QSize maxSize_;
};

} // namespace

void RunGripResizeLoop(QWidget& window, const QPoint& pressAt) {
    GripResizeLoop loop(window, pressAt);
    loop.Start();
}

bool SystemResizeReturnsTheButton(const QString& platformName) {
    return platformName != QLatin1String("xcb");
}

void ResizeWindowByGrip(QWidget& window, const QPoint& pressAt) {
    if (QWindow* handle = window.windowHandle();
        handle && SystemResizeReturnsTheButton(QGuiApplication::platformName()) &&
        handle->startSystemResize(Qt::BottomEdge | Qt::RightEdge))
        return;
    RunGripResizeLoop(window, pressAt);
}

} // namespace quarn
