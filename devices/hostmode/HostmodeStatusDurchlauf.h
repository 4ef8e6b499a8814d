#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace quarn {

class IVerbindung;
class TGeraetHostmode;
struct THostmodeLauf;
struct TLinkZaehler;

// The status pass of a cycle (step 5) over a run's links, and the status visit of one link: its "L",
// then, when the send rule allows, "@B" and at most 14 - unsent - unacknowledged frames right behind
// it, nothing else in between; Maxframe and FRACK after the data when they are due.
class THostmodeStatusDurchlauf {
public:
    THostmodeStatusDurchlauf(TGeraetHostmode& geraet, THostmodeLauf& lauf);

    // Every link in channel order; the thread messages between two visits.
    void Durchlauf();
    // One link's visit; the frames it sent. `refresh`: "O" and "F" fall due.
    int Besuch(int c, const std::shared_ptr<IVerbindung>& connection, bool refresh);

private:
    // "O" and "F" for the link's status.
    void MaxframeFrackLesen(int c, const std::shared_ptr<IVerbindung>& connection);
    // "@B" and the frames after the visit's "L": the frames sent, -1 when the link went meanwhile or
    // the stop request came.
    int Senden(int c, const std::shared_ptr<IVerbindung>& connection, TLinkZaehler zaehler);
    // At most `window` frames from the queue's head.
    int DatenSenden(int c, const std::shared_ptr<IVerbindung>& connection, int window);
    // One information frame, sent again after a failed exchange only when it did not go out in full.
    // False only on the stop request.
    bool InformationSenden(int c, std::string_view data, int& code, std::string& reply);

    TGeraetHostmode& geraet_;
    THostmodeLauf& lauf_;
};

} // namespace quarn
