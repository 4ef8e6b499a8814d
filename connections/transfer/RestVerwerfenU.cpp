/*
 * Runs the dropping of a broken-off reception's rest as a connection handler. Init gives the held
 * rest to Anfang, and ReceiveData feeds each received piece to Stueck. A timer calls PauseSehen
 * every 500 ms and ends the dropping after kPauseMs of silence, through Pause. Once any of these
 * ends it, ende_ keeps later pieces and ticks from doing anything.
 */
#include "connections/transfer/RestVerwerfenU.h"

#include "foundation/DebOutU.h"
#include "foundation/QueueU.h"
#include "platform/Clock.h"

namespace quarn {

namespace {

constexpr std::string_view kKlasse = "TRestVerwerfen";
// How often the pause is looked for.
constexpr std::uint32_t kBlickMs = 500;

} // namespace

TRestVerwerfen::TRestVerwerfen(std::shared_ptr<TVerbindungAbstract> owner,
                               std::shared_ptr<IVerbindungFuerModul> connection, std::string art,
                               std::uint64_t letztesStueckMs)
    : TVerbindungAbstract(std::move(owner), std::move(connection)), art_(std::move(art)),
      letztesStueckMs_(letztesStueckMs) {}

std::string TRestVerwerfen::Meldung(std::string_view art, std::int64_t bytes) {
    return std::string(art) + "-Empfang: " + std::to_string(bytes) +
           " Bytes der abgebrochenen Datei verworfen.";
}

void TRestVerwerfen::Init() {
    SetUseEvent(5, true);
    SetUseEvent(6, true);
    SetActive(true);
    // When the held rest alone ends the dropping, the timer is never started.
    if (Anfang()) {
        ende_ = true;
        Finish();
        return;
    }
    timer_.Start(kBlickMs, [this] { PauseSehen(); });
    // Whatever waits in the receive queue came while the reception ran: it is looked at first.
    if (Verbindung()->GetReceiveQueue().IsEmpty()) {
        PauseSehen();
    }
}

void TRestVerwerfen::ReceiveData() {
    TStringQueue& received = Verbindung()->GetReceiveQueue();
    while (!ende_ && !received.IsEmpty()) {
        // Taken before the piece leaves the queue: a queue seen empty has its time.
        letztesStueckMs_ = Clock().NowMs();
        const std::string piece = received.PopString();
        if (Stueck(piece)) {
            ende_ = true;
            Finish();
        }
    }
}

void TRestVerwerfen::SendData() {
    TStringQueue& typed = Verbindung()->GetTypedTextQueue();
    if (!typed.IsEmpty()) {
        // One typed line goes out per call.
        Verbindung()->GetTransmitQueue().PushString(typed.PopLine());
    }
}

void TRestVerwerfen::PauseSehen() {
    // Example: with the last piece at 10000 ms and now at 14000 ms, 4000 is less than 5000 and the
    // dropping goes on.
    if (ende_ || Clock().NowMs() - letztesStueckMs_ < kPauseMs) {
        return;
    }
    DebOutObj(kKlasse, "PauseSehen", "Der Sender schweigt.");
    Pause();
    ende_ = true;
    Finish();
}

void TRestVerwerfen::Zurueck(std::string_view text) {
    if (!text.empty()) {
        // Each call goes before everything already queued, so a caller that returns two pieces
        // pushes the later one first.
        Verbindung()->GetReceiveQueue().PushFrontString(text);
    }
}

void TRestVerwerfen::Terminated(int reason) {
    timer_.Stop();
    DebOutObjFmt(kKlasse, "Terminated", "%lld Bytes verworfen", static_cast<long long>(verworfen_));
    // The line appears only when some bytes were dropped and the connection still exists.
    if (const auto& connection = Verbindung(); connection && verworfen_ > 0) {
        connection->KanalPrompt(Meldung(art_, verworfen_), kPromptSystem);
    }
    TVerbindungAbstract::Terminated(reason);
}

} // namespace quarn
