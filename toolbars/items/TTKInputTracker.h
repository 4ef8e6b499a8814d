#pragma once

#include <QEventLoop>
#include <QObject>
#include <QPoint>
#include <functional>
#include <optional>

class QEvent;

namespace quarn {

class TTKItemViewer;

// While a viewer runs its own input loop inside the menu loop (editing, dragging in a list), the menu
// loop lets every event pass and does not watch its grab. Pauses nest.
class TTKMenuLoopPause {
public:
    TTKMenuLoopPause();
    ~TTKMenuLoopPause();
    TTKMenuLoopPause(const TTKMenuLoopPause&) = delete;
    TTKMenuLoopPause& operator=(const TTKMenuLoopPause&) = delete;
};
bool MenuLoopPaused();
// The mouse buttons of the last mouse event a viewer's input loop saw during the latest pause; none when
// it saw none.
std::optional<Qt::MouseButtons> ButtonsSeenInLastPause();

// A point of a viewer's window in the viewer's own coordinates.
QPoint ViewerLocalPoint(const TTKItemViewer& viewer, const QPoint& inWindow);
// The mouse moved over `viewer` (none: over no viewer) at a point of its window: the viewer hears of it
// and may ask for its own cursor in place of the menu's arrow (the I-beam over a text box).
void MouseOverViewer(TTKItemViewer* viewer, const QPoint& inWindow);

// A viewer's own input loop (editing a box, dragging in a list): every event of the application is
// offered to the handler first (true eats it) until Quit. The menu loop is paused meanwhile.
class TTKInputTracker : public QObject {
public:
    using Handler = std::function<bool(QObject* watched, QEvent* event)>;

    explicit TTKInputTracker(Handler handler);
    ~TTKInputTracker() override;

    // Returns at once when Quit came first.
    void Run();
    void Quit();
    bool Done() const { return done_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Handler handler_;
    QEventLoop loop_;
    bool done_ = false;
    bool installed_ = false;
};

} // namespace quarn
