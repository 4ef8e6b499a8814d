#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarn {

class TGeraetHostmode;
struct THostmodeLauf;

// The poll round of a cycle (step 4) on a run's state: "G" on each channel of the poll list, every
// reply handled by its code; the full check compares each link with the TNC's "C". Between two
// channels it serves what waits: the thread messages, the status visit of a link whose queue holds a
// line, the report of a connect being set up.
class THostmodeAbfrage {
public:
    THostmodeAbfrage(TGeraetHostmode& geraet, THostmodeLauf& lauf);

    // One round over the poll list (the extended poll's, or every channel); false on the stop request.
    bool Runde(bool fullCheck);
    // Between two exchanges of the round: the thread messages, and, outside a channel's polls
    // (`aktiv` < 0), a waiting line's visit and a connect's report. Not nested.
    void Zwischendurch(int aktiv);
    // Up to `polls` "G" on channel c, each reply handled; true when none of them said "nothing more".
    // `zwischendurch`: the round's reading, which serves what waits between two polls. `kurzNach` > 0:
    // after that many polls the reading stops while a link has traffic, at once when that traffic
    // began during the reading.
    bool KanalLesen(int c, int polls, bool& check, const std::optional<std::string>& connectedTo,
                    bool zwischendurch, int kurzNach = 0);
    // Link c has data queued since its last status visit found its queue empty: a reply or a typed
    // line, not the rest of a transfer that waits for its window.
    bool FrischeDaten(int c) const;

private:
    std::vector<int> PollListe(bool fullCheck);
    // Polls channel c; true when every poll brought something, so that more may wait there.
    bool KanalAbfragen(int c, bool fullCheck);
    // Channel 0's share of the round: short while a link has traffic, in full now and then.
    bool MonitorLesen();
    // Fresh data whose visit between two channels was not held back this cycle.
    bool WartetAufBesuch(int c) const;
    bool FrischeDatenIrgendwo() const;
    // Handles one "G" reply; false when polling the channel ends for this cycle.
    bool AntwortBehandeln(int c, int code, const std::string& text, bool& fullCheck,
                          const std::optional<std::string>& connectedTo);
    void FullCheckAbschliessen(int c, const std::optional<std::string>& connectedTo);
    void DatenEmpfangen(int c, const std::string& text);
    void MonitorAnzeigen(std::string_view information);

    TGeraetHostmode& geraet_;
    THostmodeLauf& lauf_;
};

} // namespace quarn
