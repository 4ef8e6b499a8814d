#include "platform/KeyTypeAhead.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QWindow>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace quarn {
namespace {

// Keys passed to Qt that never reach a window (dropped while nothing waits) are forgotten past this.
constexpr std::size_t kPassedLimit = 256;

xcb_connection_t* XConnection() {
#if QT_CONFIG(xcb)
    if (const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
        return x11->connection();
    }
#endif
    return nullptr;
}

std::uint32_t WindowId(const QWindow* window) {
    return window != nullptr && window->handle() != nullptr ? static_cast<std::uint32_t>(window->winId()) : 0;
}

// `wanted` while it is still one of the program's windows; else the window with the keyboard, or 0. The
// window a key is sent to only tells Qt that the key is the program's: Qt gives it to its focus window.
std::uint32_t LiveWindow(std::uint32_t wanted) {
    for (const QWindow* window : QGuiApplication::allWindows()) {
        if (wanted != 0 && WindowId(window) == wanted) {
            return wanted;
        }
    }
    return WindowId(QGuiApplication::focusWindow());
}

// The window with the X keyboard focus, or 0.
std::uint32_t XFocusWindow(xcb_connection_t* connection) {
    xcb_get_input_focus_reply_t* reply =
        xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
    const std::uint32_t window = reply != nullptr ? reply->focus : 0;
    std::free(reply);
    return window;
}

} // namespace

KeyTypeAhead::KeyTypeAhead(DroppedHandler dropped, std::chrono::milliseconds limit)
    : dropped_(std::move(dropped)) {
    limit_.setSingleShot(true);
    limit_.setInterval(limit);
    connect(&limit_, &QTimer::timeout, this, &KeyTypeAhead::LimitReached);
    active_ = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr &&
              QGuiApplication::platformName() == QLatin1String("xcb") && XConnection() != nullptr;
    if (active_) {
        QCoreApplication::instance()->installNativeEventFilter(this);
        QCoreApplication::instance()->installEventFilter(this);
    }
}

KeyTypeAhead::~KeyTypeAhead() {
    if (active_ && QCoreApplication::instance() != nullptr) {
        QCoreApplication::instance()->removeNativeEventFilter(this);
    }
}

void KeyTypeAhead::HoldForNextModalWindow(const QWindow* closing) {
    if (!active_) {
        return;
    }
    awaited_ = 0;
    Hold(closing);
}

void KeyTypeAhead::HoldForWindowBelow(const QWindow& closing) {
    const std::uint32_t below = WindowId(closing.transientParent());
    // A window that follows the closing one is waited for already.
    if (!active_ || below == 0 || (waiting_ && awaited_ == 0)) {
        return;
    }
    // Already there, it gets no focus change to wait for, only the end of the block.
    const bool belowHasKeyboard = XFocusWindow(XConnection()) == below;
    awaited_ = below;
    Hold(&closing);
    awaitedFocused_ = belowHasKeyboard;
}

void KeyTypeAhead::Hold(const QWindow* closing) {
    if (closing != nullptr) {
        const std::uint32_t below = WindowId(closing->transientParent());
        if (xcb_connection_t* connection = XConnection(); connection != nullptr && below != 0) {
            xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT, below, XCB_CURRENT_TIME);
            xcb_flush(connection);
        }
    }
    waiting_ = true;
    awaitedFocused_ = false;
    // What Qt has read past the key being handled will go to the window that is blocked from now on.
    kept_.insert(kept_.end(), passed_.begin(), passed_.end());
    passed_.clear();
    limit_.start();
}

bool KeyTypeAhead::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") {
        return false;
    }
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    switch (event->response_type & 0x7f) {
    case XCB_KEY_PRESS:
    case XCB_KEY_RELEASE:
        return XKey(event, (event->response_type & 0x80) != 0);
    case XCB_FOCUS_IN: {
        const auto* focus = static_cast<const xcb_focus_in_event_t*>(message);
        XFocusIn(focus->event, focus->detail, focus->mode);
        return false;
    }
    default:
        return false;
    }
}

bool KeyTypeAhead::XKey(const void* event, bool synthetic) {
    if (synthetic && inFlight_ > 0) {
        --inFlight_;
    }
    RawKey key;
    std::memcpy(key.bytes, event, sizeof key.bytes);
    if (waiting_) {
        kept_.push_back(key);
        return true;
    }
    if (!synthetic && inFlight_ > 0) {
        // Typed while kept keys are on their way: it goes behind them.
        kept_.push_back(key);
        SendKept(target_);
        return true;
    }
    passed_.push_back(key);
    if (passed_.size() > kPassedLimit) {
        passed_.pop_front();
    }
    return false;
}

