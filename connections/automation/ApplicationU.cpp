/*
 * Gives automation clients a TApplication object and keeps a process-wide registry of them. Create
 * puts each client in a shared_ptr and lists it in the TApplications registry, which holds only
 * weak entries. Show, Hide and Visible find the main window by its title and act on it inside
 * Synchronize. Attach registers the client with a connection and remembers that connection weakly;
 * WaitForText and ReceiveText attach first and then wait. Release runs once, also from the
 * destructor: it sets the released event so those waits end, takes the client out of the registry
 * and removes it from each attached connection.
 */
#include "connections/automation/ApplicationU.h"

#include "connections/VerbindungU.h"
#include "connections/automation/AutomationConnect.h"
#include "foundation/DebOutU.h"
#include "foundation/SingleInstance.h"
#include "foundation/SynchronizeU.h"
#include "stations/MyCallsAuto.h"
#include "stations/MyCallsU.h"

#include <QApplication>
#include <QWidget>
#include <algorithm>
#include <atomic>

namespace quarn {
namespace {

constexpr std::string_view kClass = "TApplication";
// Counts constructed minus destroyed TApplication objects, so a released client still counts until
// it is destroyed, unlike TApplications::Count.
std::atomic<int> instances{0};

// The running main window, found as a later copy finds it: by its title. GUI thread.
QWidget* MainWindow() {
    // The first window whose title equals kMainWindowTitle wins; with none, the callers change
    // nothing and report it as not visible, without an error.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isWindow() && widget->windowTitle() == QLatin1String(kMainWindowTitle)) {
            return widget;
        }
    }
    return nullptr;
}

void SetMainWindowVisible(bool visible) {
    Synchronize([visible] {
        if (QWidget* window = MainWindow()) {
            window->setVisible(visible);
            if (visible) {
                // Raising and activating happen only when showing, so a shown window comes to the
                // front.
                window->raise();
                window->activateWindow();
            }
        }
    });
}

} // namespace

std::shared_ptr<TApplication> TApplication::Create() {
    // Owned by a shared_ptr from the start, as shared_from_this in Attach, WaitForText and
    // Get_MyCalls needs; the registry keeps only a weak entry and does not keep it alive.
    std::shared_ptr<TApplication> client(new TApplication());
    Applications().Add(client);
    return client;
}

TApplication::TApplication() {
    instances.fetch_add(1);
}

TApplication::~TApplication() {
    // Release returns at once if it already ran, so an earlier explicit Release is not repeated.
    Release();
    instances.fetch_sub(1);
}

int TApplication::InstanceCount() {
    return instances.load();
}

void TApplication::Show() {
    SetMainWindowVisible(true);
}

void TApplication::Hide() {
    SetMainWindowVisible(false);
}

bool TApplication::Get_Visible() const {
    bool visible = false;
    Synchronize([&visible] {
        const QWidget* window = MainWindow();
        visible = window && window->isVisible();
    });
    return visible;
}

void TApplication::Set_Visible(bool visible) {
    SetMainWindowVisible(visible);
}

std::shared_ptr<IMyCalls> TApplication::Get_MyCalls() {
    DebOutObj(kClass, "Get_MyCalls", "");
    // Without an own-call collection the client gets "No MyCall"; otherwise the collection is
    // wrapped together with this client.
    const std::shared_ptr<TMyCalls> calls = MyCalls();
    if (!calls) {
        throw EAutomationError("No MyCall");
    }
    return std::make_shared<TMyCallsAuto>(shared_from_this(), *calls);
}

std::shared_ptr<IVerbindung> TApplication::Connect(std::string_view path) {
    return AutomationConnect(path, *this);
}

std::shared_ptr<IVerbindung> TApplication::FindConnection(std::string_view call) {
    return FindOpenConnection(call);
}

void TApplication::Attach(const std::shared_ptr<IVerbindung>& connection) {
    // Holding mutex_ keeps Release from running between the released_ check and the push, so a
    // released client never gains a connection. A refused AddApplication raises the same text.
    const std::lock_guard lock(mutex_);
    if (released_ || !connection->AddApplication(shared_from_this())) {
        throw EAutomationError("Application not found.");
    }
    // Expired entries are dropped and duplicates skipped, so Release calls RemoveApplication once
    // per live connection.
    std::erase_if(attached_, [](const std::weak_ptr<IVerbindung>& known) { return known.expired(); });
    const bool known = std::any_of(attached_.begin(), attached_.end(),
                                   [&](const auto& entry) { return entry.lock() == connection; });
    if (!known) {
        attached_.push_back(connection);
    }
}

