#pragma once

// Closes every modal dialog still open after a time limit, so that a test whose keys went astray ends
// with a failed wait instead of staying in a dialog's loop. Says which dialogs it closed.

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <string>

namespace quarn::test {

class ModalWatchdog {
public:
    explicit ModalWatchdog(int limitMs) {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            while (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                left_ += dialog->windowTitle().toStdString() + " ";
                dialog->reject();
                QApplication::processEvents();
            }
        });
        timer_.start(limitMs);
    }
    ModalWatchdog(const ModalWatchdog&) = delete;
    ModalWatchdog& operator=(const ModalWatchdog&) = delete;

    // The titles of the dialogs it had to close.
    const std::string& Left() const { return left_; }

private:
    QTimer timer_;
    std::string left_;
};

} // namespace quarn::test
