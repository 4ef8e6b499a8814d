/*
 * Handles a DIDADIT reception as a small state machine: Init answers the header and waits for
 * INFO, InfoBlock opens or resumes the target file and sends START, DataBlock writes each block at
 * its offset, and FinBlock either requests the gaps or checks, stores and confirms the file.
 * ReceiveData feeds every queued piece of received text to the frame splitter and then hands each
 * complete block to Block, which dispatches on its type. The range list liste_ records what is
 * held. That list drives the progress shown, the REQ blocks and the index file that
 * IndexNachfuehren keeps in step with the synced bytes. Terminated reports the outcome, cleans up
 * the files through DateienAufraeumen and passes any frames still arriving to a discarding
 * handler.
 */
#include "connections/transfer/VerbindungDidaditReceiveU.h"

#include "connections/send/DateiSendenU.h"
#include "connections/transfer/DateiEmpfangenPostprozessorU.h"
#include "connections/transfer/DidaditVerwerfenU.h"
#include "connections/transfer/EmpfangsGroesseU.h"
#include "connections/transfer/UnfertigeDateienU.h"
#include "foundation/DebOutU.h"
#include "foundation/FileStreamKioU.h"
#include "foundation/FileUtilsU.h"
#include "foundation/MD5U.h"
#include "foundation/ProgramGlobals.h"
#include "foundation/QueueU.h"
#include "foundation/SharedEnums.h"
#include "platform/Clock.h"
#include "platform/NewFile.h"

#include <algorithm>
#include <array>
#include <exception>
#include <optional>

