#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>

class QSocketNotifier;

namespace quarn {

class IVerbindung;
class TApplication;
class TStringQueue;
class TVerbindung;

// The calls that wait (WaitForText, ReceiveText, ReceiveBytes, and Connect while its link is being set
// up), all served on the automation thread: each call watches the events that may end it (text for the
// client, the link released, the client gone, the program quitting) through the thread's event loop, so a
// thousand waits cost no thread. Every member runs on the automation thread.
class TAutomationWaits : public QObject {
    Q_OBJECT

public:
    enum class TKind { WaitForText, ReceiveText, ReceiveBytes, Connect };
    struct TWait {
        TKind kind = TKind::ReceiveText;
        QDBusMessage message;
        // The client's unique bus name.
        QString owner;
        std::shared_ptr<TApplication> client;
        // Text waits: the link and the client's queue on it.
        std::shared_ptr<TVerbindung> link;
        std::shared_ptr<TStringQueue> queue;
        std::string text;
        std::string window;
        // Connect: the link being set up, and the answer once it is up.
        std::shared_ptr<IVerbindung> connection;
        std::function<QDBusMessage()> connected;
    };

    explicit TAutomationWaits(QDBusConnection bus, QObject* parent = nullptr);
    ~TAutomationWaits() override;

    // Answers at once when it can, else keeps the call until it can.
    void Add(TWait wait);
    int PendingOf(const QString& owner) const;
    int Count() const { return static_cast<int>(waits_.size()); }
    // Connects waiting for their link.
    int ConnectCount() const;
    // A client that left the bus: its calls go unanswered.
    void DropOwner(const QString& owner);
    // Every call still waiting is answered with the error `text`.
    void EndAll(const std::string& text);

private:
    // True once the call has been answered.
    bool Step(TWait& wait);
    void Sweep();
    // Watches exactly the events of the calls still waiting.
    void UpdateWatches();

    QDBusConnection bus_;
    std::list<TWait> waits_;
    std::map<int, std::unique_ptr<QSocketNotifier>> notifiers_;
    // A link being set up tells nobody when it is up: its state is looked at again each tick.
    QTimer connectTimer_;
    bool sweeping_ = false;
};

} // namespace quarn
