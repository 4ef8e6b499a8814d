/*
 * Runs the automation service on its own bus connection and thread. The constructor connects,
 * starts the thread, moves a TAutomationHub onto it, opens it there, and only then claims the
 * well-known name. Every hub call from other threads goes through RunOnHub, which blocks until the
 * hub thread has run it, pumping the GUI when called from the GUI thread. The destructor closes
 * the hub on its thread, joins the thread, releases the name and drops the connection.
 * StartAutomationServer keeps one server for the program and, in automation start mode, ends the
 * program on failure or when the last client has gone.
 */
#include "connections/automation/AutomationServer.h"

#include "connections/automation/AutomationHub.h"
#include "foundation/AutomationStartMode.h"
#include "foundation/DebOutU.h"
#include "foundation/GlobalU.h"
#include "foundation/ProgramGlobals.h"
#include "foundation/SingleInstance.h"
#include "foundation/StartupU.h"
#include "foundation/SynchronizeU.h"
#include "platform/Event.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <atomic>
#include <cstdio>

namespace quarn {
namespace {

constexpr std::string_view kClass = "TAutomationServer";
// Workers still asking when the server closes get this long to answer on the automation thread; the hub
// joins them when it goes.
constexpr int kWorkerLimitMs = 2000;

// The program's single server, set only when the service started.
std::unique_ptr<TAutomationServer> programServer;

const char* ResultName(TAutomationServer::TResult result) {
    switch (result) {
    case TAutomationServer::TResult::Started:
        return "Started";
    case TAutomationServer::TResult::NoBus:
        return "NoBus";
    case TAutomationServer::TResult::NameTaken:
        return "NameTaken";
    case TAutomationServer::TResult::Failed:
        break;
    }
    return "Failed";
}

// The main window is found by its title among the top-level widgets.
bool MainWindowVisible() {
    for (const QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->windowTitle() == QLatin1String(kMainWindowTitle) && widget->isVisible()) {
            return true;
        }
    }
    return false;
}

} // namespace

TAutomationServer::TAutomationServer(const QString& address) {
    // Each server gets its own connection name, so a second server does not share or disconnect
    // the first one's bus connection.
    static std::atomic<int> serial{0};
    connectionName_ = QStringLiteral("quarn-automation-%1").arg(serial.fetch_add(1));
    QDBusConnection bus = address.isEmpty()
                              ? QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName_)
                              : QDBusConnection::connectToBus(address, connectionName_);
    if (!bus.isConnected()) {
        DebOutObj(kClass, "Create", "FEHLER: no bus: " + bus.lastError().message().toStdString());
        result_ = TResult::NoBus;
        return;
    }
    thread_.setObjectName(QStringLiteral("Automation"));
    thread_.start();
    // Created on this thread and then moved; from here on, its members are called through
    // RunOnHub.
    hub_ = new TAutomationHub(bus);
    hub_->moveToThread(&thread_);
    bool opened = false;
    // Open must run on the hub's thread, because the objects it creates become children of the
    // hub.
    RunOnHub([&] { opened = hub_->Open(); });
    // The objects are in place before the name is: a client the bus started the program for calls at
    // once.
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> owned =
        opened ? bus.interface()->registerService(QString::fromLatin1(kAutomationBusName),
                                                  QDBusConnectionInterface::DontQueueService,
                                                  QDBusConnectionInterface::DontAllowReplacement)
               : QDBusReply<QDBusConnectionInterface::RegisterServiceReply>();
    // The name is asked for only after Open succeeded; DontQueueService makes a name held by
    // another process fail at once, giving NameTaken.
    if (!opened) {
        result_ = TResult::Failed;
    } else if (!owned.isValid() || owned.value() != QDBusConnectionInterface::ServiceRegistered) {
        DebOutObj(kClass, "Create", "the bus name is owned by another copy");
        result_ = TResult::NameTaken;
    } else {
        result_ = TResult::Started;
    }
    DebOutObj(kClass, "Create", ResultName(result_));
}

