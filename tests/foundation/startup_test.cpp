// Runs the built program as a user would start it: on the offscreen platform, with folders of its own,
// and a debug monitor listening where the program looks for one.
#include "foundation/DebugMonitorLink.h"
#include "foundation/SplashU.h"
#include "foundation/VersionInfo.h"
#include "platform/LocalSocket.h"
#include "platform/Registry.h"
#include "support/SmallFileSystem.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QPixmap>
#include <QProcess>
#include <QProcessEnvironment>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <poll.h>
#include <set>
#include <thread>
#include <vector>

namespace quarn {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

const QString kProgram = QString(QUARN_BINARY_DIR) + "/bin/quarn";
// Upper bound, 20 seconds, for every wait on a program or on the monitor.
constexpr int kWaitMs = 20000;

// A debug monitor: every program that connects gets a number in connection order, and each trace line
// is kept with the number of the program that sent it.
class TraceMonitor {
public:
    // The listening socket takes the fixed monitor name in the given runtime folder. The pipe
    // wakes the serving thread's poll for the stop and leave commands.
    explicit TraceMonitor(const fs::path& runtime)
        : path_(runtime / "Quarn DebugMonitor"), listener_(ListenLocalSocket(path_)) {
        ::pipe(stopPipe_);
        thread_ = std::thread([this] { Serve(); });
    }
    ~TraceMonitor() {
        ::write(stopPipe_[1], &kStop, 1);
        thread_.join();
        ::close(stopPipe_[0]);
        ::close(stopPipe_[1]);
    }

    // Waits until program `client` has sent a line that contains `text`.
    bool WaitFor(int client, const std::string& text, int timeoutMs = kWaitMs) {
        std::unique_lock lock(mutex_);
        // Keep and End signal changed_. The predicate is checked under the lock first, so a line
        // kept before the call is found at once.
        return changed_.wait_for(lock, milliseconds(timeoutMs), [&] { return Has(client, text); });
    }
    // Leaves as a monitor does: stops listening, then ends its side of every link.
    void Leave() { ::write(stopPipe_[1], &kLeave, 1); }
    // Waits until program `client` has closed its link.
    bool WaitForEnd(int client) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, milliseconds(kWaitMs), [&] { return ended_.count(client) != 0; });
    }
    // The lines of one program without their time prefix.
    std::vector<std::string> Lines(int client) {
        std::lock_guard lock(mutex_);
        std::vector<std::string> texts;
        for (const auto& [from, line] : lines_) {
            if (from == client) {
                texts.push_back(line);
            }
        }
        return texts;
    }

private:
    // Called with mutex_ held, from WaitFor's predicate.
    bool Has(int client, const std::string& text) const {
        return std::any_of(lines_.begin(), lines_.end(), [&](const auto& entry) {
            return entry.first == client && entry.second.find(text) != std::string::npos;
        });
    }

    void Serve() {
        std::vector<std::pair<FileDescriptor, int>> clients;
        for (;;) {
            // The poll set is rebuilt each round: the pipe at index 0, the listener at 1, and the
            // clients from 2 on, in the order of clients.
            std::vector<pollfd> watched{{stopPipe_[0], POLLIN, 0}, {listener_.get(), POLLIN, 0}};
            for (const auto& client : clients) {
                watched.push_back({client.first.get(), POLLIN, 0});
            }
            ::poll(watched.data(), watched.size(), -1);
            if (watched[0].revents != 0) {
                // command starts as kStop, so a failed read also ends the thread.
                char command = kStop;
                ::read(stopPipe_[0], &command, 1);
                if (command == kStop) {
                    return;
                }
                // On leave, the listener is closed and the socket file removed, so no program
                // finds this monitor again. Each link then has its sending side ended while its
                // frames are still read until the program closes it.
                listener_.reset();
                fs::remove(path_);
                for (const auto& client : clients) {
                    EndSending(client.first.get());
                }
                continue;
            }
            // Walks the clients from the back, so erasing one does not shift the indices still to
            // visit.
            for (std::size_t index = watched.size(); index-- > 2;) {
                if (watched[index].revents == 0) {
                    continue;
                }
                auto& client = clients[index - 2];
                std::optional<std::string> frame = ReadDebugMonitorFrame(client.first.get());
                // No frame means the program closed its link: it is marked as ended and dropped.
                // An empty frame is not kept as a line.
                if (!frame) {
                    End(client.second);
                    clients.erase(clients.begin() + static_cast<std::ptrdiff_t>(index - 2));
                } else if (!frame->empty()) {
                    Keep(client.second, *frame);
                }
            }
            // The listener is checked last and only while it exists. Each new program takes the
            // next number, so the first to connect is 0.
            if (listener_ && (watched[1].revents & POLLIN)) {
                if (FileDescriptor client = AcceptLocalSocket(listener_)) {
                    clients.emplace_back(std::move(client), nextClient_++);
                }
            }
        }
    }

    void End(int client) {
        std::lock_guard lock(mutex_);
        ended_.insert(client);
        changed_.notify_all();
    }

    void Keep(int client, std::string line) {
        // "%5u.%.3u [%8s] " comes first; the text follows the "] ".
        if (const auto end = line.find("] "); end != std::string::npos && end < 20) {
            line.erase(0, end + 2);
        }
        // Trailing CR and LF are cut, so a line compares equal to a plain string.
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) {
            line.pop_back();
        }
        std::lock_guard lock(mutex_);
        lines_.emplace_back(client, std::move(line));
        changed_.notify_all();
    }

    // Command bytes sent through the stop pipe.
    static constexpr char kStop = 'x';
    static constexpr char kLeave = 'l';

    fs::path path_;
    FileDescriptor listener_;
    int stopPipe_[2]{-1, -1};
    // Read and written only by the serving thread, so it needs no lock.
    int nextClient_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    // Each kept line with its program's number, in arrival order. Guarded by mutex_, like ended_.
    std::vector<std::pair<int, std::string>> lines_;
    std::set<int> ended_;
};