void TApplication::WaitForText(const std::shared_ptr<IVerbindung>& connection, std::string_view text) {
    Attach(connection);
    // A TVerbindung also gets the released event, so its wait ends when the client is released;
    // other connections wait inside a ScopedAutomationClient.
    if (const auto own = std::dynamic_pointer_cast<TVerbindung>(connection)) {
        own->WaitForText(text, shared_from_this(), &releasedEvent_);
        return;
    }
    const ScopedAutomationClient scope(shared_from_this());
    connection->WaitForText(text);
}

std::string TApplication::ReceiveText(const std::shared_ptr<IVerbindung>& connection) {
    Attach(connection);
    if (const auto own = std::dynamic_pointer_cast<TVerbindung>(connection)) {
        return own->ReceiveText(shared_from_this(), &releasedEvent_);
    }
    const ScopedAutomationClient scope(shared_from_this());
    return connection->ReceiveText();
}

void TApplication::Release() {
    std::vector<std::weak_ptr<IVerbindung>> attached;
    {
        const std::lock_guard lock(mutex_);
        // A second call ends here. Setting released_ under the lock makes every later Attach
        // refuse.
        if (released_) {
            return;
        }
        released_ = true;
        attached.swap(attached_);
    }
    DebOutObjFmt(kClass, "Release", "Remove %8.8x",
                 static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(this)));
    // The event is set before the client leaves the registry, so blocked waits end first.
    releasedEvent_.Set();
    Applications().Remove(this);
    // Its waits end on the released event; its queues leave the connections now.
    for (const std::weak_ptr<IVerbindung>& entry : attached) {
        if (const auto connection = std::dynamic_pointer_cast<TVerbindung>(entry.lock())) {
            // The aliasing constructor with an empty owner gives a pointer to this that owns
            // nothing: it works inside the destructor, where shared_from_this cannot be used, and
            // deletes nothing.
            connection->RemoveApplication(std::shared_ptr<IApplication>(std::shared_ptr<void>(), this));
        }
    }
}

bool TApplication::IsReleased() const {
    const std::lock_guard lock(mutex_);
    return released_;
}

// ---- TApplications ----

void TApplications::NotifySubscribers(IApplication* client) {
    DebOutObj("TApplications", "NotifySubscribers", "");
    publisher_.NotifySubscribers(client);
}

void TApplications::Add(const std::shared_ptr<IApplication>& client) {
    const Locker locker(lock_);
    // Duplicates are found by the locked pointer. Expired entries stay until the next Remove, and
    // Count skips them.
    const bool listed = std::any_of(clients_.begin(), clients_.end(),
                                    [&](const auto& entry) { return entry.lock() == client; });
    if (!listed) {
        clients_.push_back(client);
    }
}

void TApplications::Remove(const IApplication* client) {
    bool removed = false;
    {
        const Locker locker(lock_);
        // A client that is being destroyed no longer locks, so entries are matched by address.
        const auto before = clients_.size();
        // An expired entry counts as removed too, so dropping only expired entries still notifies
        // subscribers with this client.
        std::erase_if(clients_, [&](const std::weak_ptr<IApplication>& entry) {
            return entry.expired() || entry.lock().get() == client;
        });
        removed = clients_.size() != before;
    }
    // Subscribers are told after the lock is released.
    if (removed) {
        NotifySubscribers(const_cast<IApplication*>(client));
    }
}

void TApplications::Subscribe(const std::shared_ptr<ISubscriber>& subscriber) {
    DebOutObj("TApplications", "Subscribe", "subscribe");
    publisher_.Subscribe(subscriber);
}

void TApplications::Unsubscribe(const std::shared_ptr<ISubscriber>& subscriber) {
    DebOutObj("TApplications", "Unsubscribe", "unsubscribe");
    publisher_.Unsubscribe(subscriber);
}

int TApplications::Count() const {
    const Locker locker(lock_);
    return static_cast<int>(
        std::count_if(clients_.begin(), clients_.end(), [](const auto& entry) { return !entry.expired(); }));
}

TApplications& Applications() {
    static TApplications applications;
    return applications;
}

} // namespace quarn
