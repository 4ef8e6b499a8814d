/*
 * Counts each received piece against rest_, the file bytes still due, and hands the rest after the
 * file's end or an "#ABORT#" line back to normal handling; Stueck returns true once dropping is
 * over.
 */
#include "connections/transfer/AutobinVerwerfenU.h"

#include "foundation/DebOutU.h"

#include <algorithm>

namespace quarn {

namespace {

constexpr std::string_view kKlasse = "TAutobinVerwerfen";
constexpr std::string_view kAbbruch = "#ABORT#\r";
constexpr std::string_view kChat = "SP\\-";

} // namespace

TAutobinVerwerfen::TAutobinVerwerfen(std::shared_ptr<TVerbindungAbstract> owner,
                                     std::shared_ptr<IVerbindungFuerModul> connection, std::int64_t rest,
                                     std::uint64_t letztesStueckMs)
    : TRestVerwerfen(std::move(owner), std::move(connection), "Autobin", letztesStueckMs), rest_(rest) {}

std::string TAutobinVerwerfen::GetClassName() const {
    return std::string(kKlasse);
}

bool TAutobinVerwerfen::IstChat(std::string_view piece) {
    return piece.ends_with('\r') && piece.starts_with(kChat);
}

bool TAutobinVerwerfen::Anfang() {
    // With no bytes due there is nothing to drop from the start.
    return rest_ <= 0;
}

bool TAutobinVerwerfen::Stueck(std::string_view piece) {
    if (piece.starts_with(kAbbruch)) {
        // The sender has stopped and says so: its line and what it says next are the conversation's.
        DebOutObj(kKlasse, "Stueck", "Der Sender bricht ab.");
        Zurueck(piece);
        return true;
    }
    if (IstChat(piece)) {
        // Chat is shown without its prefix, only when the connection has a channel, and never
        // counts against rest_.
        if (Verbindung()->GetKanal()) {
            Verbindung()->ZeigeEmpfangen(piece.substr(kChat.size()));
        }
        return false;
    }
    // At most rest_ bytes of a piece belong to the file; e.g. with 100 due and a 150-byte piece,
    // 100 are dropped, the last 50 go back and dropping ends.
    const std::size_t datei =
        static_cast<std::size_t>(std::min<std::int64_t>(rest_, static_cast<std::int64_t>(piece.size())));
    Verworfen(datei);
    rest_ -= static_cast<std::int64_t>(datei);
    if (rest_ > 0) {
        return false;
    }
    Zurueck(piece.substr(datei));
    return true;
}

} // namespace quarn
