/*
 * Runs a link's standard handling: SendData moves typed text to the transmit queue, and SendFile
 * takes the current job from the send queue and runs its transfer handler. ReceiveData joins
 * received pieces into CR-ended lines and shows each piece at once. Until a station identification
 * is settled, each piece first passes through Kennung. Each complete line goes to Zeile, which
 * drives the PGP check, password answers, guessing the station kind, remote commands, transfer
 * starts, convers and node hops. gemerkt_ holds the kind to return to after convers or a hop.
 */
#include "connections/standard/VerbindungStandardU.h"

#include "connections/send/DateiSendenU.h"
#include "connections/standard/StandardErkennungU.h"
#include "connections/standard/StandardPasswortU.h"
#include "foundation/ConfigU.h"
#include "foundation/DebOutU.h"
#include "foundation/QueueU.h"
#include "stations/PGPCheckU.h"

#include <utility>

namespace quarn {

namespace {

constexpr std::string_view kKlasse = "TVerbindungStandard";

// Empty for text of nothing but spaces, tabs, CR and LF; Zeile uses it to skip blank lines when
// looking for the first real one.
std::string Trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

std::string ArtName(TStationType art) {
    return StationTypeName(static_cast<int>(art)).toStdString();
}

} // namespace

TVerbindungStandard::TVerbindungStandard(std::shared_ptr<TVerbindungAbstract> owner,
                                         std::shared_ptr<IVerbindungFuerModul> connection)
    : TVerbindungAbstract(std::move(owner), std::move(connection)) {}

TVerbindungStandard::~TVerbindungStandard() {
    TVerbindungStandard::Release();
}

std::string TVerbindungStandard::GetClassName() const {
    return std::string(kKlasse);
}

void TVerbindungStandard::Release() {
    // freigegeben_ lets the PGP check go only once, while the base Release is called on every
    // call.
    if (!freigegeben_) {
        freigegeben_ = true;
        pgp_.reset();
    }
    TVerbindungAbstract::Release();
}

void TVerbindungStandard::Init() {
    SetUseEvent(5, true);
    SetUseEvent(6, true);
    SetUseEvent(8, true);
    // Per-link state is reset here, so a new link starts with no half line, no identification and
    // a fresh PGP check; a kind stored in the station database then overrides the link's kind.
    zeile_.clear();
    kennung_.clear();
    ersteZeile_ = false;
    pgp_ = std::make_unique<TPGPCheck>(*Verbindung());
    kennungErledigt_ = false;
    // Whether received identifications are kept out of what is shown, read once per link.
    verstecken_ = Config() != nullptr && Config()->GetHideReceivedSID();
    dieBoxZeilen_ = 0;
    ArtAusDatenbank();
}

TStationType TVerbindungStandard::Art() const {
    return Verbindung()->GetStationTyp();
}

void TVerbindungStandard::SetArt(TStationType art) {
    Verbindung()->SetStationTyp(art);
}

void TVerbindungStandard::ArtAusDatenbank() {
    const auto entry = Verbindung()->GetStationenDatenbankEintrag();
    // An entry with unknown kind leaves the link's kind as it is; otherwise the previous kind is
    // kept in gemerkt_ first.
    if (entry && entry->GetTyp() != TStationType::st_unknown) {
        gemerkt_ = Art();
        SetArt(entry->GetTyp());
    }
}

std::string TVerbindungStandard::EigenerCall() const {
    const std::string call = Verbindung()->Get_MyCall();
    // Cuts the call at the first '-': "ABC-7" gives "ABC"; a call without '-' comes back whole.
    return call.substr(0, call.find('-'));
}

void TVerbindungStandard::SendData() {
    TStringQueue& typed = Verbindung()->GetTypedTextQueue();
    // At most one typed string per call.
    if (!typed.IsEmpty()) {
        Verbindung()->GetTransmitQueue().PushString(typed.PopString());
    }
}

void TVerbindungStandard::SendFile() {
    DebOutObj(kKlasse, "SendFile", "begin...");
    const auto connection = Verbindung();
    const auto queue = connection->GetDateiSendenQueue();
    if (!queue) {
        return;
    }
    std::shared_ptr<IDateiSenden> job;
    // The queue is locked only while the current job is picked; the handler runs without the lock.
    queue->Lock();
    if (queue->GetCount() > 0) {
        job = queue->Current();
    }
    queue->UnLock();
    if (!job) {
        return;
    }
    // The job is set on the connection while its handler runs and cleared below in every case.
    connection->SetDateiSenden(job);
    TTransferArt art{};
    if (!DateiOeffnen(*job)) {
        DebOutObj(kKlasse, "SendFile", "Datei nicht lesbar: " + job->GetDateiname().string());
        connection->KanalPrompt(kDateiNichtLesbar, 3);
    } else if (!SendeArt(job->GetProtokoll(), art)) {
        DebOutObjFmt(kKlasse, "SendFile", "Protokoll %d unbekannt", job->GetProtokoll());
    } else if (const THandlerFabrik fabrik = TransferFabrik(art)) {
        RunGeschuetzt(fabrik);
    } else {
        DebOutObjFmt(kKlasse, "SendFile", "kein Handler für Protokoll %d", job->GetProtokoll());
    }
    // Done, failed or not sendable: the job leaves the queue, else its event would wake us forever.
    queue->Remove(job);
    job->Release();
    connection->SetDateiSenden(nullptr);
}

void TVerbindungStandard::Kennung(std::string& piece) {
    // Collecting starts only at the beginning of a line, with a piece opening with '{', and may go
    // on over several pieces.
    if (zeile_.empty() && piece.starts_with('{')) {
        kennungSammeln_ = true;
    }
    if (kennungSammeln_) {
        const auto brace = piece.find('}');
        const auto cr = piece.find('\r');
        // The identification ends at the first '}' before any CR, otherwise at the CR, and the end
        // byte is taken too. E.g. in "{X-1.0-D}\rhi" the brace at index 8 comes before the CR at
        // 9, so 9 bytes are taken; when hidden, the piece keeps "\rhi".
        const auto end = (brace != std::string::npos && (cr == std::string::npos || brace < cr)) ? brace : cr;
        const std::size_t take = end == std::string::npos ? piece.size() : end + 1;
        kennung_ += piece.substr(0, take);
        if (verstecken_) {
            piece.erase(0, take);
        }
        if (end != std::string::npos) {
            kennungSammeln_ = false;
        }
    }
    // While still collecting, or with nothing collected, the piece goes on unchanged.
    if (kennungSammeln_ || kennung_.empty()) {
        return;
    }
    if (IstStationsKennung(kennung_)) {
        DebOutObjFmt(kKlasse, "ReceiveData", "SID = %s", kennung_.c_str());
        if (!verstecken_) {
            // Shown as it came; the rest of the piece after "}" goes on like any received text.
            const std::size_t inPiece = kennung_.size() - zeile_.size();
            Verbindung()->ZeigeEmpfangen(piece.substr(0, inPiece));
            piece.erase(0, inPiece);
        } else if (piece.starts_with('\r')) {
            // A hidden identification leaves no empty line behind.
            piece.erase(0, 1);
        }
        // Earlier parts of the identification were shown already; they are no line of their own.
        zeile_.clear();
        // A 'D' among the identification's features sets the connection's bin mode.
        if (KennungMerkmale(kennung_).find('D') != std::string::npos) {
            Verbindung()->SetBinMode(5);
        }
        // Our own identification is sent only on outgoing links and only when configured.
        if (Config() != nullptr && Config()->GetSendSID() && Verbindung()->GetAusgehend()) {
            Verbindung()->SID();
        }
        // After a valid identification, later pieces skip Kennung for the rest of the link.
        kennungErledigt_ = true;
    } else if (verstecken_) {
        // Text that looked like an identification but is none is put back and shown as normal
        // text; kennungErledigt_ stays false, so later lines are still checked.
        piece.insert(0, kennung_);
    }
    kennung_.clear();
}

void TVerbindungStandard::ReceiveData() {
    TStringQueue& received = Verbindung()->GetReceiveQueue();
    // The loop ends as soon as Verbindung() returns null, even with pieces left.
    while (Verbindung() && !received.IsEmpty()) {
        std::string piece = received.PopLine();
        if (piece.empty()) {
            continue;
        }
        if (!kennungErledigt_) {
            Kennung(piece);
            // A piece that held only a hidden identification is empty now and is dropped.
            if (piece.empty()) {
                continue;
            }
        }
        zeile_ += piece;
        // Shown without waiting: the row is asked for only when a list line is marked.
        Verbindung()->ZeigeEmpfangenWeiter(piece);
        if (!zeile_.ends_with('\r')) {
            continue;
        }
        const std::string line = std::move(zeile_);
        // Cleared after the move because a moved-from string is not guaranteed to be empty.
        zeile_.clear();
        Zeile(line);
    }
}

void TVerbindungStandard::Zeile(const std::string& line) {
    const auto connection = Verbindung();
    // Every line goes to the PGP check first, whatever else it turns out to be.
    pgp_->Receive(line);
    // DieBox login lines are looked for in the first five lines only; PasswortDieBox sets the
    // counter to 5 to stop sooner.
    if (dieBoxZeilen_ < 5) {
        PasswortDieBox(line);
    }
    // After the first line a prompt is answered with the sysop password, before it with the user
    // one; PasswortVerarbeiten falls back to the other kind when one is empty.
    const bool prompt = PasswortVerarbeiten(line, ersteZeile_ ? TPasswortArt::Sysop : TPasswortArt::Benutzer);
    if (prompt) {
        if (!ersteZeile_) {
            // A login prompt as the first line marks an unknown station as a box.
            if (Art() == TStationType::st_unknown) {
                gemerkt_ = TStationType::st_unknown;
                SetArt(TStationType::st_box);
            }
            DebOutObj(kKlasse, "ReceiveData", "CText: Passwortabfrage erkannt => " + ArtName(Art()));
            ersteZeile_ = true;
        }
    } else if (!ersteZeile_) {
        // The first non-blank line settles an unknown kind: a known greeting picks the kind,
        // anything else makes it a terminal.
        if (!Trim(line).empty()) {
            ersteZeile_ = true;
            if (Art() == TStationType::st_unknown) {
                gemerkt_ = Art();
                if (const auto treffer = ErrateStationsArt(line)) {
                    SetArt(treffer->art);
                    DebOutObj(kKlasse, "ReceiveData",
                              "CText: \"" + std::string(treffer->eintrag) + "\" erkannt => " +
                                  ArtName(Art()));
                } else {
                    SetArt(TStationType::st_terminal);
                    DebOutObj(kKlasse, "ReceiveData", "CText: Nichts erkannt => " + ArtName(Art()));
                }
            }
        }
    }
    const TStationType art = Art();
    // Remote commands come only from terminals, in lines longer than two bytes that start with
    // "//" not followed by '/' or a space; e.g. "//help\r" runs, "// x" does not. Such a line goes
    // no further.
    if (line.size() > 2 && art == TStationType::st_terminal && line.starts_with("//") && line[2] != '/' &&
        line[2] != ' ') {
        if (!connection->GetFernsteuerung()) {
            connection->KanalPrompt(kKeineFernsteuerung, 3);
        } else if (const auto remote = connection->GetRemoteCommands()) {
            remote->Execute(line);
        } else {
            DebOutObj(kKlasse, "ReceiveData", "Fernsteuerung: kein Interpreter");
        }
        return;
    }
    // Digipeaters get no transfer starts.
    if (art != TStationType::st_digi) {
        if (const TTransferStart* start = ErkenneTransferStart(line)) {
            if (const THandlerFabrik fabrik = TransferFabrik(start->art)) {
                // The transfer handler reads its start line itself.
                TStringQueue& received = connection->GetReceiveQueue();
                // Put back at the front of the receive queue, so the handler reads it as its first
                // line.
                received.PushFrontString(line);
                if (!RunGeschuetzt(fabrik) && received.PeekString() == line) {
                    // A handler that failed before reading its start line must not be started by it again.
                    received.PopString();
                }
            } else {
                DebOutObj(kKlasse, "ReceiveData", "kein Handler für " + std::string(start->prefix));
            }
            return;
        }
    }
    using enum TStationType;
    // Entering convers keeps the kind to return to; leaving restores it and leaves convers as the
    // kind kept. Both lines end the handling.
    if ((art == st_unknown || art == st_digi || art == st_terminal) && IstConversBeginn(line)) {
        gemerkt_ = art;
        SetArt(st_convers);
        return;
    }
    if (art == st_convers && IstConversEnde(line)) {
        SetArt(gemerkt_);
        gemerkt_ = st_convers;
        return;
    }
    if (art == st_box) {
        if (!boxListe_) {
            // Built on the first box line and kept for the link.
            boxListe_ = MailboxListExpression();
        }
        if (boxListe_->Exec(line)) {
            connection->MarkiereLetzteEmpfangsZeile();
        }
    }
    if (const auto sprung = ErkenneKnotenSprung(line)) {
        // A reconnect keeps the current kind for later; a new connect starts over as for a new
        // station, analysing the first line again and reloading the stored kind.
        if (sprung->reconnect) {
            if (connection->InfoboxReconnect(sprung->call)) {
                gemerkt_ = art;
            }
        } else if (connection->InfoboxConnect(sprung->call)) {
            ersteZeile_ = false;
            ArtAusDatenbank();
        }
    }
}

void TVerbindungStandard::SendeAntwort(std::string_view text) {
    Verbindung()->SendeText(text, true, false, false, true);
}

bool TVerbindungStandard::PasswortVerarbeiten(const std::string& line, TPasswortArt art) {
    const auto connection = Verbindung();
    // False only when the line is no login prompt; a prompt without a station entry or password
    // still counts as one but gets no answer.
    const auto prompt = ErkenneLoginPrompt(line, connection->Get_Call());
    if (!prompt) {
        return false;
    }
    const auto entry = connection->GetStationenDatenbankEintrag();
    if (!entry) {
        return true;
    }
    const auto lesen = [&](TPasswortArt kind) {
        std::string password = entry->GetPasswort(EigenerCall(), kind, prompt->methode);
        // CR and LF are removed, so a stored password cannot add line ends to the answer.
        std::erase_if(password, [](char c) { return c == '\r' || c == '\n'; });
        return password;
    };
    std::string password = lesen(art);
    if (password.empty()) {
        password = lesen(art == TPasswortArt::Sysop ? TPasswortArt::Benutzer : TPasswortArt::Sysop);
    }
    // Never the password itself, nor anything made from it.
    DebOutObjFmt(kKlasse, "PasswortVerarbeiten", "Passwort: %zu Zeichen", password.size());
    if (password.empty()) {
        return true;
    }
    // BayCom answers are built from the prompt, the password and random data, and an error text is
    // shown on the channel instead of sending; every other method gets the MD5 answer.
    if (prompt->methode == TPasswortMethode::BayCom) {
        const TPasswortAntwort antwort = PasswortPositionen(prompt->text, password, PasswortZufall());
        if (!antwort.fehler.empty()) {
            connection->KanalPrompt(antwort.fehler, 3);
        } else {
            SendeAntwort(antwort.antwort);
        }
    } else {
        DebOutObjFmt(kKlasse, "PasswortMD5", "Prompt = %s", prompt->text.c_str());
        SendeAntwort(PasswortMD5(prompt->text, password));
    }
    return true;
}

void TVerbindungStandard::PasswortDieBox(const std::string& line) {
    // Counts this line against the five-line limit kept in Zeile.
    ++dieBoxZeilen_;
    const auto connection = Verbindung();
    const auto entry = connection->GetStationenDatenbankEintrag();
    const auto zeit = ErkenneLoginZeit(line);
    if (!zeit) {
        // With no login time in the line and no DieBox user password, later lines need no
        // checking.
        if (!entry ||
            (entry->GetPasswort(EigenerCall(), TPasswortArt::Benutzer, TPasswortMethode::DieBox).empty())) {
            dieBoxZeilen_ = 5;
        }
        return;
    }
    // A login time ends the search, whatever happens next.
    dieBoxZeilen_ = 5;
    if (!entry) {
        return;
    }
    const TZufall zufall = PasswortZufall();
    std::string vorige;
    TDieBoxFueller fueller;
    // Answers with the user password, then the sysop one, skipping empty passwords and unusable
    // tables. Both share one set of random data, and the filler is made again only when the table
    // differs from the one before.
    for (const TPasswortArt art : {TPasswortArt::Benutzer, TPasswortArt::Sysop}) {
        const std::string password = entry->GetPasswort(EigenerCall(), art, TPasswortMethode::DieBox);
        if (password.empty()) {
            continue;
        }
        DebOutObjFmt(kKlasse, "PasswortDieBox", "------ Art = %d", static_cast<int>(art));
        DebOutObjFmt(kKlasse, "PasswortDieBox", "Pwd-Länge: %zu", password.size());
        const auto table = DieBoxTabelle(password);
        if (!table) {
            continue;
        }
        if (*table != vorige) {
            fueller = DieBoxFueller(*table, zufall);
            vorige = *table;
        }
        SendeAntwort(DieBoxAntwort(DieBoxZeichen(*table, *zeit), fueller));
    }
}

} // namespace quarn
