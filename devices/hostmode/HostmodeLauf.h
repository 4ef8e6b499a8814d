#pragma once

#include "devices/MonitorFrameU.h"
#include "devices/hostmode/HostmodeAustausch.h"
#include "devices/hostmode/HostmodeKanalTabelle.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace quarn {

class IVerbindung;
class TGeraetHostmode;
struct THostmodeVerbindenAuftrag;

// What one run's loop keeps of a link between cycles. It belongs to the link it was made for: a new
// link on the channel starts with a fresh record.
struct THostmodeLinkZustand {
    std::weak_ptr<IVerbindung> verbindung;
    // The last status visit left data queued: the rest of a transfer, not fresh data.
    bool sendetSchon = false;
    // When the report of a connect being set up was last asked for between channels.
    std::uint64_t verbindetGefragt = 0;
    // Since when "O" and "F" are due (put off while the link's traffic runs).
    std::optional<std::uint64_t> ofFaelligSeit;
    // "O" was asked, "F" is still due.
    bool nurFrack = false;
    // The cycle whose visit between two channels sent nothing of the fresh data.
    std::uint64_t zurueckgehaltenIn = 0;
};

// Everything one run of a host-mode device works with besides the device's channel table: its TNC
// exchange, what the start-up found, and the loop's state. A run that the settings abandoned keeps its
// own to its end, so it touches nothing of the run that followed it.
struct THostmodeLauf : std::enable_shared_from_this<THostmodeLauf> {
    explicit THostmodeLauf(TGeraetHostmode& geraet);

    // The loop's record of link c, started fresh when `connection` is not the link it was made for.
    THostmodeLinkZustand& Link(int c, const std::shared_ptr<IVerbindung>& connection);
    // The record of link c without renewing it (nothing when it is for another link).
    const THostmodeLinkZustand* LinkWennDa(int c, const std::shared_ptr<IVerbindung>& connection) const;

    // 0 before the loop, then 1 to 51; -1 asks for a full check in the next cycle.
    std::atomic<int> pollZaehler{0};
    THostmodeAustausch austausch;

    // ---- found at start-up ----
    std::atomic<int> kanalAnzahl{0};
    std::atomic<bool> extended{false};
    std::atomic<int> pactorKanal{-1};
    std::atomic<bool> frackSkaliert{false};
    bool ptc = false;
    std::atomic<std::int32_t> monitorFlags{350};
    TMonitorFrame monitorFrame;
    bool headerPending = false;

    // ---- the loop ----
    // Read by tests from other threads.
    std::atomic<bool> mehrArbeit{false};
    std::atomic<bool> imPause{false};
    bool zwischendurch = false;
    std::uint64_t zyklusNummer = 1;
    // The cycle in which a waiting line went out between two channels: its echo is on its way, and
    // the monitor's reports wait for it.
    std::uint64_t zeileGesendetIn = 0;
    // A link has frames on their way or data read since the last status pass: channel 0 is read in
    // short portions. When the first portion since channel 0's last full read was cut short.
    bool linkVerkehr = false;
    std::optional<std::uint64_t> monitorGekuerztSeit;
    std::uint64_t statusZeitMs = 0;
    bool statusZeitGesetzt = false;
    std::array<THostmodeLinkZustand, THostmodeKanalTabelle::kKanaele> links{};
    // Connects that found their TNC channel free but its entry still taken: posted again once a cycle.
    std::vector<std::shared_ptr<THostmodeVerbindenAuftrag>> wiedervorlage;
};

} // namespace quarn
