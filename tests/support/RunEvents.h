#pragma once

#include "foundation/SynchronizeU.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace quarn::test {

// Runs the GUI loop (workers' calls onto the GUI thread, timers, painting) until `done` holds (true) or
// `limitMs` have passed (false).
template <typename Done> bool RunEventsUntil(Done done, int limitMs = 30000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limitMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        DispatchPendingSynchronizeCalls();
    }
    return true;
}

// Runs the GUI loop until `done` holds (true), or until `progress`, a count that grows while the work
// goes on, has stood still for `quietMs` (false): a busy machine slows the work down without failing it.
template <typename Done, typename Progress>
bool RunEventsWhileProgressing(Done done, Progress progress, int quietMs = 10000) {
    QElapsedTimer quiet;
    quiet.start();
    auto last = progress();
    while (!done()) {
        if (const auto now = progress(); now != last) {
            last = now;
            quiet.restart();
        } else if (quiet.elapsed() > quietMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        DispatchPendingSynchronizeCalls();
    }
    return true;
}

} // namespace quarn::test
