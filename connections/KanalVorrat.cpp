#include "connections/KanalVorrat.h"

#include "foundation/DebOutU.h"
#include "foundation/InterfacesU.h"

#include <utility>

namespace quarn {

void TKanalAusgabe::Zeigen(IKanalFuerVerbindung& channel) const {
    switch (art) {
    case Art::Empfangen:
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
    }
}

void TKanalVorrat::Behalten(TKanalAusgabe ausgabe) {
    bytes_ += ausgabe.text.size();
    ausgaben_.push_back(std::move(ausgabe));
    bool verworfen = false;
    while (bytes_ > kLimitBytes && ausgaben_.size() > 1) {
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
