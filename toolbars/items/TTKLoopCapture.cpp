// The menu loop's nested hold on the mouse and the keyboard.
#include "toolbars/items/TTKMenuLoop.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

namespace quarn {

namespace {

// depth counts nested begins. window is the one the outermost begin grabbed, held as a QPointer so
// it reads null once destroyed.
struct LoopCapture {
    int depth = 0;
    QPointer<QWidget> window;
};

LoopCapture& Capture() {
    static LoopCapture capture;
    return capture;
}

} // namespace

// Only the outermost call grabs and sets the override cursor; nested calls just count.
void BeginLoopCapture(QWidget& window) {
    LoopCapture& capture = Capture();
    if (capture.depth++ > 0)
        return;
    capture.window = &window;
    window.grabMouse();
    window.grabKeyboard();
    QApplication::setOverrideCursor(Qt::ArrowCursor);
}

void EndLoopCapture() {
    LoopCapture& capture = Capture();
    // A call at depth zero does nothing. Only the call that brings depth to zero restores the
    // cursor, and it releases only the grabs the window still holds.
    if (capture.depth == 0 || --capture.depth > 0)
        return;
    QApplication::restoreOverrideCursor();
    if (capture.window && QWidget::mouseGrabber() == capture.window)
        capture.window->releaseMouse();
    if (capture.window && QWidget::keyboardGrabber() == capture.window)
        capture.window->releaseKeyboard();
    capture.window = nullptr;
}

int LoopCaptureDepth() {
    return Capture().depth;
}

} // namespace quarn
