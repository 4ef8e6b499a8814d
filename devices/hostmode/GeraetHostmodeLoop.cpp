// The host-mode device between start-up and shut-down: the 50 ms cycle and its poll round, which asks
// the TNC for link status, monitored frames and received data.
#include "devices/channel/KanaeleU.h"
#include "devices/hostmode/GeraetHostmodeText.h"
#include "devices/hostmode/GeraetHostmodeU.h"
#include "devices/hostmode/HostmodeAbfrage.h"
#include "devices/hostmode/HostmodeLinkStatus.h"
#include "devices/hostmode/HostmodeLauf.h"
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
            if (connection && THostmodeAbfrage(*this, Lauf()).FrischeDaten(c)) {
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
    THostmodeAbfrage(*this, Lauf()).Zwischendurch(-1);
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
    if (!THostmodeAbfrage(*this, Lauf()).Runde(fullCheck)) {
        return;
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

} // namespace quarn
