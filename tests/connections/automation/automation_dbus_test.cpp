// The automation objects as other programs reach them over the session bus: the Application and its
// own calls, Connect with every outcome, clients with queues of their own that never wait for one
// another, a client leaving the bus, sending with echo, finding a link by call, and gdbus.
#include "AutomationBusFixture.h"
#include "foundation/GlobalU.h"

#include <QDBusArgument>
#include <QWidget>
#include <gtest/gtest.h>

namespace quarn::test {
namespace {

using AutomationDBusTest = AutomationBusFixture;

// Returns the first argument as a string list, or an empty list when the reply carries no
// arguments at all.
QStringList Strings(const QDBusMessage& reply) {
    return reply.arguments().isEmpty() ? QStringList() : reply.arguments().front().toStringList();
}

TEST_F(AutomationDBusTest, ApplicationListsItsOwnCallsAndShowsTheMainWindow) {
    BusClient client(bus.address(), "client");
    const QString app = client.CreateApplication();
    // Paths are numbered from 1 in the order of creation. Each test starts a fresh server, so this
    // client's first Application is App/1.
    ASSERT_EQ(app, "/org/quarn/Quarn/App/1");
    EXPECT_EQ(client.CreateApplication(), "/org/quarn/Quarn/App/2") << "one Application per call";

    // The event is declared for clients that listen for it.
    const QString xml =
        client.Call(app, "org.freedesktop.DBus.Introspectable", "Introspect").arguments().value(0).toString();
    EXPECT_TRUE(xml.contains("<signal name=\"OnTest\">")) << xml.toStdString();
    EXPECT_TRUE(xml.contains("<property name=\"Visible\" type=\"b\" access=\"readwrite\"/>"));

    // No link is in the connections list in this test. Even so, the reply must carry an empty
    // array with the signature "ao" rather than nothing.
    const QDBusMessage connections = client.Call(app, kAppInterface, "Connections");
    ASSERT_EQ(BusClient::Error(connections), "");
    EXPECT_EQ(connections.signature(), "ao");
    EXPECT_TRUE(qdbus_cast<QList<QDBusObjectPath>>(connections.arguments().front()).isEmpty());

    const QString calls = BusClient::Path(client.Call(app, kAppInterface, "MyCalls"));
    // The MyCalls object is placed under the path of the Application that asked for it.
    ASSERT_EQ(calls, app + "/MyCalls/1");
    // Count is 2 because SetUp added two own calls, DL1ABC first and then DB0XYZ.
    EXPECT_EQ(client.Property(calls, kMyCallsInterface, "Count").toInt(), 2);
    EXPECT_EQ(client.Property(calls, kMyCallsInterface, "Application").value<QDBusObjectPath>().path(), app);
    EXPECT_EQ(Strings(client.Call(calls, kMyCallsInterface, "All")), QStringList({"DL1ABC", "DB0XYZ"}));
    // An index as a number or as a text holding one.
    for (const QVariant& index : {QVariant(1), QVariant(QStringLiteral("1")), QVariant(1.0)}) {
        // Item is zero-based, so index 1 is the second call SetUp added, DB0XYZ. The integer, the
        // text "1" and the double 1.0 all select it.
        const QString item = BusClient::Path(
            client.Call(calls, kMyCallsInterface, "Item", {QVariant::fromValue(QDBusVariant(index))}));
        ASSERT_EQ(item, calls + "/1");
        EXPECT_EQ(client.Property(item, "org.quarn.Quarn.MyCall", "Call").toString(), "DB0XYZ");
    }
    // A number out of range, not a number at all, or a double no int can hold is no index.
    for (const QVariant& index : {QVariant(2), QVariant(-1), QVariant(QStringLiteral("x")), QVariant(qQNaN()),
                                  QVariant(1e300), QVariant(-1e300), QVariant(4294967297.0)}) {
        // Each index is rejected: 2 is one past the last of two calls, -1 is below the first, and
        // 4294967297.0 is 2^32 + 1. All give the same Failed error, so the streamed index is what
        // names the failing case.
        EXPECT_EQ(BusClient::Error(client.Call(calls, kMyCallsInterface, "Item",
                                               {QVariant::fromValue(QDBusVariant(index))})),
                  BusClient::Failed("buh!"))
            << index.toString().toStdString();
    }

    // The main window is handed over to the GUI thread.
    QWidget window;
    // The test's own top-level widget, titled as the main window, is what Show and Hide must
    // reach.
    window.setWindowTitle("Quarn Terminal");
    ASSERT_EQ(BusClient::Error(client.Call(app, kAppInterface, "Show")), "");
    // Checked right after the reply arrives, so the window has already been shown by the time the
    // call returns.
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(client.Property(app, kAppInterface, "Visible").toBool());
    ASSERT_EQ(BusClient::Error(client.Call(app, kAppInterface, "Hide")), "");
    EXPECT_FALSE(window.isVisible());
    // Writing the Visible property has the same effect as Show.
    ASSERT_EQ(BusClient::Error(client.SetProperty(app, kAppInterface, "Visible", true)), "");
    EXPECT_TRUE(window.isVisible());
}

TEST_F(AutomationDBusTest, ConnectReportsEveryOutcomeWithItsText) {
    struct Case {
        TConnectResult result;
        ScriptedPort::Outcome outcome;
        const char* error; // empty: the link comes up
    };
    const Case cases[] = {
        {TConnectResult::Connected, ScriptedPort::Outcome::Up, ""},
        {TConnectResult::UnknownError, ScriptedPort::Outcome::Up, "Unknown error"},
        {TConnectResult::DeviceTimeout, ScriptedPort::Outcome::Up, "Device timeout"},
        {TConnectResult::NoDevice, ScriptedPort::Outcome::Up, "No device"},
        {TConnectResult::ChannelConnected, ScriptedPort::Outcome::Up, "Channel already connected"},
        {TConnectResult::NoFreeSsid, ScriptedPort::Outcome::Up, "No unused SSID available"},
        {TConnectResult::DeviceError, ScriptedPort::Outcome::Up, "Device error"},
        {TConnectResult::NoFreeChannel, ScriptedPort::Outcome::Up, "No channel available"},
        {TConnectResult::ModesNotTogether, ScriptedPort::Outcome::Up, "Unhandled error"},
        // Accepted by the TNC, but the link never came up.
        {TConnectResult::Connected, ScriptedPort::Outcome::Fails, "Connection failed"},
        {TConnectResult::Connected, ScriptedPort::Outcome::Busy, "Busy"},
    };
    BusClient client(bus.address(), "client");
    const QString app = client.CreateApplication();
    // One Application serves every case. Each Connect uses whatever result and outcome the port
    // holds at that moment.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        port->result = c.result;
        // These fields are read by ScriptedPort::Verbinde on a connect worker when the next
        // Connect arrives.
        port->outcome = c.outcome;
        const QDBusMessage reply =
            client.Call(app, kAppInterface, "Connect", {QStringLiteral("db0abc v db0dig")});
        // Tests for a non-empty error text. Such a case must end with that Failed text and no
        // object path.
        if (*c.error != 0) {
            EXPECT_EQ(BusClient::Error(reply), BusClient::Failed(c.error));
            continue;
        }
        const QString conn = BusClient::Path(reply);
        ASSERT_TRUE(conn.startsWith(app + "/Conn/")) << BusClient::Error(reply).toStdString();
        // The port writes lastMyCall before it returns Connected. The reply comes only after the
        // link is reported up 150 ms later, so the value is already in place.
        EXPECT_EQ(port->lastMyCall, "DL1ABC") << "the first own call";
        EXPECT_EQ(client.Property(conn, kConnInterface, "Call").toString(), "DB0ABC");
        // Path reads back as the destination and the digipeater only; the "v" from the text asked
        // for is not part of it.
        EXPECT_EQ(client.Property(conn, kConnInterface, "Path").toString(), "DB0ABC DB0DIG");
        EXPECT_EQ(client.Property(conn, kConnInterface, "MyCall").toString(), "DL1ABC");
    }
}

TEST_F(AutomationDBusTest, ConnectRefusesAPathTheConnectDialogWouldNotTakeBeforeAnyDeviceSeesIt) {
    struct Case {
        QString path;
        std::string error; // empty: the path goes to the device as `sent`
        const char* sent;
    };
    // 300 lower-case letters come back upper-cased and in full in the message.
    const std::string longCall = "Invalid path: call sign longer than 6 characters: " + std::string(300, 'A');
    // Nine digipeaters follow the destination. The last case cuts the final three characters ("
    // D9"), leaving eight, the most that are accepted.
    const QString nineDigis = QStringLiteral("DB0ABC D1 D2 D3 D4 D5 D6 D7 D8 D9");
    const Case cases[] = {
        {QString(), "Invalid path: no destination call", ""},
        {QStringLiteral("   "), "Invalid path: no destination call", ""},
        {QStringLiteral("DB0ECH-99"), "Invalid path: SSID not between 0 and 15: DB0ECH-99", ""},
        {QString::fromUtf8("db0€ch"), "Invalid path: a call sign holds only letters A-Z and digits: DB0€CH",
         ""},
        {QString(300, QLatin1Char('a')), longCall, ""},
        {QStringLiteral("DB0ABC DB0DIG-16"), "Invalid path: SSID not between 0 and 15: DB0DIG-16", ""},
        {QStringLiteral("DB0ABC DB0.DIG"),
         "Invalid path: a call sign holds only letters A-Z and digits: DB0.DIG", ""},
        {nineDigis, "Invalid path: more than 8 digipeaters", ""},
        // The dialog's reading: upper case, "-0" and a suffix that is no number dropped, "v" kept.
        {QStringLiteral(" db0abc-0 v db0dig-3 "), "", "DB0ABC V DB0DIG-3"},
        {QStringLiteral("db0abc-x"), "", "DB0ABC"},
        {nineDigis.left(nineDigis.size() - 3), "", "DB0ABC D1 D2 D3 D4 D5 D6 D7 D8"},
    };
    BusClient client(bus.address(), "client");
    const QString app = client.CreateApplication();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // A marker that no valid path produces. If it is still there after an error case, the
        // device was never asked.
        port->lastPath = "(nothing)";
        const QDBusMessage reply = client.Call(app, kAppInterface, "Connect", {c.path});
        if (!c.error.empty()) {
            EXPECT_EQ(BusClient::Error(reply), BusClient::Failed(c.error.c_str()));
            EXPECT_EQ(port->lastPath, "(nothing)") << "the device was asked";
        } else {
            EXPECT_EQ(BusClient::Error(reply), "");
            EXPECT_EQ(port->lastPath, c.sent);
            // Each accepted case makes a new link and overwrites port->connection. Keeping each
            // one in mine lets TearDown release them all.
            mine.push_back(port->connection);
        }
    }
}