TAutomationServer::~TAutomationServer() {
    if (hub_ != nullptr) {
        // Close and the wait for workers run on the hub thread, where the workers' queued answers
        // are delivered.
        RunOnHub([this] {
            hub_->Close();
            hub_->WaitForWorkers(kWorkerLimitMs);
        });
        thread_.quit();
        thread_.wait();
        // Its thread has ended: nothing else touches it now.
        delete hub_;
        hub_ = nullptr;
    }
    // The name is given up without waiting for an answer: the bus may not give one. It goes with the
    // connection anyway, but a worker still asking a device keeps the connection a little longer.
    QDBusConnection bus(connectionName_);
    if (bus.isConnected() && result_ == TResult::Started) {
        QDBusMessage release = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ReleaseName"));
        release.setArguments({QString::fromLatin1(kAutomationBusName)});
        bus.send(release);
    }
    // This handle is dropped before disconnectFromBus, so the named connection is not kept by a
    // local reference.
    bus = QDBusConnection(QString());
    QDBusConnection::disconnectFromBus(connectionName_);
}

int TAutomationServer::PendingCalls() {
    int pending = 0;
    if (hub_ != nullptr) {
        RunOnHub([&] { pending = hub_->PendingCalls(); });
    }
    return pending;
}

// Polls the workers every 5 ms while pumping, so a worker that needs the GUI thread can finish;
// false once limitMs has passed.
bool TAutomationServer::WaitForConnectWorkers(int limitMs) {
    // The workers may need the GUI thread meanwhile: the wait pumps there.
    QElapsedTimer timer;
    timer.start();
    while (hub_ != nullptr && !hub_->WaitForWorkers(0)) {
        if (timer.elapsed() > limitMs) {
            return false;
        }
        WaitPumping({}, 5);
    }
    return true;
}

int TAutomationServer::ApplicationCount() {
    int count = 0;
    if (hub_ != nullptr) {
        RunOnHub([&] { count = hub_->ApplicationCount(); });
    }
    return count;
}

int TAutomationServer::ConnectWorkerThreads() {
    // Read directly, without RunOnHub.
    return hub_ != nullptr ? hub_->WorkerThreads() : 0;
}

void TAutomationServer::SetRemovedHandler(std::function<void(int)> handler) {
    if (hub_ != nullptr) {
        RunOnHub([&] { hub_->SetRemovedHandler(std::move(handler)); });
    }
}

// The task and the event are taken by reference; this holds because the function returns only
// after the task has set the event.
void TAutomationServer::RunOnHub(const std::function<void()>& task) {
    Event done(EventReset::Manual, false);
    QMetaObject::invokeMethod(
        hub_,
        [&] {
            task();
            done.Set();
        },
        Qt::QueuedConnection);
    // The hub's calls may be waiting for the GUI thread (Show, Visible): those run meanwhile.
    if (IsGuiThread()) {
        WaitPumping({done}, kInfinite);
    } else {
        done.Wait(kInfinite);
    }
}

void StartAutomationServer() {
    DebOutObj(kClass, "StartMode", StartModeName(StartMode()));
    // Empty address: the session bus.
    auto server = std::make_unique<TAutomationServer>();
    const bool forAutomation = StartMode() == TStartMode::Automation;
    switch (server->Result()) {
    case TAutomationServer::TResult::Started:
        break;
    case TAutomationServer::TResult::NoBus:
        if (forAutomation) {
            std::fprintf(stderr, "Quarn: %s\n", kNoSessionBusText);
            if (!HeadlessPlatform()) {
                QMessageBox::critical(nullptr, QStringLiteral("Quarn"), QString::fromUtf8(kNoSessionBusText));
            }
            // In automation mode a missing bus ends the program with its own exit code; otherwise
            // the terminal runs without automation.
            throw EProgrammEnde(kExitNoSessionBus, kClass, "StartAutomationServer", kNoSessionBusText);
        }
        return; // the terminal runs on without automation
    case TAutomationServer::TResult::NameTaken:
        if (forAutomation) {
            throw EProgrammEnde(kExitAnotherCopy, kClass, "StartAutomationServer",
                                "another copy serves the bus");
        }
        return;
    case TAutomationServer::TResult::Failed:
        return;
    }
    if (forAutomation) {
        // The handler runs on the hub thread, so quitting is posted to the application object, and
        // happens only while the main window is hidden.
        server->SetRemovedHandler([](int remaining) {
            if (remaining > 0) {
                return;
            }
            QMetaObject::invokeMethod(
                qApp,
                [] {
                    if (!MainWindowVisible()) {
                        DebOutObj(kClass, "Removed", "the last client has gone: the program ends");
                        QuitEvent().Set();
                        QApplication::closeAllWindows();
                        QApplication::quit();
                    }
                },
                Qt::QueuedConnection);
        });
    }
    programServer = std::move(server);
}

void StopAutomationServer() {
    programServer.reset();
}

} // namespace quarn
