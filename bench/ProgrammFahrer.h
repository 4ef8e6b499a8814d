#pragma once

// The whole program in a child process, driven as an operator drives it, for the benchmarks that measure
// it end to end against the simulated TNC. The child is the benchmark started again with "--programm
// FONT": it runs the program's own start-up with its main window (offscreen) and a driver that takes
// one command a line on stdin and answers on stdout. Times are the steady clock in nanoseconds, the same
// clock the simulator child stamps frames with.
//   status             "S <device status, -1 none> <radio ports>"
//   cpu                "P <process CPU ns>"
//   connect N CALL     connects channel N to CALL as the connect dialog does, once a radio port exists:
//                      "C <ns before> <result>" when the device took it, then "U <ns>" when the link is
//                      up or "U -1" when it was not within 20 s
//   tconnect N CALL    the same as the automation interface connects: off the GUI thread, on a free
//                      channel (N is not used)
//   type N TEXT        types TEXT into channel N's input line and presses Return: "T <ns before>"
//   echo N TOKEN K     "E <ns>" as soon as TOKEN shows K times in what channel N's console shows from
//                      now on (-1 after 120 s); looked for every millisecond. Given before the line is typed.
//   slow N TOKEN K     the same, looked for when the console paints and every 250 ms (CPU measurement)
//   dump N             "D" and the last rows of channel N's console, each after " |"
//   trenne N           ends channel N's link as the operator does: "X <ns>" once the channel has none, "X -1"
//                      when it still had one after 20 s
//   trace FILE         writes the trace kept since the start to FILE: "W"
// With "--spur" the child keeps the trace lines in memory from its start.

#include "bench/BenchKind.h"
#include "console/ConsoleU.h"
#include "console/RichEditQuarnU.h"
#include "devices/GeraetU.h"
#include "devices/GeraeteU.h"
#include "devices/channel/KanaeleU.h"
#include "devices/channel/KanalU.h"
#include "foundation/DebOutU.h"
#include "foundation/QuarnApplication.h"
#include "foundation/StartupU.h"
#include "ui/Hauptfenster.h"

#include <QApplication>
#include <QKeyEvent>
#include <QSocketNotifier>
#include <QTextCursor>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <deque>
#include <fstream>
#include <functional>
#include <linux/capability.h>
#include <memory>
#include <mutex>
#include <optional>
#include <sched.h>
#include <sstream>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace quarn::bench {

inline long long JetztNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// ---- the program side ----

class ProgrammFahrer : public QObject {
public:
    explicit ProgrammFahrer(bool spur) : QObject(qApp), notifier_(STDIN_FILENO, QSocketNotifier::Read) {
        if (spur) {
            capture_ = std::make_unique<ScopedTraceCapture>([this](std::string_view line) {
                const std::lock_guard lock(spurLock_);
                spur_.emplace_back(line);
                if (spur_.size() > 200000) {
                    spur_.pop_front();
                }
            });
        }
        connect(&notifier_, &QSocketNotifier::activated, this, [this] { Lesen(); });
    }

private:
    static void Antwort(const std::string& text) {
        std::printf("%s\n", text.c_str());
        std::fflush(stdout);
    }

    void Lesen() {
        char bytes[4096];
        const ssize_t got = ::read(STDIN_FILENO, bytes, sizeof bytes);
        if (got <= 0) {
            notifier_.setEnabled(false);
            return;
        }
        puffer_.append(bytes, static_cast<std::size_t>(got));
        for (auto end = puffer_.find('\n'); end != std::string::npos; end = puffer_.find('\n')) {
            const std::string line = puffer_.substr(0, end);
            puffer_.erase(0, end + 1);
            Befehl(line);
        }
    }

    static std::shared_ptr<TGeraet> Geraet() {
        TGeraete* geraete = TGeraete::Instance();
        return geraete != nullptr && geraete->Count() > 0 ? geraete->Geraete().front() : nullptr;
    }

    static std::vector<std::shared_ptr<IFunkKanal>> Ports() {
        std::vector<std::shared_ptr<IFunkKanal>> ports;
        if (TGeraete* geraete = TGeraete::Instance()) {
            geraete->GetFunkKanaele(ports);
        }
        return ports;
    }