TEST_F(AutomationDBusTest, AddressesAndHandleOfALiveLinkCannotBeWrittenAndTheClientIsToldWhy) {
    BusClient client(bus.address(), "client");
    const QString conn = BusClient::Path(
        client.Call(client.CreateApplication(), kAppInterface, "Connect", {QStringLiteral("DB0ABC")}));
    ASSERT_FALSE(conn.isEmpty());
    const auto& link = port->connection;
    // Set directly on the object, not over the bus, so the checks below can show that none of the
    // refused bus writes changed them.
    link->Set_Handle(5);
    link->Set_RealPath("DB0ABC");
    const struct {
        const char* property;
        QVariant value;
    } writes[] = {
        {"Call", QStringLiteral("DB0XXX")},     {"MyCall", QStringLiteral("DL9ZZZ")},
        {"Digis", QStringLiteral("DB0DIG")},    {"Path", QStringLiteral("DB0XXX DB0DIG")},
        {"RealPath", QStringLiteral("DB0XXX")}, {"Handle", 77},
    };
    // The first pass runs with the link up, as the port left it (state 3). The second runs after
    // SetState(1) at the end of the first pass.
    for (int pass = 0; pass < 2; ++pass) {
        for (const auto& write : writes) {
            // Every property gets the same refusal, with its own name in the message.
            EXPECT_EQ(BusClient::Error(client.SetProperty(conn, kConnInterface, write.property, write.value)),
                      BusClient::Failed((std::string(write.property) +
                                         " can only be changed while the link is being set up")
                                            .c_str()));
        }
        EXPECT_EQ(link->Get_Path(), "DB0ABC");
        EXPECT_EQ(link->Get_MyCall(), "DL1ABC");
        EXPECT_EQ(link->Get_RealPath(), "DB0ABC");
        EXPECT_EQ(link->Get_Handle(), 5);
        // The same once the link is being ended.
        link->SetState(1);
    }
    // Reads, and the errors of the bus's own property rules, are as before.
    EXPECT_EQ(client.Property(conn, kConnInterface, "Handle").toInt(), 5);
    // section keeps only the error name before the first colon. An unknown property fails under
    // the bus's own rule, not with the link-setup text.
    EXPECT_EQ(BusClient::Error(client.SetProperty(conn, kConnInterface, "Nothing", 1)).section(':', 0, 0),
              "org.freedesktop.DBus.Error.UnknownProperty");
}

