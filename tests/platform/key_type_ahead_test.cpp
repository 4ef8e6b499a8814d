// Keys typed straight after a key that opens a modal window reach that window in order, however long the
// window manager takes to give it the keyboard; kept keys for a window that never comes go back to the
// window that has the keyboard. Under Xvfb with openbox: off X11 the type-ahead does nothing.
#include "platform/KeyTypeAhead.h"
#include "support/ModalWatchdog.h"
#include "support/RunEvents.h"
#include "support/WindowManagerSession.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QThread>
#include <QVBoxLayout>
#include <QWidget>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>

namespace quarn {
namespace {

using test::RunEventsUntil;
using test::Xdotool;

// A window whose line takes the keys; F2 does what `befehl` says, the way Esc opens the command pop-up.
class Fenster : public QWidget {
public:
    explicit Fenster(std::function<void()> befehl) : befehl_(std::move(befehl)) {
        setGeometry(80, 80, 400, 200);
        zeile = new QLineEdit(this);
        (new QVBoxLayout(this))->addWidget(zeile);
        zeile->installEventFilter(this);
        show();
        activateWindow();
        zeile->setFocus();
    }
    QLineEdit* zeile = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F2) {
            befehl_();
            return true;
        }
        return QWidget::eventFilter(watched, event);
    }

private:
    std::function<void()> befehl_;
};

TEST(KeyTypeAhead, UnderOpenboxKeysAfterTheOpeningKeyReachTheModalWindowInOrder) {
    QUARN_UNDER_WINDOW_MANAGER();
    KeyTypeAhead typeAhead;
    QString imDialog;
    std::unique_ptr<Fenster> fenster;
    fenster = std::make_unique<Fenster>([&] {
        typeAhead.HoldForNextModalWindow();
        // A window of many parts takes its time to build: the keys typed meanwhile wait in the X queue.
        QThread::msleep(100);
        QDialog dialog(fenster.get());
        dialog.setWindowTitle(QStringLiteral("Befehl"));
        auto* zeile = new QLineEdit(&dialog);
        (new QVBoxLayout(&dialog))->addWidget(zeile);
        QObject::connect(zeile, &QLineEdit::returnPressed, &dialog, &QDialog::accept);
        dialog.exec();
        imDialog = zeile->text();
    });
    for (int runde = 1; runde <= 5; ++runde) {
        SCOPED_TRACE(runde);
        // The window manager gives the keyboard back once the dialog is gone; what is typed before that
        // reaches the window manager, not the program.
        ASSERT_TRUE(RunEventsUntil([&] { return QApplication::activeWindow() == fenster.get(); }));
        imDialog.clear();
        test::ModalWatchdog watchdog(30000);
        ASSERT_TRUE(Xdotool({"key", "--delay", "10", "F2", "D", "B", "0", "E", "C", "H", "Return"}));
        ASSERT_TRUE(RunEventsUntil([&] {
            return !imDialog.isEmpty() && QApplication::activeModalWidget() == nullptr;
        })) << "in the dialog: "
            << imDialog.toStdString() << "; left open: " << watchdog.Left()
            << "; in the window: " << fenster->zeile->text().toStdString();
        EXPECT_EQ(imDialog, "DB0ECH");
        EXPECT_EQ(fenster->zeile->text(), "");
    }
}

TEST(KeyTypeAhead, UnderOpenboxKeysKeptForAWindowThatNeverComesGoBack) {
    QUARN_UNDER_WINDOW_MANAGER();
    KeyTypeAhead typeAhead({}, std::chrono::milliseconds(500));
    Fenster fenster([&] { typeAhead.HoldForNextModalWindow(); });
    ASSERT_TRUE(RunEventsUntil([&] { return QApplication::activeWindow() == &fenster; }));
    ASSERT_TRUE(Xdotool({"key", "--delay", "10", "F2", "a", "b", "c"}));
    EXPECT_TRUE(RunEventsUntil([&] { return fenster.zeile->text() == "abc"; }))
        << "in the line: " << fenster.zeile->text().toStdString();
}

} // namespace
} // namespace quarn
