// The automation server against a greedy or broken client: an oversized or malformed call costs only
// itself while another client is answered, each client's objects and waiting calls are limited, and a
// client that leaves takes its objects, waits, threads and descriptors with it.
#include "AutomationBusFixture.h"

#include <QDir>
#include <gtest/gtest.h>

namespace quarn::test {
namespace {

using AutomationLimitsTest = AutomationBusFixture;

const QString kLimits = QStringLiteral("org.freedesktop.DBus.Error.LimitsExceeded: ");

int Entries(const char* folder) {
    return static_cast<int>(
        QDir(QString::fromLatin1(folder)).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size());
}
int OpenDescriptors() {
    return Entries("/proc/self/fd");
}
int Threads() {
    return Entries("/proc/self/task");
}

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
    EXPECT_TRUE(link->GetTypedTextQueue().Count() == static_cast<int>(std::size(calls)))
        << "only the other client's texts went out";
}

TEST_F(AutomationLimitsTest, AClientPastItsLimitsIsToldWhileAnotherIsServed) {
    OpenLink("DB0ABC");
    BusClient greedy(bus.address(), "greedy");
    BusClient other(bus.address(), "other");
    QStringList apps;
    for (int i = 0; i < 64; ++i) {
        apps.append(greedy.CreateApplication());
        ASSERT_FALSE(apps.back().isEmpty()) << i;
    }
    EXPECT_EQ(
        BusClient::Error(greedy.Call("/org/quarn/Quarn", "org.quarn.Quarn.Factory", "CreateApplication")),
        kLimits + "Too many Application objects for one client (at most 64)");
    const QString otherApp = other.CreateApplication();
    ASSERT_FALSE(otherApp.isEmpty()) << "the limit is the greedy client's only";
    ASSERT_EQ(BusClient::Error(greedy.Call(apps.back(), kAppInterface, "Release")), "");
    EXPECT_FALSE(greedy.CreateApplication().isEmpty()) << "a released Application makes room";

    // Own-call collections: an Application keeps the latest sixteen.
    QStringList collections;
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
    for (int i = 0; i < 256; ++i) {
        waiting.push_back(greedy.Start(conn, kConnInterface, "WaitForText", {QStringLiteral("never")}));
    }
    ASSERT_TRUE(PumpFor([&] { return server->PendingCalls() == 256; }));
    EXPECT_EQ(BusClient::Error(greedy.Call(conn, kConnInterface, "ReceiveText")),
              kLimits + "Too many calls waiting for one client (at most 256)");
    EXPECT_EQ(
        BusClient::Error(greedy.Call(apps.front(), kAppInterface, "Connect", {QStringLiteral("DB0XYZ")})),
        kLimits + "Too many calls waiting for one client (at most 256)");
    EXPECT_TRUE(port->lastPath.empty()) << "the refused connect reached no device";
    const QString otherConn =
        BusClient::Path(other.Call(otherApp, kAppInterface, "FindConnection", {QStringLiteral("DB0ABC")}));
    QDBusPendingCall otherWait =
        other.Start(otherConn, kConnInterface, "WaitForText", {QStringLiteral("never")});
    ASSERT_TRUE(PumpFor([&] { return server->PendingCalls() == 257; })) << "the other client may wait";
    for (const QDBusPendingCall& call : waiting) {
        EXPECT_FALSE(call.isFinished());
    }
}

TEST_F(AutomationLimitsTest, AClientLeavingTakesItsObjectsWaitsThreadsAndDescriptorsWithIt) {
    const auto link = OpenLink("DB0ABC");
    port->outcome = ScriptedPort::Outcome::Stays;
    BusClient stays(bus.address(), "stays");
    const QString staysConn = BusClient::Path(
        stays.Call(stays.CreateApplication(), kAppInterface, "FindConnection", {QStringLiteral("DB0ABC")}));
    QDBusPendingCall staysRead = stays.Start(staysConn, kConnInterface, "ReceiveText");
    ASSERT_TRUE(PumpFor([&] { return server->PendingCalls() == 1; }));
    const int idleDescriptors = OpenDescriptors();
    const int idleThreads = Threads();

    auto leaving = std::make_unique<BusClient>(bus.address(), "leaving");
    std::vector<QDBusPendingCall> calls;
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
    EXPECT_EQ(TApplication::InstanceCount(), 1 + 11);
    EXPECT_LE(Threads(), idleThreads + 1) << "waits hold no thread of their own";

    leaving.reset();
    EXPECT_TRUE(PumpFor([&] { return server->PendingCalls() == 1 && TApplication::InstanceCount() == 1; }))
        << server->PendingCalls() << " calls, " << TApplication::InstanceCount() << " clients";
    // A connect not yet asked when its client left is never asked; the link of one that was asked is the
    // device's, not the client's.
    ASSERT_TRUE(server->WaitForConnectWorkers(5000));
    if (port->connection) {
        port->connection->Release();
        port->connection.reset();
    }
    EXPECT_TRUE(PumpFor([&] { return OpenDescriptors() <= idleDescriptors && Threads() <= idleThreads; }))
        << OpenDescriptors() << " descriptors (" << idleDescriptors << " idle), " << Threads() << " threads ("
        << idleThreads << " idle)";
    // The client that stayed is served as before.
    link->EmpfangeText("da");
    EXPECT_EQ(BusClient::Finish(staysRead).arguments().value(0).toString(), "da");
}

} // namespace
} // namespace quarn::test
