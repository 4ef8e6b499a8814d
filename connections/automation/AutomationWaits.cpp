/*
 * Keeps the bus calls that cannot be answered at once and answers them later from the automation
 * thread's event loop. Add tries a call once through Step, and only a call still unanswered goes
 * into waits_. UpdateWatches then puts a socket notifier on each event fd the stored calls depend
 * on, and runs the poll timer while a Connect waits. Each notifier wake-up or timer tick runs
 * Sweep, which steps every stored call, takes out the answered ones and recomputes the watches. A
 * call leaves the list by being answered with a reply or an error, by DropOwner without any
 * answer, or by EndAll with an error.
 */
#include "connections/automation/AutomationWaits.h"

#include "connections/VerbindungU.h"
#include "connections/automation/ApplicationU.h"
#include "connections/automation/AutomationConnect.h"
#include "connections/automation/AutomationHub.h"
#include "foundation/GlobalU.h"
#include "platform/Codepage.h"

#include <QSocketNotifier>
#include <set>

namespace quarn {
namespace {

// Every failed or ended call is answered through this, under the automation error name with `text`
// as the message.
QDBusMessage ErrorReply(const QDBusMessage& message, const std::string& text) {
    return message.createErrorReply(QString::fromLatin1(kAutomationError), QString::fromStdString(text));
}

// The answer of a text call that is done, nothing while it waits on. Raises as the link's own waits do.
std::optional<QDBusMessage> TextStep(TAutomationWaits::TWait& wait) {
    // Only the text kinds can finish here; Step handles Connect itself, so its case just falls
    // through to the checks below.
    switch (wait.kind) {
    case TAutomationWaits::TKind::WaitForText:
        if (wait.link->TakeUntilText(wait.queue, wait.text, wait.window)) {
            return wait.message.createReply();
        }
        break;
    case TAutomationWaits::TKind::ReceiveText:
        // ReceiveText sends the piece as a string read as Cp1252, while ReceiveBytes below sends
        // the very same piece as raw bytes.
        if (std::optional<std::string> piece = wait.link->TakeClientText(wait.queue)) {
            return wait.message.createReply(QVariant(Cp1252ToQString(*piece)));
        }
        break;
    case TAutomationWaits::TKind::ReceiveBytes:
        if (std::optional<std::string> piece = wait.link->TakeClientText(wait.queue)) {
            return wait.message.createReply(
                QVariant(QByteArray(piece->data(), static_cast<qsizetype>(piece->size()))));
        }
        break;
    case TAutomationWaits::TKind::Connect:
        break;
    }
    // Quitting and release are checked only after the take found nothing, so text already queued
    // still reaches the client.
    if (QuitEvent().IsSet()) {
        throw EAutomationError("Das Programm wird beendet.");
    }
    if (wait.client->IsReleased()) {
        throw EAutomationError("Application not found.");
    }
    return std::nullopt;
}

} // namespace

// The timer is only set up here; UpdateWatches starts it while any Connect waits and stops it
// otherwise.
TAutomationWaits::TAutomationWaits(QDBusConnection bus, QObject* parent)
    : QObject(parent), bus_(std::move(bus)) {
    connectTimer_.setInterval(kConnectPollMs);
    connect(&connectTimer_, &QTimer::timeout, this, &TAutomationWaits::Sweep);
}

TAutomationWaits::~TAutomationWaits() {
    // The notifiers go before the events they watch.
    notifiers_.clear();
}

void TAutomationWaits::Add(TWait wait) {
    // A call answered by its first Step is never stored and never watched.
    if (Step(wait)) {
        return;
    }
    waits_.push_back(std::move(wait));
    UpdateWatches();
}

int TAutomationWaits::PendingOf(const QString& owner) const {
    return static_cast<int>(
        std::count_if(waits_.begin(), waits_.end(), [&](const TWait& wait) { return wait.owner == owner; }));
}

int TAutomationWaits::ConnectCount() const {
    return static_cast<int>(std::count_if(waits_.begin(), waits_.end(),
                                          [](const TWait& wait) { return wait.kind == TKind::Connect; }));
}

void TAutomationWaits::DropOwner(const QString& owner) {
    std::list<TWait> gone;
    // Matching calls are moved into `gone` and get no reply; they and what they hold are destroyed
    // at return, after UpdateWatches has dropped the notifiers on their events.
    for (auto it = waits_.begin(); it != waits_.end();) {
        const auto next = std::next(it);
        if (it->owner == owner) {
            gone.splice(gone.end(), waits_, it);
        }
        it = next;
    }
    UpdateWatches();
}

void TAutomationWaits::EndAll(const std::string& text) {
    std::list<TWait> ended;
    // The list is emptied and unwatched before any reply goes out; the ended calls, with the
    // events they own, outlive their notifiers.
    ended.swap(waits_);
    UpdateWatches();
    for (const TWait& wait : ended) {
        bus_.send(ErrorReply(wait.message, text));
    }
}

bool TAutomationWaits::Step(TWait& wait) {
    std::optional<QDBusMessage> reply;
    try {
        // A Connect is answered once AutomationConnectSettled holds, with the reply built by
        // `connected`. An exception from that check or from TextStep becomes an error reply, so a
        // failing call is still answered and taken out.
        if (wait.kind == TKind::Connect) {
            if (AutomationConnectSettled(*wait.connection, *wait.client)) {
                reply = wait.connected();
            }
        } else {
            reply = TextStep(wait);
        }
    } catch (const std::exception& error) {
        reply = ErrorReply(wait.message, AutomationErrorText(error));
    }
    if (!reply) {
        return false;
    }
    bus_.send(*reply);
    return true;
}

void TAutomationWaits::Sweep() {
    // A reply sent below never comes back here, but a nested loop might.
    if (sweeping_) {
        return;
    }
    sweeping_ = true;
    std::list<TWait> done;
    for (auto it = waits_.begin(); it != waits_.end();) {
        // `next` is taken before the splice because the splice moves the node under `it` into
        // `done`.
        const auto next = std::next(it);
        if (Step(*it)) {
            done.splice(done.end(), waits_, it);
        }
        it = next;
    }
    UpdateWatches();
    sweeping_ = false;
    // `done` goes last: what it holds owns the events just unwatched.
}

void TAutomationWaits::UpdateWatches() {
    // A set gives each fd only one notifier even when several calls share it; every call shares
    // the quit event.
    std::set<int> wanted;
    bool connecting = false;
    for (const TWait& wait : waits_) {
        // The quit event is added once per waiting call, so it is watched only while at least one
        // call waits.
        wanted.insert(QuitEvent().fd());
        wanted.insert(wait.client->ReleasedEvent().fd());
        if (wait.kind == TKind::Connect) {
            connecting = true;
        } else {
            wanted.insert(wait.queue->NotEmptyEvent().fd());
            wanted.insert(wait.link->ReleasedEvent().fd());
        }
    }
    // Notifiers for fds no longer wanted are destroyed first; new ones are made only for fds not
    // yet watched.
    std::erase_if(notifiers_, [&](const auto& entry) { return !wanted.contains(entry.first); });
    for (const int fd : wanted) {
        if (notifiers_.contains(fd)) {
            continue;
        }
        auto notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        // The events stay readable while set: each wake-up looks at every call, which either ends the
        // call or consumes what woke it.
        connect(notifier.get(), &QSocketNotifier::activated, this, &TAutomationWaits::Sweep);
        notifiers_.emplace(fd, std::move(notifier));
    }
    // Starting only when inactive keeps each update from restarting the tick.
    if (connecting && !connectTimer_.isActive()) {
        connectTimer_.start();
    } else if (!connecting) {
        connectTimer_.stop();
    }
}

} // namespace quarn