    static std::shared_ptr<TKanal> Kanal(int number) {
        TKanaele* kanaele = TKanaele::Instance();
        return kanaele != nullptr && number >= 1 && number <= kanaele->GetAnzahl()
                   ? kanaele->GetTKanal(number)
                   : nullptr;
    }

    // Counts a token in what a channel's console shows from now on: the rows finished since the last
    // look once, the row being written each look anew.
    class Zaehlung {
    public:
        Zaehlung(int number, std::string token) : number_(number), token_(std::move(token)) {
            if (const TConsoleBuffer* buffer = Buffer()) {
                serial_ = buffer->GetLineSerial();
                anfang_ = buffer->UsedLength(buffer->GetCursorRow());
            }
        }
        int Jetzt() {
            const TConsoleBuffer* buffer = Buffer();
            if (buffer == nullptr) {
                return 0;
            }
            const int current = buffer->GetCursorRow();
            const auto neu = static_cast<int>(buffer->GetLineSerial() - serial_);
            serial_ = buffer->GetLineSerial();
            // The row that was being written at the last look is among the finished ones now.
            for (int row = std::max(0, current - neu); row < current && neu > 0; ++row) {
                fertig_ += InZeile(*buffer, row, row == current - neu ? anfang_ : 0);
            }
            if (neu > 0) {
                anfang_ = 0;
            }
            return fertig_ + InZeile(*buffer, current, anfang_);
        }

    private:
        const TConsoleBuffer* Buffer() const {
            const std::shared_ptr<TKanal> kanal = Kanal(number_);
            return kanal && kanal->GetConsole() != nullptr ? &kanal->GetConsole()->Buffer() : nullptr;
        }
        // Only what was written after `from` counts in the row being written when the count began.
        int InZeile(const TConsoleBuffer& buffer, int row, int from) const {
            const auto* text = reinterpret_cast<const char*>(buffer.TextPtr(0, row));
            if (text == nullptr) {
                return 0;
            }
            const std::string_view line(text, static_cast<std::size_t>(buffer.UsedLength(row)));
            int count = 0;
            for (auto at = line.find(token_, static_cast<std::size_t>(from)); at != std::string_view::npos;
                 at = line.find(token_, at + 1)) {
                ++count;
            }
            return count;
        }

        int number_;
        std::string token_;
        std::uint32_t serial_ = 0;
        int anfang_ = 0;
        int fertig_ = 0;
    };

    // Looks every `stepMs` until `done` or `limitMs` passed, then answers.
    void Warten(int stepMs, int limitMs, std::function<bool()> done, std::function<void(bool)> then) {
        auto* timer = new QTimer(this);
        const long long start = JetztNs();
        connect(timer, &QTimer::timeout, this, [timer, start, limitMs, done, then] {
            const bool ok = done();
            if (ok || JetztNs() - start > static_cast<long long>(limitMs) * 1000000) {
                timer->stop();
                timer->deleteLater();
                then(ok);
            }
        });
        timer->start(stepMs);
    }

