/*
 * Keeps the automation objects on the automation thread and enforces the limits on what clients
 * may hold. Applications are kept by a number that is never reused, together with the unique bus
 * name of the client that made them. A watch on those names removes a client's Applications, waits
 * and unasked connects once it leaves the bus. A connect is asked of a device on a worker thread;
 * its result is handed back to this thread through a queued call, guarded by a shared reference
 * that the destructor clears. The link is then watched by TAutomationWaits until it is set up, and
 * that wait answers with the connection's path.
 */
#include "connections/automation/AutomationHub.h"

#include "connections/VerbindungU.h"
#include "connections/automation/ApplicationU.h"
#include "connections/automation/AutomationConnect.h"
#include "connections/automation/AutomationDBusObjects.h"
#include "connections/automation/AutomationLimits.h"
#include "foundation/DebOutU.h"
#include "foundation/InterfacesU.h"
#include "platform/DBusConnectionLimits.h"
#include "platform/FreedMemory.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QTimer>
#include <chrono>
#include <vector>

namespace quarn {
namespace {

constexpr std::string_view kClass = "TAutomationHub";
// Size of the worker pool that asks devices to connect; at most this many devices are asked at
// once.
constexpr int kConnectWorkers = 4;
// A device answers a connect within its own deadline; a worker past this is left to end by itself.
constexpr std::uint32_t kWorkerJoinLimitMs = 15000;
// Delay of the single-shot trim timer; each OwnerGone restarts it, so clients leaving within this
// interval of each other lead to one trim.
constexpr int kTrimDelayMs = 250;
// Above the largest message a bus relays, so that no single call can stop the reading.
constexpr long kReceivedSizeLimit = 8 * kBusMaxMessageBytes;
// Adaptors: the objects answer property calls themselves (TDBusProperties).
constexpr auto kExportAll = QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals |
                            QDBusConnection::ExportAllProperties | QDBusConnection::ExportAdaptors;

// Every failure reply uses the service's own error name, with the program's text as the message.
QDBusMessage ErrorReply(const QDBusMessage& message, const std::string& text) {
    return message.createErrorReply(QString::fromLatin1(kAutomationError), QString::fromStdString(text));
}

} // namespace

// The shared reference points at this hub before any worker can hold it, so a worker finishing
// later always finds either this hub or null.
TAutomationHub::TAutomationHub(QDBusConnection bus)
    : bus_(std::move(bus)), hubRef_(std::make_shared<TAutomationHubRef>()),
      workers_(std::make_unique<TAutomationWorkers>(kConnectWorkers)),
      applicationsTotal_(AutomationApplicationsTotal()) {
    const std::lock_guard lock(hubRef_->mutex);
    hubRef_->hub = this;
}

// The reference is cleared under the mutex first, so a worker that finishes during teardown
// returns without posting to a dying object.
TAutomationHub::~TAutomationHub() {
    {
        const std::lock_guard lock(hubRef_->mutex);
        hubRef_->hub = nullptr;
    }
    // Connects not yet asked are not asked any more; those under way end with their device's answer.
    StopWorkers(kWorkerJoinLimitMs);
    // Close runs after the workers stop, so no queued connect answer arrives once the Applications
    // are gone.
    Close();
}

// The factory is exported with its slots only, so it offers CreateApplication and no properties.
bool TAutomationHub::Open() {
    factory_ = std::make_unique<TDBusFactory>(*this);
    if (!bus_.registerObject(QString::fromLatin1(kAutomationRoot), factory_.get(),
                             QDBusConnection::ExportAllSlots)) {
        DebOutObj(kClass, "Open", "FEHLER: the factory object cannot be registered");
        // Without the factory no client can reach anything, so Open fails and creates neither
        // waits, nor watcher, nor timer.
        factory_.reset();
        return false;
    }
    // One oversized call must not stop the reading of every call after it.
    if (!RaiseReceivedSizeLimit(bus_.internalPointer(), kReceivedSizeLimit)) {
        DebOutObj(kClass, "Open", "FEHLER: the bus library's received-size limit cannot be raised");
    }
    // Everything created from here on is a child of the hub, so it lives on the automation thread
    // and is destroyed with the hub.
    waits_ = new TAutomationWaits(bus_, this);
    watcher_ = new QDBusServiceWatcher(this);
    watcher_->setConnection(bus_);
    watcher_->setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
    connect(watcher_, &QDBusServiceWatcher::serviceUnregistered, this, &TAutomationHub::OwnerGone);
    trim_ = new QTimer(this);
    trim_->setSingleShot(true);
    trim_->setInterval(kTrimDelayMs);
    // ReturnFreedMemory runs once per burst of departures, not once per client.
    connect(trim_, &QTimer::timeout, this, [] { ReturnFreedMemory(); });
    return true;
}

void TAutomationHub::Close() {
    // Set before anything is ended, so WaitForClientText and ConnectAsked answer new calls with an
    // error instead of adding waits.
    closed_ = true;
    if (waits_ != nullptr) {
        waits_->EndAll("Das Programm wird beendet.");
    }
    // The ids are copied first because RemoveApplication erases from applications_, which would
    // invalidate the loop's iterators.
    std::vector<int> ids;
    for (const auto& [id, entry] : applications_) {
        ids.push_back(id);
    }
    for (const int id : ids) {
        RemoveApplication(id);
    }
    if (factory_) {
        bus_.unregisterObject(QString::fromLatin1(kAutomationRoot));
        factory_.reset();
    }
    // The removed objects go now, not at a loop that may never run again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QDBusObjectPath TAutomationHub::CreateApplication(const QString& owner) {
    // Ids only grow: after Applications 1 and 2 are released, the next one is still 3, so an old
    // path never names a new object.
    const int id = nextApplication_++;
    auto object = std::make_unique<TDBusApplication>(*this, id, TApplication::Create(), owner);
    const QDBusObjectPath path(object->Path());
    bus_.registerObject(path.path(), object.get(), kExportAll);
    applications_[id] = Entry{std::move(object), owner};
    DebOutObj(kClass, "CreateApplication", (path.path() + QLatin1String(" for ") + owner).toStdString());
    // An empty owner is an Application made inside the program; no bus name is watched for it.
    if (!owner.isEmpty()) {
        watcher_->addWatchedService(owner);
        // A client that left before the watch began is never reported. Asked without blocking: the
        // automation thread serves every other client meanwhile.
        QDBusMessage hasOwner = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
        hasOwner.setArguments({owner});
        auto* lookup = new QDBusPendingCallWatcher(bus_.asyncCall(hasOwner), this);
        connect(lookup, &QDBusPendingCallWatcher::finished, this,
                [this, owner](QDBusPendingCallWatcher* call) {
                    const QDBusPendingReply<bool> reply = *call;
                    call->deleteLater();
                    // Only a definite false reply removes the owner; if the lookup itself fails,
                    // the client is taken to be still present and the watch decides.
                    NameLookedUp(owner, reply.isError() || reply.value());
                });
    }
    return path;
}

// Reached when the client left before the watch was registered; OwnerGone may then also come from
// the watcher, and RemoveApplication ignores ids that are already gone.
void TAutomationHub::NameLookedUp(const QString& owner, bool registered) {
    if (!registered) {
        OwnerGone(owner);
    }
}

int TAutomationHub::ApplicationsOf(const QString& owner) const {
    return static_cast<int>(std::count_if(applications_.begin(), applications_.end(),
                                          [&](const auto& entry) { return entry.second.owner == owner; }));
}

// An unknown id does nothing, so removing an Application twice (release and owner gone) is
// harmless.
void TAutomationHub::RemoveApplication(int id) {
    const auto found = applications_.find(id);
    if (found == applications_.end()) {
        return;
    }
    // The entry is taken out of the map before anything else runs, so ApplicationsOf and the
    // ownerHasMore check below no longer count it.
    Entry entry = std::move(found->second);
    applications_.erase(found);
    DebOutObj(kClass, "RemoveApplication", entry.object->Path().toStdString());
    // UnregisterTree also removes the Conn and MyCalls paths registered below the Application's
    // path.
    bus_.unregisterObject(entry.object->Path(), QDBusConnection::UnregisterTree);
    entry.object->Client()->Release();
    const bool ownerHasMore = std::any_of(applications_.begin(), applications_.end(), [&](const auto& other) {
        return other.second.owner == entry.owner;
    });
    // The owner's watch stays while it still has another Application; for example, removing one of
    // two keeps the watch on that client's name.
    if (!ownerHasMore && watcher_ && !entry.owner.isEmpty()) {
        watcher_->removeWatchedService(entry.owner);
    }
    // The object may be answering the very call that removes it.
    entry.object.release()->deleteLater();
    if (onRemoved_) {
        // The handler gets the count after the removal, so 0 means the last Application is gone.
        onRemoved_(ApplicationCount());
    }
}

void TAutomationHub::OwnerGone(const QString& owner) {
    DebOutObj(kClass, "OwnerGone", owner.toStdString());
    // Nobody is left to answer: its calls end here, and what they hold goes with them.
    waits_->DropOwner(owner);
    // The worker pool drops the connects that no worker has started; those already asking a device
    // still decrement asking_ when they answer.
    if (const int dropped = workers_->Drop(owner); dropped > 0) {
        // For example, with 3 connects counted and 2 dropped, 1 stays counted until its worker
        // answers; the entry is erased at 0.
        if ((asking_[owner] -= dropped) <= 0) {
            asking_.erase(owner);
        }
    }
    std::vector<int> ids;
    for (const auto& [id, entry] : applications_) {
        if (entry.owner == owner) {
            ids.push_back(id);
        }
    }
    for (const int id : ids) {
        RemoveApplication(id);
    }
    // Many clients leave together: once, after the last.
    if (trim_ != nullptr) {
        trim_->start();
    }
}

// Serial numbers are shared by all Applications, so one link has the same number under every
// Application, each with its own path and object.
QDBusObjectPath TAutomationHub::ConnectionPath(TDBusApplication& application,
                                               const std::shared_ptr<IVerbindung>& connection) {
    // Expired entries are removed first, and a live entry whose weak pointer differs from this
    // connection means the address is reused by a new link, which then gets a fresh number.
    std::erase_if(serials_, [](const auto& item) { return item.second.connection.expired(); });
    Serial& serial = serials_[connection.get()];
    if (serial.connection.lock() != connection) {
        serial = Serial{connection, nextSerial_++};
    }
    const QString path = application.Path() + QLatin1String("/Conn/") + QString::number(serial.number);
    // The object is made only on the first request for this path; later calls return the same
    // path. Its parent is the Application, so it is deleted with it.
    if (bus_.objectRegisteredAt(path) == nullptr) {
        auto* object =
            new TDBusConnection(*this, application.Client(), connection, application.Owner(), &application);
        bus_.registerObject(path, object, kExportAll);
    }
    return QDBusObjectPath(path);
}

void TAutomationHub::StopWorkers(std::uint32_t limitMs) {
    workers_->Stop(limitMs);
}

QString TAutomationHub::ApplicationRefusal(const QString& owner) const {
    // The program's own Applications are never refused.
    if (owner.isEmpty()) {
        return {};
    }
    // The per-client limit is checked first, so a client at its own limit is told that, even when
    // the total is full as well.
    if (ApplicationsOf(owner) >= kMaxApplicationsPerClient) {
        return QStringLiteral("Too many Application objects for one client (at most %1)")
            .arg(kMaxApplicationsPerClient);
    }
    if (ApplicationCount() >= applicationsTotal_) {
        return QStringLiteral("Too many Application objects of all clients (at most %1)")
            .arg(applicationsTotal_);
    }
    return {};
}

int TAutomationHub::ConnectsUnderWay() const {
    int asking = 0;
    for (const auto& [owner, count] : asking_) {
        asking += count;
    }
    // Connects still asked of a device plus connects whose link is being watched.
    return asking + (waits_ != nullptr ? waits_->ConnectCount() : 0);
}

bool TAutomationHub::AdmitPending(const QDBusMessage& message, bool connect) {
    const QString owner = message.service();
    const auto asking = asking_.find(owner);
    // Per client, calls waiting in TAutomationWaits plus connects that a worker is still asking.
    const int pending = waits_->PendingOf(owner) + (asking != asking_.end() ? asking->second : 0);
    QString refusal;
    if (pending >= kMaxPendingCallsPerClient) {
        refusal = QStringLiteral("Too many calls waiting for one client (at most %1)")
                      .arg(kMaxPendingCallsPerClient);
    } else if (PendingCalls() >= kMaxPendingCallsTotal) {
        refusal =
            QStringLiteral("Too many calls waiting of all clients (at most %1)").arg(kMaxPendingCallsTotal);
    } else if (connect && ConnectsUnderWay() >= kMaxConnectsTotal) {
        refusal =
            QStringLiteral("Too many connects under way of all clients (at most %1)").arg(kMaxConnectsTotal);
    } else {
        return true;
    }
    // The refusal is sent here; on false the caller must not answer the message again.
    bus_.send(message.createErrorReply(QString::fromLatin1(kAutomationLimitError), refusal));
    return false;
}

int TAutomationHub::PendingCalls() const {
    int asking = 0;
    for (const auto& [owner, count] : asking_) {
        asking += count;
    }
    return (waits_ != nullptr ? waits_->Count() : 0) + asking;
}

void TAutomationHub::WaitForClientText(const QDBusMessage& message, std::shared_ptr<TApplication> client,
                                       const std::shared_ptr<IVerbindung>& connection,
                                       TAutomationWaits::TKind kind, std::string text) {
    // After Close no wait is added, because EndAll has already run.
    if (closed_) {
        bus_.send(ErrorReply(message, "Das Programm wird beendet."));
        return;
    }
    TAutomationWaits::TWait wait;
    wait.kind = kind;
    wait.message = message;
    wait.owner = message.service();
    wait.text = std::move(text);
    try {
        // Only TVerbindung links have client queues; any other connection is refused.
        wait.link = std::dynamic_pointer_cast<TVerbindung>(connection);
        if (!wait.link) {
            throw EAutomationError("This connection cannot be waited on");
        }
        // Attach and ClientQueue run before the wait is added; if either throws, the client gets
        // the exception text and nothing is queued.
        client->Attach(wait.link);
        wait.queue = wait.link->ClientQueue(client);
    } catch (const std::exception& error) {
        bus_.send(ErrorReply(message, AutomationErrorText(error)));
        return;
    }
    wait.client = std::move(client);
    waits_->Add(std::move(wait));
}

void TAutomationHub::Connect(const QDBusMessage& message, int applicationId,
                             std::shared_ptr<TApplication> client, std::string path) {
    const QString owner = message.service();
    // Counted before the worker is queued and uncounted in the queued answer, so AdmitPending and
    // ConnectsUnderWay count the connect while it is being asked.
    ++asking_[owner];
    workers_->Add(owner, [ref = hubRef_, message, owner, applicationId, client = std::move(client),
                          path = std::move(path)]() mutable {
        std::shared_ptr<IVerbindung> connection;
        std::string failure;
        try {
            // Runs on a worker thread; a failure is kept as text, because the exception cannot
            // cross to the automation thread.
            connection = AutomationConnectStart(path, *client);
        } catch (const std::exception& error) {
            failure = AutomationErrorText(error);
        }
        // The link is watched, and objects registered, on the automation thread only.
        const std::lock_guard lock(ref->mutex);
        if (ref->hub == nullptr) {
            return; // the server is closing; nobody is left to answer
        }
        auto* hub = static_cast<TAutomationHub*>(ref->hub);
        QMetaObject::invokeMethod(
            hub,
            [hub, message, owner, applicationId, client, connection, failure]() mutable {
                // A find, not operator[]: the count may already be gone, and a missing entry is
                // not created again.
                if (const auto asking = hub->asking_.find(owner);
                    asking != hub->asking_.end() && --asking->second == 0) {
                    hub->asking_.erase(asking);
                }
                // No connection means the start failed; the client gets the kept failure text.
                if (!connection) {
                    hub->bus_.send(ErrorReply(message, failure));
                    return;
                }
                hub->ConnectAsked(message, owner, applicationId, std::move(client), std::move(connection));
            },
            Qt::QueuedConnection);
    });
}

void TAutomationHub::ConnectAsked(const QDBusMessage& message, const QString& owner, int applicationId,
                                  std::shared_ptr<TApplication> client,
                                  std::shared_ptr<IVerbindung> connection) {
    // Nothing is watched any more once the server has closed.
    if (closed_) {
        bus_.send(ErrorReply(message, "Das Programm wird beendet."));
        return;
    }
    TAutomationWaits::TWait wait;
    wait.kind = TAutomationWaits::TKind::Connect;
    wait.message = message;
    wait.owner = owner;
    wait.client = std::move(client);
    wait.connection = connection;
    // The Application is looked up by id when the link is up, because it may have been removed
    // while the link was being set up.
    wait.connected = [this, message, applicationId, connection] {
        const auto found = applications_.find(applicationId);
        if (found == applications_.end()) {
            return ErrorReply(message, "Application not found.");
        }
        return message.createReply(QVariant::fromValue(ConnectionPath(*found->second.object, connection)));
    };
    waits_->Add(std::move(wait));
}

bool TAutomationHub::WaitForWorkers(int limitMs) {
    // A limit of 0 returns at once with whether the workers are idle.
    return workers_->WaitIdle(static_cast<std::uint32_t>(limitMs));
}

} // namespace quarn