class StartupTest : public ::testing::Test {
protected:
    StartupTest() {
        // Each test gets its own home, config, data and runtime folders, each 0700, so no settings
        // or running copy of the user's are seen.
        for (const char* folder : {"home", "config", "data", "runtime"}) {
            fs::create_directories(root_ / folder);
            fs::permissions(root_ / folder, fs::perms::owner_all);
        }
        environment_ = QProcessEnvironment::systemEnvironment();
        environment_.insert("HOME", Path("home"));
        environment_.insert("XDG_CONFIG_HOME", Path("config"));
        environment_.insert("XDG_DATA_HOME", Path("data"));
        environment_.insert("XDG_RUNTIME_DIR", Path("runtime"));
        // The offscreen platform needs no display.
        environment_.insert("QT_QPA_PLATFORM", "offscreen");
        // LANG=C with LC_ALL and LANGUAGE removed leaves the C locale to decide, which the
        // language tests show gives German.
        environment_.insert("LANG", "C");
        environment_.remove("LC_ALL");
        environment_.remove("LANGUAGE");
    }
    ~StartupTest() override {
        // A program left running by a failed test is killed, so it cannot hold the instance lock
        // for the next test.
        for (auto& process : processes_) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(kWaitMs);
            }
        }
    }

    QString Path(const char* folder) const { return QString::fromStdString((root_ / folder).string()); }

    QProcess& Start() {
        // unique_ptr keeps each QProcess at a fixed address, so the reference returned stays valid
        // as more programs start.
        auto& process = *processes_.emplace_back(std::make_unique<QProcess>());
        process.setProcessEnvironment(environment_);
        process.start(kProgram, {});
        EXPECT_TRUE(process.waitForStarted(kWaitMs)) << kProgram.toStdString();
        return process;
    }

    // Ends a program with a signal, as the session does, and returns its exit code.
    static int EndWith(QProcess& process, int signal) {
        ::kill(static_cast<pid_t>(process.processId()), signal);
        // NormalExit shows the program caught the signal and returned, rather than being ended by
        // it.
        EXPECT_TRUE(process.waitForFinished(kWaitMs));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << "ended by signal " << signal;
        return process.exitCode();
    }

    static int ExitCodeOf(QProcess& process) {
        EXPECT_TRUE(process.waitForFinished(kWaitMs));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        return process.exitCode();
    }

    test::TempDir root_;
    QProcessEnvironment environment_;
    std::vector<std::unique_ptr<QProcess>> processes_;
};

// The trace line that marks the main window as made; tests wait for it before they act.
constexpr const char* kReady = "THauptfenster.Create: end.";
constexpr const char* kSettingsKey = "\\Software\\Velmoor\\Quarn";

