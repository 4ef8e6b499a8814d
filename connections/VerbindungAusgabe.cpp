// The connection's output on its channel, and what it keeps while it has none: a link can come up, and
// its station talk, before the channel is attached. Kept output is shown, in order, when one is.
#include "connections/VerbindungU.h"

#include "foundation/DebOutU.h"

namespace quarn {

namespace {

constexpr std::string_view kClass = "TVerbindung";

} // namespace

std::shared_ptr<IKanalFuerVerbindung> TVerbindung::GetKanal() const {
    const Locker locker(lock_);
    return channel_;
}

void TVerbindung::SetKanal(std::shared_ptr<IKanalFuerVerbindung> channel) {
    if (released_.load() || !channel) {
        const Locker locker(lock_);
        channel_.reset();
        return;
    }
    bool announce = false;
    {
        const Locker locker(lock_);
        channel_ = channel;
        announce = announceDue_ && !announced_;
        announced_ = announced_ || announce;
        // Output that comes while the channel is told waits behind what was kept before.
        ++nachholen_;
    }
    // The channel is told without our lock: it may call back from its own lock.
    channel->SetVerbindung(shared_from_this());
    channel->StatusAktualisieren();
    if (announce) {
        AnnounceLink(*channel);
    }
    Nachholen(*channel);
}

void TVerbindung::Nachholen(IKanalFuerVerbindung& channel) {
    // Ends the replay also when the channel throws: later output must not be kept for ever.
    struct Ende {
        TVerbindung& connection;
        ~Ende() {
            const Locker locker(connection.lock_);
            --connection.nachholen_;
        }
    } const ende{*this};
    for (;;) {
        std::deque<TKanalAusgabe> ausgaben;
        {
            const Locker locker(lock_);
            if (vorrat_.Leer()) {
                return;
            }
            ausgaben = vorrat_.Nehmen();
        }
        for (const TKanalAusgabe& ausgabe : ausgaben) {
            ausgabe.Zeigen(channel);
        }
    }
}

std::shared_ptr<IKanalFuerVerbindung> TVerbindung::KanalOderBehalten(TKanalAusgabe::Art art,
                                                                     std::string_view text, int kind) {
    const Locker locker(lock_);
    if (channel_ && nachholen_ == 0 && vorrat_.Leer()) {
        return channel_;
    }
    if (!released_.load()) {
        vorrat_.Behalten(TKanalAusgabe{art, std::string(text), kind});
    }
    return nullptr;
}

std::shared_ptr<IKanalFuerVerbindung> TVerbindung::LinkAnnounceDue() {
    const Locker locker(lock_);
    announceDue_ = true;
    if (!channel_ || announced_) {
        return nullptr;
    }
    announced_ = true;
    return channel_;
}

void TVerbindung::AnnounceLink(IKanalFuerVerbindung& channel) const {
    if (IsRestored()) {
        channel.VerbindungGeaendert();
    } else {
        channel.Verbunden();
    }
}

int TVerbindung::ZeigeEmpfangen(std::string_view text) {
    const auto channel = KanalOderBehalten(TKanalAusgabe::Art::Empfangen, text);
    return channel ? channel->TextEmpfangen(text) : -1;
}

void TVerbindung::ZeigeEmpfangenWeiter(std::string_view text) {
    if (const auto channel = KanalOderBehalten(TKanalAusgabe::Art::Empfangen, text)) {
        channel->TextEmpfangenWeiter(text);
    }
}

int TVerbindung::LetzteEmpfangsZeile() {
    std::shared_ptr<IKanalFuerVerbindung> channel;
    {
        const Locker locker(lock_);
        if (nachholen_ == 0 && vorrat_.Leer()) {
            channel = channel_;
        }
    }
    return channel ? channel->LetzteEmpfangsZeile() : -1;
}

void TVerbindung::MarkiereLetzteEmpfangsZeile() {
    if (const auto channel = KanalOderBehalten(TKanalAusgabe::Art::Markierung)) {
        channel->MarkiereZeile(channel->LetzteEmpfangsZeile() - 1);
    }
}

void TVerbindung::ZeigeGesendet(std::string_view text) {
    if (const auto channel = KanalOderBehalten(TKanalAusgabe::Art::Gesendet, text)) {
        channel->TextGesendet(text);
    }
}

void TVerbindung::KanalNotify(std::string_view text, int kind) {
    if (const auto channel = KanalOderBehalten(TKanalAusgabe::Art::Notify, text, kind)) {
        channel->PromptAusgabe(text, kind);
    }
}

void TVerbindung::KanalPrompt(std::string_view text, int kind) {
    DebOutObj(kClass, "KanalPrompt", text);
    if (const auto channel = KanalOderBehalten(TKanalAusgabe::Art::Prompt, text, kind)) {
        channel->Prompt(text, kind);
    }
}

} // namespace quarn