TEST_F(AutomationDBusTest, ConnectWithoutPortOrOwnCallFailsAndAWaitEndsWithItsConnection) {
    BusClient client(bus.address(), "client");
    const QString app = client.CreateApplication();

    // The port source installed in SetUp returns the ports member each time it is asked, so
    // clearing the member leaves Connect with no device.
    ports.clear();
    EXPECT_EQ(BusClient::Error(client.Call(app, kAppInterface, "Connect", {QStringLiteral("DB0ABC")})),
              BusClient::Failed("No device"));
    ports = {port};

    // With every own call removed, Connect has no own call to use.
    myCalls->BeginUpdate();
    myCalls->Clear();
    myCalls->EndUpdate();
    EXPECT_EQ(BusClient::Error(client.Call(app, kAppInterface, "Connect", {QStringLiteral("DB0ABC")})),
              BusClient::Failed("No MyCall"));
    myCalls->BeginUpdate();
    myCalls->Add(std::make_shared<TMyCall>("DL1ABC"));
    myCalls->EndUpdate();

    // A link that stays in "Verbinde..." until its connection is released does not hold the caller.
    port->outcome = ScriptedPort::Outcome::Stays;
    QDBusPendingCall pending = client.Start(app, kAppInterface, "Connect", {QStringLiteral("DB0ABC")});
    // Waits until the port has made the connection object that the Connect is now waiting on.
    ASSERT_TRUE(PumpFor([&] { return port->connection != nullptr; }));
    // 300 ms with no reply shows that the server is still holding the call.
    EXPECT_FALSE(PumpFor([&] { return pending.isFinished(); }, 300))
        << "waits while the link is being set up";
    // Releasing the link that never came up ends the client's wait with "Connection failed".
    port->connection->Release();
    EXPECT_EQ(BusClient::Error(BusClient::Finish(pending)), BusClient::Failed("Connection failed"));

    // Nor when the program quits meanwhile.
    port->connection.reset();
    pending = client.Start(app, kAppInterface, "Connect", {QStringLiteral("DB0ABC")});
    ASSERT_TRUE(PumpFor([&] { return port->connection != nullptr; }));
    QuitEvent().Set();
    const QDBusMessage quitted = BusClient::Finish(pending);
    // Reset right after the reply, so the set event does not carry over into TearDown or later
    // tests.
    QuitEvent().Reset();
    EXPECT_EQ(BusClient::Error(quitted), BusClient::Failed("Connection failed"));
}

