/*
 * Keeps one link and one kill mark for each of the 256 channels behind a single lock. Every method
 * checks the channel number before it takes the lock, and a number outside 0..255 gives null,
 * false or nothing. Eintragen fills only an empty entry. Freigeben empties an entry whatever it
 * holds, while Loesen empties it only while it still holds the caller's link.
 */
#include "devices/hostmode/HostmodeKanalTabelle.h"

#include "foundation/InterfacesU.h"

#include <utility>

namespace quarn {

THostmodeKanalTabelle::~THostmodeKanalTabelle() {
    const Locker lock(lock_);
    for (TEintrag& eintrag : eintraege_) {
        if (eintrag.verbindung) {
            // The entry is cleared before the link's Release is called, so it never points at a
            // released link.
            std::exchange(eintrag.verbindung, nullptr)->Release();
        }
    }
}

std::shared_ptr<IVerbindung> THostmodeKanalTabelle::Verbindung(int c) const {
    if (!Gueltig(c)) {
        return nullptr;
    }
    const Locker lock(lock_);
    return eintraege_[static_cast<std::size_t>(c)].verbindung;
}

bool THostmodeKanalTabelle::Eintragen(int c, std::shared_ptr<IVerbindung> connection) {
    if (!Gueltig(c) || !connection) {
        return false;
    }
    const Locker lock(lock_);
    TEintrag& eintrag = eintraege_[static_cast<std::size_t>(c)];
    if (eintrag.verbindung) {
        return false;
    }
    // A fresh record also drops the kill mark the channel's previous link left behind.
    eintrag = TEintrag{std::move(connection)};
    return true;
}

std::shared_ptr<IVerbindung> THostmodeKanalTabelle::Freigeben(int c) {
    if (!Gueltig(c)) {
        return nullptr;
    }
    const Locker lock(lock_);
    return std::exchange(eintraege_[static_cast<std::size_t>(c)].verbindung, nullptr);
}

void THostmodeKanalTabelle::Loesen(int c, const std::shared_ptr<IVerbindung>& connection, bool kill) {
    if (!Gueltig(c)) {
        return;
    }
    const Locker lock(lock_);
    TEintrag& eintrag = eintraege_[static_cast<std::size_t>(c)];
    // A newer link that took the channel meanwhile is neither removed nor marked.
    if (eintrag.verbindung == connection) {
        eintrag.verbindung.reset();
        eintrag.getoetet = kill;
    }
}

bool THostmodeKanalTabelle::IstGetoetet(int c) const {
    if (!Gueltig(c)) {
        return false;
    }
    const Locker lock(lock_);
    return eintraege_[static_cast<std::size_t>(c)].getoetet;
}

void THostmodeKanalTabelle::GetoetetSetzen(int c, bool killed) {
    if (!Gueltig(c)) {
        return;
    }
    const Locker lock(lock_);
    eintraege_[static_cast<std::size_t>(c)].getoetet = killed;
}

std::vector<std::shared_ptr<IVerbindung>>
THostmodeKanalTabelle::Verbindungen(const std::function<bool(int)>& auswahl) const {
    std::vector<std::shared_ptr<IVerbindung>> result;
    const Locker lock(lock_);
    // `auswahl` runs under the lock and is asked only about channels that hold a link.
    for (int c = 0; c < kKanaele; ++c) {
        if (const auto& connection = eintraege_[static_cast<std::size_t>(c)].verbindung;
            connection && auswahl(c)) {
            result.push_back(connection);
        }
    }
    return result;
}

} // namespace quarn
