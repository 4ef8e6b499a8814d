// The idle main window with its input line focused, first as the active window, then behind the window
// of another program that has the activation (this program started again with --anderes): the process
// CPU time and the timer events by receiver over the same span, so the input line's caret blink shows in
// each state. Needs a desktop with a window manager: QT_QPA_PLATFORM=xcb and DISPLAY (on the offscreen
// platform no other program can take the activation).
// Usage: eingabe_blinken_bench [seconds per state, default 10]
#include "bench/BenchHome.h"
#include "console/RichEditQuarnU.h"
#include "foundation/SynchronizeU.h"
#include "ui/Hauptfenster.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QProcess>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

double ProcessCpuSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Counts the timer events each class of receiver gets while counting is on.
class TimerZaehler : public QObject {
public:
    bool zaehlen = false;
    std::map<std::string, int> proKlasse;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (zaehlen && event->type() == QEvent::Timer) {
            ++proKlasse[watched->metaObject()->className()];
        }
        return false;
    }
};

// The GUI loop as the program runs it, for `ms`.
void Warten(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void Messen(const char* zustand, TimerZaehler& zaehler, int sekunden) {
    zaehler.proKlasse.clear();
    zaehler.zaehlen = true;
    const double cpu = ProcessCpuSeconds();
    Warten(sekunden * 1000);
    const double verbraucht = ProcessCpuSeconds() - cpu;
    zaehler.zaehlen = false;
    std::printf("%s: %.2f ms CPU a second\n", zustand, verbraucht * 1000.0 / sekunden);
    std::vector<std::pair<int, std::string>> liste;
    for (const auto& [klasse, anzahl] : zaehler.proKlasse) {
        liste.emplace_back(anzahl, klasse);
    }
    std::sort(liste.rbegin(), liste.rend());
    for (const auto& [anzahl, klasse] : liste) {
        std::printf("  %6.2f timer events a second: %s\n", static_cast<double>(anzahl) / sekunden,
                    klasse.c_str());
    }
}

} // namespace

// The other program: one window that takes the activation, until its input closes.
int Anderes(int argc, char** argv) {
    QApplication application(argc, argv);
    QWidget fenster;
    fenster.setWindowTitle(QStringLiteral("Anderes Programm"));
    fenster.setGeometry(600, 400, 200, 150);
    fenster.show();
    fenster.activateWindow();
    QSocketNotifier ende(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&ende, &QSocketNotifier::activated, &application, &QApplication::quit);
    return application.exec();
}

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "--anderes") {
        return Anderes(argc, argv);
    }
    const int sekunden = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    quarn::bench::BenchHome home("eingabe_blinken_bench");
    QApplication application(argc, argv);
    quarn::InitializeSynchronize();
    TimerZaehler zaehler;
    application.installEventFilter(&zaehler);
    {
        quarn::THauptfenster fenster(QUARN_FONT_FILE);
        fenster.show();
        fenster.activateWindow();
        Warten(2000);
        quarn::TRichEditQuarn* eingabe = nullptr;
        for (quarn::TRichEditQuarn* editor : fenster.findChildren<quarn::TRichEditQuarn*>()) {
            if (editor->isVisible()) {
                eingabe = editor;
            }
        }
        if (eingabe == nullptr || QApplication::activeWindow() != &fenster) {
            std::fprintf(stderr, "the main window is not active with a visible input line\n");
            return 1;
        }
        eingabe->setFocus();
        Messen("active, input line focused", zaehler, sekunden);

        QProcess anderes;
        anderes.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        anderes.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--anderes")});
        Warten(3000);
        if (QApplication::activeWindow() != nullptr) {
            std::fprintf(stderr, "the other program did not take the activation\n");
            return 1;
        }
        Messen("inactive, another program active", zaehler, sekunden);
        anderes.closeWriteChannel();
        anderes.waitForFinished(10000);
        fenster.close();
    }
    quarn::FinalizeSynchronize();
    return 0;
}
