// The automation server under many waiting calls: 10 clients with 100 waits each (WaitForText and
// ReceiveText on one link), then all of them leave the bus. Printed: the program's threads and open
// descriptors when idle, while the calls wait and once the clients have gone, and the milliseconds
// until both are back at their idle counts. A second run sends one oversized call (100 MB) and then
// ends the server: its milliseconds to end. A third run has 300 clients in another process go to their
// limits at once (64 Applications, 256 waits and a 1 MiB text each on one link), then that process ends:
// threads, descriptors and resident memory idle, during and after, and the milliseconds back to idle.
// The bus is a dbus-daemon of the benchmark's own.
#include "BenchHome.h"
#include "connections/ConnectionsListU.h"
#include "connections/VerbindungU.h"
#include "connections/automation/AutomationLimits.h"
#include "connections/automation/AutomationServer.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace quarn;

constexpr int kClients = 10;
constexpr int kWaitsPerClient = 100;

// Counts the entries of a folder besides "." and "..". On /proc/self/task that is one per thread
// of this process, and on /proc/self/fd one per open descriptor. A folder that cannot be read
// gives 0.
int Entries(const char* folder) {
    return static_cast<int>(
        QDir(QString::fromLatin1(folder)).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size());
}

// Blocks for up to 600000 ms (ten minutes) until the reply comes. A failed call does not throw: it
// comes back as an ErrorMessage, and the oversized-call run relies on that to tell a refusal from
// a reply.
QDBusMessage Call(QDBusConnection& bus, const QString& path, const char* interface, const char* method,
                  const QVariantList& arguments = {}) {
    QDBusMessage message = QDBusMessage::createMethodCall("org.quarn.Quarn", path, interface, method);
    message.setArguments(arguments);
    return bus.call(message, QDBus::Block, 600000);
}

// Takes the first reply argument as an object path. An error reply, or a first argument that is
// not a path, gives an empty string, and Flood tests for that before it uses an Application.
QString PathOf(const QDBusMessage& reply) {
    return reply.arguments().value(0).value<QDBusObjectPath>().path();
}

// Runs the loop until `done` or `limitMs` have passed; the milliseconds it took, -1 when it never was.
template <typename Done> qint64 PumpUntil(Done done, qint64 limitMs = 10000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limitMs) {
            return -1;
        }
        // Each pass handles events for at most 2 ms, so the deadline is checked often. A `done`
        // that already holds returns 0, never -1.
        QApplication::processEvents(QEventLoop::AllEvents, 2);
    }
    return timer.elapsed();
}

// A running link to DB0ABC that shows nothing of what is sent on it.
std::shared_ptr<TVerbindung> QuietLink(TConnectionsList& connections) {
    auto link = TVerbindung::Create(nullptr);
    link->Set_Path("DB0ABC");
    link->SetState(3);
    link->SetLocalEcho(false);
    connections.Add(link);
    return link;
}

// Runs a dbus-daemon child of its own. With --print-address=1 the first line it writes to stdout
// is the bus address. If the daemon does not start, or writes nothing, address_ stays empty, and
// BusStarted reads that as failure. The destructor terminates the daemon and waits for it, so no
// daemon outlives a run.
class PrivateDaemon {
public:
    PrivateDaemon() {
        daemon_.start("dbus-daemon", {"--session", "--nofork", "--nopidfile", "--print-address=1"});
        if (daemon_.waitForStarted() && daemon_.waitForReadyRead()) {
            address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
        }
    }
    ~PrivateDaemon() {
        daemon_.terminate();
        daemon_.waitForFinished();
    }
    const QString& address() const { return address_; }

private:
    QProcess daemon_;
    QString address_;
};

// False, the run marked, when the bus did not start.
bool BusStarted(const PrivateDaemon& daemon, benchmark::State& state) {
    if (daemon.address().isEmpty()) {
        state.SkipWithError("dbus-daemon could not be started");
        return false;
    }
    return true;
}