TEST_F(StartupTest, StartsTheUnitsInOrderAndEndsCleanlyOnSigterm) {
    TraceMonitor monitor(root_ / "runtime");
    QProcess& program = Start();
    ASSERT_TRUE(monitor.WaitFor(0, kReady));

    EXPECT_EQ(EndWith(program, SIGTERM), 0);
    ASSERT_TRUE(monitor.WaitFor(0, "Hauptprogramm: end."));

    const std::vector<std::string> expected{
        "CheckInstanceU.initialization: begin...",
        "CheckInstanceU.initialization: end.",
        "GlobalU.initialization: begin...",
        "AssociateFileTypes: Dateitypen geändert.",
        "GlobalU.initialization: end.",
        "SprachenU.initialization: begin...",
        "SprachenU.initialization: end.",
        "SynchronizeU.initialization: begin...",
        "SynchronizeU.initialization: end.",
        "Hauptprogramm: begin...",
        kReady,
        "TSessionEndSignals.OnSignal: Signal 15",
        "Hauptprogramm: end.",
    };
    const std::vector<std::string> lines = monitor.Lines(0);
    auto position = lines.begin();
    for (const std::string& line : expected) {
        // Each line is searched from where the previous one was found, so the lines must come in
        // this order, though others may lie between them.
        position = std::find(position, lines.end(), line);
        ASSERT_NE(position, lines.end()) << "missing or out of order: " << line;
    }
    EXPECT_TRUE(fs::is_directory(root_ / "data" / "Velmoor" / "Quarn"));
}

TEST_F(StartupTest, TheSettingsOfARunAreOnDiskWhenASignalEndsIt) {
    TraceMonitor monitor(root_ / "runtime");
    QProcess& program = Start();
    ASSERT_TRUE(monitor.WaitFor(0, kReady));
    EXPECT_EQ(EndWith(program, SIGTERM), 0);

    // Read back through RegistryStore from the config folder the program wrote, after it has
    // ended.
    RegistryStore written(root_ / "config" / "Velmoor" / "Quarn");
    EXPECT_EQ(written.ReadString(Hive::ClassesRoot, ".qvs", ""), "Quarn.SoundScheme");
    EXPECT_EQ(written.ReadString(Hive::ClassesRoot, "Quarn.SoundScheme", ""), "Quarn Sound Scheme");
    EXPECT_EQ(written.ReadString(Hive::CurrentUser, kSettingsKey, "Dirty"), "0") << "a clean end";
}

