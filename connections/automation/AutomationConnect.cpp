/*
 * Turns an automation client's connect request into a radio link and maps failures to the texts a
 * client sees. AutomationConnectStart checks the path as the connect dialog does and takes the
 * first port, either from a replaceable source or from the device set on the GUI thread. It uses
 * the first own call, has the port's Verbinde build the connection and attaches the client.
 * AutomationConnectSettled then reports whether the link is still being set up, up or failed.
 * AutomationConnect chains the two and sleeps between looks, waking early on quit or client
 * release. FindOpenConnection looks up an open connection by its remote call.
 */
#include "connections/automation/AutomationConnect.h"

#include "connections/ConnectionsListU.h"
#include "connections/VerbindungU.h"
#include "connections/automation/ApplicationU.h"
#include "devices/GeraeteU.h"
#include "foundation/DebOutU.h"
#include "foundation/GlobalU.h"
#include "foundation/QuarnException.h"
#include "foundation/SynchronizeU.h"
#include "foundation/ZielPfad.h"
#include "platform/Codepage.h"
#include "platform/WaitForAny.h"
#include "stations/MyCallsU.h"

#include <mutex>

namespace quarn {
namespace {

constexpr std::string_view kClass = "TApplication";
// Ports past the hundredth are dropped; AutomationConnectStart uses only the first.
constexpr int kMaxPorts = 100;
// A disconnect reason with this value on a link in state 0 is reported as "Busy".
constexpr int kReasonBusy = 2;

// Guards portSource only; Ports copies the source under it and calls the copy outside the lock.
std::mutex sourceMutex;
TAutomationPortSource portSource;

std::vector<std::shared_ptr<IFunkKanal>> DevicePorts() {
    std::vector<std::shared_ptr<IFunkKanal>> ports;
    // The device set belongs to the GUI thread.
    Synchronize([&ports] {
        if (TGeraete* devices = TGeraete::Instance()) {
            // Without a device set the list stays empty, and AutomationConnectStart raises "No
            // device".
            devices->GetFunkKanaele(ports);
        }
    });
    return ports;
}

std::vector<std::shared_ptr<IFunkKanal>> Ports() {
    TAutomationPortSource source;
    {
        const std::lock_guard lock(sourceMutex);
        source = portSource;
    }
    // An empty std::function tests false, so the device set is used until a source is set.
    std::vector<std::shared_ptr<IFunkKanal>> ports = source ? source() : DevicePorts();
    if (ports.size() > kMaxPorts) {
        ports.resize(kMaxPorts);
    }
    return ports;
}

std::string FirstOwnCall() {
    const std::shared_ptr<TMyCalls> calls = MyCalls();
    if (!calls) {
        return {};
    }
    // The lock keeps the count and item 0 consistent; an empty result makes AutomationConnectStart
    // raise "No MyCall".
    const TMyCallsLocker locker(*calls);
    return calls->GetCount() > 0 ? calls->GetItem(0)->GetCall() : std::string();
}

bool IsReleased(const IVerbindung& connection) {
    const auto* own = dynamic_cast<const TVerbindung*>(&connection);
    // Only a TVerbindung can be released; other connections count as never released.
    return own && own->IsReleased();
}

// The path as the connect dialog reads it; a fault is named before anything reaches a device.
std::string GeprueftePfad(std::string_view path) {
    // The rejected part is converted from Windows-1252 to UTF-8 for the message. The throw after
    // the switch covers a value outside the listed faults.
    const TPfadPruefung pruefung = PfadPruefen(path);
    const std::string teil = Cp1252ToUtf8(pruefung.teil);
    switch (pruefung.fehler) {
    case TPfadFehler::Keiner:
        return pruefung.ziel.Pfad();
    case TPfadFehler::KeinZiel:
        throw EAutomationError("Invalid path: no destination call");
    case TPfadFehler::ZuLang:
        throw EAutomationError("Invalid path: call sign longer than " +
                               std::to_string(kMaxRufzeichenZeichen) + " characters: " + teil);
    case TPfadFehler::UngueltigesZeichen:
        throw EAutomationError("Invalid path: a call sign holds only letters A-Z and digits: " + teil);
    case TPfadFehler::SsidUngueltig:
        throw EAutomationError("Invalid path: SSID not between 0 and 15: " + teil);
    case TPfadFehler::ZuVieleDigipeater:
        throw EAutomationError("Invalid path: more than " + std::to_string(kMaxDigipeater) + " digipeaters");
    }
    throw EAutomationError("Invalid path");
}

} // namespace

EAutomationError::EAutomationError(const std::string& text) : Exception(text) {
    // Logged on construction, so every automation error reaches the debug output, also one caught
    // and answered later.
    DebOutObj("EAutomationError", "", text);
}

std::string AutomationErrorText(const std::exception& error) {
    const std::string text = error.what();
    // A program exception reads "<class>.<method>: <message>": "A.B: Connection released" becomes
    // "Connection released". Only the first ": " splits. Other exceptions keep their whole text.
    if (dynamic_cast<const QuarnException*>(&error) != nullptr) {
        // "<class>.<method>: <message>"
        if (const auto colon = text.find(": "); colon != std::string::npos) {
            return text.substr(colon + 2);
        }
    }
    return text;
}

void SetAutomationPortSource(TAutomationPortSource source) {
    const std::lock_guard lock(sourceMutex);
    portSource = std::move(source);
}

std::string ConnectResultText(TConnectResult result) {
    switch (result) {
    case TConnectResult::UnknownError:
        return "Unknown error";
    case TConnectResult::DeviceTimeout:
        return "Device timeout";
    case TConnectResult::NoDevice:
        return "No device";
    case TConnectResult::ChannelConnected:
        return "Channel already connected";
    case TConnectResult::NoFreeSsid:
        return "No unused SSID available";
    case TConnectResult::DeviceError:
        return "Device error";
    case TConnectResult::NoFreeChannel:
        return "No channel available";
    default:
        return "Unhandled error";
    }
}

std::shared_ptr<IVerbindung> AutomationConnectStart(std::string_view path, TApplication& client) {
    DebOutObj(kClass, "Connect", Cp1252ToUtf8(path));
    // The path is checked before any port is looked up, so a bad path raises even without a
    // device.
    std::string target = GeprueftePfad(path);
    const std::vector<std::shared_ptr<IFunkKanal>> ports = Ports();
    // A null first port also counts as "No device".
    if (ports.empty() || !ports.front()) {
        throw EAutomationError(ConnectResultText(TConnectResult::NoDevice));
    }
    std::string myCall = FirstOwnCall();
    if (myCall.empty()) {
        throw EAutomationError("No MyCall");
    }
    std::shared_ptr<IVerbindung> connection;
    std::shared_ptr<IKanal> channel;
    const TConnectResult result = ports.front()->Verbinde(target, myCall, connection, channel);
    // Any code other than Connected raises its text; Connected without a connection raises
    // "Unknown error".
    if (result != TConnectResult::Connected) {
        throw EAutomationError(ConnectResultText(result));
    }
    if (!connection) {
        throw EAutomationError(ConnectResultText(TConnectResult::UnknownError));
    }
    // Attaching raises "Application not found." when the client was released meanwhile.
    client.Attach(connection);
    return connection;
}

bool AutomationConnectSettled(const IVerbindung& connection, const TApplication& client) {
    // A link that never leaves "Verbinde..." (its connection released, the program quitting, the
    // client gone) must not hold the caller for ever.
    if (connection.GetState() == 2 && !IsReleased(connection) && !QuitEvent().IsSet() &&
        !client.IsReleased()) {
        // Still in state 2 with nothing ending the wait.
        return false;
    }
    // Checked before the state, so a released client gets "Application not found." even on a link
    // that is up.
    if (client.IsReleased()) {
        throw EAutomationError("Application not found.");
    }
    // State 3 is an up link. Any other state raises, including state 2 left early through release
    // or quit.
    if (connection.GetState() != 3) {
        const auto* own = dynamic_cast<const TVerbindung*>(&connection);
        const bool busy = own && connection.GetState() == 0 && own->GetTrennGrund() == kReasonBusy;
        DebOutObj(kClass, "Connect", busy ? "Busy" : "Connection failed");
        throw EAutomationError(busy ? "Busy" : "Connection failed");
    }
    return true;
}

std::shared_ptr<IVerbindung> AutomationConnect(std::string_view path, TApplication& client) {
    std::shared_ptr<IVerbindung> connection = AutomationConnectStart(path, client);
    while (!AutomationConnectSettled(*connection, client)) {
        // Wakes on quit, on the client's release, or after kConnectPollMs. With 100 ms, a link up
        // at 350 ms is seen at the look near 400 ms.
        WaitForAny({QuitEvent(), client.ReleasedEvent()}, kConnectPollMs);
    }
    return connection;
}

std::shared_ptr<IVerbindung> FindOpenConnection(std::string_view call) {
    const TConnectionsList* list = TConnectionsList::Instance();
    if (!list) {
        return nullptr;
    }
    // Both sides are upper-cased as Windows-1252, so case is ignored. The list stays locked while
    // walked; null entries are skipped, and the first match wins.
    const std::string wanted = Cp1252UpperCase(call);
    const TConnectionsList::ScopedLock locker(*list);
    for (int index = 0; index < list->Count(); ++index) {
        std::shared_ptr<IVerbindung> connection = list->Get(index);
        if (connection && Cp1252UpperCase(connection->Get_Call()) == wanted) {
            return connection;
        }
    }
    return nullptr;
}

} // namespace quarn