    // Looks whenever channel N's console paints (what it wrote is in the buffer by then), and every
    // `stepMs` for a console that is not on screen, until `done` or `limitMs` passed, then answers.
    class MalWache : public QObject {
    public:
        explicit MalWache(QObject* parent, std::function<void()> look)
            : QObject(parent), look_(std::move(look)) {}
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::Paint) {
                look_();
            }
            return QObject::eventFilter(watched, event);
        }

    private:
        std::function<void()> look_;
    };

    void WartenBeimMalen(int number, int stepMs, int limitMs, std::function<bool()> done,
                         std::function<void(bool)> then) {
        const std::shared_ptr<TKanal> kanal = Kanal(number);
        QWidget* viewport =
            kanal && kanal->GetConsole() != nullptr ? kanal->GetConsole()->viewport() : nullptr;
        auto* timer = new QTimer(this);
        const long long start = JetztNs();
        auto look = [timer, start, limitMs, done, then] {
            if (!timer->isActive()) {
                return; // answered already
            }
            const bool ok = done();
            if (ok || JetztNs() - start > static_cast<long long>(limitMs) * 1000000) {
                timer->stop();
                timer->deleteLater();
                then(ok);
            }
        };
        if (viewport != nullptr) {
            auto* wache = new MalWache(timer, look);
            viewport->installEventFilter(wache);
        }
        connect(timer, &QTimer::timeout, this, look);
        timer->start(stepMs);
    }

    void Verbinden(int number, const std::string& call) {
        const std::vector<std::shared_ptr<IFunkKanal>> ports = Ports();
        const std::shared_ptr<TKanal> kanal = Kanal(number);
        if (ports.empty() || !ports.front() || !kanal) {
            // The operator waits for the radio port to show up.
            QTimer::singleShot(2, this, [this, number, call] { Verbinden(number, call); });
            return;
        }
        std::string path = call;
        std::string myCall = "DL1AAA";
        std::shared_ptr<IKanal> channel = kanal;
        const long long before = JetztNs();
        const TConnectResult result = ports.front()->VerbindeKurz(path, myCall, channel);
        Antwort("C " + std::to_string(before) + " " + std::to_string(static_cast<int>(result)));
        if (result != TConnectResult::Connected) {
            return;
        }
        Warten(
            2, 20000,
            [kanal] {
                const std::shared_ptr<IVerbindung> link = kanal->GetVerbindung();
                return link && link->GetState() == 3;
            },
            [](bool up) { Antwort("U " + std::to_string(up ? JetztNs() : -1)); });
    }

    // As the automation interface connects: off the GUI thread, on a channel the port finds free.
    void VerbindenImThread(const std::string& call) {
        const std::vector<std::shared_ptr<IFunkKanal>> ports = Ports();
        if (ports.empty() || !ports.front()) {
            QTimer::singleShot(2, this, [this, call] { VerbindenImThread(call); });
            return;
        }
        std::thread([this, port = ports.front(), call] {
            std::string path = call;
            std::string myCall = "DL1AAA";
            std::shared_ptr<IVerbindung> connection;
            std::shared_ptr<IKanal> channel;
            const long long before = JetztNs();
            const TConnectResult result = port->Verbinde(path, myCall, connection, channel);
            QMetaObject::invokeMethod(this, [this, before, result, connection] {
                Antwort("C " + std::to_string(before) + " " + std::to_string(static_cast<int>(result)));
                if (result == TConnectResult::Connected) {
                    Warten(
                        2, 20000, [connection] { return connection->GetState() == 3; },
                        [](bool up) { Antwort("U " + std::to_string(up ? JetztNs() : -1)); });
                }
            });
        }).detach();
    }

    void Trennen(int number) {
        const std::shared_ptr<TKanal> kanal = Kanal(number);
        const std::shared_ptr<TGeraet> geraet = Geraet();
        if (kanal && geraet) {
            if (const std::shared_ptr<IVerbindung> link = kanal->GetVerbindung()) {
                link->Disconnect();
            }
        }
        Warten(
            2, 20000, [kanal] { return !kanal || !kanal->GetVerbindung(); },
            [](bool down) { Antwort("X " + std::to_string(down ? JetztNs() : -1)); });
    }

    void Tippen(int number, const std::string& text) {
        const std::shared_ptr<TKanal> kanal = Kanal(number);
        if (!kanal) {
            Antwort("T -1");
            return;
        }
        TRichEditQuarn* editor = kanal->GetEingabe();
        editor->moveCursor(QTextCursor::End);
        editor->insertPlainText(QString::fromLatin1(text.c_str()));
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        const long long before = JetztNs();
        QApplication::sendEvent(editor, &press);
        Antwort("T " + std::to_string(before));
    }

    void Befehl(const std::string& line) {
        std::istringstream words(line);
        std::string command;
        words >> command;
        if (command == "status") {
            const std::shared_ptr<TGeraet> geraet = Geraet();
            const int status = geraet ? static_cast<int>(geraet->GetStatus()) : -1;
            Antwort("S " + std::to_string(status) + " " + std::to_string(Ports().size()));
        } else if (command == "cpu") {
            timespec now{};
            ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
            Antwort("P " + std::to_string(now.tv_sec * 1000000000LL + now.tv_nsec));
        } else if (command == "connect") {
            int number = 0;
            std::string call;
            words >> number >> call;
            Verbinden(number, call);
        } else if (command == "tconnect") {
            int number = 0;
            std::string call;
            words >> number >> call;
            VerbindenImThread(call);
        } else if (command == "type") {
            int number = 0;
            words >> number;
            std::string text;
            std::getline(words, text);
            Tippen(number, text.empty() ? text : text.substr(1));
        } else if (command == "echo" || command == "slow") {
            int number = 0;
            std::string token;
            int times = 0;
            words >> number >> token >> times;
            auto zaehlung = std::make_shared<Zaehlung>(number, token);
            auto done = [zaehlung, times] { return zaehlung->Jetzt() >= times; };
            auto then = [](bool ok) { Antwort("E " + std::to_string(ok ? JetztNs() : -1)); };
            if (command == "echo") {
                Warten(1, 120000, done, then);
            } else {
                WartenBeimMalen(number, 250, 120000, done, then);
            }
        } else if (command == "dump") {
            int number = 0;
            words >> number;
            std::string text = "D";
            if (const std::shared_ptr<TKanal> kanal = Kanal(number);
                kanal && kanal->GetConsole() != nullptr) {
                const TConsoleBuffer& buffer = kanal->GetConsole()->Buffer();
                for (int row = std::max(0, buffer.GetCursorRow() - 8); row <= buffer.GetCursorRow(); ++row) {
                    text += " |" + std::string(reinterpret_cast<const char*>(buffer.TextPtr(0, row)),
                                               static_cast<std::size_t>(buffer.UsedLength(row)));
                }
            }
            Antwort(text);
        } else if (command == "trenne") {
            int number = 0;
            words >> number;
            Trennen(number);
        } else if (command == "trace") {
            std::string file;
            words >> file;
            std::vector<std::string> lines;
            {
                const std::lock_guard lock(spurLock_);
                lines.assign(spur_.begin(), spur_.end());
            }
            std::ofstream out(file);
            for (const std::string& text : lines) {
                out << text << '\n';
            }
            Antwort("W");
        } else {
            Antwort("? " + line);
        }
    }

    QSocketNotifier notifier_;
    std::string puffer_;
    std::mutex spurLock_;
    std::deque<std::string> spur_;
    std::unique_ptr<ScopedTraceCapture> capture_;
};