void BM_ManyWaitsThenAllClientsLeave(benchmark::State& state) {
    const PrivateDaemon daemon;
    if (!BusStarted(daemon, state)) {
        return;
    }
    TConnectionsList connections;
    // The link is built as QuietLink builds it, but local echo is left as it was. It is in the
    // list before the server is made.
    const auto link = TVerbindung::Create(nullptr);
    link->Set_Path("DB0ABC");
    link->SetState(3);
    connections.Add(link);
    TAutomationServer server(daemon.address());
    for (auto _ : state) {
        // The idle counts are taken again at the start of each iteration, so they include whatever
        // the previous iteration left running.
        const int idleThreads = Entries("/proc/self/task");
        const int idleDescriptors = Entries("/proc/self/fd");
        std::vector<QString> names;
        std::vector<QDBusPendingCall> calls;
        for (int c = 0; c < kClients; ++c) {
            // Every client gets a distinct connection name, so each one is a separate bus
            // connection. The names are kept so each client can be disconnected by name later.
            names.push_back(QStringLiteral("bench-client-%1").arg(c));
            QDBusConnection client = QDBusConnection::connectToBus(daemon.address(), names.back());
            const QString app =
                PathOf(Call(client, "/org/quarn/Quarn", "org.quarn.Quarn.Factory", "CreateApplication"));
            const QString conn = PathOf(Call(client, app, "org.quarn.Quarn.Application", "FindConnection",
                                             {QStringLiteral("DB0ABC")}));
            // Even w sends WaitForText("never") and odd w sends ReceiveText with no arguments: 50
            // of each per client, 1000 calls in all. asyncCall returns at once, so all of them are
            // sent before any reply.
            for (int w = 0; w < kWaitsPerClient; ++w) {
                QDBusMessage message =
                    QDBusMessage::createMethodCall("org.quarn.Quarn", conn, "org.quarn.Quarn.Connection",
                                                   w % 2 ? "ReceiveText" : "WaitForText");
                if (w % 2 == 0) {
                    message.setArguments({QStringLiteral("never")});
                }
                calls.push_back(client.asyncCall(message, 600000));
            }
        }
        // PumpUntil gives -1 after its default 10 s. The run is then marked skipped and the loop
        // is left, so no counters are written.
        if (PumpUntil([&] { return server.PendingCalls() == kClients * kWaitsPerClient; }) < 0) {
            state.SkipWithError("the calls were not all waiting");
            break;
        }
        const int waitingThreads = Entries("/proc/self/task");
        const int waitingDescriptors = Entries("/proc/self/fd");
        // The pending-call handles are dropped before the clients leave.
        calls.clear();
        // Each client leaves the bus. backMs then runs until the server has no pending call and
        // both counts are back at or below idle; it stays -1 if that takes more than 10 s.
        for (const QString& name : names) {
            QDBusConnection::disconnectFromBus(name);
        }
        const qint64 backMs = PumpUntil([&] {
            return server.PendingCalls() == 0 && Entries("/proc/self/task") <= idleThreads &&
                   Entries("/proc/self/fd") <= idleDescriptors;
        });
        state.counters["threads_idle"] = idleThreads;
        state.counters["threads_waiting"] = waitingThreads;
        state.counters["threads_after"] = Entries("/proc/self/task");
        state.counters["fds_idle"] = idleDescriptors;
        state.counters["fds_waiting"] = waitingDescriptors;
        state.counters["fds_after"] = Entries("/proc/self/fd");
        state.counters["ms_back_to_idle"] = static_cast<double>(backMs);
    }
    // The link is released only after all iterations, because it outlives each server.
    link->Release();
}
BENCHMARK(BM_ManyWaitsThenAllClientsLeave)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_OversizedCallThenServerEnds(benchmark::State& state) {
    const PrivateDaemon daemon;
    if (!BusStarted(daemon, state)) {
        return;
    }
    TConnectionsList connections;
    const auto link = QuietLink(connections);
    // The text has 100000000 characters. Its reply is expected to be an error, and a following
    // "ok" on the same client must still get a normal reply.
    const QString huge(100 * 1000 * 1000, QLatin1Char('x'));
    for (auto _ : state) {
        // A fresh server is made in each iteration, so the reset below times the teardown of a
        // server that has just seen the oversized call.
        auto server = std::make_unique<TAutomationServer>(daemon.address());
        QDBusConnection client = QDBusConnection::connectToBus(daemon.address(), "bench-huge");
        const QString app =
            PathOf(Call(client, "/org/quarn/Quarn", "org.quarn.Quarn.Factory", "CreateApplication"));
        const QString conn = PathOf(
            Call(client, app, "org.quarn.Quarn.Application", "FindConnection", {QStringLiteral("DB0ABC")}));
        const QDBusMessage refused = Call(client, conn, "org.quarn.Quarn.Connection", "SendText", {huge});
        const QDBusMessage after =
            Call(client, conn, "org.quarn.Quarn.Connection", "SendText", {QStringLiteral("ok")});
        if (refused.type() != QDBusMessage::ErrorMessage || after.type() != QDBusMessage::ReplyMessage) {
            state.SkipWithError("the oversized call was not refused alone");
            break;
        }
        QElapsedTimer timer;
        timer.start();
        // Only the server's destruction falls inside the timer.
        server.reset();
        state.counters["ms_to_end_after_oversized_call"] = static_cast<double>(timer.elapsed());
        // This handle is replaced by an unconnected one before the named connection is dropped, so
        // the next iteration can reconnect under the same name.
        client = QDBusConnection(QString());
        QDBusConnection::disconnectFromBus("bench-huge");
    }
    link->Release();
}
BENCHMARK(BM_OversizedCallThenServerEnds)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

