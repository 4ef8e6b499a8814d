#include "devices/hostmode/HostmodeSendePlan.h"

namespace quarn {

int Fenster(const TLinkZaehler& zaehler) {
    return kFensterFrames - zaehler.ungesendet - zaehler.unbestaetigt;
}

TSendePlan SendePlan(const TLinkZaehler& zaehler, bool queueLeer,
                     const std::optional<TBufferAntwort>& buffer) {
    const int fenster = Fenster(zaehler);
    // What the TNC holds for us is read first: a report may end the link the text was meant for.
    const bool lesenZuerst = zaehler.meldungen != 0 || zaehler.empfangen >= kMaxWartendeFrames;
    if (queueLeer || fenster < 1 || lesenZuerst) {
        return {};
    }
    if (!buffer) {
        return {true, 0};
    }
    const std::optional<int> frei = ZahlAusText(buffer->text);
    if (buffer->code != 1 || !frei || *frei <= kMinFreieBuffer) {
        return {true, 0};
    }
    return {true, fenster};
}

TNachSenden NachSenden(int code) {
    if (code == 0) {
        return TNachSenden::Weiter;
    }
    return code < 0 ? TNachSenden::ResyncStopp : TNachSenden::Stopp;
}

} // namespace quarn
