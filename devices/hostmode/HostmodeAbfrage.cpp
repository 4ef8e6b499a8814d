// The poll round of the host-mode loop (step 4): "G" on every channel of the poll list, each reply
// handled by its code, the full check's comparison with the TNC's "C", and what is served in the gaps
// between two channels: the thread messages, a waiting line's status visit, a connect's report.
#include "devices/hostmode/HostmodeAbfrage.h"

#include "devices/hostmode/GeraetHostmodeU.h"
#include "devices/hostmode/HostmodeLauf.h"
#include "devices/hostmode/HostmodeLinkStatus.h"
#include "devices/hostmode/HostmodeStatusDurchlauf.h"
#include "foundation/DebOutU.h"
#include "foundation/QueueU.h"
#include "platform/Clock.h"

#include <algorithm>
#include <thread>

namespace quarn {

namespace {

constexpr int kLetzterKanal = 255;

} // namespace

THostmodeAbfrage::THostmodeAbfrage(TGeraetHostmode& geraet, THostmodeLauf& lauf)
    : geraet_(geraet), lauf_(lauf) {}

bool THostmodeAbfrage::Runde(bool fullCheck) {
    std::vector<int> liste;
    if (lauf_.extended && !fullCheck) {
        int code = 0;
        std::string reply;
        if (!lauf_.austausch.Sende(kLetzterKanal, true, code, reply, "G")) {
            DebOutObj(geraet_.KlassenName(), "Run", "Terminated, break. (1)");
            return false;
        }
        for (const char byte : reply) {
            liste.push_back(static_cast<std::uint8_t>(byte) - 1);
        }
        // Whatever was pending may have grown while it was read: the next cycle asks again at once.
        lauf_.mehrArbeit = !liste.empty();
        // Every frame on the air makes monitor reports: a link's data goes before them.
        std::stable_partition(liste.begin(), liste.end(), [](int c) { return c != 0; });
        if (liste.empty() || liste.back() != 0) {
            lauf_.monitorGekuerztSeit.reset(); // nothing waits there: no report was put off
        }
        Zwischendurch(-1);
    } else {
        liste = PollListe(fullCheck);
    }
    for (const int c : liste) {
        if (geraet_.IsTerminated()) {
            return false;
        }
        if (c >= 0 && c < TGeraetHostmode::kKanaele && KanalAbfragen(c, fullCheck)) {
            lauf_.mehrArbeit = true;
        }
        Zwischendurch(-1);
        std::this_thread::yield();
    }
    return !geraet_.IsTerminated();
}

std::vector<int> THostmodeAbfrage::PollListe(bool fullCheck) {
    // The extended poll names the channels with something pending; its full check asks every link.
    // The monitor's channel 0 comes last, so that a link's data does not wait behind its reports.
    std::vector<int> liste;
    for (int c = 1; c <= lauf_.kanalAnzahl; ++c) {
        liste.push_back(c);
    }
    if (lauf_.pactorKanal > lauf_.kanalAnzahl) {
        liste.push_back(lauf_.pactorKanal);
    }
    if (!lauf_.extended) {
        liste.push_back(0);
    }
    return liste;
}

bool THostmodeAbfrage::KanalAbfragen(int c, bool fullCheck) {
    int code = 0;
    std::string text;
    if (c > lauf_.kanalAnzahl && !geraet_.IstLinkKanal(c)) {
        // Not a channel the device serves: what waits there is read away.
        for (int i = 0; i < TGeraetHostmode::kPollsKanal; ++i) {
            if (!lauf_.austausch.Sende(c, true, code, text, "G")) {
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
        connectedTo = geraet_.TNCKanalConnectedTo(c, known);
        check = known;
    }
    return KanalLesen(c, TGeraetHostmode::kPollsKanal, check, connectedTo, true);
}

bool THostmodeAbfrage::MonitorLesen() {
    // Each frame of a link makes two or three reports here: read in full, they would hold its echo for
    // a round of exchanges. Cut short, the rest comes next cycle, right after the links. Reports put
    // off for kMonitorAufschubMs by a link that keeps sending get a full read, which only a line going
    // out meanwhile cuts short, and which waits for a cycle without a line sent in its round (the
    // line's echo comes first); a read that began with the links quiet was their chance.
    const std::uint64_t jetzt = Clock().NowMs();
    const bool ruhig = !lauf_.linkVerkehr;
    const bool voll = !ruhig && lauf_.monitorGekuerztSeit && lauf_.zeileGesendetIn != lauf_.zyklusNummer &&
                      jetzt - *lauf_.monitorGekuerztSeit >= TGeraetHostmode::kMonitorAufschubMs;
    if (voll) {
        lauf_.linkVerkehr = false;
    }
    bool check = false;
    const bool mehr = KanalLesen(0, TGeraetHostmode::kPollsKanal0, check, std::nullopt, true,
                                 TGeraetHostmode::kPollsMonitorAnteil);
    const bool gekuerzt = mehr && lauf_.linkVerkehr;
    if (!mehr || ruhig || (voll && !gekuerzt)) {
        lauf_.monitorGekuerztSeit.reset();
    } else if (!lauf_.monitorGekuerztSeit) {
        lauf_.monitorGekuerztSeit = jetzt;
    }
    return mehr;
}

bool THostmodeAbfrage::FrischeDatenIrgendwo() const {
    for (int c = 1; c < TGeraetHostmode::kKanaele; ++c) {
        if (geraet_.IstLinkKanal(c) && WartetAufBesuch(c)) {
            return true;
        }
    }
    return false;
}

bool THostmodeAbfrage::FrischeDaten(int c) const {
    const std::shared_ptr<IVerbindung> connection = geraet_.GetKanalVerbindung(c);
    if (!connection || connection->GetTransmitQueue().IsEmpty()) {
        return false;
    }
    const THostmodeLinkZustand* link = lauf_.LinkWennDa(c, connection);
    return link == nullptr || !link->sendetSchon;
}

bool THostmodeAbfrage::WartetAufBesuch(int c) const {
    if (!FrischeDaten(c)) {
        return false;
    }
    const THostmodeLinkZustand* link = lauf_.LinkWennDa(c, geraet_.GetKanalVerbindung(c));
    return link == nullptr || link->zurueckgehaltenIn != lauf_.zyklusNummer;
}

void THostmodeAbfrage::Zwischendurch(int aktiv) {
    if (lauf_.zwischendurch) {
        return;
    }
    lauf_.zwischendurch = true;
    geraet_.NachrichtenBehandeln();
    // Between two polls of a channel only the messages: a line's visit and a connect's report wait
    // for the next gap between two channels.
    for (int c = 1; aktiv < 0 && c < TGeraetHostmode::kKanaele; ++c) {
        if (!geraet_.IstLinkKanal(c)) {
            continue;
        }
        const std::shared_ptr<IVerbindung> connection = geraet_.GetKanalVerbindung(c);
        if (connection && WartetAufBesuch(c)) {
            // A line does not wait for the rest of a long round: its link gets its status visit here,
            // as in the status pass, and the round goes on where it stopped.
            if (geraet_.IsTerminated()) {
                break;
            }
            if (THostmodeStatusDurchlauf(geraet_, lauf_).Besuch(c, connection, false) > 0) {
                lauf_.zeileGesendetIn = lauf_.zyklusNummer;
            }
            if (FrischeDaten(c)) {
                lauf_.Link(c, connection).zurueckgehaltenIn = lauf_.zyklusNummer; // tried again at the pass
            }
            continue;
        }
        if (connection && connection->GetState() == 2) {
            // A connect the TNC took: its report is read now and then, not only when a round over
            // every channel reaches it. As in the status pass: the stop check only before a channel
            // that gets an exchange.
            const std::uint64_t jetzt = Clock().NowMs();
            std::uint64_t& zuletzt = lauf_.Link(c, connection).verbindetGefragt;
            if (zuletzt == 0 || jetzt - zuletzt >= TGeraetHostmode::kVerbindetFrageMs) {
                if (geraet_.IsTerminated()) {
                    break;
                }
                zuletzt = jetzt;
                bool check = false;
                KanalLesen(c, TGeraetHostmode::kPollsKanal, check, std::nullopt, false);
            }
        }
    }
    lauf_.zwischendurch = false;
}

bool THostmodeAbfrage::KanalLesen(int c, int polls, bool& check,
                                  const std::optional<std::string>& connectedTo, bool zwischendurch,
                                  int kurzNach) {
    int code = 0;
    std::string text;
    const bool verkehrVorher = lauf_.linkVerkehr;
    for (int i = 0; i < polls; ++i) {
        if (geraet_.IsTerminated()) {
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
        if (kurzNach > 0 && lauf_.linkVerkehr && (i >= kurzNach || !verkehrVorher)) {
            return true; // the rest is read next cycle, after the links
        }
        if (!lauf_.austausch.Befehl(c, true, code, text, "G")) {
            if (geraet_.IsTransportStopped()) {
                return false; // the stop cut the poll short: the device is ending
            }
            DebOutObjFmt(geraet_.KlassenName(), "Run", "Fehler beim Abfragen von Kanal %d (1)", c);
            if (!lauf_.austausch.Resync()) {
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

bool THostmodeAbfrage::AntwortBehandeln(int c, int code, const std::string& text, bool& fullCheck,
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
        DebOutObj(geraet_.KlassenName(), "Run", "Verbindungsstatus: " + text);
        if (text.empty()) {
            lauf_.austausch.Resync();
            return false;
        }
        geraet_.LinkStatusBehandeln(c, text);
        return true;
    case 4:
        if ((lauf_.monitorFlags & kMonitorSUFrames) && geraet_.MonitorKopfLesen(text)) {
            MonitorAnzeigen({});
        }
        return true;
    case 5:
        if (lauf_.monitorFlags & kMonitorFrames) {
            lauf_.headerPending = geraet_.MonitorKopfLesen(text);
            if (lauf_.headerPending && lauf_.monitorFrame.kind == 1) {
                if (!(lauf_.monitorFlags & kMonitorIFrames)) {
                    lauf_.headerPending = false;
                } else if (!(lauf_.monitorFlags & kMonitorIInformation)) {
                    MonitorAnzeigen({});
                    lauf_.headerPending = false;
                }
            } else if (lauf_.headerPending && lauf_.monitorFrame.kind == 10 &&
                       !(lauf_.monitorFlags & kMonitorUIFrames)) {
                lauf_.headerPending = false;
            }
        }
        return true;
    case 6:
        if ((lauf_.monitorFlags & kMonitorFrames) && lauf_.headerPending) {
            MonitorAnzeigen(text);
            lauf_.headerPending = false;
        }
        return true;
    case 7:
        fullCheck = false;
        lauf_.linkVerkehr = true;
        DatenEmpfangen(c, text);
        return true;
    default:
        DebOutObjFmt(geraet_.KlassenName(), "Run", "Fehler beim Abfragen von Kanal %d (2)", c);
        return lauf_.austausch.Resync();
    }
}

void THostmodeAbfrage::FullCheckAbschliessen(int c, const std::optional<std::string>& connectedTo) {
    const std::string tnc = connectedTo.value_or(std::string());
    if (const std::shared_ptr<IVerbindung> connection = geraet_.GetKanalVerbindung(c)) {
        // A connect being set up has no report yet to compare with.
        if (connection->GetState() != 2 &&
            PfadNormalisiert(connection->Get_RealPath()) != PfadNormalisiert(tnc)) {
            DebOutObj(geraet_.KlassenName(), "Run", "FULLCHECK: TNCKanalConnectedTo = " + tnc);
            DebOutObj(geraet_.KlassenName(), "Run", "FULLCHECK: RealPath = " + connection->Get_RealPath());
            geraet_.VerbindungBeenden(c, 1, true);
        }
    } else if (geraet_.IstGetoetet(c)) {
        if (!connectedTo) {
            geraet_.kanaele_.GetoetetSetzen(c, false); // the killed link is gone at last
        }
    } else if (!tnc.empty()) {
        DebOutObj(geraet_.KlassenName(), "Run", "FULLCHECK: Verbindung aufgetaucht.");
        geraet_.Verbunden(c, tnc, false);
    }
    if (const std::shared_ptr<IVerbindung> connection = geraet_.GetKanalVerbindung(c)) {
        connection->SetFernsteuerung(true);
    }
}

void THostmodeAbfrage::DatenEmpfangen(int c, const std::string& text) {
    if (geraet_.IstGetoetet(c)) {
        DebOutObjFmt(geraet_.KlassenName(), "Run", "Daten auf getrenntem Kanal %d verworfen.", c);
        return;
    }
    std::shared_ptr<IVerbindung> connection = geraet_.GetKanalVerbindung(c);
    if (!connection || connection->GetState() == 2) {
        DebOutObj(geraet_.KlassenName(), "Run", "WARNUNG: AX25-Daten ohne vs_connected");
        bool known = false;
        const std::optional<std::string> path = geraet_.TNCKanalConnectedTo(c, known);
        geraet_.Verbunden(c, path.value_or(std::string()), false);
        connection = geraet_.GetKanalVerbindung(c);
    }
    if (!connection) {
        DebOutObj(geraet_.KlassenName(), "Run", "Fehler bei EmpfangeText");
        return;
    }
    connection->EmpfangeText(text);
}

void THostmodeAbfrage::MonitorAnzeigen(std::string_view information) {
    lauf_.monitorFrame.information = std::string(information);
    geraet_.MonitorFrameZeigen(lauf_.monitorFrame);
}

} // namespace quarn
