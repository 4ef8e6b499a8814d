#include "toolbars/items/TTKInputTracker.h"

#include "toolbars/items/TTKMenuLoop.h"

#include <QCoreApplication>

namespace quarn {

TTKInputTracker::TTKInputTracker(Handler handler) : handler_(std::move(handler)) {}

TTKInputTracker::~TTKInputTracker() {
    if (installed_)
        QCoreApplication::instance()->removeEventFilter(this);
}

void TTKInputTracker::Run() {
    if (done_)
        return;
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
    if (done_)
        return false;
    return handler_(watched, event);
}

} // namespace quarn