TEST_F(AutomationDBusTest, TwoClientsHaveQueuesOfTheirOwnAndNeverWaitForEachOther) {
    const auto link = OpenLink("DB0ABC");
    BusClient a(bus.address(), "a");
    BusClient b(bus.address(), "b");
    const QString connA = BusClient::Path(
        a.Call(a.CreateApplication(), kAppInterface, "FindConnection", {QStringLiteral("DB0ABC")}));
    const QString connB = BusClient::Path(
        b.Call(b.CreateApplication(), kAppInterface, "FindConnection", {QStringLiteral("DB0ABC")}));
    ASSERT_FALSE(connA.isEmpty());
    ASSERT_FALSE(connB.isEmpty());

    // Each client has its queue from its first call on; both are waiting before any text comes.
    QDBusPendingCall waitA = a.Start(connA, kConnInterface, "WaitForText", {QStringLiteral("Password:")});
    QDBusPendingCall readB = b.Start(connB, kConnInterface, "ReceiveText");
    // Both calls must have reached the server before any text arrives. A client's queue begins
    // with its first call, so text sent earlier would not be in it.
    ASSERT_TRUE(PumpFor([&] { return server->PendingCalls() == 2; }));
    // A waits for a text that comes over several pieces; B reads meanwhile.
    link->EmpfangeText("Pass");
    EXPECT_EQ(BusClient::Finish(readB).arguments().value(0).toString(), "Pass");
    EXPECT_FALSE(waitA.isFinished()) << "B's read did not wait for A";
    link->EmpfangeText("word");
    link->EmpfangeText(": \xE4rger");
    // "word" and ": \xE4rger" complete the match, so A's wait ends.
    EXPECT_EQ(BusClient::Error(BusClient::Finish(waitA)), "");
    EXPECT_EQ(a.Call(connA, kConnInterface, "ReceiveText").arguments().value(0).toString(),
              QString::fromUtf8(" ärger"))
        << "the rest after the match, bytes mapped through Windows-1252";

    // A leaves the bus while it waits for more: its Application goes, the wait ends with it, and B
    // keeps its queue.
    QDBusPendingCall stillWaiting = a.Start(connA, kConnInterface, "ReceiveText");
    // 200 ms with no answer shows that A's read is still waiting when A leaves.
    EXPECT_FALSE(PumpFor([&] { return stillWaiting.isFinished(); }, 200));
    const int before = Applications().Count();
    ASSERT_EQ(TApplication::InstanceCount(), 2);
    a.Leave();
    // A's Application goes once the bus reports that A has left.
    ASSERT_TRUE(PumpFor([&] { return Applications().Count() == before - 1; }));
    // The instance lives on until its pending wait has ended, which is why this takes a separate,
    // later check.
    EXPECT_TRUE(PumpFor([] { return TApplication::InstanceCount() == 1; }, 5000)) << "A's wait has ended";
    link->EmpfangeText("more");
    QString receivedB;
    // Reading skips past any "Pass" so the check is on what follows it. Getting "word", a piece B
    // had not read, shows that A's leaving took nothing from B's queue.
    do {
        receivedB = b.Call(connB, kConnInterface, "ReceiveText").arguments().value(0).toString();
    } while (receivedB == "Pass");
    EXPECT_EQ(receivedB, "word");
    // A's slot is free again: B and fifteen more clients fit on the link.
    std::vector<std::shared_ptr<TApplication>> others;
    // B plus these fifteen make sixteen attached clients. The next Attach throws EAutomationError,
    // so sixteen is the most one link takes.
    for (int i = 0; i < 15; ++i) {
        others.push_back(TApplication::Create());
        EXPECT_NO_THROW(others.back()->Attach(link)) << i;
    }
    EXPECT_THROW(TApplication::Create()->Attach(link), EAutomationError);
}

