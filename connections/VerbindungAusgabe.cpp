// The connection's output on its channel. All of it, and attaching and detaching the channel, goes
// through one ordered queue (TKanalFolge): what comes while no channel is attached is kept and shown,
// in order, when one is.
#include "connections/VerbindungU.h"

#include "foundation/DebOutU.h"

namespace quarn {

namespace {

constexpr std::string_view kClass = "TVerbindung";

TKanalAusgabe Ausgabe(TKanalAusgabe::Art art, std::string_view text = {}, int kind = 0) {
    return TKanalAusgabe{art, std::string(text), kind};
}

} // namespace

std::shared_ptr<IKanalFuerVerbindung> TVerbindung::GetKanal() const {
    const Locker locker(lock_);
    return channel_;
}

void TVerbindung::SetKanal(std::shared_ptr<IKanalFuerVerbindung> channel) {
    // A released connection or a null channel detaches. The stored channel is cleared first, and
    // then the queue switches to none with no farewell call.
    if (released_.load() || !channel) {
        {
            const Locker locker(lock_);
            channel_.reset();
        }
        folge_.Wechseln(nullptr);
        return;
    }
    {
        const Locker locker(lock_);
        channel_ = channel;
    }
    // The greeting holds only a weak reference, so a queued switch does not keep the connection
    // alive. If the connection is gone, the new channel is still told to refresh its status.
    folge_.Wechseln(channel, {}, [weak = weak_from_this()](IKanalFuerVerbindung& neu) {
        if (const std::shared_ptr<TVerbindung> self = weak.lock()) {
            neu.SetVerbindung(self);
        }
        neu.StatusAktualisieren();
    });
}

void TVerbindung::KanalAbkoppeln(std::optional<int> reason) {
    // The reason is copied into the farewell. Without one, the old channel is not told Getrennt
    // and is only unlinked.
    folge_.Wechseln(nullptr, [reason](IKanalFuerVerbindung& alter) {
        if (reason) {
            alter.Getrennt(*reason);
        }
        alter.SetVerbindung(nullptr);
    });
}

void TVerbindung::LinkUp() {
    folge_.Ankuendigen([this](IKanalFuerVerbindung& channel) { AnnounceLink(channel); });
}

void TVerbindung::AnnounceLink(IKanalFuerVerbindung& channel) const {
    // A restored connection is reported as changed rather than as newly connected.
    if (IsRestored()) {
        channel.VerbindungGeaendert();
    } else {
        channel.Verbunden();
    }
}

int TVerbindung::ZeigeEmpfangen(std::string_view text) {
    // Waits for the answer when this thread shows the text. The result is -1 when the text was
    // queued for another thread or kept.
    return folge_.Zeigen(Ausgabe(TKanalAusgabe::Art::Empfangen, text), true);
}

void TVerbindung::ZeigeEmpfangenWeiter(std::string_view text) {
    folge_.Zeigen(Ausgabe(TKanalAusgabe::Art::Empfangen, text));
}

int TVerbindung::LetzteEmpfangsZeile() {
    // Zeile shows nothing. It only fetches the row, in order after everything handed in before it.
    return folge_.Zeigen(Ausgabe(TKanalAusgabe::Art::Zeile), true);
}

void TVerbindung::MarkiereLetzteEmpfangsZeile() {
    folge_.Zeigen(Ausgabe(TKanalAusgabe::Art::Markierung));
}

void TVerbindung::ZeigeGesendet(std::string_view text) {
    folge_.Zeigen(Ausgabe(TKanalAusgabe::Art::Gesendet, text));
}

void TVerbindung::KanalNotify(std::string_view text, int kind) {
    folge_.Zeigen(Ausgabe(TKanalAusgabe::Art::Notify, text, kind));
}

void TVerbindung::KanalPrompt(std::string_view text, int kind) {
    DebOutObj(kClass, "KanalPrompt", text);
    folge_.Zeigen(Ausgabe(TKanalAusgabe::Art::Prompt, text, kind));
}

} // namespace quarn
