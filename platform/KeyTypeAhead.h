#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

class QKeyEvent;
class QWindow;

namespace quarn {

// Keys typed while a modal window is on its way to the screen. X11 sends them to the window that still
// has the keyboard, and Qt drops keys for a window a modal one blocks: the first letters after Esc, or a
// call typed straight after C, would be lost. Told that the key being handled opens a modal window, this
// keeps every key that follows it, and once the window manager has given that window the keyboard, sends
// them to it through the X server in the order typed, ahead of whatever is typed meanwhile. Told that the
// key closes a modal window and no other follows, it keeps them for the window below in the same way. Keys
// kept for a window that never gets the keyboard go back to the window that has it then, or, when that one
// is blocked, are dropped and reported. Does nothing off X11. GUI thread.
class KeyTypeAhead : public QObject, public QAbstractNativeEventFilter {
public:
    // Called with the number of key presses dropped.
    using DroppedHandler = std::function<void(int presses)>;

    explicit KeyTypeAhead(DroppedHandler dropped = {},
                          std::chrono::milliseconds limit = std::chrono::milliseconds(10000));
    ~KeyTypeAhead() override;
    KeyTypeAhead(const KeyTypeAhead&) = delete;
    KeyTypeAhead& operator=(const KeyTypeAhead&) = delete;

    // The key being handled opens a modal window: what follows is kept for it. When the window with the
    // keyboard, `closing`, goes first, the keyboard goes to the window it belongs to before it closes:
    // otherwise the window manager holds the keyboard for a moment, and what is typed then is lost.
    void HoldForNextModalWindow(const QWindow* closing = nullptr);
    // The key being handled closes the modal window `closing` and no window follows: the keyboard goes to
    // the window below before `closing` goes, and what follows is kept for that window until it has the
    // keyboard and nothing blocks it any more.
    void HoldForWindowBelow(const QWindow& closing);

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // One X key event as it came (press or release), 32 bytes as on the wire.
    struct RawKey {
        std::uint8_t bytes[32];
    };

    bool XKey(const void* event, bool synthetic);
    void Hold(const QWindow* closing);
    void XFocusIn(std::uint32_t window, std::uint8_t detail, std::uint8_t mode);
    void Release(std::uint32_t window);
    void Delivered(const QKeyEvent& key);
    void SendKept(std::uint32_t window);
    void LimitReached();

    bool active_ = false; // on X11
    // A modal window is on its way: every key is kept.
    bool waiting_ = false;
    // The window the keys are kept for; 0: the next modal window.
    std::uint32_t awaited_ = 0;
    // The awaited window below got the keyboard while a modal window still blocked it.
    bool awaitedFocused_ = false;
    // Keys passed to Qt and not yet seen reaching a window, oldest first. Qt reads ahead of what it
    // delivers: the keys after the one that opens the window may already be past this filter.
    std::deque<RawKey> passed_;
    std::vector<RawKey> kept_;
    // Keys sent back to ourselves through the X server and not yet received.
    int inFlight_ = 0;
    std::uint32_t target_ = 0;
    DroppedHandler dropped_;
    QTimer limit_;
};

} // namespace quarn