TEST_F(AutomationDBusTest, SendTextAndSendTextLineReachTheTypedQueueWithEcho) {
    const auto link = OpenLink("DB0ABC");
    const auto channel = std::make_shared<RecordingKanal>();
    link->SetKanal(channel);
    // With local echo on, typed text is also reported to the channel through TextGesendet, which
    // the recording channel logs as "Gesendet ...".
    link->SetLocalEcho(true);
    BusClient client(bus.address(), "client");
    const QString conn = BusClient::Path(
        client.Call(client.CreateApplication(), kAppInterface, "FindConnection", {QStringLiteral("DB0ABC")}));

    ASSERT_EQ(BusClient::Error(client.Call(conn, kConnInterface, "SendText", {QString::fromUtf8("Grüße")})),
              "");
    ASSERT_EQ(BusClient::Error(client.Call(conn, kConnInterface, "SendTextLine", {QStringLiteral("dir")})),
              "");
    ASSERT_EQ(BusClient::Error(client.Call(conn, kConnInterface, "SendBytes", {QByteArray("a\0b", 3)})), "");
    TStringQueue& typed = link->GetTypedTextQueue();
    ASSERT_EQ(typed.Count(), 3);
    // The literal is split because "\xDFe" would be read as a single hex escape. The bytes are
    // "Grüße" in Windows-1252: ü is 0xFC and ß is 0xDF.
    EXPECT_EQ(typed.PopString(), "Gr\xFC\xDF"
                                 "e");
    // SendTextLine appends a carriage return to the line.
    EXPECT_EQ(typed.PopString(), "dir\r");
    // The length 3 keeps the embedded NUL, and SendBytes queues it unchanged.
    EXPECT_EQ(typed.PopString(), std::string("a\0b", 3));
    EXPECT_TRUE(channel->Has("Gesendet Gr\xFC\xDF"
                             "e"));
    // Only the echoes of SendText and SendTextLine are checked here, not that of SendBytes.
    EXPECT_TRUE(channel->Has("Gesendet dir\r"));
}

// A station on the same TNC answers within a millisecond, before the client's next call: the client that
// sent keeps the answer for its wait and its reads; a client that only looked does not get it.
TEST_F(AutomationDBusTest, AnAnswerBeforeTheWaitIsKeptForTheClientThatSent) {
    const auto link = OpenLink("DB0ABC");
    BusClient sender(bus.address(), "sender");
    BusClient onlooker(bus.address(), "onlooker");
    const QString conn = BusClient::Path(
        sender.Call(sender.CreateApplication(), kAppInterface, "FindConnection", {QStringLiteral("DB0ABC")}));
    const QString looked = BusClient::Path(onlooker.Call(onlooker.CreateApplication(), kAppInterface,
                                                         "FindConnection", {QStringLiteral("DB0ABC")}));
    ASSERT_FALSE(conn.isEmpty());
    ASSERT_FALSE(looked.isEmpty());
    // Sending is the sender's first call on this link, so its queue starts here, before the answer
    // arrives.
    ASSERT_EQ(
        BusClient::Error(sender.Call(conn, kConnInterface, "SendTextLine", {QStringLiteral("Wieder da?")})),
        "");
    link->EmpfangeText("Wieder da?\r");
    // Both pieces arrive before the WaitForText call, as a fast station's answer would.
    link->EmpfangeText("Ja.\r");

    QDBusPendingCall wait = sender.Start(conn, kConnInterface, "WaitForText", {QStringLiteral("Wieder da?")});
    // The wait has to find the match among the text that was already queued.
    ASSERT_TRUE(PumpFor([&] { return wait.isFinished(); }, 3000)) << "the answer was lost";
    EXPECT_EQ(BusClient::Error(BusClient::Finish(wait)), "");
    QString rest = sender.Call(conn, kConnInterface, "ReceiveText").arguments().value(0).toString();
    rest += sender.Call(conn, kConnInterface, "ReceiveText").arguments().value(0).toString();
    // First the "\r" left of the first piece after the match, then the whole second piece.
    EXPECT_EQ(rest, "\rJa.\r");

    QDBusPendingCall read = onlooker.Start(looked, kConnInterface, "ReceiveText");
    // The onlooker's first read came after both pieces arrived, so its queue holds neither of
    // them.
    EXPECT_FALSE(PumpFor([&] { return read.isFinished(); }, 200)) << "text from before its first call";
    link->EmpfangeText("later");
    ASSERT_TRUE(PumpFor([&] { return read.isFinished(); }));
    EXPECT_EQ(BusClient::Finish(read).arguments().value(0).toString(), "later");
}

