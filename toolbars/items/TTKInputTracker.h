#pragma once

#include <QEventLoop>
#include <QObject>
#include <functional>

class QEvent;

namespace quarn {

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
