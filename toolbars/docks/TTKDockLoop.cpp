#include "toolbars/docks/TTKDockLoop.h"

#include "toolbars/items/TTKMenuLoop.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

namespace quarn {

namespace {

// The grab holder is a window of its own, shown out of sight for the loop's length: the windowing
// system sends every mouse and key event to the window holding its grab, and a widget without a shown
// window holds none. Held by the dragged window, the grab would end the moment that window is hidden
// (a floating form as its toolbar joins a dock), and a press taken from another grab (a menu's) would
// leave no grab at all: the release would go elsewhere and the drag run on.
constexpr Qt::WindowFlags kHolderFlags =
    Qt::Tool | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint | Qt::WindowDoesNotAcceptFocus;
const QRect kHolderGeometry(-100, -100, 1, 1);

} // namespace

TTKDockLoop::TTKDockLoop() : grabHolder_(std::make_unique<QWidget>(nullptr, kHolderFlags)) {
    grabHolder_->setObjectName(QStringLiteral("TTKDockLoopGrab"));
    grabHolder_->setAttribute(Qt::WA_ShowWithoutActivating);
    grabHolder_->setGeometry(kHolderGeometry);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (running_ && state != Qt::ApplicationActive) {
            Finish(false);
        }
    });
}

TTKDockLoop::~TTKDockLoop() {
    Leave();
}

bool TTKDockLoop::Run() {
    if (done_) {
        return apply_;
    }
    running_ = true;
    // Shown before the filter looks: what showing it sends is not the loop's business.
    grabHolder_->show();
    qApp->installEventFilter(this);
    BeginLoopCapture(*grabHolder_);
    if (pendingCursor_) {
        SetCursor(*pendingCursor_);
    }
    // A quit or exit of the application ends every running loop, this one too, without a decision: a
    // cancel. (aboutToQuit comes only once the application's own loop has returned, too late to help.)
    if (!done_) {
        entered_ = true;
        loop_.exec();
    }
    Leave();
    return done_ && apply_;
}

void TTKDockLoop::SetCursor(const QCursor& cursor) {
    if (!running_) {
        pendingCursor_ = cursor;
        return;
    }
    if (left_) {
        return;
    }
    if (cursorSet_) {
        QApplication::changeOverrideCursor(cursor);
    } else {
        QApplication::setOverrideCursor(cursor);
        cursorSet_ = true;
    }
}

void TTKDockLoop::MousePressed(const QMouseEvent& event) {
    if (event.button() == Qt::LeftButton) {
        Finish(false);
    }
}

void TTKDockLoop::MouseReleased(const QMouseEvent& event) {
    if (event.button() == Qt::LeftButton) {
        Finish(true);
    }
}

void TTKDockLoop::Finish(bool apply) {
    if (done_) {
        return;
    }
    done_ = true;
    apply_ = apply;
    loop_.quit();
    Leave();
}

void TTKDockLoop::Leave() {
    if (left_ || !running_) {
        return;
    }
    left_ = true;
    qApp->removeEventFilter(this);
    if (cursorSet_) {
        QApplication::restoreOverrideCursor();
        cursorSet_ = false;
    }
    EndLoopCapture();
    grabHolder_->hide();
}

bool TTKDockLoop::eventFilter(QObject* watched, QEvent* event) {
    if (done_) {
        return false;
    }
    // Mouse events reach the window first: its widget layer must see them, since it ends the press's
    // implicit grab on the release (else every later move goes on to the pressed widget, and nothing
    // lights up under the mouse until the next click) and hands each event on to the grab holder,
    // where the loop takes it.
    if (watched->isWindowType() && dynamic_cast<QMouseEvent*>(event) != nullptr) {
        return false;
    }
    // Told to end by the application's quit or exit, the loop still sees the events delivered before it
    // returns (the rest of a batch, or events sent directly); none of them may apply anything.
    if (QWidget::mouseGrabber() != grabHolder_.get() || (entered_ && !loop_.isRunning())) {
        Finish(false);
        return false;
    }
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        return true;
    case QEvent::KeyPress:
        KeyPressed(*static_cast<QKeyEvent*>(event));
        return true;
    case QEvent::KeyRelease:
        KeyReleased(*static_cast<QKeyEvent*>(event));
        return true;
    case QEvent::MouseMove:
        MouseMoved(*static_cast<QMouseEvent*>(event));
        return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        MousePressed(*static_cast<QMouseEvent*>(event));
        return true;
    case QEvent::MouseButtonRelease:
        MouseReleased(*static_cast<QMouseEvent*>(event));
        return true;
    case QEvent::Wheel:
    case QEvent::ContextMenu:
        return true;
    default:
        return QObject::eventFilter(watched, event);
    }
}

} // namespace quarn