// However the link ended (released, the client's own Disconnect, the link down), sending answers that it
// has, not success.
TEST_F(AutomationDBusTest, SendingOnAnEndedLinkAnswersConnectionReleased) {
    const struct {
        const char* how;
        std::function<void(TVerbindung&, BusClient&, const QString&)> end;
    } endings[] = {
        {"released", [](TVerbindung& link, BusClient&, const QString&) { link.Release(); }},
        {"Disconnect",
         [](TVerbindung&, BusClient& client, const QString& conn) {
             // The link is ended by the client's own Disconnect over the bus, with no direct call
             // on the link.
             ASSERT_EQ(BusClient::Error(client.Call(conn, kConnInterface, "Disconnect")), "");
         }},
        {"down", [](TVerbindung& link, BusClient&, const QString&) { link.SetState(0); }},
    };
    for (const auto& ending : endings) {
        SCOPED_TRACE(ending.how);
        const auto link = OpenLink("DB0ABC");
        BusClient client(bus.address(), "client");
        const QString conn = BusClient::Path(client.Call(client.CreateApplication(), kAppInterface,
                                                         "FindConnection", {QStringLiteral("DB0ABC")}));
        ASSERT_FALSE(conn.isEmpty());
        // Each ending runs on a fresh link and a fresh client, so no state carries from one ending
        // to the next.
        ending.end(*link, client, conn);
        EXPECT_EQ(BusClient::Error(client.Call(conn, kConnInterface, "SendText", {QStringLiteral("x")})),
                  BusClient::Failed("Connection released"));
        EXPECT_EQ(BusClient::Error(client.Call(conn, kConnInterface, "SendTextLine", {QStringLiteral("x")})),
                  BusClient::Failed("Connection released"));
        EXPECT_EQ(BusClient::Error(client.Call(conn, kConnInterface, "SendBytes", {QByteArray("x")})),
                  BusClient::Failed("Connection released"));
        // None of the refused sends reached the typed queue.
        EXPECT_TRUE(link->GetTypedTextQueue().IsEmpty());
        // Released in every pass, including the one that already released it, so no link outlives
        // its iteration.
        link->Release();
    }
}

TEST_F(AutomationDBusTest, FindConnectionIgnoresCaseAndReceiveTextAttachesTheFinder) {
    const auto link = OpenLink("DB0ABC-7");
    BusClient client(bus.address(), "client");
    const QString app = client.CreateApplication();
    // An unknown call gives the root path "/", not an error reply.
    EXPECT_EQ(BusClient::Path(client.Call(app, kAppInterface, "FindConnection", {QStringLiteral("nobody")})),
              "/");
    const QString conn =
        BusClient::Path(client.Call(app, kAppInterface, "FindConnection", {QStringLiteral("db0abc-7")}));
    ASSERT_TRUE(conn.startsWith(app + "/Conn/"));
    EXPECT_EQ(client.Property(conn, kConnInterface, "Call").toString(), "DB0ABC-7");
    EXPECT_EQ(
        BusClient::Path(client.Call(app, kAppInterface, "FindConnection", {QStringLiteral("DB0ABC-7")})),
        conn)
        << "one object per link and client";

    QDBusPendingCall read = client.Start(conn, kConnInterface, "ReceiveBytes");
    // The text is pushed again on every round until the read finishes. The client's queue begins
    // only with this first ReceiveBytes, so a single push could land before the client is
    // attached.
    ASSERT_TRUE(PumpFor([&] {
        link->EmpfangeText(std::string("x\0y", 3));
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        return read.isFinished();
    }));
    // The NUL arrives intact because ReceiveBytes returns raw bytes.
    EXPECT_EQ(BusClient::Finish(read).arguments().value(0).toByteArray(), QByteArray("x\0y", 3));

    // A released link answers its waiting client with the error, and later calls too.
    QDBusPendingCall waiting = client.Start(conn, kConnInterface, "WaitForText", {QStringLiteral("never")});
    EXPECT_FALSE(PumpFor([&] { return waiting.isFinished(); }, 200));
    // Releasing the link ends the pending wait with an error, and later calls on the same object
    // get that error too.
    link->Release();
    EXPECT_EQ(BusClient::Error(BusClient::Finish(waiting)), BusClient::Failed("Connection released"));
    EXPECT_EQ(BusClient::Error(client.Call(conn, kConnInterface, "ReceiveText")),
              BusClient::Failed("Connection released"));
}

