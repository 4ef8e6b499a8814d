// The start-up of a host-mode TNC: host mode, identification, radio ports, own calls per channel.
#include "devices/FunkKanalU.h"
#include "devices/hostmode/GeraetHostmodeText.h"
#include "devices/hostmode/GeraetHostmodeU.h"
#include "devices/hostmode/HostmodeLauf.h"
#include "foundation/DebOutU.h"
#include "foundation/GlobalU.h"
#include "platform/ThreadMessageQueue.h"
#include "stations/MyCallsU.h"

namespace quarn {

namespace {

// The highest channel on which the %T probe looks for the Pactor channel.
constexpr int kPactorSucheBis = 250;
constexpr int kLetzterKanal = 255;
// The slot in the radio-port table that holds the Pactor entry, after the slots 0 to 4 of the
// modem ports.
constexpr int kPactorPort = 7;

// Digits are joined without a separator: port number 1 and number 2 give "HM12", number 255 gives
// "HM1255".
std::string PortName(int portNummer, int number) {
    return "HM" + std::to_string(portNummer) + std::to_string(number);
}

} // namespace

// Returns false as soon as an exchange fails or a stop is requested, leaving later steps undone.
// The order matters: the class decides how the radio ports are probed, and the Pactor channel must
// be known before the own calls are set.
bool TGeraetHostmode::Hochfahren() {
    const std::string cls = KlassenName();
    SetStatus(TGeraetStatus::Init, GeraetText("Öffnen der Schnittstelle"));
    StatusDetailZeigen();
    // Reset so that a restart with another TNC does not keep the flags of the previous one.
    Lauf().frackSkaliert = false;
    Lauf().ptc = false;
    if (!CommOpen()) {
        return false;
    }
    // Each check byte waits for its answer: the short time-outs of the resynchronisation.
    SetTimeouts(true);
    bool inHostmode = false;
    switch (Austausch().HostmodeErkennen()) {
    case THostmodeBefund::Gleichschritt:
        DebOutObj(cls, "Run", "TNC war bereits im Hostmode.");
        inHostmode = true;
        break;
    // inHostmode stays false, so Resync brings the TNC back into step. After terminal mode, Resync
    // runs only if switching over failed.
    case THostmodeBefund::AusserTritt:
        DebOutObj(cls, "Run", "TNC war bereits im Hostmode, aber nicht im Gleichschritt.");
        break;
    default:
        DebOutObj(cls, "Run", "TNC war im Terminalmode.");
        inHostmode = Austausch().SchalteInHostmode();
        break;
    }
    if (inHostmode) {
        SetTimeouts(false);
    } else if (!Resync()) { // it ends in step, with the normal time-outs, or on the stop request
        return false;
    }
    DebOutObj(cls, "Run", "TNC ist im Hostmode.");
    SetStatus(TGeraetStatus::Init, GeraetText("Ist im Hostmode... Sende Init."));
    DebOutObj(cls, "Run", "Frage Gerät ab...");
    int code = 0;
    std::string version;
    if (!Sende(0, true, code, version, "V")) {
        return false;
    }
    DebOutObj(cls, "Run", "Version: " + version);

    std::string klasse = "Hostmode";
    // The version text is searched case-insensitively, in the order shown, and the first match
    // wins. A "PTC-IIe" reply also matches "PTC-II"; FunkKanaeleErzeugen later narrows it.
    if (IstTFWin()) {
        klasse = "TFWin";
    } else {
        const std::string upper = UpperText(version);
        if (upper.find("TNC2") != std::string::npos) {
            klasse = "TNC2";
        } else if (upper.find("TURBO-FIRMWARE") != std::string::npos) {
            klasse = "TNC3";
            Lauf().frackSkaliert = true;
        } else if (upper.find("PTC-II") != std::string::npos) {
            klasse = "PTC-II";
            Lauf().frackSkaliert = true;
            Lauf().ptc = true;
        }
    }
    {
        const Locker lock(Lock());
        // Written under Lock(), as other threads read the device class.
        geraeteKlasse_ = klasse;
    }
    DebOutObj(cls, "Run", "Geräteklasse: " + klasse);

    FunkKanaeleErzeugen();
    if (IsTerminated()) {
        return false;
    }
    DebOutObjFmt(cls.c_str(), "Run", "Pactor-Channel: %d", Lauf().pactorKanal.load());
    if (Lauf().pactorKanal >= 0) {
        // pactorKanal was found by FunkKanaeleErzeugen; -1 means none, so no connection is marked.
        if (const std::shared_ptr<IVerbindung> connection = GetKanalVerbindung(Lauf().pactorKanal)) {
            connection->SetPactor(true);
        }
    }

    std::string reply;
    if (!Sende(kLetzterKanal, true, code, reply, "G")) {
        return false;
    }
    // Asked on channel 255; a reply with code 1 means extended host mode.
    Lauf().extended = code == 1;
    DebOutObj(cls, "Run", Lauf().extended ? "Extended Hostmode." : "Standard Hostmode.");

    DebOutObj(cls, "Run", "Initialisiere TNC...");
    // Posted rather than sent here, so the INIT list goes out from the loop's message handling
    // after start-up, between two polls.
    Messages().Post(ThreadMessage{msg_init, 0, 0, {}});
    SetMonitor();
    FehlerZeigen();
    DebOutObj(cls, "Run", "Frage Kanäle ab und setze Rufzeichen...");
    EigeneRufzeichenGeaendert();
    // The number of link channels, as EigeneRufzeichenSetzen(true) found them; the loop's
    // IstLinkKanal uses it.
    Lauf().kanalAnzahl = EigeneRufzeichenSetzen(true);
    DebOutObjFmt(cls.c_str(), "Run", "TNC hat %d Kanäle.", Lauf().kanalAnzahl.load());
    return !IsTerminated();
}

// Callers pass indices 0 to 7. The entry and the port object made from it are replaced together
// under funkLock_.
void TGeraetHostmode::FunkKanalSetzen(int index, std::string description, int number, std::string name) {
    const Locker lock(funkLock_);
    funkEintraege_[static_cast<std::size_t>(index)] =
        TFunkKanalEintrag{std::move(description), number, std::move(name)};
    funkKanaele_[static_cast<std::size_t>(index)] =
        FunkKanalErzeugen(*funkEintraege_[static_cast<std::size_t>(index)]);
}

// An empty name means no modem, or a failed exchange.
std::string TGeraetHostmode::ModemName() {
    int code = 0;
    std::string text;
    if (!Sende(0, true, code, text, "%B")) {
        return {};
    }
    std::string name;
    for (const char c : text) {
        if (c != '\r') {
            name += c;
        }
    }
    // Example: "...settings: SCS - X" becomes "X". The 10 skips "settings: " and the 6 skips "SCS
    // - ".
    const std::size_t settings = name.find("settings: ");
    if (settings != std::string::npos) {
        name = name.substr(settings + 10);
        if (StartsWithNoCase(name, "SCS - ")) {
            name = name.substr(6);
        }
    }
    if (StartsWithNoCase(name, "NO MODEM")) {
        name.clear();
    }
    return name;
}

// Every table entry and the Pactor channel are cleared first. A failed exchange returns with only
// the entries made so far.
void TGeraetHostmode::FunkKanaeleErzeugen() {
    const std::string cls = KlassenName();
    DebOutObj(cls, "Run", "Erzeuge Funkkanäle...");
    {
        const Locker lock(funkLock_);
        funkKanaele_ = {};
        funkEintraege_ = {};
    }
    Lauf().pactorKanal = -1;
    const int portNummer = ParameterKopie()->portNummer;
    const std::string klasse = GetGeraeteKlasse();
    bool made = false;
    int code = 0;
    std::string text;
    if (Lauf().ptc) {
        if (!Sende(0, true, code, text, "%P9")) {
            return;
        }
        // A multi-port PTC rejects %P9 with code 2 and "INVALID". Ports 1 to 5 are then selected
        // in turn until one is refused, and each port with a modem gets an entry at slot n - 1.
        // Any other answer means a PTC-IIe with a single entry.
        if (code == 2 && StartsWithNoCase(text, "INVALID")) {
            DebOutObj(cls, "Run", "Gerätetyp: PTC-II oder PTC-IIpro");
            for (int n = 1; n <= 5; ++n) {
                if (!Sende(0, true, code, text, "%P" + std::to_string(n))) {
                    return;
                }
                if (code != 0) {
                    break;
                }
                const std::string modem = ModemName();
                if (!modem.empty()) {
                    FunkKanalSetzen(n - 1, klasse + " " + modem, n, PortName(portNummer, n));
                    made = true;
                }
            }
        } else {
            DebOutObj(cls, "Run", "Gerätetyp: PTC-IIe");
            {
                const Locker lock(Lock());
                geraeteKlasse_ = "PTC-IIe";
            }
            const std::string modem = ModemName();
            FunkKanalSetzen(0, "PTC-IIe " + modem, -1, PortName(portNummer, 0));
            made = true;
        }
        // Channels 1 to 250 are asked with %T. Code 1 marks the Pactor channel, and any code other
        // than 0 ends the search without one.
        for (int i = 1; i <= kPactorSucheBis; ++i) {
            if (!Sende(i, true, code, text, "%T")) {
                return;
            }
            if (code == 1) {
                Lauf().pactorKanal = i;
                break;
            }
            if (code != 0) {
                break;
            }
        }
        if (Lauf().pactorKanal >= 0) {
            FunkKanalSetzen(kPactorPort, GetGeraeteKlasse() + " PACTOR", 255, PortName(portNummer, 255));
        }
    } else {
        for (int i = 1; i <= 5; ++i) {
            // i % 5 asks ports 1 to 4 first and the internal port 0 last. A reply with code 0 or 1
            // means the port exists.
            const int port = i % 5;
            if (!Sende(0, true, code, text, "#PORT" + std::to_string(port))) {
                return;
            }
            if (code == 0 || code == 1) {
                FunkKanalSetzen(
                    port, klasse + " " + (port == 0 ? std::string("intern") : "Port " + std::to_string(port)),
                    port, PortName(portNummer, port));
                made = true;
            }
        }
    }
    // A TNC without any port found still gets a single entry at slot 0, named "HM" and the port
    // number.
    if (!made) {
        FunkKanalSetzen(0, GetGeraeteKlasse(), -1, "HM" + std::to_string(portNummer));
    }
}

// With all, channel 0 and every channel up to the TNC's last get calls, cycling through the list.
// Example with {A, B}: channel 0 A, 1 A, 2 B, 3 A, 4 B and so on. Without all, the walk starts at
// channel 1 and ends after each call was set once, on channels 1 to the list's size, and the
// result is 0. A failed exchange returns 0.
int TGeraetHostmode::EigeneRufzeichenSetzen(bool all) {
    const std::string cls = KlassenName();
    const std::vector<std::string> calls = EigeneRufzeichen();
    int code = 0;
    std::string text;
    int count = 0;
    if (calls.empty()) {
        if (all) {
            // The probe ends at the last channel a TNC can have, whatever it answers.
            count = kLetzterKanal;
            for (int n = 1; n <= kLetzterKanal; ++n) {
                if (!Sende(n, true, code, text, "I")) {
                    return 0;
                }
                // Without own calls, the channels are only probed: the first channel answering
                // "invalid channel number" ends the count at the channel before it.
                if (code == 2) {
                    DebOutObjFmt(cls.c_str(), "EigeneRufzeichenSetzen", "Kanal %2.2d: %s", n, text.c_str());
                    if (text == kInvalidChannelNumber) {
                        count = n - 1;
                        break;
                    }
                }
            }
        }
    } else {
        std::size_t index = 0;
        int channel = all ? 0 : 1;
        count = kLetzterKanal;
        // A TNC that never reports the end of its channels still ends the walk at the last channel.
        while (channel <= kLetzterKanal) {
            if (!Sende(channel, true, code, text, "I" + calls[index])) {
                return 0;
            }
            if (code == 0) {
                DebOutObjFmt(cls.c_str(), "EigeneRufzeichenSetzen", "Kanal %2.2d: %s", channel,
                             calls[index].c_str());
                ++channel;
                // Channel 0 does not advance the index, so channel 1 gets the same first call.
                if (channel > 1 && ++index >= calls.size()) {
                    if (!all) {
                        break;
                    }
                    index = 0;
                }
            } else {
                DebOutObjFmt(cls.c_str(), "EigeneRufzeichenSetzen", "Kanal %2.2d: %s", channel, text.c_str());
                // Any other error skips the channel; only the invalid-channel reply ends the walk.
                if (text == kInvalidChannelNumber) {
                    count = channel - 1;
                    break;
                }
                ++channel;
            }
        }
        // The Pactor channel lies outside the walk and gets the first call.
        if (Lauf().pactorKanal >= 0 && !Sende(Lauf().pactorKanal, true, code, text, "I" + calls.front())) {
            return 0;
        }
    }
    if (!all) {
        return 0;
    }
    // Y gets the channel count, or 0 when there are no own calls.
    const int y = calls.empty() ? 0 : count;
    DebOutObjFmt(cls.c_str(), "EigeneRufzeichenSetzen", "Setze Y %d", y);
    Sende(0, true, code, text, "Y" + std::to_string(y));
    return count;
}

// Tells its device when the own-call list changed; the device may be gone by then.
class TEigeneRufzeichenSubscriber final : public ISubscriber {
public:
    explicit TEigeneRufzeichenSubscriber(std::weak_ptr<TGeraetHostmode> device)
        : device_(std::move(device)) {}
    // Only a weak reference is held, so the subscription does not keep the device alive.
    void Notify(void*) override {
        if (const std::shared_ptr<TGeraetHostmode> device = device_.lock()) {
            device->EigeneRufzeichenNotify();
        }
    }

private:
    std::weak_ptr<TGeraetHostmode> device_;
};

// Subscribes once. If the device is not owned by a shared_ptr, weak_from_this yields nothing and
// no subscription is made.
void TGeraetHostmode::EigeneRufzeichenAbonnieren() {
    if (rufSubscriber_) {
        return;
    }
    const std::shared_ptr<TMyCalls> calls = MyCalls();
    const auto self = std::static_pointer_cast<TGeraetHostmode>(weak_from_this().lock());
    if (calls && self) {
        rufSubscriber_ = std::make_shared<TEigeneRufzeichenSubscriber>(self);
        calls->Subscribe(rufSubscriber_);
    }
}

// A copy of each call with its SSIDs. Without a call list the result is empty.
std::vector<TEigenesRufzeichen> TGeraetHostmode::EigeneRufzeichenHolen() const {
    std::vector<TEigenesRufzeichen> result;
    if (const std::shared_ptr<TMyCalls> calls = MyCalls()) {
        for (const TMyCall& call : calls->Kopie()) {
            result.push_back({call.GetCall(), call.GetSSIDs()});
        }
    }
    return result;
}

std::shared_ptr<IFunkKanal> TGeraetHostmode::FunkKanalErzeugen(const TFunkKanalEintrag& eintrag) {
    // The port holds only a weak reference to its device.
    auto port = std::make_shared<TFunkKanal>(weak_from_this());
    port->SetBezeichnung(eintrag.bezeichnung);
    port->SetNummer(eintrag.nummer);
    port->SetName(eintrag.name);
    return port;
}

std::array<std::optional<TFunkKanalEintrag>, TGeraetHostmode::kFunkKanaele>
TGeraetHostmode::GetFunkKanalEintraege() const {
    // Returns a copy, taken under funkLock_, the lock FunkKanalSetzen writes under.
    const Locker lock(funkLock_);
    return funkEintraege_;
}

int TGeraetHostmode::GetFunkKanaele(std::vector<std::shared_ptr<IFunkKanal>>& ports, int capacity) {
    const Locker lock(funkLock_);
    return PortsUebernehmen(funkKanaele_, ports, capacity);
}

} // namespace quarn
