#pragma once

#include <QCursor>
#include <QEventLoop>
#include <QObject>
#include <QWidget>
#include <memory>
#include <optional>

class QKeyEvent;
class QMouseEvent;

namespace quarn {

// The modal loop under a drag, a resize and a held close button: a nested event loop that sees every key
// and mouse event of the application first. The grab is held by a window of the loop's own, shown out of
// sight, so it survives the dragged window changing its parent (a dock, its floating form) on the way. A grab
// taken by someone else, the application losing activation, or the application quitting end the loop without
// applying anything.
class TTKDockLoop : public QObject {
public:
    TTKDockLoop();
    ~TTKDockLoop() override;
    TTKDockLoop(const TTKDockLoop&) = delete;
    TTKDockLoop& operator=(const TTKDockLoop&) = delete;

    // Runs until Finish; true when the loop ended with `apply` set.
    bool Run();
    // The cursor shown while the loop runs; one set before the loop starts shows from its start.
    void SetCursor(const QCursor& cursor);

protected:
    void Finish(bool apply);
    bool Finished() const { return done_; }

    virtual void KeyPressed(const QKeyEvent& event) = 0;
    virtual void KeyReleased(const QKeyEvent& /*event*/) {}
    virtual void MouseMoved(const QMouseEvent& event) = 0;
    // A left press cancels the loop and a left release applies it, as dragging and sizing end.
    virtual void MousePressed(const QMouseEvent& event);
    virtual void MouseReleased(const QMouseEvent& event);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Leave();

    QEventLoop loop_;
    std::unique_ptr<QWidget> grabHolder_;
    bool running_ = false;
    // The nested loop was started; from then on it runs until it is told to end.
    bool entered_ = false;
    bool done_ = false;
    bool apply_ = false;
    bool left_ = false;
    bool cursorSet_ = false;
    std::optional<QCursor> pendingCursor_;
};

} // namespace quarn