// Neither a file where the database's folder goes nor a folder where its file goes stops the program:
// the operator is told and it runs without station database. The next start tries it again with a
// check, which leaves no check file behind either.
TEST_F(StartupTest, AStationDatabaseThatCannotBeOpenedIsToldAndTheProgramRunsWithoutIt) {
    const fs::path folder = root_ / "data" / "Velmoor" / "Quarn" / "Database";
    const struct {
        const char* what;
        std::function<void()> make;
        const char* told;
    } cases[] = {
        {"a file in place of the folder",
         [&] {
             fs::create_directories(folder.parent_path());
             std::ofstream(folder) << "no folder";
         },
         "Fehler beim Öffnen der Datenbank. (OpenStorage/CreateDocfile: "},
        {"a folder in place of the file", [&] { fs::create_directories(folder / "Stations.qvd" / "inside"); },
         "Fehler beim Öffnen der Datenbank. (OpenStorage/CreateDocfile: STG_E_INVALIDFUNCTION)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The database folder and all settings are removed, so each case starts with no database
        // and no Dirty flag.
        fs::remove_all(folder);
        fs::remove_all(root_ / "config");
        c.make();
        // One monitor serves both starts, so the first start is program 0 and the second is
        // program 1.
        TraceMonitor monitor(root_ / "runtime");
        for (int start = 0; start < 2; ++start) {
            QProcess& program = Start();
            ASSERT_TRUE(monitor.WaitFor(start, kReady)) << "start " << start;
            EXPECT_EQ(EndWith(program, SIGTERM), 0);
            const QString errors = QString::fromUtf8(program.readAllStandardError());
            // The error text must appear exactly once in each start's standard error.
            EXPECT_EQ(errors.count(QString::fromUtf8(c.told)), 1) << errors.toStdString();
            const std::vector<std::string> lines = monitor.Lines(start);
            for (const std::string& line : lines) {
                EXPECT_EQ(line.find("- EXCEPTION -"), std::string::npos)
                    << "told already, no report: " << line;
            }
            // The database was never open: the next start checks it.
            RegistryStore written(root_ / "config" / "Velmoor" / "Quarn");
            EXPECT_EQ(written.ReadString(Hive::CurrentUser, kSettingsKey, "Dirty"), "1");
            EXPECT_FALSE(fs::exists(folder / "Stations.qvdchk"));
        }
        // The second start must log Dirty as 1 while making its window.
        EXPECT_TRUE(monitor.WaitFor(1, "THauptfenster.Create: Dirty: 1"));
    }
}

// A settings file that cannot be read, or is damaged and set aside, leaves the program with empty settings
// of that file: the operator learns it once, at the start, with where a damaged file now is; a folder in
// a file's place stays as it is.
TEST_F(StartupTest, ASettingsFileThatCannotBeUsedIsToldOnceAndTheProgramRunsWithoutIt) {
    const fs::path folder = root_ / "config" / "Velmoor" / "Quarn";
    // Each settings file in turn is given a folder in its place, then a file with a valid first
    // line and a key line that lacks its closing bracket.
    for (const std::string name : {"HKCU.reg", "HKLM.reg"}) {
        for (const bool damaged : {false, true}) {
            SCOPED_TRACE(name + (damaged ? " damaged" : " a folder"));
            fs::remove_all(folder);
            const fs::path hive = folder / name;
            if (damaged) {
                fs::create_directories(folder);
                std::ofstream(hive) << "QUARN REGISTRY 1\n[HKEY_CURRENT_USER\\K\n";
            } else {
                fs::create_directories(hive / "inside");
            }
            TraceMonitor monitor(root_ / "runtime");
            QProcess& program = Start();
            ASSERT_TRUE(monitor.WaitFor(0, kReady));
            EXPECT_EQ(EndWith(program, SIGTERM), 0);
            const QString errors = QString::fromUtf8(program.readAllStandardError());

            std::string told =
                "An der Stelle der Einstellungsdatei \"" + hive.string() + "\" steht ein Ordner.";
            if (damaged) {
                std::vector<fs::path> aside;
                // The damaged file is set aside under its name plus '.damaged-' and a suffix.
                // Exactly one such file must exist, and its full path must appear in the message.
                for (const auto& entry : fs::directory_iterator(folder)) {
                    if (entry.path().filename().string().starts_with(name + ".damaged-")) {
                        aside.push_back(entry.path());
                    }
                }
                ASSERT_EQ(aside.size(), 1u);
                told = "Die Einstellungsdatei \"" + hive.string() +
                       "\" ist beschädigt. Sie wurde unter dem Namen \"" + aside[0].string() +
                       "\" aufbewahrt; die Einstellungen aus dieser Datei beginnen leer";
            } else {
                // A folder in the file's place is neither removed nor renamed.
                EXPECT_TRUE(fs::is_directory(hive / "inside"));
            }
            EXPECT_EQ(errors.count(QString::fromStdString(told)), 1) << errors.toStdString();
        }
    }
}

// Settings a full disk does not take are told while the program runs, once, not again at each retry
// nor at the end.
TEST_F(StartupTest, SettingsThatCannotBeStoredAreToldAtOnceAndOnce) {
    const fs::path folder = root_ / "config" / "Velmoor" / "Quarn";
    // A 64 KiB file system is mounted on the settings folder and filled before the start, so every
    // write of the settings meets a full disk.
    const test::SmallFileSystem disk(folder, 64 * 1024);
    if (!disk.Mounted()) {
        GTEST_SKIP() << "no right to mount a small file system here";
    }
    disk.Fill();
    TraceMonitor monitor(root_ / "runtime");
    QProcess& program = Start();
    ASSERT_TRUE(monitor.WaitFor(0, kReady));
    const std::string told = "Die Einstellungen können nicht in \"" + (folder / "HKCU.reg").string() +
                             "\" gespeichert werden: Auf dem Datenträger ist kein Platz mehr frei.";
    // The notice must show in the trace while the program runs, before any signal.
    EXPECT_TRUE(monitor.WaitFor(0, "Speicherfehler.Melden: " + told));
    EXPECT_EQ(EndWith(program, SIGTERM), 0);
    const QString errors = QString::fromUtf8(program.readAllStandardError());
    // Counted after the end: the text was written once, not again at later retries or at shutdown.
    EXPECT_EQ(errors.count(QString::fromStdString(told)), 1) << errors.toStdString();
}

TEST_F(StartupTest, EveryEndOfSessionSignalShutsDownCleanly) {
    // SIGTERM is covered above. Each round makes a new monitor, so the new program is again number
    // 0.
    for (const int signal : {SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        TraceMonitor monitor(root_ / "runtime");
        QProcess& program = Start();
        ASSERT_TRUE(monitor.WaitFor(0, kReady));
        EXPECT_EQ(EndWith(program, signal), 0);
        EXPECT_TRUE(monitor.WaitFor(0, "Hauptprogramm: end."));
    }
}

TEST_F(StartupTest, ASecondCopyAsksTheFirstToShowItselfAndEndsWithCode2) {
    TraceMonitor monitor(root_ / "runtime");
    QProcess& first = Start();
    ASSERT_TRUE(monitor.WaitFor(0, kReady));

    QProcess& second = Start();
    // The second copy ends on its own with code 2, and the first copy, program 0, logs that it
    // became visible.
    EXPECT_EQ(ExitCodeOf(second), 2);
    // On failure, the first program's whole trace is printed to show how far it got.
    EXPECT_TRUE(monitor.WaitFor(0, "THauptfenster.wmAktivieren: sichtbar.")) << [&] {
        std::string all;
        for (const std::string& line : monitor.Lines(0)) {
            all += line + "\n";
        }
        return all;
    }();

    // The second copy stopped at the instance check: no language, no window.
    const std::vector<std::string> secondLines = monitor.Lines(1);
    EXPECT_NE(std::find(secondLines.begin(), secondLines.end(), "CheckInstanceU.initialization: begin..."),
              secondLines.end());
    for (const std::string& line : secondLines) {
        EXPECT_EQ(line.find("SprachenU"), std::string::npos) << line;
        // The monitor's own notice carries the window's name; the window itself never started.
        EXPECT_EQ(line.find("THauptfenster.Create"), std::string::npos) << line;
    }
    EXPECT_EQ(EndWith(first, SIGTERM), 0);
}

TEST_F(StartupTest, OfTwoCopiesStartedTogetherExactlyOneRuns) {
    QProcess& a = Start();
    QProcess& b = Start();
    // There is no monitor here. Both programs are polled in 20 ms steps until either ends or the
    // wait runs out.
    const auto deadline = std::chrono::steady_clock::now() + milliseconds(kWaitMs);
    while (a.state() != QProcess::NotRunning && b.state() != QProcess::NotRunning &&
           std::chrono::steady_clock::now() < deadline) {
        a.waitForFinished(20);
        b.waitForFinished(20);
    }
    const bool aEnded = a.state() == QProcess::NotRunning;
    // Exactly one of the two must have ended; a tie either way fails the test.
    ASSERT_NE(aEnded, b.state() == QProcess::NotRunning);
    QProcess& loser = aEnded ? a : b;
    QProcess& winner = aEnded ? b : a;
    EXPECT_EQ(loser.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(loser.exitCode(), 2);
    EXPECT_EQ(EndWith(winner, SIGTERM), 0);
}

TEST_F(StartupTest, ACopyKilledOutrightLeavesNoLockBehind) {
    TraceMonitor monitor(root_ / "runtime");
    QProcess& killed = Start();
    ASSERT_TRUE(monitor.WaitFor(0, kReady));
    // QProcess::kill sends SIGKILL, which gives the program no chance to clean up. The next start
    // must still reach its window, as program 1 of the same monitor.
    killed.kill();
    ASSERT_TRUE(killed.waitForFinished(kWaitMs));

    QProcess& next = Start();
    ASSERT_TRUE(monitor.WaitFor(1, kReady));
    EXPECT_EQ(EndWith(next, SIGTERM), 0);
}

TEST_F(StartupTest, AMonitorStartedLaterIsAttachedUntilItLeavesAndTheNextOneAgain) {
    QProcess& program = Start();
    // The instance lock shows in the runtime folder once the program's trace log has looked for a monitor.
    const auto deadline = std::chrono::steady_clock::now() + milliseconds(kWaitMs);
    // Polls every 20 ms until something shows in the runtime folder or the wait ends.
    while (fs::is_empty(root_ / "runtime") && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(milliseconds(20));
    }
    ASSERT_FALSE(fs::is_empty(root_ / "runtime"));
    constexpr const char* kAttached = "THauptfenster.wmDebugMonitor: DebugMonitor gestartet.";
    constexpr const char* kDetached = "THauptfenster.wmDebugMonitor: DebugMonitor beendet.";
    {
        // The scope stops this monitor's thread before the next monitor takes the same socket
        // name.
        TraceMonitor late(root_ / "runtime");
        ASSERT_TRUE(late.WaitFor(0, kAttached));
        late.Leave();
        // WaitForEnd returns once the program has closed its link in answer to Leave.
        ASSERT_TRUE(late.WaitForEnd(0));
        EXPECT_EQ(late.Lines(0).back(), kDetached) << "the program's last line before it closes the link";
    }
    // The program, still running, must find and attach to a monitor started after the first one
    // left. It is again program 0 of this new monitor.
    TraceMonitor next(root_ / "runtime");
    ASSERT_TRUE(next.WaitFor(0, kAttached));
    EXPECT_EQ(EndWith(program, SIGTERM), 0);
    EXPECT_TRUE(next.WaitFor(0, "Hauptprogramm: end."));
}

TEST_F(StartupTest, AnApplicationDataFolderThatCannotBeMadeEndsWithCode4) {
    std::ofstream(root_ / "data-file") << "a file where the folder would go";
    // A file sits where the data folder must be made, so making the application-data folder fails.
    environment_.insert("XDG_DATA_HOME", Path("data-file"));

    QProcess& program = Start();
    EXPECT_EQ(ExitCodeOf(program), 4);
    EXPECT_NE(program.readAllStandardError().indexOf("Fehler beim Erstellen des Ordners Anwendungsdaten."),
              -1);
}

// A run under umask 000 leaves the data and the settings folders open alike: one message names both, each
// with its remedy, so that one round of mends is enough.
TEST_F(StartupTest, EveryOpenFolderOfDataAndSettingsIsNamedInTheOneMessage) {
    for (const char* folder : {"data", "config"}) {
        // Mode 0777 on the data and config folders, as a umask of 000 would leave them; the
        // program then ends with code 4.
        fs::permissions(root_ / folder, fs::perms::all);
    }

    QProcess& program = Start();
    EXPECT_EQ(ExitCodeOf(program), 4);
    const std::string told = program.readAllStandardError().toStdString();
    for (const char* folder : {"data", "config"}) {
        // Each folder must be named in a chmod 700 command, with the path in single quotes.
        EXPECT_NE(told.find("chmod 700 '" + (root_ / folder).string() + "'"), std::string::npos) << told;
    }
}

TEST(DlgSplash, ShowsTheProgramsPicture) {
    const std::unique_ptr<TDlgSplash> splash(TDlgSplash::Open(nullptr).data());
    QCoreApplication::processEvents();
    const QPixmap picture = splash->Image()->pixmap();
    ASSERT_FALSE(picture.isNull());
    EXPECT_GE(splash->Image()->width(), picture.width()) << "the whole picture shows";
    EXPECT_GE(splash->Image()->height(), picture.height()) << "the whole picture shows";
    // The picture is saved to tests/screenshots in the build folder; the test checks only that
    // saving succeeds.
    QDir().mkpath(QUARN_BINARY_DIR "/tests/screenshots");
    EXPECT_TRUE(splash->grab().save(QUARN_BINARY_DIR "/tests/screenshots/splash.png"));
}

TEST(DlgSplash, ShowsVersionAndStatusAndFreesItselfAfterItsDelay) {
    QPointer<TDlgSplash> splash = TDlgSplash::Open(nullptr);
    ASSERT_TRUE(splash);
    EXPECT_EQ(splash->size(), QSize(389, 221));
    EXPECT_EQ(splash->VersionLabel()->text().toStdString(), ProgramVersion());
    // LabelNzw is hidden exactly when PrivateBuild() is false.
    EXPECT_EQ(splash->LabelNzw()->isHidden(), !PrivateBuild());

    splash->SetStatus("Bereit.");
    EXPECT_EQ(splash->StatusLabel()->text(), "Bereit.");

    QElapsedTimer clock;
    clock.start();
    // The QPointer turns null once the splash has deleted itself.
    splash->CloseDelayed();
    while (splash && clock.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // Sending DeferredDelete by hand carries out pending deferred deletions, which
        // processEvents alone may not do outside a running event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_FALSE(splash);
    // At least the close delay must have passed, so the splash did not go early; the loop's 10
    // seconds is only an upper bound.
    EXPECT_GE(clock.elapsed(), TDlgSplash::kCloseDelayMs);
}

} // namespace
} // namespace quarn
