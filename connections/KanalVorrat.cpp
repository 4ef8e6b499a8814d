/*
 * Shows one piece of output on a channel according to its kind, and keeps pieces in a bounded
 * store while no channel is attached. Behalten appends a piece and then drops pieces from the
 * front until both bounds hold. Nehmen hands over the whole store and zeroes the byte count, and
 * Leeren discards it.
 */
#include "connections/KanalVorrat.h"

#include "foundation/DebOutU.h"
#include "foundation/InterfacesU.h"

#include <utility>

namespace quarn {

int TKanalAusgabe::Zeigen(IKanalFuerVerbindung& channel, bool antwort) const {
    switch (art) {
    case Art::Empfangen:
        if (antwort) {
            return channel.TextEmpfangen(text);
        }
        channel.TextEmpfangenWeiter(text);
        break;
    case Art::Gesendet:
        channel.TextGesendet(text);
        break;
    case Art::Notify:
        channel.PromptAusgabe(text, kind);
        break;
    case Art::Prompt:
        channel.Prompt(text, kind);
        break;
    case Art::Markierung:
        // The row is known only once the text before is shown; the console row after it is asked.
        channel.MarkiereZeile(channel.LetzteEmpfangsZeile() - 1);
        break;
    case Art::Zeile:
        return antwort ? channel.LetzteEmpfangsZeile() : -1;
    }
    return -1;
}

void TKanalVorrat::Behalten(TKanalAusgabe ausgabe) {
    // Zeile only asks for an answer, so there is nothing to show later.
    if (ausgabe.art == TKanalAusgabe::Art::Zeile) {
        return;
    }
    bytes_ += ausgabe.text.size();
    ausgaben_.push_back(std::move(ausgabe));
    bool verworfen = false;
    // The byte bound never drops the newest piece, so a lone 2 MiB text stays kept by itself.
    while ((bytes_ > kLimitBytes && ausgaben_.size() > 1) || ausgaben_.size() > kLimitStuecke) {
        bytes_ -= ausgaben_.front().text.size();
        ausgaben_.pop_front();
        verworfen = true;
    }
    if (verworfen) {
        DebOutObj("TKanalVorrat", "Behalten", "Kein Kanal: ältere Ausgabe verworfen.");
    }
}

std::deque<TKanalAusgabe> TKanalVorrat::Nehmen() {
    bytes_ = 0;
    return std::exchange(ausgaben_, {});
}

void TKanalVorrat::Leeren() {
    ausgaben_.clear();
    bytes_ = 0;
}

} // namespace quarn