namespace quarn {

namespace {

// The class name used both for the debug output and by GetClassName.
constexpr std::string_view kKlasse = "TVerbindungDidaditReceive";
// An announced block size below this, or above kDidaditGroessteBlockgroesse, is replaced by
// kDidaditBlockgroesse, and START tells the sender it was refused.
constexpr std::int64_t kKleinsteBlockgroesse = 256;
// The index follows the blocks at most this often: two syncs per write are cheap at this pace, even on
// a fast link.
constexpr std::uint64_t kIndexAbstandMs = 1000;

} // namespace

TVerbindungDidaditReceive::TVerbindungDidaditReceive(std::shared_ptr<TVerbindungAbstract> owner,
                                                     std::shared_ptr<IVerbindungFuerModul> connection)
    : TVerbindungDidadit(std::move(owner), std::move(connection)) {}

std::string TVerbindungDidaditReceive::GetClassName() const {
    return std::string(kKlasse);
}

void TVerbindungDidaditReceive::Init() {
    const auto& connection = Verbindung();
    SetActive(true);

    TStringQueue& received = connection->GetReceiveQueue();
    // An empty queue gives an empty header; the header is only logged, never checked.
    std::string header = received.IsEmpty() ? std::string() : received.PopLine();
    if (header.ends_with('\r')) {
        header.pop_back();
    }
    DebOutObj(kKlasse, "Init", "Didadit-Header: " + header);

    SetUseEvent(5, true);
    SetUseEvent(6, false);
    // Starting the clock here gives RestVerwerfen a real time even when no bytes ever came.
    letztesStueckMs_ = Clock().NowMs();
    // The item stands for this transfer at the connection; it waits until InfoBlock gives it a
    // stream and calls Starten.
    item_ = std::make_shared<TDateiSenden>(connection);
    // Onto the transmit queue, ahead of START: typed text waits for the transfer's end, and the sender
    // waits for this answer.
    connection->SendeText("#OK#\r", true, false, false, false);
    item_->Warten();
    // Only INFO is taken in this state; DATA and FIN are answered with an error until START has
    // gone out.
    zustand_ = Zustand::WarteAufInfo;
    Klang(kKlangStart);
}

void TVerbindungDidaditReceive::ReceiveData() {
    const auto& connection = Verbindung();
    if (ende_ || !connection) {
        return;
    }
    TStringQueue& received = connection->GetReceiveQueue();
    // All queued pieces go to the splitter before any block is handled, and each piece moves the
    // time of the last bytes forward.
    while (!received.IsEmpty()) {
        EmpfangeBytes(received.PopString());
        letztesStueckMs_ = Clock().NowMs();
    }
    // The loop stops as soon as ende_ is set, so blocks after a fatal error or the FINACK stay in
    // the splitter for TakeRest in Terminated.
    while (!ende_) {
        const std::optional<TDidaditBlock> block = NaechsterBlock();
        if (!block) {
            break;
        }
        Block(*block);
    }
}

// Types this side must never receive (START, REQ, FINACK) are answered with an error naming the
// block. ABORT and any type not listed fall through to the shared handling in HandleGemeinsam.
void TVerbindungDidaditReceive::Block(const TDidaditBlock& block) {
    switch (static_cast<TDidaditTyp>(block.typ)) {
    case TDidaditTyp::Info:
        InfoBlock(block.data);
        return;
    case TDidaditTyp::Start:
        DebOutObj(kKlasse, "Block", "Empfange START: Nicht beim Empfangen.");
        Fehler(100, {"START"});
        return;
    case TDidaditTyp::Err:
        // Whether the peer's ERR ends the reception is decided by ErrEmpfangen; the same result
        // marks the end as the peer's.
        ende_ = ErrEmpfangen(block.data);
        abbruchDerGegenseite_ = ende_;
        return;
    case TDidaditTyp::Data:
        DataBlock(block.data);
        return;
    case TDidaditTyp::Fin:
        FinBlock();
        return;
    case TDidaditTyp::Req:
        DebOutObj(kKlasse, "Block", "Empfange REQ: Nicht beim Senden.");
        Fehler(100, {"REQ"});
        return;
    case TDidaditTyp::FinAck:
        // Only this side says the file is complete; taking the peer's word would hand an unchecked,
        // possibly incomplete file to the post-processing.
        DebOutObj(kKlasse, "Block", "Empfange FINACK: Nicht beim Empfangen.");
        Fehler(100, {"FINACK"});
        return;
    default:
        break;
    }
    // ABORT is marked as the peer's end before the shared handling runs, so Terminated shows the
    // rest as text rather than discarding it.
    if (block.typ == static_cast<std::uint16_t>(TDidaditTyp::Abort)) {
        ende_ = true;
        abbruchDerGegenseite_ = true;
    }
    HandleGemeinsam(block);
}

void TVerbindungDidaditReceive::Fehler(int number, std::initializer_list<std::string_view> arguments) {
    // A fatal number sets ende_, which stops ReceiveData from handling further blocks; the ERR
    // goes out in either case.
    if (DidaditFehlerFatal(number)) {
        ende_ = true;
    }
    SendError(number, arguments);
}

// The order matters: the block size is settled first, then the size check, then the choice of
// path, and only after the file is open and trimmed does START go out with the resume offset.
void TVerbindungDidaditReceive::InfoBlock(std::string_view data) {
    if (zustand_ != Zustand::WarteAufInfo) {
        DebOutObj(kKlasse, "InfoBlock", "Empfange INFO: Falscher Zustand");
        Fehler(100, {"INFO"});
        return;
    }
    const auto& connection = Verbindung();
    for (const auto& [name, value] : DidaditZeilen(data)) {
        DebOutObj(kKlasse, "InfoBlock", name + "=" + value);
    }
    const TDidaditInfo info = ParseDidaditInfo(data);
    SetChat(info.chat);

    const bool blockgroesseAbgelehnt =
        info.blockgroesse < kKleinsteBlockgroesse || info.blockgroesse > kDidaditGroessteBlockgroesse;
    // For example, an announced 100 is below 256, so the default size is used and
    // blockgroesseAbgelehnt is sent in START.
    blockgroesse_ = blockgroesseAbgelehnt ? kDidaditBlockgroesse : info.blockgroesse;

    if (GroesseAbgelehnt(info)) {
        return;
    }
    // A size that is missing or no number leaves -1: refused below.
    liste_.SetGroesse(std::max<std::int64_t>(info.groesse, 0));
    std::filesystem::path pfad;
    std::int64_t offset = 0;
    // Nothing is looked up or resumed in a folder another user could have put there or may write in.
    const std::optional<std::string> ordnerGrund = IncompleteFilesFolderRefusal();
    // With a refused folder the path stays empty, so the open below is skipped and error 300
    // follows.
    if (ordnerGrund) {
        DebOutObj(kKlasse, "InfoBlock", *ordnerGrund);
        Verbindung()->KanalPrompt(OrdnerMeldung("Didadit", *ordnerGrund), kPromptSystem);
    }
    if (info.groesse >= 0) {
        if (info.md5) {
            SetDigest(*info.md5);
            digestText_ = MD5DigestToHex(*info.md5);
            // Set before resume or create; it is cleared again if the open fails, so the cleanup
            // never touches an index of a file this reception did not open.
            mitIndex_ = true;
            pfad = IncompleteFilesFolder() / (digestText_ + ".qvf");
            std::error_code ignored;
            if (ordnerGrund) {
                pfad.clear();
            } else if (std::filesystem::exists(pfad, ignored)) {
                // An existing file of this digest is resumed: the index gives the offset that
                // START sends back.
                offset = liste_.ReadIndexFile(digestText_);
            } else {
                // An empty path from CreateIncompleteFile leaves the file unopened, which ends in
                // error 300.
                pfad = CreateIncompleteFile(digestText_);
                // A fresh file never meets the index of an earlier one.
                if (!pfad.empty()) {
                    liste_.DeleteIndexFile(digestText_);
                }
            }
        } else if (!ordnerGrund) {
            // Without a digest the bytes cannot be told apart from another file's: no resume.
            pfad = CreateIncompleteFileUnique();
        }
    }

    // datei_ is a raw view of the stream that item_ owns from here on; it stays valid until
    // Terminated releases the item and clears datei_.
    auto datei = std::make_unique<TFileStreamKio>();
    datei_ = datei.get();
    item_->SetStream(std::move(datei));
    item_->SetProtokoll(kProtokollDidadit);
    item_->SetGroesse(std::max<std::int64_t>(info.groesse, 0));
    // Without a file name the peer's call with ".dat" is shown.
    item_->SetAnzeigename(info.dateiname.empty() ? connection->Get_Call() + ".dat" : info.dateiname);
    item_->SetDateiname(pfad);
    connection->SetDateiSenden(item_);
    item_->Starten();
    DebOutObj(kKlasse, "InfoBlock", "Zieldatei: " + item_->GetAnzeigename());
    DebOutObj(kKlasse, "InfoBlock", "Quelldatei: " + pfad.string());
    DebOutObjFmt(kKlasse, "InfoBlock", "Dateigröße: %lld", static_cast<long long>(info.groesse));

    if (!pfad.empty()) {
        datei_->SetFileName(pfad);
        // Read-write, because the blocks are written at their offsets and the whole file is read
        // back for the digest.
        datei_->SetMode(fmOpenReadWrite | fmShareExclusive);
        datei_->Open();
    }
    // offen_ is what lets DateienAufraeumen close, keep or delete the file.
    offen_ = datei_->IsOpen();
    if (!offen_) {
        DebOutObj(kKlasse, "InfoBlock", "Datei nicht geöffnet.");
        mitIndex_ = false;
        Fehler(300);
        return;
    }
    try {
        // Bytes beyond the announced size cannot belong to this file.
        if (datei_->Size() > info.groesse) {
            datei_->SetSize(info.groesse);
        }
    } catch (const std::exception& error) {
        DebOutObj(kKlasse, "InfoBlock", error.what());
        Fehler(300);
        return;
    }
    // The progress starts at what the range list already holds, which is non-zero only when the
    // index of a resumed file was read.
    item_->SetPosition(liste_.Gehalten());
    DebOutObj(kKlasse, "InfoBlock", "Sende START.");
    SendBlock(TDidaditTyp::Start, BuildDidaditStart(offset, blockgroesseAbgelehnt, Chat()));
    zustand_ = Zustand::Empfang;
}

// A size text in info.zuGross is refused outright. A negative size is not refused here, and the
// missing path leads to the open failure instead. Otherwise PruefeEmpfangsGroesse weighs the size
// against the free space and the bytes already on disk, and only Passt and Leer are accepted.
bool TVerbindungDidaditReceive::GroesseAbgelehnt(const TDidaditInfo& info) {
    const std::filesystem::path ordner = IncompleteFilesFolder();
    std::int64_t frei = -1;
    std::string groesse;
    TEmpfangsGroesse pruefung = TEmpfangsGroesse::ZuGross;
    if (info.zuGross) {
        groesse = *info.zuGross;
    } else if (info.groesse < 0) {
        return false;
    } else {
        frei = FreeBytes(ordner);
        // A resumed file already holds its room.
        std::int64_t vorhanden = 0;
        if (info.md5) {
            std::error_code fehler;
            const auto laenge =
                std::filesystem::file_size(ordner / (MD5DigestToHex(*info.md5) + ".qvf"), fehler);
            if (!fehler) {
                // Only the part up to the announced size counts; for example, 6000 bytes on disk
                // for an announced 4000 count as 4000.
                vorhanden = std::min(static_cast<std::int64_t>(laenge), info.groesse);
            }
        }
        pruefung = PruefeEmpfangsGroesse(info.groesse, vorhanden, frei);
        if (pruefung == TEmpfangsGroesse::Passt || pruefung == TEmpfangsGroesse::Leer) {
            return false;
        }
        groesse = std::to_string(info.groesse);
    }
    const std::string meldung = GroessenMeldung("Didadit", pruefung, groesse, frei, ordner);
    DebOutObj(kKlasse, "InfoBlock", meldung);
    Verbindung()->KanalPrompt(meldung, kPromptSystem);
    // 203 would call the file empty or its size missing; the size is there, but no file of it can be made.
    Fehler(300);
    return true;
}

void TVerbindungDidaditReceive::DataBlock(std::string_view data) {
    if (zustand_ != Zustand::Empfang) {
        DebOutObj(kKlasse, "DataBlock", "Empfange DATA: Keine Datei.");
        Fehler(100, {"DATA"});
        return;
    }
    const std::optional<TDidaditData> block = ParseDidaditData(data);
    // The range must lie inside the announced size as held in liste_; a block that cannot be
    // parsed is treated the same way.
    if (!block || !DidaditBereichImFile(block->offset, static_cast<std::int64_t>(block->bytes.size()),
                                        liste_.GetGroesse())) {
        DebOutObj(kKlasse, "DataBlock", "Empfange DATA: Ungültiger Bereich.");
        Fehler(104);
        return;
    }
    // An empty block is in range but changes nothing, so it is neither written nor recorded.
    if (block->bytes.empty()) {
        return;
    }
    bool ok = false;
    try {
        datei_->Seek(block->offset, TSeekOrigin::Beginning);
        ok = datei_->Write(block->bytes.data(), block->bytes.size()) == block->bytes.size();
        if (!ok) {
            // Only a short write stores the system error for the message in Terminated; an
            // exception leaves it at 0, so only the abort text is shown.
            schreibFehler_ = datei_->WriteError();
        }
    } catch (const std::exception& error) {
        DebOutObj(kKlasse, "DataBlock", error.what());
    }
    if (!ok) {
        DebOutObj(kKlasse, "DataBlock", "Schreibfehler: " + SysErrorText(schreibFehler_));
        Fehler(300);
        return;
    }
    // geschrieben_ later decides between deleting and recycling a file that has no digest.
    geschrieben_ = true;
    const auto laenge = static_cast<std::int64_t>(block->bytes.size());
    item_->AddBytes(laenge);
    // liste_.Add merges the range and returns the position shown as progress.
    item_->SetPosition(liste_.Add(block->offset, laenge));
    IndexNachfuehren();
}

void TVerbindungDidaditReceive::IndexNachfuehren() {
    if (!mitIndex_) {
        return;
    }
    const std::uint64_t jetzt = Clock().NowMs();
    // With the index last written at 10000 ms, a block at 10600 skips it and one at 11000 writes
    // it; before the first write the index is always written.
    if (indexGeschrieben_ && jetzt - *indexGeschrieben_ < kIndexAbstandMs) {
        return;
    }
    // The index must never claim bytes that a crash could still take from the file.
    if (const int fehler = SyncFileData(datei_->Handle()); fehler != 0) {
        DebOutObj(kKlasse, "IndexNachfuehren", "Sync: " + SysErrorText(fehler));
        // A failed sync or write leaves indexGeschrieben_ as it was, so the next block tries
        // again.
        return;
    }
    if (!liste_.WriteIndexFile(digestText_)) {
        DebOutObj(kKlasse, "IndexNachfuehren", "Index nicht geschrieben.");
        return;
    }
    indexGeschrieben_ = jetzt;
}

void TVerbindungDidaditReceive::FinBlock() {
    if (zustand_ != Zustand::Empfang) {
        DebOutObj(kKlasse, "FinBlock", "Empfange FIN: Keine Datei.");
        Fehler(100, {"FIN"});
        return;
    }
    // The count of requests per REQ follows the block size: 2048 gives 255, and a size of 8 or
    // less still gives 1.
    const auto kapazitaet = static_cast<std::size_t>(std::max<std::int64_t>(blockgroesse_ / 8 - 1, 1));
    const std::vector<TDidaditRequest> requests = liste_.GetRequests(kapazitaet);
    if (requests.empty()) {
        // Only a file with a digest is checked; without one, a file with no gaps is stored
        // unchecked.
        if (mitIndex_ && !DigestStimmt()) {
            md5Fehler_ = true;
            Fehler(102);
            return;
        }
        // Stored before the peer hears that the file is whole: a store that fails is its error too, and
        // file and index stay, so the next offer of the file ends at once with another try.
        if (!Speichern()) {
            Fehler(300);
            return;
        }
        DebOutObj(kKlasse, "FinBlock", "Sende FINACK.");
        SendBlock(TDidaditTyp::FinAck, {});
        komplett_ = true;
        ende_ = true;
        Finish();
        return;
    }
    DebOutObjFmt(kKlasse, "FinBlock", "Sende %d Request(s).", static_cast<int>(requests.size()));
    for (const TDidaditRequest& request : requests) {
        DebOutObjFmt(kKlasse, "FinBlock", "Sende REQ Offset %d, Länge %d", request.offset, request.length);
    }
    // The state stays Empfang, so further DATA blocks and another FIN are handled the same way
    // until no gap remains.
    SendBlock(TDidaditTyp::Req, BuildDidaditReq(requests));
}

bool TVerbindungDidaditReceive::Speichern() {
    try {
        // An exception from the post-processing counts as a failed store.
        genommen_ = TDateiEmpfangenPostprozessor(Verbindung()).Execute(item_);
    } catch (const std::exception& error) {
        DebOutObj(kKlasse, "Speichern", error.what());
        genommen_ = false;
    }
    // A file that was not taken is kept where it lies, and the cleanup neither deletes nor
    // recycles it.
    aufbewahren_ = !genommen_;
    return genommen_;
}

bool TVerbindungDidaditReceive::DigestStimmt() {
    MD5Context context;
    MD5Init(context);
    try {
        // The whole file is read back from its start in 64 KiB chunks; a read error counts as a
        // mismatch and so ends in error 102.
        datei_->Seek(0, TSeekOrigin::Beginning);
        std::array<char, 65536> puffer{};
        while (const std::size_t gelesen = datei_->Read(puffer.data(), puffer.size())) {
            MD5Update(context, puffer.data(), gelesen);
        }
    } catch (const std::exception& error) {
        DebOutObj(kKlasse, "DigestStimmt", error.what());
        return false;
    }
    MD5Digest digest{};
    MD5Final(context, digest);
    DebOutObj(kKlasse, "DigestStimmt", "MD5: " + MD5DigestToHex(digest));
    return digest == Digest();
}

void TVerbindungDidaditReceive::Antwort(std::string_view text) {
    const auto& connection = Verbindung();
    // A terminal station sees the answer as text in the conversation, and any other station as a
    // system prompt.
    if (connection->GetStationTyp() == TStationType::st_terminal) {
        connection->SendeText("\r<Quarn>: " + std::string(text) + "\r", true, false, false, true);
    } else {
        connection->KanalPrompt(text, kPromptSystem);
    }
}

// The order matters: messages and leftover text go out while the connection is there, the item is
// detached, the files are cleaned up before the item is released, and only then is the discarding
// handler started and the base class told.
void TVerbindungDidaditReceive::Terminated(int reason) {
    const auto& connection = Verbindung();
    bool verwerfen = false;
    std::string verworfenerRest;
    if (connection) {
        if (reason == kGestoppt) {
            SendBlock(TDidaditTyp::Abort, {});
        }
        // Success is reported as text only to a terminal; other stations get no message here.
        if (reason == kBeendet && komplett_ && item_) {
            if (connection->GetStationTyp() == TStationType::st_terminal) {
                connection->SendeText("<Quarn>: " + std::string(kOkMeldung) + "\r", true, false, false, true);
            }
        } else if (reason >= kGestoppt && reason <= kAbgebrochen) {
            if (md5Fehler_) {
                connection->KanalPrompt(kMd5Meldung, kPromptSystem);
            }
            Antwort(kAbbruchMeldung);
            if (schreibFehler_ != 0 && datei_ != nullptr) {
                connection->KanalPrompt(
                    SchreibFehlerMeldung("Didadit", schreibFehler_, datei_->FileName().parent_path()),
                    kPromptSystem);
            }
        }
        // Text before the first frame is the conversation's.
        if (const std::string text = Splitter().TakeText(); !text.empty()) {
            connection->ZeigeEmpfangen(text);
        }
        const std::string rest = TakeRest();
        // Broken off on this side, the sender's frames already on their way still come, and it answers
        // our ERR or ABORT with frames, also after its FIN: they are dropped, not shown. After its own
        // end what is left is text.
        const bool vonHier = reason == kGestoppt || (reason == kAbgebrochen && !abbruchDerGegenseite_);
        if (vonHier && zustand_ != Zustand::Leer) {
            verwerfen = true;
            verworfenerRest = rest;
        } else if (!rest.empty()) {
            connection->ZeigeEmpfangen(rest);
        }
        // The item is detached only when the connection still shows this one.
        if (item_ && connection->GetDateiSenden() == item_) {
            connection->SetDateiSenden(nullptr);
        }
        if (reason >= kBeendet && reason <= kAbgebrochen) {
            Klang(kKlangErfolg + reason);
        }
    }
    if (item_) {
        item_->Beenden();
    }
    // datei_ points into the stream owned by item_, so the files are closed and handled before the
    // item is released.
    DateienAufraeumen(genommen_, connection);
    if (item_) {
        item_->Release();
        item_.reset();
    }
    datei_ = nullptr;
    if (verwerfen) {
        // Started last, after this handler has let go of its item and file.
        RestVerwerfen(std::move(verworfenerRest));
    }
    TVerbindungDidadit::Terminated(reason);
}

void TVerbindungDidaditReceive::RestVerwerfen(std::string rest) {
    DebOutObj(kKlasse, "RestVerwerfen", "");
    const std::uint64_t letztes = letztesStueckMs_;
    RunGeschuetzt([&rest, letztes](std::shared_ptr<TVerbindungAbstract> owner,
                                   std::shared_ptr<IVerbindungFuerModul> connection) {
        auto handler = std::make_shared<TDidaditVerwerfen>(std::move(owner), std::move(connection),
                                                           std::move(rest), letztes);
        handler->Starte();
        return std::static_pointer_cast<TVerbindungAbstract>(handler);
    });
}

void TVerbindungDidaditReceive::DateienAufraeumen(bool behalten,
                                                  const std::shared_ptr<IVerbindungFuerModul>& connection) {
    // Files this reception never opened are left alone, whatever the flags say.
    if (!offen_ || datei_ == nullptr) {
        return;
    }
    // Nothing here may raise: the reception is over whatever happens to its files.
    try {
        const std::filesystem::path pfad = datei_->FileName();
        datei_->Close();
        std::error_code ignored;
        // A file that holds nothing (a download refused at once) is no start for a resume.
        const bool leer = !behalten && !aufbewahren_ && liste_.Bereiche().empty();
        if (mitIndex_) {
            // The index goes away when the file was taken, when its digest failed or when it holds
            // nothing; otherwise it is written once more for a resume.
            if (behalten || md5Fehler_ || leer) {
                liste_.DeleteIndexFile(digestText_);
            } else if (!liste_.WriteIndexFile(digestText_)) {
                DebOutObj(kKlasse, "DateienAufraeumen", "Index nicht geschrieben.");
            }
            if (md5Fehler_ || leer) {
                std::filesystem::remove(pfad, ignored);
                DebOutObj(kKlasse, "DateienAufraeumen", "Gelöscht: " + pfad.string());
            } else if (!behalten) {
                DebOutObj(kKlasse, "DateienAufraeumen", "Behalte für die Fortsetzung: " + pfad.string());
            }
        } else if (!behalten && !aufbewahren_) {
            // A file without a digest can never be resumed: what came of it goes to the trash.
            if (!geschrieben_) {
                std::filesystem::remove(pfad, ignored);
                DebOutObj(kKlasse, "DateienAufraeumen", "Gelöscht: " + pfad.string());
            } else if (RecycleFile(pfad)) {
                DebOutObj(kKlasse, "DateienAufraeumen", "In den Papierkorb: " + pfad.string());
            } else {
                // Without its record in the trash it stays where it is, and the operator learns where.
                DebOutObj(kKlasse, "DateienAufraeumen", "Papierkorb gescheitert, behalte: " + pfad.string());
                if (connection) {
                    connection->KanalPrompt(DatenLiegenMeldung(UnfertigeDateiBehalten(pfad)), kPromptSystem);
                }
            }
        }
    } catch (const std::exception& error) {
        DebOutObj(kKlasse, "DateienAufraeumen", error.what());
    }
}

} // namespace quarn
