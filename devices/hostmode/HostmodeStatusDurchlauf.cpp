// The status pass of the host-mode loop: each link's "L", its Maxframe and FRACK now and then, and
// its queued text sent as information frames right behind the visit's "L" and "@B".
#include "devices/hostmode/HostmodeStatusDurchlauf.h"

#include "devices/hostmode/GeraetHostmodeU.h"
#include "devices/hostmode/HostmodeAbfrage.h"
#include "devices/hostmode/HostmodeLauf.h"
#include "devices/hostmode/HostmodeLinkStatus.h"
#include "devices/hostmode/HostmodeSendePlan.h"
#include "foundation/DebOutU.h"
#include "foundation/QueueU.h"
#include "platform/Clock.h"

#include <algorithm>
#include <thread>

namespace quarn {

THostmodeStatusDurchlauf::THostmodeStatusDurchlauf(TGeraetHostmode& geraet, THostmodeLauf& lauf)
    : geraet_(geraet), lauf_(lauf) {}

void THostmodeStatusDurchlauf::Durchlauf() {
    const std::uint64_t jetzt = Clock().NowMs();
    const bool refresh =
        !lauf_.statusZeitGesetzt || jetzt - lauf_.statusZeitMs >= TGeraetHostmode::kStatusIntervallMs;
    if (refresh) {
        lauf_.statusZeitMs = jetzt;
        lauf_.statusZeitGesetzt = true;
    }
    // The links' "L" tell anew whether frames are on their way.
    lauf_.linkVerkehr = false;
    // The stop check costs system calls: it is made only before a channel that gets traffic, so an
    // idle cycle does not ask it for each of the 256 entries.
    for (int c = 0; c < TGeraetHostmode::kKanaele; ++c) {
        if (c > lauf_.kanalAnzahl && c != lauf_.pactorKanal) {
            continue;
        }
        if (const std::shared_ptr<IVerbindung> connection = geraet_.GetKanalVerbindung(c)) {
            if (geraet_.IsTerminated()) {
                return;
            }
            Besuch(c, connection, refresh);
            geraet_.NachrichtenBehandeln();
            std::this_thread::yield();
        }
    }
}

int THostmodeStatusDurchlauf::Besuch(int c, const std::shared_ptr<IVerbindung>& connection, bool refresh) {
    int code = 0;
    std::string reply;
    if (!lauf_.austausch.Sende(c, true, code, reply, "L")) {
        return 0;
    }
    const std::optional<TLinkZaehler> zaehler = LZaehlerLesen(code, reply);
    if (!zaehler) {
        DebOutObjFmt(geraet_.KlassenName(), "Run", "Kanal %d: L-Antwort nicht lesbar (%d, \"%s\").", c, code,
                     reply.c_str());
        return 0;
    }
    // A kill on the GUI thread may have ended and released the link during the exchange.
    if (geraet_.GetKanalVerbindung(c) != connection) {
        return 0;
    }
    const std::shared_ptr<IStatus> status = connection->GetStatus();
    if (status) {
        status->SetLinkStatus(LinkStatusAusZustand(zaehler->zustand));
        status->SetOutstanding(connection->GetTransmitQueue().Count() + zaehler->ungesendet +
                               zaehler->unbestaetigt);
        status->SetTries(zaehler->versuche);
    }
    if (zaehler->meldungen != 0 || zaehler->empfangen != 0) {
        lauf_.mehrArbeit = true;
    }
    // Frames on their way or waiting to be read.
    const bool unterwegs = zaehler->ungesendet != 0 || zaehler->unbestaetigt != 0 ||
                           zaehler->empfangen != 0 || zaehler->meldungen != 0;
    if (unterwegs) {
        lauf_.linkVerkehr = true;
    }
    // The data first: Maxframe and FRACK are only shown, while a reply or an echo is waited for, so
    // after frames went out, while frames are on their way or wait to be read, or while a line waits
    // to go out, they wait for a quiet visit (for TGeraetHostmode::kStatusAufschubMs at most: a transfer does
    // not starve them).
    std::optional<std::uint64_t>& faellig = lauf_.Link(c, connection).ofFaelligSeit;
    if (refresh && !faellig) {
        faellig = Clock().NowMs();
    }
    const int gesendet = Senden(c, connection, *zaehler);
    if (gesendet < 0 || !faellig) {
        return std::max(gesendet, 0);
    }
    const bool verkehr = gesendet > 0 || unterwegs || !connection->GetTransmitQueue().IsEmpty();
    if (verkehr && Clock().NowMs() - *faellig < TGeraetHostmode::kStatusAufschubMs) {
        return gesendet;
    }
    MaxframeFrackLesen(c, connection);
    return gesendet;
}

void THostmodeStatusDurchlauf::MaxframeFrackLesen(int c, const std::shared_ptr<IVerbindung>& connection) {
    const auto nochDa = [&] { return geraet_.GetKanalVerbindung(c) == connection; };
    const std::shared_ptr<IStatus> status = connection->GetStatus();
    int code = 0;
    std::string reply;
    THostmodeLinkZustand& link = lauf_.Link(c, connection);
    bool& nurFrack = link.nurFrack;
    if (!nurFrack) {
        if (!lauf_.austausch.Sende(c, true, code, reply, "O")) {
            return;
        }
        if (const std::optional<int> maxframe = ZahlAusText(reply);
            status && code == 1 && maxframe && nochDa()) {
            status->SetMaxframe(*maxframe);
        }
        if (!connection->GetTransmitQueue().IsEmpty()) {
            nurFrack = true; // a line came meanwhile: it goes first, FRACK at the next visit
            return;
        }
    }
    nurFrack = false;
    link.ofFaelligSeit.reset();
    if (!lauf_.austausch.Sende(c, true, code, reply, "F")) {
        return;
    }
    if (const std::optional<int> frack = ZahlAusText(reply); status && code == 1 && frack && nochDa()) {
        status->SetFrack(FrackAusAntwort(*frack, lauf_.frackSkaliert));
    }
}

int THostmodeStatusDurchlauf::Senden(int c, const std::shared_ptr<IVerbindung>& connection,
                                     TLinkZaehler zaehler) {
    // What is still queued after this visit is the rest of a transfer; data held back because the TNC
    // had something for us stays fresh, to go out at the next chance.
    struct Merken {
        bool& flag;
        const TStringQueue& queue;
        bool frisch = false;
        ~Merken() { flag = !frisch && !queue.IsEmpty(); }
    } merken{lauf_.Link(c, connection).sendetSchon, connection->GetTransmitQueue()};
    const TStringQueue& queue = connection->GetTransmitQueue();
    const bool fensterOffen = Fenster(zaehler) >= 1;
    if (queue.IsEmpty() || !fensterOffen) {
        return 0;
    }
    int code = 0;
    std::string reply;
    if (!SendePlan(zaehler, queue.IsEmpty()).bufferFragen) {
        // What the TNC holds for us is read now, so a reply does not wait behind a peer that keeps
        // sending; then the counts are asked afresh before anything goes out.
        bool check = false;
        THostmodeAbfrage(geraet_, lauf_)
            .KanalLesen(c, std::min(zaehler.meldungen + zaehler.empfangen, TGeraetHostmode::kPollsEntleeren),
                        check, std::nullopt, false);
        if (geraet_.GetKanalVerbindung(c) != connection ||
            !lauf_.austausch.Sende(c, true, code, reply, "L")) {
            return -1;
        }
        const std::optional<TLinkZaehler> neu = LZaehlerLesen(code, reply);
        if (!neu || !SendePlan(*neu, queue.IsEmpty()).bufferFragen) {
            lauf_.mehrArbeit = true;
            merken.frisch = true;
            return 0;
        }
        zaehler = *neu;
    }
    if (!lauf_.austausch.Sende(c, true, code, reply, "@B")) {
        return -1;
    }
    const TSendePlan plan = SendePlan(zaehler, queue.IsEmpty(), TBufferAntwort{code, reply});
    int gesendet = 0;
    if (plan.frames > 0 && geraet_.GetKanalVerbindung(c) == connection) {
        gesendet = DatenSenden(c, connection, plan.frames);
    }
    return geraet_.GetKanalVerbindung(c) == connection ? gesendet : -1;
}

int THostmodeStatusDurchlauf::DatenSenden(int c, const std::shared_ptr<IVerbindung>& connection, int window) {
    TStringQueue& queue = connection->GetTransmitQueue();
    int code = 0;
    std::string reply;
    int gesendet = 0;
    while (window >= 1 && !queue.IsEmpty()) {
        // One frame carries 256 bytes: the rest stays at the head of the queue.
        const std::string head = queue.PeekChars(TGeraetHostmode::kMaxText);
        if (head.empty()) {
            queue.PopString();
            continue;
        }
        if (!InformationSenden(c, head, code, reply)) {
            return gesendet;
        }
        const TNachSenden folge = NachSenden(code);
        if (folge != TNachSenden::Weiter) {
            DebOutObj(geraet_.KlassenName(), "Run", "Senden: Fehler = " + reply);
            if (folge == TNachSenden::ResyncStopp) {
                lauf_.austausch.Resync();
            }
            return gesendet;
        }
        queue.PopChars(TGeraetHostmode::kMaxText);
        --window;
        ++gesendet;
        // The echo or the acknowledgement is on its way: the loop does not pause for it.
        lauf_.mehrArbeit = true;
        lauf_.linkVerkehr = true;
        // No thread message here: a connect's or a disconnect's commands between "@B" and the last frame
        // it allows would send the rest on counts that no longer hold. They wait for the visit's end.
    }
    return gesendet;
}

bool THostmodeStatusDurchlauf::InformationSenden(int c, std::string_view data, int& code,
                                                 std::string& reply) {
    while (!lauf_.austausch.Befehl(c, false, code, reply, data)) {
        // A frame that went out in full reached the TNC, and only its reply was lost. The TNC's counts
        // cannot tell that apart: an acknowledgement during the resynchronisation lowers them by as much
        // as the frame raised them. Sent again, the frame would reach the other station twice; taken as
        // sent, it is lost only by a TNC that lost its state with it, and its link then ends anyway.
        const bool ganz = lauf_.austausch.RahmenGanzGeschrieben();
        if (geraet_.IsTransportStopped() || !lauf_.austausch.Resync()) {
            return false;
        }
        if (ganz) {
            DebOutObjFmt(geraet_.KlassenName(), "Run",
                         "Kanal %d: Frame ohne Antwort angenommen, nicht wiederholt.", c);
            code = 0;
            reply.clear();
            return true;
        }
    }
    return true;
}

} // namespace quarn
