// An operator types the command keys without waiting for the windows: Esc, the pop-up's letter and the
// call, then Enter, all at 10 ms a key. Every key after Esc reaches the pop-up, every key after its letter
// the connect dialog, in order; nothing lands in the input line. Keys typed straight after a key that only
// closes the pop-up land in the input line, in order. Under Xvfb with openbox, where the window manager
// takes its time to give a window the keyboard, against the simulated TNC of the README.
#include "devices/GeraetU.h"
#include "devices/GeraeteU.h"
#include "devices/channel/KanaeleU.h"
#include "devices/channel/KanalU.h"
#include "support/ModalWatchdog.h"
#include "support/RunEvents.h"
#include "support/WindowManagerSession.h"
#include "ui/Hauptfenster.h"

#include "TncSimProgramm.h"

#include <QApplication>
#include <QProcess>
#include <QTextEdit>
#include <QWindow>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace quarn {
namespace {

using test::ConsoleText;
using test::Count;
using test::ModalWatchdog;
using test::RunEventsUntil;
using test::Xdotool;

const std::filesystem::path kFontFile = QUARN_BINARY_DIR "/bin/quarn.fon";

class BefehlVorlauf : public ::testing::Test {
protected:
    BefehlVorlauf()
        : programm_(3, [](tncsim::SimAir& air) {
              air.AddStation({"DB0ECH", tncsim::StationBehaviour::Echo, {}, -1, {}});
          }) {}

    // What stands in the input lines, "Eingabe01: text" for each one that is not empty.
    std::string Eingaben() const {
        std::string texts;
        for (const QTextEdit* editor : window_->findChildren<QTextEdit*>()) {
            if (editor->objectName().startsWith("Eingabe") && !editor->toPlainText().isEmpty()) {
                texts +=
                    editor->objectName().toStdString() + ": " + editor->toPlainText().toStdString() + " ";
            }
        }
        return texts;
    }

    void EingabenLeeren() const {
        for (QTextEdit* editor : window_->findChildren<QTextEdit*>()) {
            if (editor->objectName().startsWith("Eingabe")) {
                editor->clear();
            }
        }
    }

    void FensterZeigen() {
        window_ = std::make_unique<THauptfenster>(kFontFile);
        window_->show();
        window_->activateWindow();
        ASSERT_TRUE(RunEventsUntil([this] { return QApplication::activeWindow() == window_.get(); }));
    }

    static bool Verbunden(int number) {
        return TKanaele::Instance()->GetTKanal(number)->GetVerbindung() != nullptr;
    }

