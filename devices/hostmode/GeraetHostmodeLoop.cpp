// The host-mode device between start-up and shut-down: the 50 ms cycle and its poll round, which asks
// the TNC for link status, monitored frames and received data.
#include "devices/channel/KanaeleU.h"
#include "devices/hostmode/GeraetHostmodeText.h"
#include "devices/hostmode/GeraetHostmodeU.h"
#include "devices/hostmode/HostmodeLauf.h"
#include "devices/hostmode/HostmodeLinkStatus.h"
#include "devices/hostmode/HostmodeStatusDurchlauf.h"
#include "foundation/ConfigU.h"
#include "foundation/DebOutU.h"
#include "foundation/GlobalU.h"
#include "foundation/QueueU.h"
#include "platform/Clock.h"
#include "platform/ThreadMessageQueue.h"
#include "platform/WaitForAny.h"

#include <algorithm>
#include <thread>

namespace quarn {

namespace {

constexpr int kLetzterKanal = 255;

} // namespace

// How the loop schedules, so that neither a reply nor a connect waits behind a flood:
// - The monitor's channel 0 is polled last in a round, and only briefly while a link has traffic: a
//   link's data and echo do not wait behind the reports every frame on the air makes.
// - Thread messages are handled between two polls and between two status visits, never between a
//   visit's "@B" and the last frame it allows: a connect or a disconnect waits for one exchange at most.
// - A link whose queue holds a line gets its status visit in the next gap between two channels of the
//   round (the full check's too), with its own "L" and "@B"; the round then goes on where it stopped.
// - "O" and "F" come after the data: they only show, while a reply or an echo is waited for.
void TGeraetHostmode::Schleife() {
    // Every start, and so every restart after a change of settings, begins with a full check.
    Lauf().pollZaehler = 0;
    Lauf().statusZeitGesetzt = false;
    Lauf().headerPending = false;
    Lauf().linkVerkehr = false;
    Lauf().monitorGekuerztSeit.reset();
    while (!IsTerminated()) {
        Zyklus();
        // The pause is only for a TNC with nothing for us: with more waiting, or frames just sent
        // whose echo or acknowledgement is on its way, the next cycle follows at once. A thread
        // message ends the pause early.
        if (Lauf().mehrArbeit) {
            std::this_thread::yield();
        } else if (!Pause()) {
            break;
        }
    }
    VerbindungenSpeichern();
}

bool TGeraetHostmode::Pause() {
    if (IsTerminated()) {
        return false;
    }
    // A line put into an idle link's queue ends the pause as a thread message does.
    std::vector<std::shared_ptr<IVerbindung>> idle;
    std::vector<WaitHandle> handles{StopEvent(), QuitEvent()};
    for (int c = 1; c < kKanaele; ++c) {
        if (IstLinkKanal(c)) {
            std::shared_ptr<IVerbindung> connection = GetKanalVerbindung(c);
            if (connection && FrischeDaten(c)) {
                return true; // queued after its link's status visit: no pause
            }
            if (connection && connection->GetTransmitQueue().IsEmpty()) {
                handles.emplace_back(connection->GetTransmitQueue().NotEmptyEvent());
                idle.push_back(std::move(connection));
            }
        }
    }
    struct InDerPause {
        std::atomic<bool>& flag;
        explicit InDerPause(std::atomic<bool>& f) : flag(f) { flag = true; }
        ~InDerPause() { flag = false; }
        InDerPause(const InDerPause&) = delete;
        InDerPause& operator=(const InDerPause&) = delete;
    } const inDerPause(Lauf().imPause);
    const std::uint64_t ende = Clock().NowMs() + kZyklusMs;
    for (std::uint64_t jetzt = Clock().NowMs(); jetzt < ende; jetzt = Clock().NowMs()) {
        const auto scheibe = static_cast<std::uint32_t>(std::min<std::uint64_t>(ende - jetzt, kZyklusMs));
        const int woken = MsgWaitForAny(handles, Messages(), scheibe);
        if (woken == 0 || woken == 1) {
            return false;
        }
        if (woken != kWaitTimeout) {
            break;
        }
    }
    return !IsTerminated();
}

void TGeraetHostmode::Zyklus() {
    Lauf().mehrArbeit = false;
    ++Lauf().zyklusNummer;
    // What came while the TNC was busy goes first: a connect, a disconnect or a typed line does not
    // wait for a round over every channel.
    Zwischendurch(-1);
    const int zaehler = Lauf().pollZaehler;
    const bool fullCheck = zaehler < 1 || zaehler > 50;
    Lauf().pollZaehler = fullCheck ? 1 : zaehler + 1;
    if (fullCheck) {
        if (const TConfig* config = Config()) {
            const std::int32_t flags = config->GetMonitorFlags();
            if (flags != Lauf().monitorFlags) {
                Lauf().monitorFlags = flags;
                SetMonitor();
            }
        }
    }
    std::vector<int> liste;
    if (Lauf().extended && !fullCheck) {
        int code = 0;
        std::string reply;
        if (!Sende(kLetzterKanal, true, code, reply, "G")) {
            DebOutObj(KlassenName(), "Run", "Terminated, break. (1)");
            return;
        }
        for (const char byte : reply) {
            liste.push_back(static_cast<std::uint8_t>(byte) - 1);
        }
        // Whatever was pending may have grown while it was read: the next cycle asks again at once.
        Lauf().mehrArbeit = !liste.empty();
        // Every frame on the air makes monitor reports: a link's data goes before them.
        std::stable_partition(liste.begin(), liste.end(), [](int c) { return c != 0; });
        if (liste.empty() || liste.back() != 0) {
            Lauf().monitorGekuerztSeit.reset(); // nothing waits there: no report was put off
        }
        Zwischendurch(-1);
    } else {
        liste = PollListe(fullCheck);
    }
    for (const int c : liste) {
        if (IsTerminated()) {
            return;
        }
        if (c >= 0 && c < kKanaele && KanalAbfragen(c, fullCheck)) {
            Lauf().mehrArbeit = true;
        }
        Zwischendurch(-1);
        std::this_thread::yield();
    }
    if (IsTerminated()) {
        return;
    }
    StatusDurchlauf();
    WiedervorlagePosten();
    NachrichtenBehandeln();
}

bool TGeraetHostmode::IstLinkKanal(int c) const {
    return (c >= 1 && c <= Lauf().kanalAnzahl) || (c > 0 && c == Lauf().pactorKanal);
}

std::vector<int> TGeraetHostmode::PollListe(bool fullCheck) {
    // The extended poll names the channels with something pending; its full check asks every link.
    // The monitor's channel 0 comes last, so that a link's data does not wait behind its reports.
    std::vector<int> liste;
    for (int c = 1; c <= Lauf().kanalAnzahl; ++c) {
        liste.push_back(c);
    }
    if (Lauf().pactorKanal > Lauf().kanalAnzahl) {
        liste.push_back(Lauf().pactorKanal);
    }
    if (!Lauf().extended) {
        liste.push_back(0);
    }
    return liste;
}

bool TGeraetHostmode::KanalAbfragen(int c, bool fullCheck) {
    int code = 0;
    std::string text;
    if (c > Lauf().kanalAnzahl && !IstLinkKanal(c)) {
        // Not a channel the device serves: what waits there is read away.
        for (int i = 0; i < kPollsKanal; ++i) {
            if (!Sende(c, true, code, text, "G")) {
                return false;
            }
        }
        return false;
    }
    if (c == 0) {
        return MonitorLesen();
    }
    bool check = fullCheck;
    std::optional<std::string> connectedTo;
    if (check) {
        bool known = false;
        connectedTo = TNCKanalConnectedTo(c, known);
        check = known;
    }
    return KanalLesen(c, kPollsKanal, check, connectedTo, true);
}

bool TGeraetHostmode::MonitorLesen() {
    // Each frame of a link makes two or three reports here: read in full, they would hold its echo for
    // a round of exchanges. Cut short, the rest comes next cycle, right after the links. Reports put
    // off for kMonitorAufschubMs by a link that keeps sending get a full read, which only a line
    // going out meanwhile cuts short; a read that began with the links quiet was their chance.
    const std::uint64_t jetzt = Clock().NowMs();
    const bool ruhig = !Lauf().linkVerkehr;
    const bool voll =
        !ruhig && Lauf().monitorGekuerztSeit && jetzt - *Lauf().monitorGekuerztSeit >= kMonitorAufschubMs;
    if (voll) {
        Lauf().linkVerkehr = false;
    }
    bool check = false;
    const bool mehr = KanalLesen(0, kPollsKanal0, check, std::nullopt, true, kPollsMonitorAnteil);
    const bool gekuerzt = mehr && Lauf().linkVerkehr;
    if (!mehr || ruhig || (voll && !gekuerzt)) {
        Lauf().monitorGekuerztSeit.reset();
    } else if (!Lauf().monitorGekuerztSeit) {
        Lauf().monitorGekuerztSeit = jetzt;
    }
    return mehr;
}

bool TGeraetHostmode::FrischeDatenIrgendwo() const {
    for (int c = 1; c < kKanaele; ++c) {
        if (IstLinkKanal(c) && WartetAufBesuch(c)) {
            return true;
        }
    }
    return false;
}

bool TGeraetHostmode::FrischeDaten(int c) const {
    const std::shared_ptr<IVerbindung> connection = GetKanalVerbindung(c);
    if (!connection || connection->GetTransmitQueue().IsEmpty()) {
        return false;
    }
    const THostmodeLinkZustand* link = Lauf().LinkWennDa(c, connection);
    return link == nullptr || !link->sendetSchon;
}

bool TGeraetHostmode::WartetAufBesuch(int c) const {
    if (!FrischeDaten(c)) {
        return false;
    }
    const THostmodeLinkZustand* link = Lauf().LinkWennDa(c, GetKanalVerbindung(c));
    return link == nullptr || link->zurueckgehaltenIn != Lauf().zyklusNummer;
}

void TGeraetHostmode::Zwischendurch(int aktiv) {
    if (Lauf().zwischendurch) {
        return;
    }
    Lauf().zwischendurch = true;
    NachrichtenBehandeln();
    // Between two polls of a channel only the messages: a line's visit and a connect's report wait
    // for the next gap between two channels.
    for (int c = 1; aktiv < 0 && c < kKanaele; ++c) {
        if (!IstLinkKanal(c)) {
            continue;
        }
        const std::shared_ptr<IVerbindung> connection = GetKanalVerbindung(c);
        if (connection && WartetAufBesuch(c)) {
            // A line does not wait for the rest of a long round: its link gets its status visit here,
            // as in the status pass, and the round goes on where it stopped.
            if (IsTerminated()) {
                break;
            }
            KanalStatus(c, connection, false);
            if (FrischeDaten(c)) {
                Lauf().Link(c, connection).zurueckgehaltenIn = Lauf().zyklusNummer; // tried again at the pass
            }
            continue;
        }
        if (connection && connection->GetState() == 2) {
            // A connect the TNC took: its report is read now and then, not only when a round over
            // every channel reaches it. As in the status pass: the stop check only before a channel
            // that gets an exchange.
            const std::uint64_t jetzt = Clock().NowMs();
            std::uint64_t& zuletzt = Lauf().Link(c, connection).verbindetGefragt;
            if (zuletzt == 0 || jetzt - zuletzt >= kVerbindetFrageMs) {
                if (IsTerminated()) {
                    break;
                }
                zuletzt = jetzt;
                bool check = false;
                KanalLesen(c, kPollsKanal, check, std::nullopt, false);
            }
        }
    }
    Lauf().zwischendurch = false;
}

bool TGeraetHostmode::KanalLesen(int c, int polls, bool& check, const std::optional<std::string>& connectedTo,
                                 bool zwischendurch, int kurzNach) {
    int code = 0;
    std::string text;
    const bool verkehrVorher = Lauf().linkVerkehr;
    for (int i = 0; i < polls; ++i) {
        if (IsTerminated()) {
            return false;
        }
        if (zwischendurch && i > 0) {
            // A line typed or a reply made meanwhile: the round goes on to the status pass that sends
            // it, the rest is read next cycle.
            if (FrischeDatenIrgendwo()) {
                return true;
            }
            Zwischendurch(c);
        }
        // A line that went out meanwhile cuts the reading at once: its echo is on its way.
        if (kurzNach > 0 && Lauf().linkVerkehr && (i >= kurzNach || !verkehrVorher)) {
            return true; // the rest is read next cycle, after the links
        }
        if (!Befehl(c, true, code, text, "G")) {
            if (IsTransportStopped()) {
                return false; // the stop cut the poll short: the device is ending
            }
            DebOutObjFmt(KlassenName(), "Run", "Fehler beim Abfragen von Kanal %d (1)", c);
            if (!Resync()) {
                return false;
            }
            if (code == 0 || (code >= 3 && code <= 7)) {
                continue; // the reply may be incomplete: it is dropped
            }
        }
        if (!AntwortBehandeln(c, code, text, check, connectedTo)) {
            return false;
        }
    }
    return true; // every poll brought something: there may be more
}

bool TGeraetHostmode::AntwortBehandeln(int c, int code, const std::string& text, bool& fullCheck,
                                       const std::optional<std::string>& connectedTo) {
    constexpr std::int32_t kMonitorFrames = kMonitorSUFrames | kMonitorIFrames | kMonitorUIFrames;
    switch (code) {
    case 0:
        if (fullCheck) {
            FullCheckAbschliessen(c, connectedTo);
        }
        return false;
    case 3:
        fullCheck = false; // the link changes under the comparison
        DebOutObj(KlassenName(), "Run", "Verbindungsstatus: " + text);
        if (text.empty()) {
            Resync();
            return false;
        }
        LinkStatusBehandeln(c, text);
        return true;
    case 4:
        if ((Lauf().monitorFlags & kMonitorSUFrames) && MonitorKopfLesen(text)) {
            MonitorAnzeigen({});
        }
        return true;
    case 5:
        if (Lauf().monitorFlags & kMonitorFrames) {
            Lauf().headerPending = MonitorKopfLesen(text);
            if (Lauf().headerPending && Lauf().monitorFrame.kind == 1) {
                if (!(Lauf().monitorFlags & kMonitorIFrames)) {
                    Lauf().headerPending = false;
                } else if (!(Lauf().monitorFlags & kMonitorIInformation)) {
                    MonitorAnzeigen({});
                    Lauf().headerPending = false;
                }
            } else if (Lauf().headerPending && Lauf().monitorFrame.kind == 10 &&
                       !(Lauf().monitorFlags & kMonitorUIFrames)) {
                Lauf().headerPending = false;
            }
        }
        return true;
    case 6:
        if ((Lauf().monitorFlags & kMonitorFrames) && Lauf().headerPending) {
            MonitorAnzeigen(text);
            Lauf().headerPending = false;
        }
        return true;
    case 7:
        fullCheck = false;
        Lauf().linkVerkehr = true;
        DatenEmpfangen(c, text);
        return true;
    default:
        DebOutObjFmt(KlassenName(), "Run", "Fehler beim Abfragen von Kanal %d (2)", c);
        return Resync();
    }
}

void TGeraetHostmode::FullCheckAbschliessen(int c, const std::optional<std::string>& connectedTo) {
    const std::string tnc = connectedTo.value_or(std::string());
    if (const std::shared_ptr<IVerbindung> connection = GetKanalVerbindung(c)) {
        // A connect being set up has no report yet to compare with.
        if (connection->GetState() != 2 &&
            PfadNormalisiert(connection->Get_RealPath()) != PfadNormalisiert(tnc)) {
            DebOutObj(KlassenName(), "Run", "FULLCHECK: TNCKanalConnectedTo = " + tnc);
            DebOutObj(KlassenName(), "Run", "FULLCHECK: RealPath = " + connection->Get_RealPath());
            VerbindungBeenden(c, 1, true);
        }
    } else if (IstGetoetet(c)) {
        if (!connectedTo) {
            kanaele_.GetoetetSetzen(c, false); // the killed link is gone at last
        }
    } else if (!tnc.empty()) {
        DebOutObj(KlassenName(), "Run", "FULLCHECK: Verbindung aufgetaucht.");
        Verbunden(c, tnc, false);
    }
    if (const std::shared_ptr<IVerbindung> connection = GetKanalVerbindung(c)) {
        connection->SetFernsteuerung(true);
    }
}

void TGeraetHostmode::DatenEmpfangen(int c, const std::string& text) {
    if (IstGetoetet(c)) {
        DebOutObjFmt(KlassenName(), "Run", "Daten auf getrenntem Kanal %d verworfen.", c);
        return;
    }
    std::shared_ptr<IVerbindung> connection = GetKanalVerbindung(c);
    if (!connection || connection->GetState() == 2) {
        DebOutObj(KlassenName(), "Run", "WARNUNG: AX25-Daten ohne vs_connected");
        bool known = false;
        const std::optional<std::string> path = TNCKanalConnectedTo(c, known);
        Verbunden(c, path.value_or(std::string()), false);
        connection = GetKanalVerbindung(c);
    }
    if (!connection) {
        DebOutObj(KlassenName(), "Run", "Fehler bei EmpfangeText");
        return;
    }
    connection->EmpfangeText(text);
}

void TGeraetHostmode::MonitorAnzeigen(std::string_view information) {
    Lauf().monitorFrame.information = std::string(information);
    MonitorFrameZeigen(Lauf().monitorFrame);
}

void TGeraetHostmode::MonitorFrameZeigen(const TMonitorFrame& frame) {
    if (TKanaele* channels = TKanaele::Instance()) {
        channels->MonitorZeile(frame);
    }
}

std::optional<std::string> TGeraetHostmode::TNCKanalConnectedTo(int c, bool& known) {
    int code = 0;
    std::string text;
    known = Sende(c, true, code, text, "C") && code == 1;
    if (!known) {
        return std::nullopt;
    }
    return ConnectedToAus(text);
}

std::string TGeraetHostmode::GetConnectPath(std::string_view text) const {
    DebOutObj(KlassenName(), "GetConnectPath", "Eingabe: " + std::string(text));
    std::string path = ConnectPathAus(text);
    DebOutObj(KlassenName(), "GetConnectPath", "Ausgabe: " + path);
    return path;
}

void TGeraetHostmode::StatusDurchlauf() {
    THostmodeStatusDurchlauf(*this, Lauf()).Durchlauf();
}

void TGeraetHostmode::KanalStatus(int c, const std::shared_ptr<IVerbindung>& connection, bool refresh) {
    THostmodeStatusDurchlauf(*this, Lauf()).Besuch(c, connection, refresh);
}

} // namespace quarn