// With BENCH_CPU set in the environment the process runs on that processor only (a load made there
// reaches it fully without burdening the others).
inline void AufProzessor() {
    if (const char* cpu = std::getenv("BENCH_CPU")) {
        cpu_set_t set;
        CPU_ZERO(&set);
        CPU_SET(std::atoi(cpu), &set);
        ::sched_setaffinity(0, sizeof set, &set);
    }
}

// The program opens its port as an operator's account does: a line another process holds exclusively
// stays closed to it, even when the benchmark runs as root.
inline void OhneVerwalterRecht() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (::syscall(SYS_capget, &header, data) != 0) {
        return;
    }
    const std::uint32_t bit = 1U << (CAP_SYS_ADMIN % 32);
    __user_cap_data_struct& word = data[CAP_SYS_ADMIN / 32];
    word.effective &= ~bit;
    word.permitted &= ~bit;
    word.inheritable &= ~bit;
    ::syscall(SYS_capset, &header, data);
}

inline int ProgrammLaufen(int argc, char** argv, const std::string& fontFile, bool spur) {
    AufProzessor();
    OhneVerwalterRecht(); // before any thread: each thread keeps the rights it was started with
    TQuarnApplication application(argc, argv);
    new ProgrammFahrer(spur);
    return RunProgram(application,
                      [&] { return std::unique_ptr<QWidget>(std::make_unique<THauptfenster>(fontFile)); });
}

// The benchmarks start themselves again as the simulator ("--sim ARGS") or as the program ("--programm
// FONT [--spur]"); the role asked for on the command line is run here, none when it names neither.
inline std::optional<int> RolleLaufen(int argc, char** argv) {
    if (argc >= 2 && std::string(argv[1]) == "--sim") {
        return SimulatorAirLaufen(std::vector<std::string>(argv + 2, argv + argc));
    }
    if (argc >= 3 && std::string(argv[1]) == "--programm") {
        return ProgrammLaufen(argc, argv, argv[2], argc >= 4 && std::string(argv[3]) == "--spur");
    }
    return std::nullopt;
}

} // namespace quarn::bench