TEST_F(AutomationDBusTest, ReleaseAndLeavingTheBusRemoveTheApplicationAndItsObjects) {
    BusClient client(bus.address(), "client");
    const QString first = client.CreateApplication();
    const QString second = client.CreateApplication();
    ASSERT_EQ(Applications().Count(), 2);
    ASSERT_EQ(BusClient::Error(client.Call(first, kAppInterface, "Release")), "");
    EXPECT_EQ(Applications().Count(), 1);
    // After Release the object is gone from the bus, so the bus itself answers that it is unknown.
    EXPECT_TRUE(BusClient::Error(client.Call(first, kAppInterface, "MyCalls"))
                    .startsWith("org.freedesktop.DBus.Error.UnknownObject"));
    client.Leave();
    EXPECT_TRUE(PumpFor([] { return Applications().Count() == 0; }));
    // A second client checks the second Application, because the first has already left the bus.
    BusClient other(bus.address(), "other");
    EXPECT_TRUE(BusClient::Error(other.Call(second, kAppInterface, "MyCalls"))
                    .startsWith("org.freedesktop.DBus.Error.UnknownObject"));
}

TEST_F(AutomationDBusTest, AnotherBusConnectionIsRefusedOnEveryObjectAClientMade) {
    const auto link = OpenLink("DB0ABC");
    BusClient owner(bus.address(), "owner");
    BusClient intruder(bus.address(), "intruder");
    const QString app = owner.CreateApplication();
    const QString conn =
        BusClient::Path(owner.Call(app, kAppInterface, "FindConnection", {QStringLiteral("DB0ABC")}));
    const QString calls = BusClient::Path(owner.Call(app, kAppInterface, "MyCalls"));
    ASSERT_FALSE(conn.isEmpty());
    ASSERT_FALSE(calls.isEmpty());
    // Index 0 is the first own call, DL1ABC.
    const QString item = calls + "/0";
    const char* const properties = "org.freedesktop.DBus.Properties";
    const auto get = [](const char* interface, const char* name) {
        return QVariantList{QString::fromLatin1(interface), QString::fromLatin1(name)};
    };
    const auto set = [](const char* interface, const char* name, const QVariant& value) {
        return QVariantList{QString::fromLatin1(interface), QString::fromLatin1(name),
                            QVariant::fromValue(QDBusVariant(value))};
    };
    // Each method and each property operation on every object the owner made, ending with Release
    // of the owner's Application.
    const struct {
        QString path;
        const char* interface;
        const char* method;
        QVariantList arguments;
    } attempts[] = {
        {app, kAppInterface, "Show", {}},
        {app, kAppInterface, "Hide", {}},
        {app, kAppInterface, "MyCalls", {}},
        {app, kAppInterface, "Connections", {}},
        {app, kAppInterface, "Connect", {QStringLiteral("DB0XYZ")}},
        {app, kAppInterface, "FindConnection", {QStringLiteral("DB0ABC")}},
        {app, properties, "Get", get(kAppInterface, "Visible")},
        {app, properties, "Set", set(kAppInterface, "Visible", true)},
        {app, properties, "GetAll", {QString::fromLatin1(kAppInterface)}},
        {conn, kConnInterface, "SendTextLine", {QStringLiteral("fremd")}},
        {conn, kConnInterface, "SendText", {QStringLiteral("fremd")}},
        {conn, kConnInterface, "SendBytes", {QByteArray("fremd")}},
        {conn, kConnInterface, "ReceiveText", {}},
        {conn, kConnInterface, "ReceiveBytes", {}},
        {conn, kConnInterface, "WaitForText", {QStringLiteral("x")}},
        {conn, kConnInterface, "Disconnect", {}},
        {conn, properties, "Get", get(kConnInterface, "Call")},
        {conn, properties, "Set", set(kConnInterface, "Handle", 7)},
        {conn, properties, "GetAll", {QString::fromLatin1(kConnInterface)}},
        {calls, kMyCallsInterface, "All", {}},
        {calls, kMyCallsInterface, "Item", {QVariant::fromValue(QDBusVariant(0))}},
        {calls, properties, "Get", get(kMyCallsInterface, "Count")},
        {item, properties, "Get", get("org.quarn.Quarn.MyCall", "Call")},
        {item, properties, "GetAll", {QString()}},
        {app, kAppInterface, "Release", {}},
    };
    for (const auto& attempt : attempts) {
        // Every attempt by another bus connection gets the same Access denied, whatever the object
        // or operation.
        EXPECT_EQ(BusClient::Error(
                      intruder.Call(attempt.path, attempt.interface, attempt.method, attempt.arguments))
                      .toStdString(),
                  "org.quarn.Quarn.Error.Failed: Access denied")
            << attempt.path.toStdString() << " " << attempt.method;
    }
    EXPECT_TRUE(link->GetTypedTextQueue().IsEmpty()) << "nothing went out on the owner's link";
    // The port's lastPath is still empty, because no Connect reached it in this test.
    EXPECT_TRUE(port->lastPath.empty()) << "no connect was made";
    EXPECT_EQ(link->GetState(), 3);
    ASSERT_EQ(Applications().Count(), 1) << "the owner's Application was not released";

    // The owner goes on as before; the factory is open to the other client, whose objects are its own.
    ASSERT_EQ(BusClient::Error(owner.Call(conn, kConnInterface, "SendTextLine", {QStringLiteral("dir")})),
              "");
    EXPECT_EQ(link->GetTypedTextQueue().PopString(), "dir\r");
    EXPECT_EQ(owner.Property(calls, kMyCallsInterface, "Count").toInt(), 2);
    EXPECT_EQ(owner.Property(item, "org.quarn.Quarn.MyCall", "Call").toString(), "DL1ABC");
    // The factory itself is open to any connection. The intruder's new Application belongs to the
    // intruder, so the owner is refused on it in turn.
    const QString other = intruder.CreateApplication();
    ASSERT_FALSE(other.isEmpty());
    EXPECT_EQ(BusClient::Error(intruder.Call(other, kAppInterface, "MyCalls")), "");
    EXPECT_EQ(BusClient::Error(owner.Call(other, kAppInterface, "Release")),
              BusClient::Failed("Access denied"));
    EXPECT_EQ(BusClient::Error(owner.Call(app, kAppInterface, "Release")), "");
}

