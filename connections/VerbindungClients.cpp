/*
 * Gives each registered client its own copy of received text, and lets client calls read it, block
 * for more, or wait for a given string. Clients sit in a fixed set of slots keyed by the client's
 * raw pointer. clientLock_ guards the slots and the per-slot byte counts that cap each queue. Pops
 * and push-fronts outside EmpfangeText go through PopClientText or PushFrontClientText, which
 * keeps those counts in step. Blocking reads register the client on first use, then alternate
 * between taking text and WaitForClientText, which ends by exception on release, on program quit
 * or when the client's gone event is set.
 */
#include "connections/VerbindungU.h"

#include "foundation/DebOutU.h"
#include "foundation/GlobalU.h"
#include "foundation/QuarnException.h"
#include "platform/WaitForAny.h"

#include <algorithm>

namespace quarn {

namespace {

constexpr std::string_view kClass = "TVerbindung";

} // namespace

// Registering twice is not an error and returns true. False means a null client or no free slot.
bool TVerbindung::AddApplication(const std::shared_ptr<IApplication>& client) {
    if (released_.load()) {
        throw QuarnException(kClass, "AddApplication", "Connection released");
    }
    if (!client) {
        return false;
    }
    const Locker locker(clientLock_);
    const auto same = std::find_if(clients_.begin(), clients_.end(),
                                   [&](const ClientSlot& slot) { return slot.identity == client.get(); });
    if (same != clients_.end()) {
        return true;
    }
    const auto free = std::find_if(clients_.begin(), clients_.end(),
                                   [](const ClientSlot& slot) { return slot.identity == nullptr; });
    if (free == clients_.end()) {
        return false;
    }
    *free = ClientSlot{client.get(), std::make_shared<TStringQueue>(), 0};
    return true;
}

void TVerbindung::RemoveApplication(const std::shared_ptr<IApplication>& client) {
    const Locker locker(clientLock_);
    for (ClientSlot& slot : clients_) {
        if (slot.identity != nullptr && slot.identity == client.get()) {
            DebOutObj(kClass, "RemoveApplication", "Remove Application!");
            slot = ClientSlot{};
        }
    }
}

void TVerbindung::EmpfangeText(std::string_view text) {
    // The connection's own receive queue gets even empty text, while clients get only non-empty
    // pieces.
    receive_.PushString(text);
    if (text.empty()) {
        return;
    }
    const Locker locker(clientLock_);
    for (ClientSlot& slot : clients_) {
        if (!slot.queue) {
            continue;
        }
        slot.queue->PushString(text);
        slot.bytes += text.size();
        // A client that never reads must not grow memory without limit: the oldest text goes.
        std::size_t dropped = 0;
        // Drops whole pieces from the front, then puts back the tail of the last dropped one so
        // the queue holds exactly the limit. E.g. with a limit of 100, a count of 130 and a front
        // piece of 40 bytes: popping leaves 90, the last 10 bytes of that piece go back, the count
        // becomes 100 and 30 bytes are dropped.
        while (slot.bytes > kClientLimitBytes) {
            std::string head = slot.queue->PopString();
            slot.bytes -= head.size();
            dropped += head.size();
            if (slot.bytes < kClientLimitBytes) {
                const std::size_t keep = std::min(head.size(), kClientLimitBytes - slot.bytes);
                slot.queue->PushFrontString(std::string_view(head).substr(head.size() - keep));
                slot.bytes += keep;
                dropped -= keep;
            }
        }
        if (dropped > 0) {
            DebOutObjFmt(kClass, "EmpfangeText", "Client-Puffer voll, %zu Bytes verworfen.", dropped);
        }
    }
}

std::shared_ptr<TStringQueue> TVerbindung::ClientQueue(const std::shared_ptr<IApplication>& client) {
    // Registers the client if needed. With no free slot, or a null client, it throws.
    if (AddApplication(client)) {
        const Locker locker(clientLock_);
        for (const ClientSlot& slot : clients_) {
            if (slot.identity == client.get() && slot.queue) {
                return slot.queue;
            }
        }
    }
    throw QuarnException(kClass, "ClientQueue", "Application not found.");
}

std::string TVerbindung::PopClientText(const std::shared_ptr<TStringQueue>& queue) {
    const Locker locker(clientLock_);
    if (queue->IsEmpty()) {
        return {};
    }
    std::string piece = queue->PopString();
    for (ClientSlot& slot : clients_) {
        if (slot.queue == queue) {
            // Clamped at zero so the unsigned count cannot wrap.
            slot.bytes -= std::min(slot.bytes, piece.size());
        }
    }
    return piece;
}

void TVerbindung::PushFrontClientText(const std::shared_ptr<TStringQueue>& queue, std::string_view text) {
    const Locker locker(clientLock_);
    queue->PushFrontString(text);
    for (ClientSlot& slot : clients_) {
        if (slot.queue == queue) {
            slot.bytes += text.size();
        }
    }
}

std::optional<std::string> TVerbindung::TakeClientText(const std::shared_ptr<TStringQueue>& queue) {
    CheckNotReleased();
    if (queue->IsEmpty()) {
        return std::nullopt;
    }
    return PopClientText(queue);
}

bool TVerbindung::TakeUntilText(const std::shared_ptr<TStringQueue>& queue, std::string_view text,
                                std::string& window) {
    CheckNotReleased();
    if (text.empty()) {
        return true;
    }
    while (!queue->IsEmpty()) {
        // Keep just enough of what came before for a text split over pieces.
        const std::size_t keep = std::min(window.size(), text.size());
        window = window.substr(window.size() - keep) + PopClientText(queue);
        if (const auto at = window.find(text); at != std::string::npos) {
            // Text after the match goes back to the front, so the next read sees it. The window is
            // cleared for the next search.
            PushFrontClientText(queue, std::string_view(window).substr(at + text.size()));
            window.clear();
            return true;
        }
    }
    // On false the window still holds the tail, so the caller's next call continues the search
    // across waits.
    return false;
}

std::string TVerbindung::ReceiveText(const std::shared_ptr<IApplication>& client, const Event* clientGone) {
    CheckNotReleased();
    const std::shared_ptr<TStringQueue> queue = ClientQueue(client);
    for (;;) {
        if (std::optional<std::string> piece = TakeClientText(queue)) {
            return std::move(*piece);
        }
        WaitForClientText(*queue, clientGone, "ReceiveText");
    }
}

void TVerbindung::WaitForText(std::string_view text, const std::shared_ptr<IApplication>& client,
                              const Event* clientGone) {
    CheckNotReleased();
    if (text.empty()) {
        return;
    }
    const std::shared_ptr<TStringQueue> queue = ClientQueue(client);
    std::string window;
    while (!TakeUntilText(queue, text, window)) {
        WaitForClientText(*queue, clientGone, "WaitForText");
    }
}

void TVerbindung::WaitForClientText(const TStringQueue& queue, const Event* clientGone, const char* method) {
    // A client that left keeps no queue here: nothing would ever end its wait.
    const Event& gone = clientGone != nullptr ? *clientGone : releasedEvent_;
    WaitForAny({queue.NotEmptyEvent(), releasedEvent_, QuitEvent(), gone}, kInfinite);
    // After each wake-up, release is checked first, then quit, then the client leaving. New text
    // simply returns to the caller's loop.
    CheckNotReleased();
    if (QuitEvent().IsSet()) {
        throw QuarnException(kClass, method, "Das Programm wird beendet.");
    }
    if (clientGone != nullptr && clientGone->IsSet()) {
        throw QuarnException(kClass, method, "Application not found.");
    }
}

void TVerbindung::WaitForText(std::string_view text) {
    WaitForText(text, CurrentAutomationClient());
}

std::string TVerbindung::ReceiveText() {
    return ReceiveText(CurrentAutomationClient());
}

} // namespace quarn
