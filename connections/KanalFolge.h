#pragma once

#include "connections/KanalVorrat.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace quarn {

class IKanalFuerVerbindung;

// The one ordered way from a connection to its channel. Everything the connection shows, attaching and
// detaching the channel and telling it the link is up, is a step in one queue; the steps run one at a
// time, in the order they were handed in, on whichever thread finds nobody running them. Nobody waits
// for another thread here: a thread that hands in a step while another runs the queue goes on at once,
// and the running thread takes that step before it lets the queue go (looking and letting go are one
// hold of the lock). So there is no moment in which a step can be left behind, and a worker that runs
// the queue and calls onto the GUI thread never waits for a GUI thread that waits for the queue.
// Without a channel the output is kept (TKanalVorrat) and shown, in order, on the next one attached.
// A worker that hands in more than kWartendMax steps ahead of the channel waits until it has caught up,
// as it waited when it showed its output itself; the GUI thread and the thread running the queue never
// wait here.
class TKanalFolge {
public:
    static constexpr std::size_t kWartendMax = 4096;

    // A call on a channel: what it is told when it is attached or detached, or that the link is up.
    using Anruf = std::function<void(IKanalFuerVerbindung&)>;

    // Hands in output. Returns the channel's answer (the console row of received text, or the row asked
    // for with Art::Zeile) when this thread showed it itself; -1 when it was kept for a channel to come
    // or left to the thread running the queue.
    // With `antwort` the channel's answer is waited for when this thread shows it itself.
    int Zeigen(TKanalAusgabe ausgabe, bool antwort = false);
    // Makes `kanal` the channel (null: none) at this point of the queue: what was handed in before goes
    // to the old one, which is then told `abschied`; the new one is told `begruessung`, then the link's
    // announcement when it is due, then what was kept, and then what comes after.
    void Wechseln(std::shared_ptr<IKanalFuerVerbindung> kanal, Anruf abschied = {}, Anruf begruessung = {});
    // The link is up: the channel learns it once, the one attached now or else the next one.
    void Ankuendigen(Anruf ankuendigung);
    // The connection is released: what is kept goes, and nothing is kept from now on.
    void NichtsMehrBehalten();

    // Runs on the thread running the queue after each step, before it looks for the next one.
    static void SetNachSchrittForTests(std::function<void()> seam);

private:
    struct Schritt {
        enum class Typ { Ausgabe, Wechsel, Ankuendigung, Ende };
        Typ typ = Typ::Ausgabe;
        TKanalAusgabe ausgabe;
        bool antwort = false;
        std::shared_ptr<IKanalFuerVerbindung> kanal;
        Anruf abschied;
        Anruf begruessung;
        std::uint64_t nummer = 0;
    };

    // Hands in `schritt` and runs the queue unless another thread does. Returns the answer to it.
    int Einreihen(Schritt schritt);
    int Ausfuehren(const Schritt& schritt, bool eigener);
    // Under lock_: the queue is let go; those waiting for it to catch up go on.
    void Loslassen();
    void Anschliessen(const Schritt& schritt);

    std::mutex lock_;
    std::condition_variable aufgeholt_;
    std::deque<Schritt> schritte_;
    std::uint64_t gezaehlt_ = 0;
    bool laeuft_ = false;
    std::thread::id laeufer_;
    int wartende_ = 0;

    // Touched only by the thread running the queue (the lock hands them from one such thread to the
    // next).
    std::shared_ptr<IKanalFuerVerbindung> kanal_;
    TKanalVorrat vorrat_;
    Anruf ankuendigung_;
    bool angekuendigt_ = false;
    bool behalten_ = true;
};

} // namespace quarn
