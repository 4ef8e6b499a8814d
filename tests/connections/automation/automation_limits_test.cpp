// The automation server against a greedy or broken client: an oversized or malformed call costs only
// itself while another client is answered, each client's objects and waiting calls are limited, and a
// client that leaves takes its objects, waits, threads and descriptors with it.
#include "AutomationBusFixture.h"
#include "connections/automation/AutomationLimits.h"

#include <QDir>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace quarn::test {
namespace {

using AutomationLimitsTest = AutomationBusFixture;

// Every refusal for a limit starts with this prefix, and the tests compare whole messages as
// prefix plus the server's own text, so changing the wording on either side breaks these
// expectations.
const QString kLimits = QStringLiteral("org.freedesktop.DBus.Error.LimitsExceeded: ");

// Counts the entries of a folder of this process under the Linux /proc tree, leaving out . and ..;
// in /proc/self/fd each open descriptor is one entry, and in /proc/self/task each thread is one.
int Entries(const char* folder) {
    return static_cast<int>(
        QDir(QString::fromLatin1(folder)).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size());
}
// The server lives in the test process (the tests call server-> directly), so its sockets and
// files are counted here together with the bus clients' own.
int OpenDescriptors() {
    return Entries("/proc/self/fd");
}
// Used to show that waiting calls hold no thread of their own and that connect workers are joined
// once they are done.
int Threads() {
    return Entries("/proc/self/task");
}

// Each bad call is made while the other client's ReceiveText is already waiting. That read must
// still get the text the link receives afterwards, so a refusal may neither stall the bus
// connection nor drop the calls of other clients.
TEST_F(AutomationLimitsTest, AnOversizedOrMalformedCallCostsOnlyItselfWhileAnotherClientIsAnswered) {
    const auto link = OpenLink("DB0ABC");
    BusClient greedy(bus.address(), "greedy");
    BusClient other(bus.address(), "other");
    const QString greedyConn = BusClient::Path(
        greedy.Call(greedy.CreateApplication(), kAppInterface, "FindConnection", {QStringLiteral("DB0ABC")}));
    const QString otherConn = BusClient::Path(
        other.Call(other.CreateApplication(), kAppInterface, "FindConnection", {QStringLiteral("DB0ABC")}));
    ASSERT_FALSE(greedyConn.isEmpty());
    ASSERT_FALSE(otherConn.isEmpty());
    // Above the 63 MiB at which the bus library stops reading a connection until the message is freed.
    const QString huge(67 * 1000 * 1000, QLatin1Char('x'));
    const struct {
        const char* method;
        QVariantList arguments;
        QString error;
    } calls[] = {
        {"SendText", {huge}, kLimits + "Argument too long: 67000000 characters (at most 1048576)"},
        {"SendBytes",
         {huge.toLatin1()},
         kLimits + "Argument too long: 67000000 characters (at most 1048576)"},
        {"WaitForText",
         {QString(70000, QLatin1Char('y'))},
         kLimits + "Argument too long: 70000 characters (at most 65536)"},
        // A call whose arguments do not fit the method is refused by the bus binding.
        {"SendText", {42}, "org.freedesktop.DBus.Error.UnknownMethod"},
    };
    for (const auto& call : calls) {
        SCOPED_TRACE(call.method);
        // The other client's read is waiting when the bad call comes, and is answered after it.
        QDBusPendingCall read = other.Start(otherConn, kConnInterface, "ReceiveText");
        const QDBusMessage refused = greedy.Call(greedyConn, kConnInterface, call.method, call.arguments);
        EXPECT_TRUE(BusClient::Error(refused).startsWith(call.error))
            << BusClient::Error(refused).toStdString();
        link->EmpfangeText("still here");
        EXPECT_EQ(BusClient::Finish(read).arguments().value(0).toString(), "still here");
        EXPECT_EQ(BusClient::Error(other.Call(otherConn, kConnInterface, "SendText", {QStringLiteral("ok")})),
                  "");
        // The bad client itself goes on too.
        EXPECT_EQ(greedy.Property(greedyConn, kConnInterface, "Call").toString(), "DB0ABC");
    }
    // Four passes queued four "ok" texts from the other client, so the count must equal the number
    // of entries in calls. Any text of the greedy client that got through would raise it.
    EXPECT_TRUE(link->GetTypedTextQueue().Count() == static_cast<int>(std::size(calls)))
        << "only the other client's texts went out";
}

// The per-client limits cover Application objects, own-call collections and waiting calls. Each
// refusal names the limit and leaves the other client free to act.
TEST_F(AutomationLimitsTest, AClientPastItsLimitsIsToldWhileAnotherIsServed) {
    OpenLink("DB0ABC");
    BusClient greedy(bus.address(), "greedy");
    BusClient other(bus.address(), "other");
    QStringList apps;
    // 64 Applications fill the greedy client's quota, so the 65th CreateApplication is refused
    // while another client can still create one.
    for (int i = 0; i < 64; ++i) {
        apps.append(greedy.CreateApplication());
        ASSERT_FALSE(apps.back().isEmpty()) << i;
    }
    EXPECT_EQ(
        BusClient::Error(greedy.Call("/org/quarn/Quarn", "org.quarn.Quarn.Factory", "CreateApplication")),
        kLimits + "Too many Application objects for one client (at most 64)");
    const QString otherApp = other.CreateApplication();
    ASSERT_FALSE(otherApp.isEmpty()) << "the limit is the greedy client's only";
    // The quota counts live Applications, not creates ever made, so releasing one makes room for
    // exactly one more.
    ASSERT_EQ(BusClient::Error(greedy.Call(apps.back(), kAppInterface, "Release")), "");
    EXPECT_FALSE(greedy.CreateApplication().isEmpty()) << "a released Application makes room";

    // Own-call collections: an Application keeps the latest sixteen.
    QStringList collections;
    // Seventeen MyCalls requests make seventeen collections. Since only the latest sixteen are
    // kept, the path of the first one answers UnknownObject.
    for (int i = 0; i < 17; ++i) {
        collections.append(BusClient::Path(greedy.Call(apps.front(), kAppInterface, "MyCalls")));
    }
    EXPECT_TRUE(BusClient::Error(greedy.Call(collections.front(), kMyCallsInterface, "All"))
                    .startsWith("org.freedesktop.DBus.Error.UnknownObject"));
    EXPECT_EQ(greedy.Property(collections.back(), kMyCallsInterface, "Count").toInt(), 2);

    // Calls waiting at once.
    const QString conn = BusClient::Path(
        greedy.Call(apps.front(), kAppInterface, "FindConnection", {QStringLiteral("DB0ABC")}));
    ASSERT_FALSE(conn.isEmpty());
    std::vector<QDBusPendingCall> waiting;
    // 256 WaitForText calls for a text that never comes fill the client's wait quota. PumpFor
    // makes sure the server has registered all of them before the next calls are made.
    for (int i = 0; i < 256; ++i) {
        waiting.push_back(greedy.Start(conn, kConnInterface, "WaitForText", {QStringLiteral("never")}));
    }
    ASSERT_TRUE(PumpFor([&] { return server->PendingCalls() == 256; }));
    // ReceiveText and Connect count as waiting calls too, so both are refused at once. The refused
    // Connect never reaches the port, which is why lastPath stays empty.
    EXPECT_EQ(BusClient::Error(greedy.Call(conn, kConnInterface, "ReceiveText")),
              kLimits + "Too many calls waiting for one client (at most 256)");
    EXPECT_EQ(
        BusClient::Error(greedy.Call(apps.front(), kAppInterface, "Connect", {QStringLiteral("DB0XYZ")})),
        kLimits + "Too many calls waiting for one client (at most 256)");
    EXPECT_TRUE(port->lastPath.empty()) << "the refused connect reached no device";
    // The other client's wait is accepted and the total rises to 257, because the quota belongs to
    // the greedy client alone. None of the greedy client's waits were answered by the refusals.
    const QString otherConn =
        BusClient::Path(other.Call(otherApp, kAppInterface, "FindConnection", {QStringLiteral("DB0ABC")}));
    QDBusPendingCall otherWait =
        other.Start(otherConn, kConnInterface, "WaitForText", {QStringLiteral("never")});
    ASSERT_TRUE(PumpFor([&] { return server->PendingCalls() == 257; })) << "the other client may wait";
    for (const QDBusPendingCall& call : waiting) {
        EXPECT_FALSE(call.isFinished());
    }
}

// Leaving means closing the bus connection. The server must then drop the client's Applications,
// waits and connects without touching the client that stays.
TEST_F(AutomationLimitsTest, AClientLeavingTakesItsObjectsWaitsThreadsAndDescriptorsWithIt) {
    const auto link = OpenLink("DB0ABC");
    // With Stays the port never finishes a connect, so the leaving client's Connect is still
    // pending when the client goes.
    port->outcome = ScriptedPort::Outcome::Stays;
    BusClient stays(bus.address(), "stays");
    const QString staysConn = BusClient::Path(
        stays.Call(stays.CreateApplication(), kAppInterface, "FindConnection", {QStringLiteral("DB0ABC")}));
    // This read is the single waiting call of the idle state. The descriptor and thread counts
    // taken after it are the baseline the end of the test returns to.
    QDBusPendingCall staysRead = stays.Start(staysConn, kConnInterface, "ReceiveText");
    ASSERT_TRUE(PumpFor([&] { return server->PendingCalls() == 1; }));
    const int idleDescriptors = OpenDescriptors();
    const int idleThreads = Threads();

    auto leaving = std::make_unique<BusClient>(bus.address(), "leaving");
    std::vector<QDBusPendingCall> calls;
    // Ten Applications, each with one connection and 20 calls alternating WaitForText (even i) and
    // ReceiveText (odd i), make 200 waits. The extra Connect and the stays read bring the total to
    // 1 + 200 + 1 = 202.
    for (int a = 0; a < 10; ++a) {
        const QString app = leaving->CreateApplication();
        const QString conn =
            BusClient::Path(leaving->Call(app, kAppInterface, "FindConnection", {QStringLiteral("DB0ABC")}));
        ASSERT_FALSE(conn.isEmpty());
        for (int i = 0; i < 20; ++i) {
            calls.push_back(
                i % 2 ? leaving->Start(conn, kConnInterface, "ReceiveText")
                      : leaving->Start(conn, kConnInterface, "WaitForText", {QStringLiteral("never")}));
        }
    }
    // A connect whose link stays in "Verbinde..." waits too.
    calls.push_back(
        leaving->Start(leaving->CreateApplication(), kAppInterface, "Connect", {QStringLiteral("DB0XYZ")}));
    ASSERT_TRUE(PumpFor([&] { return server->PendingCalls() == 1 + 10 * 20 + 1; }));
    // One Application of the client that stays, plus ten of the leaving client and the one it
    // created for its Connect.
    EXPECT_EQ(TApplication::InstanceCount(), 1 + 11);
    // 201 waits add at most one thread in total, so waiting calls are kept as data and not as
    // blocked threads.
    EXPECT_LE(Threads(), idleThreads + 1) << "waits hold no thread of their own";

    // Destroying the BusClient disconnects it. PumpFor then waits until only the stays read and
    // its single Application are left.
    leaving.reset();
    EXPECT_TRUE(PumpFor([&] { return server->PendingCalls() == 1 && TApplication::InstanceCount() == 1; }))
        << server->PendingCalls() << " calls, " << TApplication::InstanceCount() << " clients";
    // A connect not yet asked when its client left is never asked; the link of one that was asked is the
    // device's, not the client's.
    ASSERT_TRUE(server->WaitForConnectWorkers(5000));
    // A connect the port was asked for leaves a connection that the test releases itself.
    // Otherwise its descriptors would keep the count above the idle value.
    if (port->connection) {
        port->connection->Release();
        port->connection.reset();
    }
    // Descriptors and threads may go some time after the objects, so the test pumps until both are
    // back at or below their idle counts.
    EXPECT_TRUE(PumpFor([&] { return OpenDescriptors() <= idleDescriptors && Threads() <= idleThreads; }))
        << OpenDescriptors() << " descriptors (" << idleDescriptors << " idle), " << Threads() << " threads ("
        << idleThreads << " idle)";
    // The client that stayed is served as before.
    link->EmpfangeText("da");
    EXPECT_EQ(BusClient::Finish(staysRead).arguments().value(0).toString(), "da");
}

TEST_F(AutomationLimitsTest, WaitsAndConnectsOfAllClientsTogetherAreLimited) {
    OpenLink("DB0ABC");
    // Each client stays within its own limit; together they pass the program's.
    const int clients = kMaxPendingCallsTotal / kMaxPendingCallsPerClient + 1;
    std::vector<std::unique_ptr<BusClient>> flood;
    std::vector<QDBusPendingCall> calls;
    for (int c = 0; c < clients; ++c) {
        flood.push_back(std::make_unique<BusClient>(bus.address(), QStringLiteral("flood%1").arg(c)));
        const QString conn = BusClient::Path(flood.back()->Call(
            flood.back()->CreateApplication(), kAppInterface, "FindConnection", {QStringLiteral("DB0ABC")}));
        ASSERT_FALSE(conn.isEmpty());
        for (int i = 0; i < kMaxPendingCallsPerClient; ++i) {
            calls.push_back(
                flood.back()->Start(conn, kConnInterface, "WaitForText", {QStringLiteral("never")}));
        }
    }
    // With the limits the messages name, 4096 for all clients and 256 per client, clients is 4096
    // / 256 + 1 = 17, and refused is 17 * 256 - 4096 = 256.
    const int refused = clients * kMaxPendingCallsPerClient - kMaxPendingCallsTotal;
    const auto finished = [&] {
        return static_cast<int>(
            std::count_if(calls.begin(), calls.end(), [](const auto& c) { return c.isFinished(); }));
    };
    // Refused calls are answered at once while accepted ones keep waiting. So the state to reach
    // is exactly refused calls finished and exactly the total still waiting.
    ASSERT_TRUE(PumpFor([&] {
        return finished() == refused && server->PendingCalls() == kMaxPendingCallsTotal;
    })) << finished()
        << " answered, " << server->PendingCalls() << " waiting";
    for (const QDBusPendingCall& call : calls) {
        if (call.isFinished()) {
            EXPECT_EQ(BusClient::Error(call.reply()),
                      kLimits + "Too many calls waiting of all clients (at most 4096)");
        }
    }
    // A Connect counts against the same total, so a fresh client's Connect is refused before the
    // port is asked.
    BusClient fresh(bus.address(), "fresh");
    const QString app = fresh.CreateApplication();
    ASSERT_FALSE(app.isEmpty());
    EXPECT_EQ(BusClient::Error(fresh.Call(app, kAppInterface, "Connect", {QStringLiteral("DB0XYZ")})),
              kLimits + "Too many calls waiting of all clients (at most 4096)");
    EXPECT_TRUE(port->Asked().empty());

    // Once the waits are gone, connects are limited together: each holds a link.
    flood.clear();
    calls.clear();
    ASSERT_TRUE(PumpFor([&] { return server->PendingCalls() == 0; }));
    port->outcome = ScriptedPort::Outcome::Stays;
    BusClient second(bus.address(), "second");
    const QString secondApp = second.CreateApplication();
    std::vector<QDBusPendingCall> connects;
    // The connects are split between two clients. The next one is refused by the separate total
    // for connects under way, while FindConnection, which does not wait, is still answered.
    for (int i = 0; i < kMaxConnectsTotal; ++i) {
        auto& client = i % 2 ? fresh : second;
        connects.push_back(
            client.Start(i % 2 ? app : secondApp, kAppInterface, "Connect", {QStringLiteral("DB0XYZ")}));
    }
    ASSERT_TRUE(PumpFor([&] { return server->PendingCalls() == kMaxConnectsTotal; }));
    EXPECT_EQ(BusClient::Error(fresh.Call(app, kAppInterface, "Connect", {QStringLiteral("DB0XYZ")})),
              kLimits + "Too many connects under way of all clients (at most 32)");
    EXPECT_EQ(BusClient::Error(fresh.Call(app, kAppInterface, "FindConnection", {QStringLiteral("DB0ABC")})),
              "")
        << "other calls are still answered";
    // After all workers finish, the port has been asked exactly kMaxConnectsTotal times; the
    // refused connect was never asked.
    ASSERT_TRUE(server->WaitForConnectWorkers(15000));
    EXPECT_EQ(port->Asked().size(), static_cast<std::size_t>(kMaxConnectsTotal));
}

TEST_F(AutomationLimitsTest, OneClientsSlowConnectsHoldUpOnlyItsOwnAndTheWorkersAreJoinedAtTheEnd) {
    const int idleThreads = Threads();
    // Whatever fails, the device answers every connect in the end.
    const std::shared_ptr<void> answerAll(nullptr, [this](void*) { port->Pass(1000); });
    BusClient greedy(bus.address(), "greedy");
    BusClient other(bus.address(), "other");
    const QString greedyApp = greedy.CreateApplication();
    const QString otherApp = other.CreateApplication();
    std::vector<QDBusPendingCall> slow;
    slow.push_back(greedy.Start(greedyApp, kAppInterface, "Connect", {QStringLiteral("DB0SLW")}));
    // The first greedy connect is waiting at the port, yet the other client's connect still
    // finishes, so a second worker must have taken it.
    ASSERT_TRUE(PumpFor([&] { return port->Asked().size() == 1; }));
    // While one device answer holds a worker, another worker takes the other client's connect.
    const QDBusMessage first =
        BusClient::Finish(other.Start(otherApp, kAppInterface, "Connect", {QStringLiteral("DB0XYZ")}));
    EXPECT_TRUE(BusClient::Path(first).startsWith(otherApp + "/Conn/"))
        << BusClient::Error(first).toStdString();

    for (int i = 1; i < 8; ++i) {
        slow.push_back(greedy.Start(greedyApp, kAppInterface, "Connect", {QStringLiteral("DB0SLW")}));
    }
    // Every worker is held by the greedy client's device answers.
    ASSERT_TRUE(PumpFor([&] { return port->Asked().size() == 5; }));
    QDBusPendingCall second = other.Start(otherApp, kAppInterface, "Connect", {QStringLiteral("DB0XYZ")});
    // Nine waiting calls: the eight greedy connects plus the other client's second one.
    ASSERT_TRUE(PumpFor([&] { return server->PendingCalls() == 9; }));
    // Answering one device question frees one worker. The check below shows that the freed worker
    // serves the other client before the greedy client's queued connects.
    port->Pass(1);
    // The first worker free takes the other client's connect, not the greedy client's next.
    ASSERT_TRUE(PumpFor([&] { return port->Asked().size() >= 6; }));
    EXPECT_EQ(port->Asked()[5], "DB0XYZ");
    EXPECT_TRUE(BusClient::Path(BusClient::Finish(second)).startsWith(otherApp + "/Conn/"));
    EXPECT_LE(Threads(), idleThreads + 4) << "four workers at most";

    // Together with the earlier Pass(1), this answers all eight greedy connects, and each fails
    // with the port's error.
    port->Pass(7);
    for (const QDBusPendingCall& call : slow) {
        EXPECT_EQ(BusClient::Error(BusClient::Finish(call)), BusClient::Failed("No channel available"));
    }
    EXPECT_TRUE(PumpFor([&] { return server->ConnectWorkerThreads() == 0; }));
    // A connect still being asked when the program ends is waited for, and its worker joined.
    slow.clear();
    // One connect is held at the port when the server is destroyed. The late thread answers it
    // after 50 ms, so destruction must wait for the worker and join it, leaving no thread above
    // idle.
    slow.push_back(greedy.Start(greedyApp, kAppInterface, "Connect", {QStringLiteral("DB0SLW")}));
    ASSERT_TRUE(PumpFor([&] { return server->ConnectWorkerThreads() == 1; }));
    std::thread late([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        port->Pass(1);
    });
    server.reset();
    late.join();
    EXPECT_LE(Threads(), idleThreads);
}

TEST_F(AutomationLimitsTest, ASilentLinkFedPastItsBoundAnswersLimitsExceededAndTakesTextAgainAsItDrains) {
    const auto link = OpenLink("DB0ABC");
    link->SetLocalEcho(false);
    BusClient client(bus.address(), "client");
    const QString conn = BusClient::Path(
        client.Call(client.CreateApplication(), kAppInterface, "FindConnection", {QStringLiteral("DB0ABC")}));
    const QString mebibyte(1024 * 1024, QLatin1Char('x'));
    const std::size_t fitting = TVerbindung::kSendLimitBytes / (1024 * 1024);
    for (std::size_t i = 0; i < fitting; ++i) {
        ASSERT_EQ(BusClient::Error(client.Call(conn, kConnInterface, "SendText", {mebibyte})), "") << i;
    }
    // Once the queue is full, even a single character is refused, for text, text lines and bytes
    // alike.
    for (const char* method : {"SendText", "SendTextLine"}) {
        EXPECT_EQ(BusClient::Error(client.Call(conn, kConnInterface, method, {QStringLiteral("x")})),
                  kLimits + "Sendepuffer voll")
            << method;
    }
    EXPECT_EQ(BusClient::Error(client.Call(conn, kConnInterface, "SendBytes", {QByteArray("x")})),
              kLimits + "Sendepuffer voll");
    EXPECT_EQ(link->GetTypedTextQueue().Bytes(), TVerbindung::kSendLimitBytes);
    // Popping one queued mebibyte string makes room, so a short line is accepted again.
    link->GetTypedTextQueue().PopString();
    EXPECT_EQ(BusClient::Error(client.Call(conn, kConnInterface, "SendTextLine", {QStringLiteral("retry")})),
              "");
    // What the link held goes when it ends.
    link->Release();
    // Releasing the link empties its send queue.
    EXPECT_EQ(link->GetTypedTextQueue().Bytes(), 0u);
}

} // namespace
} // namespace quarn::test
