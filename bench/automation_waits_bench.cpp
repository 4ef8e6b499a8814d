// The automation server under many waiting calls: 10 clients with 100 waits each (WaitForText and
// ReceiveText on one link), then all of them leave the bus. Printed: the program's threads and open
// descriptors when idle, while the calls wait and once the clients have gone, and the milliseconds
// until both are back at their idle counts. A second run sends one oversized call (100 MB) and then
// ends the server: its milliseconds to end. The bus is a dbus-daemon of the benchmark's own.
#include "BenchHome.h"
#include "connections/ConnectionsListU.h"
#include "connections/VerbindungU.h"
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

#include <memory>
#include <vector>

namespace {

using namespace quarn;

constexpr int kClients = 10;
constexpr int kWaitsPerClient = 100;

int Entries(const char* folder) {
    return static_cast<int>(
        QDir(QString::fromLatin1(folder)).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size());
}

QDBusMessage Call(QDBusConnection& bus, const QString& path, const char* interface, const char* method,
                  const QVariantList& arguments = {}) {
    QDBusMessage message = QDBusMessage::createMethodCall("org.quarn.Quarn", path, interface, method);
    message.setArguments(arguments);
    return bus.call(message, QDBus::Block, 600000);
}

QString PathOf(const QDBusMessage& reply) {
    return reply.arguments().value(0).value<QDBusObjectPath>().path();
}

// Runs the loop until `done` or ten seconds have passed; the milliseconds it took, -1 when it never was.
template <typename Done> qint64 PumpUntil(Done done) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > 10000) {
            return -1;
        }
        QApplication::processEvents(QEventLoop::AllEvents, 2);
    }
    return timer.elapsed();
}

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

void BM_ManyWaitsThenAllClientsLeave(benchmark::State& state) {
    const PrivateDaemon daemon;
    if (daemon.address().isEmpty()) {
        state.SkipWithError("dbus-daemon could not be started");
        return;
    }
    TConnectionsList connections;
    const auto link = TVerbindung::Create(nullptr);
    link->Set_Path("DB0ABC");
    link->SetState(3);
    connections.Add(link);
    TAutomationServer server(daemon.address());
    for (auto _ : state) {
        const int idleThreads = Entries("/proc/self/task");
        const int idleDescriptors = Entries("/proc/self/fd");
        std::vector<QString> names;
        std::vector<QDBusPendingCall> calls;
        for (int c = 0; c < kClients; ++c) {
            names.push_back(QStringLiteral("bench-client-%1").arg(c));
            QDBusConnection client = QDBusConnection::connectToBus(daemon.address(), names.back());
            const QString app =
                PathOf(Call(client, "/org/quarn/Quarn", "org.quarn.Quarn.Factory", "CreateApplication"));
            const QString conn = PathOf(Call(client, app, "org.quarn.Quarn.Application", "FindConnection",
                                             {QStringLiteral("DB0ABC")}));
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
        if (PumpUntil([&] { return server.PendingCalls() == kClients * kWaitsPerClient; }) < 0) {
            state.SkipWithError("the calls were not all waiting");
            break;
        }
        const int waitingThreads = Entries("/proc/self/task");
        const int waitingDescriptors = Entries("/proc/self/fd");
        calls.clear();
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
    link->Release();
}
BENCHMARK(BM_ManyWaitsThenAllClientsLeave)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_OversizedCallThenServerEnds(benchmark::State& state) {
    const PrivateDaemon daemon;
    if (daemon.address().isEmpty()) {
        state.SkipWithError("dbus-daemon could not be started");
        return;
    }
    TConnectionsList connections;
    const auto link = TVerbindung::Create(nullptr);
    link->Set_Path("DB0ABC");
    link->SetState(3);
    link->SetLocalEcho(false);
    connections.Add(link);
    const QString huge(100 * 1000 * 1000, QLatin1Char('x'));
    for (auto _ : state) {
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
        server.reset();
        state.counters["ms_to_end_after_oversized_call"] = static_cast<double>(timer.elapsed());
        client = QDBusConnection(QString());
        QDBusConnection::disconnectFromBus("bench-huge");
    }
    link->Release();
}
BENCHMARK(BM_OversizedCallThenServerEnds)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    const quarn::bench::BenchHome home("automation_waits_bench");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
