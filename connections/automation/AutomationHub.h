#pragma once

#include "connections/automation/AutomationWaits.h"
#include "connections/automation/AutomationWorkers.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QObject>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

class QDBusServiceWatcher;
class QTimer;

namespace quarn {

class IVerbindung;
class TApplication;
class TDBusApplication;
class TDBusFactory;

inline constexpr const char* kAutomationRoot = "/org/quarn/Quarn";
inline constexpr const char* kAutomationError = "org.quarn.Quarn.Error.Failed";

// The way back from a connect worker to the hub while it exists; a worker still asking when the hub goes
// just drops its answer.
struct TAutomationHubRef {
    std::mutex mutex;
    QObject* hub = nullptr;
};

// The automation objects' home on the automation thread: the Applications by number with their
// owners, the objects registered below each, and the watch on the owners. Every member runs on the
// automation thread but RunBlocking's work.
class TAutomationHub : public QObject {
    Q_OBJECT

public:
    explicit TAutomationHub(QDBusConnection bus);
    ~TAutomationHub() override;

    // Registers the factory and starts watching owners; on the automation thread.
    bool Open();
    // Releases every Application; on the automation thread.
    void Close();

    QDBusConnection& Bus() { return bus_; }
    QDBusObjectPath CreateApplication(const QString& owner);
    void RemoveApplication(int id);
    int ApplicationCount() const { return static_cast<int>(applications_.size()); }
    int ApplicationsOf(const QString& owner) const;
    // Why `owner` (empty: the program itself) may not have another Application now; empty when it may.
    QString ApplicationRefusal(const QString& owner) const;
    // The path of the connection for that Application, registered on first use.
    QDBusObjectPath ConnectionPath(TDBusApplication& application,
                                   const std::shared_ptr<IVerbindung>& connection);

    // False (the client told why) when the caller may not have another call waiting; a connect counts
    // against the connects of all clients too.
    bool AdmitPending(const QDBusMessage& message, bool connect = false);
    // Answers `message` once the text call can be answered; the caller has answered nothing yet.
    void WaitForClientText(const QDBusMessage& message, std::shared_ptr<TApplication> client,
                           const std::shared_ptr<IVerbindung>& connection, TAutomationWaits::TKind kind,
                           std::string text = {});
    // Connect: a worker asks the device, then the link is watched while it is set up; its path is the
    // answer.
    void Connect(const QDBusMessage& message, int applicationId, std::shared_ptr<TApplication> client,
                 std::string path);
    int PendingCalls() const;

    // Waits up to `limitMs` for the connects under way to be asked.
    bool WaitForWorkers(int limitMs);
    // Ends the connect workers, joined; pumping when on the GUI thread.
    void StopWorkers(std::uint32_t limitMs);
    int WorkerThreads() const { return workers_->Threads(); }
    // Told with the count of Applications after one was removed.
    void SetRemovedHandler(std::function<void(int remaining)> handler) { onRemoved_ = std::move(handler); }

private:
    void OwnerGone(const QString& owner);
    // Connects asked of a device or waiting for their link, of every client.
    int ConnectsUnderWay() const;
    void ConnectAsked(const QDBusMessage& message, const QString& owner, int applicationId,
                      std::shared_ptr<TApplication> client, std::shared_ptr<IVerbindung> connection);
    void NameLookedUp(const QString& owner, bool registered);

    QDBusConnection bus_;
    std::unique_ptr<TDBusFactory> factory_;
    QDBusServiceWatcher* watcher_ = nullptr;
    struct Entry {
        std::unique_ptr<TDBusApplication> object;
        QString owner;
    };
    std::map<int, Entry> applications_;
    int nextApplication_ = 1;
    // Serial numbers of connections, the same for every client.
    struct Serial {
        std::weak_ptr<IVerbindung> connection;
        int number;
    };
    std::map<const IVerbindung*, Serial> serials_;
    int nextSerial_ = 1;
    const std::shared_ptr<TAutomationHubRef> hubRef_;
    const std::unique_ptr<TAutomationWorkers> workers_;
    const int applicationsTotal_;
    std::function<void(int)> onRemoved_;
    TAutomationWaits* waits_ = nullptr;
    bool closed_ = false;
    // Connects being asked of a device, by client.
    std::map<QString, int> asking_;
    // Once clients have left and a moment passed, what their calls took goes back to the system.
    QTimer* trim_ = nullptr;
};

} // namespace quarn
