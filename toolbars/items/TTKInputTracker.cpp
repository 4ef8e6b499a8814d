/*
 * Runs a nested QEventLoop with an application-wide event filter that offers every event to a
 * handler until Quit is called. For as long as Run is inside that loop, a static pause counter
 * reports the menu loop as paused, and the buttons of each mouse event seen are recorded for
 * ButtonsSeenInLastPause. Helpers convert window points into a viewer's own coordinates and pass
 * mouse moves to the viewer under the mouse, taking its cursor.
 */
#include "toolbars/items/TTKInputTracker.h"

#include "toolbars/items/TTKItemViewer.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>

namespace quarn {

namespace {

int& PauseDepth() {
    static int depth = 0;
    return depth;
}

std::optional<Qt::MouseButtons>& ButtonsSeen() {
    static std::optional<Qt::MouseButtons> buttons;
    return buttons;
}

} // namespace

TTKMenuLoopPause::TTKMenuLoopPause() {
    // Only the outermost pause clears the record, so nested pauses share it, and the last value
    // stays readable after the pause ends.
    if (PauseDepth()++ == 0)
        ButtonsSeen().reset();
}

TTKMenuLoopPause::~TTKMenuLoopPause() {
    --PauseDepth();
}

bool MenuLoopPaused() {
    return PauseDepth() > 0;
}

std::optional<Qt::MouseButtons> ButtonsSeenInLastPause() {
    return ButtonsSeen();
}

QPoint ViewerLocalPoint(const TTKItemViewer& viewer, const QPoint& inWindow) {
    return inWindow - viewer.BoundsRect().topLeft();
}

void MouseOverViewer(TTKItemViewer* viewer, const QPoint& inWindow) {
    Qt::CursorShape cursor = Qt::ArrowCursor;
    if (viewer) {
        const QPoint at = ViewerLocalPoint(*viewer, inWindow);
        viewer->MoveAt(at.x(), at.y());
        viewer->CursorAt(at, cursor);
    }
    // The cursor changes only when an override cursor is set and differs; over no viewer it
    // becomes the arrow.
    if (QApplication::overrideCursor() && QApplication::overrideCursor()->shape() != cursor)
        QApplication::changeOverrideCursor(cursor);
}

TTKInputTracker::TTKInputTracker(Handler handler) : handler_(std::move(handler)) {}

TTKInputTracker::~TTKInputTracker() {
    if (installed_)
        QCoreApplication::instance()->removeEventFilter(this);
}

void TTKInputTracker::Run() {
    // done_ is never reset, so a tracker quit before Run, or already run once, returns at once.
    if (done_)
        return;
    // The pause lives for the whole exec, so MenuLoopPaused stays true until the loop returns.
    const TTKMenuLoopPause pause;
    QCoreApplication::instance()->installEventFilter(this);
    installed_ = true;
    loop_.exec();
    QCoreApplication::instance()->removeEventFilter(this);
    installed_ = false;
}

void TTKInputTracker::Quit() {
    done_ = true;
    loop_.quit();
}

bool TTKInputTracker::eventFilter(QObject* watched, QEvent* event) {
    // After Quit, events that arrive before exec returns pass through untouched.
    if (done_)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
        // Buttons are recorded before the handler runs, even for events it eats.
        ButtonsSeen() = static_cast<QMouseEvent*>(event)->buttons();
        break;
    default:
        break;
    }
    return handler_(watched, event);
}

} // namespace quarn
