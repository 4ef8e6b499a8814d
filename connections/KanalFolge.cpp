#include "connections/KanalFolge.h"

#include "foundation/InterfacesU.h"
#include "foundation/SynchronizeU.h"

#include <utility>

namespace quarn {
namespace {

// Serialises work for one channel: any thread hands in a step, and the first thread that finds no
// step running becomes the runner and works off the queue, steps from other threads included,
// until it is empty. Other threads return -1 at once, or first wait while the queue is above
// kWartendMax. Output that arrives while no channel is attached is kept in vorrat_ as long as
// behalten_ holds, and it is replayed once a Wechsel step attaches a channel. A pending
// announcement is handled the same way.
std::mutex seamLock;
// Read and written only under seamLock.
std::function<void()> nachSchrittSeam;

void NachSchritt() {
    std::function<void()> seam;
    {
        const std::lock_guard lock(seamLock);
        // The seam is copied under the lock so that it runs without the lock held, and a seam may
        // then set another seam.
        seam = nachSchrittSeam;
    }
    if (seam) {
        seam();
    }
}

} // namespace

// The seam runs on the runner's thread after every step, whichever thread handed that step in.
void TKanalFolge::SetNachSchrittForTests(std::function<void()> seam) {
    const std::lock_guard lock(seamLock);
    nachSchrittSeam = std::move(seam);
}

// Returns the channel's result only when this thread ran its own step; otherwise it returns -1, as
// it does when no channel is attached.
int TKanalFolge::Zeigen(TKanalAusgabe ausgabe, bool antwort) {
    Schritt schritt;
    schritt.ausgabe = std::move(ausgabe);
    schritt.antwort = antwort;
    return Einreihen(std::move(schritt));
}

void TKanalFolge::Wechseln(std::shared_ptr<IKanalFuerVerbindung> kanal, Anruf abschied, Anruf begruessung) {
    Schritt schritt;
    schritt.typ = Schritt::Typ::Wechsel;
    schritt.kanal = std::move(kanal);
    schritt.abschied = std::move(abschied);
    schritt.begruessung = std::move(begruessung);
    Einreihen(std::move(schritt));
}

void TKanalFolge::Ankuendigen(Anruf ankuendigung) {
    Schritt schritt;
    schritt.typ = Schritt::Typ::Ankuendigung;
    schritt.begruessung = std::move(ankuendigung);
    Einreihen(std::move(schritt));
}

// Queued like the other steps, so output handed in before it is still kept, and then dropped with
// everything kept.
void TKanalFolge::NichtsMehrBehalten() {
    Schritt schritt;
    schritt.typ = Schritt::Typ::Ende;
    Einreihen(std::move(schritt));
}

int TKanalFolge::Einreihen(Schritt schritt) {
    std::uint64_t eigene = 0;
    {
        std::unique_lock lock(lock_);
        // Numbers are unique, so the runner can pick out the caller's own step among the steps of
        // other threads.
        eigene = schritt.nummer = ++gezaehlt_;
        schritte_.push_back(std::move(schritt));
        // The runner never waits here, because it would be waiting on itself. The GUI thread never
        // waits either, so a full queue only blocks other threads.
        if (laeuft_ && schritte_.size() > kWartendMax && laeufer_ != std::this_thread::get_id() &&
            !IsGuiThread()) {
            ++wartende_;
            aufgeholt_.wait(lock, [this] { return !laeuft_ || schritte_.size() <= kWartendMax; });
            --wartende_;
        }
        // Another thread still runs, and it will also run this step.
        if (laeuft_) {
            return -1;
        }
        laeuft_ = true;
        laeufer_ = std::this_thread::get_id();
    }
    // A channel that throws ends this thread's turn; the steps left go with the next one handed in.
    struct Abgeben {
        TKanalFolge& folge;
        bool fertig = false;
        ~Abgeben() {
            if (!fertig) {
                const std::lock_guard lock(folge.lock_);
                folge.Loslassen();
            }
        }
    } abgeben{*this};
    int antwort = -1;
    for (;;) {
        Schritt naechster;
        {
            const std::lock_guard lock(lock_);
            if (schritte_.empty()) {
                Loslassen();
                abgeben.fertig = true;
                return antwort;
            }
            naechster = std::move(schritte_.front());
            schritte_.pop_front();
            // Wakes the producers that are held at the limit once the queue has drained back to
            // it.
            if (wartende_ > 0 && schritte_.size() <= kWartendMax) {
                aufgeholt_.notify_all();
            }
        }
        const bool eigener = naechster.nummer == eigene;
        // Runs outside the lock. A step that hands in another step on this thread returns -1 at
        // once, and this loop picks the new step up.
        const int ergebnis = Ausfuehren(naechster, eigener);
        if (eigener) {
            antwort = ergebnis;
        }
        NachSchritt();
    }
}

// The caller must hold lock_.
void TKanalFolge::Loslassen() {
    laeuft_ = false;
    laeufer_ = {};
    if (wartende_ > 0) {
        aufgeholt_.notify_all();
    }
}

int TKanalFolge::Ausfuehren(const Schritt& schritt, bool eigener) {
    switch (schritt.typ) {
    case Schritt::Typ::Ausgabe:
        if (kanal_) {
            return schritt.ausgabe.Zeigen(*kanal_, eigener && schritt.antwort);
        }
        if (behalten_) {
            vorrat_.Behalten(schritt.ausgabe);
        }
        return -1;
    case Schritt::Typ::Wechsel:
        Anschliessen(schritt);
        return -1;
    case Schritt::Typ::Ankuendigung:
        // The announcement is made once at most. Without a channel it is stored until Anschliessen
        // runs.
        if (angekuendigt_) {
            return -1;
        }
        if (kanal_) {
            angekuendigt_ = true;
            schritt.begruessung(*kanal_);
        } else {
            ankuendigung_ = schritt.begruessung;
        }
        return -1;
    case Schritt::Typ::Ende:
        behalten_ = false;
        vorrat_.Leeren();
        return -1;
    }
    return -1;
}

void TKanalFolge::Anschliessen(const Schritt& schritt) {
    // A null channel detaches the current one. Later output then goes to vorrat_, or is dropped
    // when keeping has ended.
    const std::shared_ptr<IKanalFuerVerbindung> alter = std::exchange(kanal_, schritt.kanal);
    if (alter && schritt.abschied) {
        schritt.abschied(*alter);
    }
    if (!kanal_) {
        return;
    }
    if (schritt.begruessung) {
        schritt.begruessung(*kanal_);
    }
    // The order on attach is the greeting, then the stored announcement, then the kept output in
    // the order it arrived.
    if (ankuendigung_ && !angekuendigt_) {
        angekuendigt_ = true;
        std::exchange(ankuendigung_, {})(*kanal_);
    }
    for (const TKanalAusgabe& ausgabe : vorrat_.Nehmen()) {
        ausgabe.Zeigen(*kanal_);
    }
}

} // namespace quarn