void KeyTypeAhead::XFocusIn(std::uint32_t window, std::uint8_t detail, std::uint8_t mode) {
    if (!waiting_ || mode == XCB_NOTIFY_MODE_GRAB || mode == XCB_NOTIFY_MODE_UNGRAB ||
        detail == XCB_NOTIFY_DETAIL_POINTER || detail == XCB_NOTIFY_DETAIL_POINTER_ROOT ||
        detail == XCB_NOTIFY_DETAIL_NONE) {
        return;
    }
    if (awaited_ != 0) {
        if (window == awaited_) {
            awaitedFocused_ = true;
            // Qt drops keys for a window a modal one blocks: they wait until it is unblocked.
            if (QGuiApplication::modalWindow() == nullptr) {
                Release(window);
            }
        }
        return;
    }
    // The window that had the keyboard may get it back first (the pop-up closing before the connect
    // dialog opens): only the modal window shown last is the one waited for.
    if (window == WindowId(QGuiApplication::modalWindow())) {
        Release(window);
    }
}

void KeyTypeAhead::Release(std::uint32_t window) {
    waiting_ = false;
    awaited_ = 0;
    awaitedFocused_ = false;
    limit_.stop();
    target_ = window;
    // Sent now, the keys come back behind this focus change, which Qt takes in first.
    SendKept(window);
}

bool KeyTypeAhead::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::WindowUnblocked && waiting_ && awaitedFocused_ && watched->isWindowType() &&
        WindowId(static_cast<const QWindow*>(watched)) == awaited_) {
        Release(awaited_);
        return false;
    }
    if (type == QEvent::MouseButtonPress && !waiting_ && event->spontaneous() && watched->isWindowType()) {
        // Keys Qt dropped before a click are no type-ahead for what the click opens.
        passed_.clear();
        return false;
    }
    if ((type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride) ||
        !event->spontaneous() || !watched->isWindowType()) {
        return false;
    }
    if (waiting_) {
        // Read before the wait began and not dropped by Qt: it is among the kept keys already. Taken as
        // overridden, it runs no shortcut either.
        event->accept();
        return true;
    }
    Delivered(*static_cast<const QKeyEvent*>(event));
    return false;
}

void KeyTypeAhead::Delivered(const QKeyEvent& key) {
    const std::uint8_t xType = key.type() == QEvent::KeyRelease ? XCB_KEY_RELEASE : XCB_KEY_PRESS;
    const auto match = std::find_if(passed_.begin(), passed_.end(), [&](const RawKey& raw) {
        xcb_key_press_event_t x;
        std::memcpy(&x, raw.bytes, sizeof x);
        return (x.response_type & 0x7f) == xType && x.detail == key.nativeScanCode() &&
               x.time == static_cast<xcb_timestamp_t>(key.timestamp());
    });
    if (match != passed_.end()) {
        passed_.erase(passed_.begin(), match + 1);
    }
}

void KeyTypeAhead::SendKept(std::uint32_t window) {
    xcb_connection_t* connection = XConnection();
    window = LiveWindow(window);
    if (connection == nullptr || window == 0) {
        kept_.clear();
        return;
    }
    for (const RawKey& key : kept_) {
        xcb_key_press_event_t event;
        std::memcpy(&event, key.bytes, sizeof event);
        event.response_type &= 0x7f;
        event.event = window;
        event.child = XCB_WINDOW_NONE;
        // No mask: the server hands it to the window's own client, which is this program.
        xcb_send_event(connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
        ++inFlight_;
    }
    kept_.clear();
    xcb_flush(connection);
}

void KeyTypeAhead::LimitReached() {
    waiting_ = false;
    awaited_ = 0;
    awaitedFocused_ = false;
    if (kept_.empty()) {
        return;
    }
    // The window never got the keyboard: the keys go where the keyboard is now, unless a modal window
    // blocks that one and Qt would drop them again.
    const QWindow* focus = QGuiApplication::focusWindow();
    const QWindow* modal = QGuiApplication::modalWindow();
    if (focus != nullptr && (modal == nullptr || modal == focus)) {
        target_ = WindowId(focus);
        SendKept(target_);
        return;
    }
    const auto presses = std::count_if(
        kept_.begin(), kept_.end(), [](const RawKey& key) { return (key.bytes[0] & 0x7f) == XCB_KEY_PRESS; });
    kept_.clear();
    if (dropped_) {
        dropped_(static_cast<int>(presses));
    }
}

} // namespace quarn