TEST_F(AutomationDBusTest, APropertySetWithAWrongTypeIsRefused) {
    const auto link = OpenLink("DB0ABC");
    BusClient client(bus.address(), "client");
    const QString app = client.CreateApplication();
    const QString conn =
        BusClient::Path(client.Call(app, kAppInterface, "FindConnection", {QStringLiteral("DB0ABC")}));
    ASSERT_FALSE(conn.isEmpty());
    QWidget window;
    window.setWindowTitle("Quarn Terminal");
    const struct {
        QString path;
        const char* interface;
        const char* name;
        QVariant value;
    } writes[] = {
        {app, kAppInterface, "Visible", QStringLiteral("true")},
        {app, kAppInterface, "Visible", 1},
        {conn, kConnInterface, "Call", 5},
        {conn, kConnInterface, "Handle", QStringLiteral("5")},
        {conn, kConnInterface, "Handle", true},
    };
    for (const auto& write : writes) {
        // Each write is refused with the exact InvalidArgs text, and the value is streamed so a
        // failing case can be identified.
        EXPECT_EQ(BusClient::Error(client.SetProperty(write.path, write.interface, write.name, write.value))
                      .toStdString(),
                  std::string("org.freedesktop.DBus.Error.InvalidArgs: Wrong type for property ") +
                      write.name)
            << write.value.toString().toStdString();
    }
    // None of the wrong-typed Visible writes showed the window.
    EXPECT_FALSE(window.isVisible());
    // The refused write of a number to Call left the call as it was.
    EXPECT_EQ(link->Get_Call(), "DB0ABC");
    // The right type still reaches the setter.
    ASSERT_EQ(BusClient::Error(client.SetProperty(app, kAppInterface, "Visible", true)), "");
    EXPECT_TRUE(window.isVisible());
}

TEST_F(AutomationDBusTest, GdbusCreatesAnApplicationThatGoesWhenGdbusEnds) {
    const QString gdbus = QStandardPaths::findExecutable("gdbus");
    if (gdbus.isEmpty()) {
        // The test is skipped, not failed, when gdbus is not installed.
        GTEST_SKIP() << "gdbus is not installed (package libglib2.0-bin)";
    }
    QProcess process;
    process.start(gdbus, {"call", "--address", bus.address(), "--dest", kBusName, "--object-path",
                          "/org/quarn/Quarn", "--method", "org.quarn.Quarn.Factory.CreateApplication"});
    ASSERT_TRUE(PumpFor([&] { return process.state() == QProcess::NotRunning; }));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    // gdbus prints the reply as a tuple holding one object path. The path is App/1 because this is
    // the first Application on this server.
    EXPECT_EQ(process.readAllStandardOutput().trimmed(), "(objectpath '/org/quarn/Quarn/App/1',)");
    // The Application goes away when gdbus's bus connection ends with the process.
    EXPECT_TRUE(PumpFor([] { return Applications().Count() == 0; })) << "gdbus left the bus";
}

TEST_F(AutomationDBusTest, ASecondServerOnTheSameBusFindsTheNameTaken) {
    const TAutomationServer second(bus.address());
    // The first server already owns the bus name, so this second one reports NameTaken.
    EXPECT_EQ(second.Result(), TAutomationServer::TResult::NameTaken);
}

TEST(AutomationServerTest, NoBusAtTheAddressIsReported) {
    // A plain test with no fixture, so no bus is started. Nothing listens at this address, and the
    // server reports NoBus.
    const TAutomationServer server(QStringLiteral("unix:path=/nonexistent/quarn-test-bus"));
    EXPECT_EQ(server.Result(), TAutomationServer::TResult::NoBus);
}

} // namespace
} // namespace quarn::test
