// The status pass of the host-mode loop: each link's "L", its Maxframe and FRACK now and then, and
// its queued text sent as information frames right behind the pass's "L" and "@B".
#include "devices/hostmode/GeraetHostmodeU.h"
#include "devices/hostmode/HostmodeLauf.h"
#include "devices/hostmode/HostmodeLinkStatus.h"
#include "devices/hostmode/HostmodeSendePlan.h"
#include "foundation/DebOutU.h"
#include "foundation/QueueU.h"
#include "platform/Clock.h"

#include <algorithm>
#include <thread>

namespace quarn {

void TGeraetHostmode::StatusDurchlauf() {
    const std::uint64_t jetzt = Clock().NowMs();
    const bool refresh = !Lauf().statusZeitGesetzt || jetzt - Lauf().statusZeitMs >= kStatusIntervallMs;
    if (refresh) {
        Lauf().statusZeitMs = jetzt;
        Lauf().statusZeitGesetzt = true;
    }
    // The links' "L" tell anew whether frames are on their way.
    Lauf().linkVerkehr = false;
    // The stop check costs system calls: it is made only before a channel that gets traffic, so an
    // idle cycle does not ask it for each of the 256 entries.
    for (int c = 0; c < kKanaele; ++c) {
        if (c > Lauf().kanalAnzahl && c != Lauf().pactorKanal) {
            continue;
        }
        if (const std::shared_ptr<IVerbindung> connection = GetKanalVerbindung(c)) {
            if (IsTerminated()) {
                return;
            }
            KanalStatus(c, connection, refresh);
            NachrichtenBehandeln();
            std::this_thread::yield();
        }
    }
}

void TGeraetHostmode::KanalStatus(int c, const std::shared_ptr<IVerbindung>& connection, bool refresh) {
    int code = 0;
    std::string reply;
    if (!Sende(c, true, code, reply, "L")) {
        return;
    }
    const std::optional<TLinkZaehler> zaehler = LZaehlerLesen(code, reply);
    if (!zaehler) {
        DebOutObjFmt(KlassenName(), "Run", "Kanal %d: L-Antwort nicht lesbar (%d, \"%s\").", c, code,
                     reply.c_str());
        return;
    }
    // A kill on the GUI thread may have ended and released the link during the exchange.
    if (GetKanalVerbindung(c) != connection) {
        return;
    }
    const std::shared_ptr<IStatus> status = connection->GetStatus();
    if (status) {
        status->SetLinkStatus(LinkStatusAusZustand(zaehler->zustand));
        status->SetOutstanding(connection->GetTransmitQueue().Count() + zaehler->ungesendet +
                               zaehler->unbestaetigt);
        status->SetTries(zaehler->versuche);
    }
    if (zaehler->meldungen != 0 || zaehler->empfangen != 0) {
        Lauf().mehrArbeit = true;
    }
    // Frames on their way or waiting to be read.
    const bool unterwegs = zaehler->ungesendet != 0 || zaehler->unbestaetigt != 0 ||
                           zaehler->empfangen != 0 || zaehler->meldungen != 0;
    if (unterwegs) {
        Lauf().linkVerkehr = true;
    }
    // The data first: Maxframe and FRACK are only shown, while a reply or an echo is waited for, so
    // after frames went out, while frames are on their way or wait to be read, or while a line waits
    // to go out, they wait for a quiet visit (for kStatusAufschubMs at most: a transfer does not
    // starve them).
    std::optional<std::uint64_t>& faellig = Lauf().Link(c, connection).ofFaelligSeit;
    if (refresh && !faellig) {
        faellig = Clock().NowMs();
    }
    const int gesendet = KanalSenden(c, connection, *zaehler);
    if (gesendet < 0 || !faellig) {
        return;
    }
    const bool verkehr = gesendet > 0 || unterwegs || !connection->GetTransmitQueue().IsEmpty();
    if (verkehr && Clock().NowMs() - *faellig < kStatusAufschubMs) {
        return;
    }
    MaxframeFrackLesen(c, connection);
}

void TGeraetHostmode::MaxframeFrackLesen(int c, const std::shared_ptr<IVerbindung>& connection) {
    const auto nochDa = [&] { return GetKanalVerbindung(c) == connection; };
    const std::shared_ptr<IStatus> status = connection->GetStatus();
    int code = 0;
    std::string reply;
    THostmodeLinkZustand& link = Lauf().Link(c, connection);
    bool& nurFrack = link.nurFrack;
    if (!nurFrack) {
        if (!Sende(c, true, code, reply, "O")) {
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
    if (!Sende(c, true, code, reply, "F")) {
        return;
    }
    if (const std::optional<int> frack = ZahlAusText(reply); status && code == 1 && frack && nochDa()) {
        status->SetFrack(FrackAusAntwort(*frack, Lauf().frackSkaliert));
    }
}

int TGeraetHostmode::KanalSenden(int c, const std::shared_ptr<IVerbindung>& connection,
                                 TLinkZaehler zaehler) {
    // What is still queued after this visit is the rest of a transfer; data held back because the TNC
    // had something for us stays fresh, to go out at the next chance.
    struct Merken {
        bool& flag;
        const TStringQueue& queue;
        bool frisch = false;
        ~Merken() { flag = !frisch && !queue.IsEmpty(); }
    } merken{Lauf().Link(c, connection).sendetSchon, connection->GetTransmitQueue()};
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
        KanalLesen(c, std::min(zaehler.meldungen + zaehler.empfangen, kPollsEntleeren), check, std::nullopt,
                   false);
        if (GetKanalVerbindung(c) != connection || !Sende(c, true, code, reply, "L")) {
            return -1;
        }
        const std::optional<TLinkZaehler> neu = LZaehlerLesen(code, reply);
        if (!neu || !SendePlan(*neu, queue.IsEmpty()).bufferFragen) {
            Lauf().mehrArbeit = true;
            merken.frisch = true;
            return 0;
        }
        zaehler = *neu;
    }
    if (!Sende(c, true, code, reply, "@B")) {
        return -1;
    }
    const TSendePlan plan = SendePlan(zaehler, queue.IsEmpty(), TBufferAntwort{code, reply});
    int gesendet = 0;
    if (plan.frames > 0 && GetKanalVerbindung(c) == connection) {
        gesendet = DatenSenden(c, connection, plan.frames);
    }
    return GetKanalVerbindung(c) == connection ? gesendet : -1;
}

int TGeraetHostmode::DatenSenden(int c, const std::shared_ptr<IVerbindung>& connection, int window) {
    TStringQueue& queue = connection->GetTransmitQueue();
    int code = 0;
    std::string reply;
    int gesendet = 0;
    while (window >= 1 && !queue.IsEmpty()) {
        // One frame carries 256 bytes: the rest stays at the head of the queue.
        const std::string head = queue.PeekChars(kMaxText);
        if (head.empty()) {
            queue.PopString();
            continue;
        }
        if (!InformationSenden(c, head, code, reply)) {
            return gesendet;
        }
        const TNachSenden folge = NachSenden(code);
        if (folge != TNachSenden::Weiter) {
            DebOutObj(KlassenName(), "Run", "Senden: Fehler = " + reply);
            if (folge == TNachSenden::ResyncStopp) {
                Resync();
            }
            return gesendet;
        }
        queue.PopChars(kMaxText);
        --window;
        ++gesendet;
        // The echo or the acknowledgement is on its way: the loop does not pause for it.
        Lauf().mehrArbeit = true;
        Lauf().linkVerkehr = true;
        // No thread message here: a connect's or a disconnect's commands between "@B" and the last frame
        // it allows would send the rest on counts that no longer hold. They wait for the visit's end.
    }
    return gesendet;
}

bool TGeraetHostmode::InformationSenden(int c, std::string_view data, int& code, std::string& reply) {
    while (!Befehl(c, false, code, reply, data)) {
        // A frame that went out in full reached the TNC, and only its reply was lost. The TNC's counts
        // cannot tell that apart: an acknowledgement during the resynchronisation lowers them by as much
        // as the frame raised them. Sent again, the frame would reach the other station twice; taken as
        // sent, it is lost only by a TNC that lost its state with it, and its link then ends anyway.
        const bool ganz = Austausch().RahmenGanzGeschrieben();
        if (IsTransportStopped() || !Resync()) {
            return false;
        }
        if (ganz) {
            DebOutObjFmt(KlassenName(), "Run", "Kanal %d: Frame ohne Antwort angenommen, nicht wiederholt.",
                         c);
            code = 0;
            reply.clear();
            return true;
        }
    }
    return true;
}

} // namespace quarn