    test::TncSimProgramm programm_;
    std::unique_ptr<THauptfenster> window_;
};

TEST_F(BefehlVorlauf, UnderOpenboxEscTheLetterAndTheCallTypedAtOnceConnectAndEscDDisconnects) {
    QUARN_UNDER_WINDOW_MANAGER();
    ASSERT_NO_FATAL_FAILURE(FensterZeigen());
    const std::shared_ptr<TGeraet> device = TGeraete::Instance()->Geraete()[0];
    ASSERT_TRUE(RunEventsUntil([&] { return device->GetStatus() == TGeraetStatus::Bereit; }))
        << device->GetStatusText();
    const int channel = TKanaele::Instance()->GetAktuellNr();
    ASSERT_GT(channel, 0);

    // C and V both connect; each round is typed as one burst and checked before the next.
    constexpr int kRounds = 10;
    for (int round = 1; round <= kRounds; ++round) {
        SCOPED_TRACE(round);
        const QString letter = round % 2 == 0 ? "v" : "c";
        // The window manager gives the keyboard back once a dialog is gone; what is typed before that
        // reaches the window manager, not the program.
        ASSERT_TRUE(RunEventsUntil([this] { return QApplication::activeWindow() == window_.get(); }));
        {
            ModalWatchdog watchdog(30000);
            ASSERT_TRUE(
                Xdotool({"key", "--delay", "10", "Escape", letter, "D", "B", "0", "E", "C", "H", "Return"}));
            ASSERT_TRUE(RunEventsUntil([&] {
                return Count(ConsoleText(channel), "Verbunden mit DB0ECH") ==
                           static_cast<std::size_t>(round) &&
                       QApplication::activeModalWidget() == nullptr;
            })) << "Esc "
                << letter.toStdString() << " DB0ECH Enter; left open: " << watchdog.Left()
                << "; input lines: " << Eingaben() << "\n"
                << ConsoleText(channel);
        }
        EXPECT_EQ(Eingaben(), "");
        ASSERT_TRUE(RunEventsUntil([this] { return QApplication::activeWindow() == window_.get(); }));
        {
            ModalWatchdog watchdog(30000);
            ASSERT_TRUE(Xdotool({"key", "--delay", "10", "Escape", "d"}));
            ASSERT_TRUE(RunEventsUntil([&] {
                return !Verbunden(channel) && QApplication::activeModalWidget() == nullptr;
            })) << "Esc d; left open: "
                << watchdog.Left() << "; input lines: " << Eingaben();
        }
        EXPECT_EQ(Eingaben(), "");
    }
    window_->close();
    window_.reset();
}

TEST_F(BefehlVorlauf, UnderOpenboxKeysTypedRightAfterTheKeyThatClosesThePopUpLandInTheInputLine) {
    QUARN_UNDER_WINDOW_MANAGER();
    ASSERT_NO_FATAL_FAILURE(FensterZeigen());
    const int channel = TKanaele::Instance()->GetAktuellNr();
    ASSERT_GT(channel, 0);
    const std::string eingabe =
        QStringLiteral("Eingabe%1").arg(channel, 2, 10, QLatin1Char('0')).toStdString();
    // Esc closes the pop-up; D disconnects, with no link does nothing else, and closes it too. Typed in
    // one burst with the Esc that opens the pop-up, or once the pop-up has the keyboard.
    const QString schliessend[] = {"Escape", "d"};
    const QStringList buchstaben = {"q", "u", "a", "r", "n", "x", "y", "z"};
    constexpr int kRounds = 8;
    for (int round = 1; round <= kRounds; ++round) {
        for (const QString& taste : schliessend) {
            for (const bool offenAbwarten : {true, false}) {
                SCOPED_TRACE(round);
                SCOPED_TRACE("Esc " + taste.toStdString() + (offenAbwarten ? " once open" : " at once"));
                ASSERT_TRUE(RunEventsUntil([this] { return QApplication::activeWindow() == window_.get(); }));
                EingabenLeeren();
                ModalWatchdog watchdog(30000);
                const QStringList tasten = QStringList{"key", "--delay", "10", taste} + buchstaben;
                if (offenAbwarten) {
                    // The pop-up's loop runs inside the Esc: the rest is typed from there, once it has the
                    // keyboard, with the window manager standing still until it is typed.
                    QProcess rest;
                    std::optional<test::WindowManagerPaused> pause;
                    QObject kontext;
                    QObject::connect(qApp, &QGuiApplication::focusWindowChanged, &kontext,
                                     [&](QWindow* fenster) {
                                         const QWidget* popup = QApplication::activeModalWidget();
                                         if (popup != nullptr && fenster == popup->windowHandle() && !pause) {
                                             pause.emplace();
                                             rest.start("xdotool", tasten);
                                         }
                                     });
                    QObject::connect(&rest, &QProcess::finished, &kontext, [&] { pause.reset(); });
                    ASSERT_TRUE(Xdotool({"key", "Escape"}));
                    ASSERT_TRUE(RunEventsUntil([&] { return rest.state() == QProcess::NotRunning; }));
                    pause.reset();
                    ASSERT_EQ(rest.exitCode(), 0);
                } else {
                    ASSERT_TRUE(Xdotool(QStringList{"key", "--delay", "10", "Escape"} + tasten.mid(3)));
                }
                ASSERT_TRUE(RunEventsUntil([&] {
                    return Eingaben() == eingabe + ": quarnxyz " &&
                           QApplication::activeModalWidget() == nullptr;
                })) << "left open: "
                    << watchdog.Left() << "; input lines: " << Eingaben();
            }
        }
    }
    EXPECT_FALSE(Verbunden(channel));
    window_->close();
    window_.reset();
}

} // namespace
} // namespace quarn