// The child process runs in flood mode when argv[1] equals kFloodSwitch. kFloodClients is the
// number of bus connections it opens.
constexpr int kFloodClients = 300;
constexpr const char* kFloodSwitch = "--flood";

// Resident memory of this process in MiB.
double RssMiB() {
    // Reads the VmRSS line, which is in kB. substr(6) skips "VmRSS:", and stod skips the blanks
    // and stops at " kB". For example "VmRSS:   204800 kB" gives 200.0. If no such line is found
    // the result is -1.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stod(line.substr(6)) / 1024.0;
        }
    }
    return -1;
}

// Has no deadline: it loops for as long as `done` is false. It drives QCoreApplication because
// Flood makes no GUI application.
template <typename Done> void PumpCore(Done done) {
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

// An empty vector counts as all finished.
bool AllFinished(const std::vector<QDBusPendingCall>& calls) {
    return std::all_of(calls.begin(), calls.end(),
                       [](const QDBusPendingCall& call) { return call.isFinished(); });
}

// The non-blocking form of Call: the pending call is returned without waiting.
QDBusPendingCall Start(QDBusConnection& bus, const QString& path, const char* interface, const char* method,
                       const QVariantList& arguments = {}) {
    QDBusMessage message = QDBusMessage::createMethodCall("org.quarn.Quarn", path, interface, method);
    message.setArguments(arguments);
    return bus.asyncCall(message, 600000);
}

// The other process: `clients` bus connections go to their limits at once, then it says "ready" and
// holds everything until its input ends.
int Flood(int argc, char** argv, const QString& address, int clients) {
    QCoreApplication application(argc, argv);
    std::vector<QDBusConnection> buses;
    for (int c = 0; c < clients; ++c) {
        buses.push_back(QDBusConnection::connectToBus(address, QStringLiteral("flood-%1").arg(c)));
    }
    std::vector<std::vector<QDBusPendingCall>> creates(buses.size());
    for (std::size_t c = 0; c < buses.size(); ++c) {
        // All 64 CreateApplication calls of every client go out before any reply is awaited. With
        // 300 clients that is 19200 requests reaching the server at once.
        for (int a = 0; a < 64; ++a) {
            creates[c].push_back(
                Start(buses[c], "/org/quarn/Quarn", "org.quarn.Quarn.Factory", "CreateApplication"));
        }
    }
    // `applications` counts the successful creates over all clients. `app` keeps the path of the
    // last one that succeeded. A client whose creates all failed gets no FindConnection and is
    // skipped from then on.
    int applications = 0;
    std::vector<std::optional<QDBusPendingCall>> finds(buses.size());
    for (std::size_t c = 0; c < buses.size(); ++c) {
        PumpCore([&] { return AllFinished(creates[c]); });
        QString app;
        for (const QDBusPendingCall& call : creates[c]) {
            if (call.reply().type() == QDBusMessage::ReplyMessage) {
                ++applications;
                app = PathOf(call.reply());
            }
        }
        if (!app.isEmpty()) {
            finds[c] = Start(buses[c], app, "org.quarn.Quarn.Application", "FindConnection",
                             {QStringLiteral("DB0ABC")});
        }
    }
    const QString text(1024 * 1024, QLatin1Char('x'));
    std::vector<QDBusPendingCall> waits;
    std::vector<QDBusPendingCall> sends;
    for (std::size_t c = 0; c < buses.size(); ++c) {
        if (!finds[c]) {
            continue;
        }
        PumpCore([&] { return finds[c]->isFinished(); });
        const QString conn = PathOf(finds[c]->reply());
        // Each client sends 256 WaitForText calls (at most 76800 in all) and then one SendText of
        // 1 MiB.
        for (int w = 0; w < 256; ++w) {
            waits.push_back(Start(buses[c], conn, "org.quarn.Quarn.Connection", "WaitForText",
                                  {QStringLiteral("never")}));
        }
        sends.push_back(Start(buses[c], conn, "org.quarn.Quarn.Connection", "SendText", {text}));
    }
    // Only the sends are awaited; the waits stay pending on purpose. The line printed is "ready
    // <applications> <refused sends>", and the parent reads the third field.
    PumpCore([&] { return AllFinished(sends); });
    const auto refusedSends = std::count_if(sends.begin(), sends.end(), [](const QDBusPendingCall& call) {
        return call.reply().type() == QDBusMessage::ErrorMessage;
    });
    std::printf("ready %d %ld\n", applications, static_cast<long>(refusedSends));
    std::fflush(stdout);
    // Blocks until stdin ends, which happens when the parent closes its write channel. The
    // connections and waits are held until then.
    while (std::getchar() != EOF) {
    }
    return 0;
}

void BM_ThreeHundredClientsAtTheirLimitsThenTheyLeave(benchmark::State& state) {
    const PrivateDaemon daemon;
    if (!BusStarted(daemon, state)) {
        return;
    }
    TConnectionsList connections;
    const auto link = QuietLink(connections);
    TAutomationServer server(daemon.address());
    for (auto _ : state) {
        const int idleThreads = Entries("/proc/self/task");
        const int idleDescriptors = Entries("/proc/self/fd");
        const double idleRss = RssMiB();
        QProcess flood;
        // Starts this same executable with the switch, the bus address and the client count; main
        // recognises it by argc == 4.
        flood.start(QCoreApplication::applicationFilePath(),
                    {QString::fromLatin1(kFloodSwitch), daemon.address(), QString::number(kFloodClients)});
        QElapsedTimer timer;
        timer.start();
        // Up to 300 s for the "ready" line. The server's events keep being handled meanwhile,
        // because PumpUntil drives the loop.
        if (PumpUntil([&] { return flood.canReadLine(); }, 300000) < 0) {
            state.SkipWithError("the clients did not reach their limits");
            break;
        }
        const qint64 floodMs = timer.elapsed();
        const QStringList ready = QString::fromLatin1(flood.readLine()).split(QLatin1Char(' '));
        // Waits up to 30 s for the server's pending total to reach kMaxPendingCallsTotal. The
        // result is not checked, so the "during" counts are taken either way.
        PumpUntil([&] { return server.PendingCalls() >= kMaxPendingCallsTotal; }, 30000);
        const int duringThreads = Entries("/proc/self/task");
        const int duringDescriptors = Entries("/proc/self/fd");
        const double duringRss = RssMiB();
        state.counters["applications_during"] = server.ApplicationCount();
        state.counters["calls_waiting_during"] = server.PendingCalls();
        state.counters["sends_refused"] = ready.value(2).toDouble();
        // Closing the child's input ends its wait for EOF; the child is given 30 s to exit.
        flood.closeWriteChannel();
        flood.waitForFinished(30000);
        // Back to idle: no client object or call left, threads and descriptors as before, and the memory
        // the clients' calls took given back (the link's own queued text aside).
        const double linkMiB = static_cast<double>(link->GetTypedTextQueue().Bytes()) / (1024 * 1024);
        // The memory test allows the link's queued text plus 16 MiB. For example, with 50 MiB idle
        // and a 2 MiB queue the run is back once RSS is at or below 68 MiB.
        const qint64 backMs = PumpUntil([&] {
            return server.PendingCalls() == 0 && server.ApplicationCount() == 0 &&
                   Entries("/proc/self/task") <= idleThreads && Entries("/proc/self/fd") <= idleDescriptors &&
                   RssMiB() <= idleRss + linkMiB + 16;
        });
        // The link keeps the text it took until it is sent; it is not the clients'.
        state.counters["link_text_mib"] =
            static_cast<double>(link->GetTypedTextQueue().Bytes()) / (1024 * 1024);
        state.counters["ms_clients_to_limits"] = static_cast<double>(floodMs);
        state.counters["threads_idle"] = idleThreads;
        state.counters["threads_during"] = duringThreads;
        state.counters["threads_after"] = Entries("/proc/self/task");
        state.counters["fds_idle"] = idleDescriptors;
        state.counters["fds_during"] = duringDescriptors;
        state.counters["fds_after"] = Entries("/proc/self/fd");
        state.counters["rss_mib_idle"] = idleRss;
        state.counters["rss_mib_during"] = duringRss;
        state.counters["rss_mib_after"] = RssMiB();
        state.counters["ms_back_to_idle"] = static_cast<double>(backMs);
        // The queue is emptied so the next iteration starts with nothing queued on the link.
        link->GetTypedTextQueue().Clear();
    }
    link->Release();
}
BENCHMARK(BM_ThreeHundredClientsAtTheirLimitsThenTheyLeave)
    ->Iterations(2)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Flood mode is chosen before BenchHome or QApplication is made. argv[2] is the bus address
    // and argv[3] the client count.
    if (argc == 4 && std::strcmp(argv[1], kFloodSwitch) == 0) {
        return Flood(argc, argv, QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]));
    }
    // The home is set up before the application object exists and lasts until main returns.
    const quarn::bench::BenchHome home("automation_waits_bench");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
