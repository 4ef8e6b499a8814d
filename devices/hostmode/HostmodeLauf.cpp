/*
 * Builds a run's TNC exchange on the run's own poll counter and keeps one loop record per channel,
 * tied to its link through a weak pointer.
 */
#include "devices/hostmode/HostmodeLauf.h"

#include "foundation/ConfigU.h"
#include "foundation/GlobalU.h"

namespace quarn {

THostmodeLauf::THostmodeLauf(TGeraetHostmode& geraet) : austausch(geraet, pollZaehler) {
    // Without a configuration the flags keep their default.
    if (const TConfig* config = Config()) {
        monitorFlags = config->GetMonitorFlags();
    }
}

THostmodeLinkZustand& THostmodeLauf::Link(int c, const std::shared_ptr<IVerbindung>& connection) {
    THostmodeLinkZustand& link = links[static_cast<std::size_t>(c)];
    // An expired or different link fails this comparison, so a new link never inherits the old
    // one's state.
    if (link.verbindung.lock() != connection) {
        link = THostmodeLinkZustand{};
        link.verbindung = connection;
    }
    return link;
}

const THostmodeLinkZustand* THostmodeLauf::LinkWennDa(int c,
                                                      const std::shared_ptr<IVerbindung>& connection) const {
    const THostmodeLinkZustand& link = links[static_cast<std::size_t>(c)];
    return link.verbindung.lock() == connection ? &link : nullptr;
}

} // namespace quarn
