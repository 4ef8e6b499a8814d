/*
 * Tidies the folder of incomplete files at start and keeps the notes that guard the move of a
 * finished reception to its name. FertigVermerken writes a ".qvz" note naming the target before
 * the move, and FertigVermerkEntfernen removes it afterwards. A note still present at start means
 * the move was cut off, and Fertigstellen finishes it. UnfertigeDateienBeimStart then clears
 * orphan trash records and moves ".qvf" files without index or note into the operator's own trash,
 * unless they are locked or are a valid BinSplit part. It also deletes what cut-off writes left.
 * Its result feeds BeimStartMeldung.
 */
#include "connections/transfer/UnfertigeDateienU.h"

#include "connections/transfer/BinSplitPartU.h"
#include "foundation/DebOutU.h"
#include "foundation/FileStreamKioU.h"
#include "foundation/FileUtilsU.h"
#include "foundation/GlobalU.h"
#include "platform/FileSystem.h"
#include "platform/OwnFolder.h"
#include "platform/Trash.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <exception>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>
#include <thread>

namespace quarn {
namespace {

constexpr std::string_view kUnit = "UnfertigeDateien";
// More lines would hide the message's point; the rest is counted.
constexpr std::size_t kMeldungZeilen = 10;

// Beside a file whose reception is complete and checked while it is moved to its name: that name.
constexpr std::string_view kVermerk = ".qvz";
// A note holds one path; anything longer is no note of ours.
constexpr std::size_t kVermerkMaxBytes = 64 * 1024;

// "dir/x.qvf" gives "dir/x.qvi".
std::filesystem::path Index(const std::filesystem::path& datei) {
    return std::filesystem::path(datei).replace_extension(".qvi");
}

// The whole name is kept: "x.qvf" gives "x.qvf.qvz".
std::filesystem::path Vermerk(const std::filesystem::path& datei) {
    return datei.parent_path() / (datei.filename().string() + std::string(kVermerk));
}

bool Vermerkt(const std::filesystem::path& datei) {
    std::error_code ignored;
    // An error while checking counts as no note.
    return std::filesystem::exists(Vermerk(datei), ignored);
}

// What a write of an index or a file cut off by a crash left: never a name anyone was told of.
bool Schreibrest(const std::filesystem::path& pfad) {
    const std::string name = pfad.filename().string();
    return (name.starts_with(".quarn-") && name.ends_with(".part")) || name.ends_with(".qvi.tmp");
}

// Incomplete files no reception can take up again: a DIDADIT download resumes from the index beside its
// file; an AutoBIN reception (or a DIDADIT one that never wrote an index) starts anew. Kept files
// (".qvk") are not looked at.
std::vector<std::filesystem::path> Reste(std::vector<std::filesystem::path>& schreibreste) {
    // Only regular files that are not links are looked at. Write leftovers go to `schreibreste`,
    // and the other candidates come back sorted. A listing error ends the walk and keeps what was
    // found.
    std::vector<std::filesystem::path> namen;
    std::error_code fehler;
    for (std::filesystem::directory_iterator it(IncompleteFilesFolder(), fehler), ende; !fehler && it != ende;
         it.increment(fehler)) {
        const std::filesystem::path& pfad = it->path();
        std::error_code ignored;
        // is_regular_file follows links, so links are excluded separately.
        if (!it->is_regular_file(ignored) || it->is_symlink(ignored)) {
            continue;
        }
        if (Schreibrest(pfad)) {
            schreibreste.push_back(pfad);
        } else if (pfad.extension() == ".qvf" && !std::filesystem::exists(Index(pfad), ignored) &&
                   !Vermerkt(pfad)) {
            namen.push_back(pfad);
        }
    }
    std::sort(namen.begin(), namen.end());
    return namen;
}

// Returns where the file went in the trash, or nothing when it stays in the folder.
std::optional<TWeggeraeumt> Wegraeumen(const std::filesystem::path& pfad, TUnfertigeBeimStart& ergebnis) {
    TFileStreamKio datei;
    datei.SetFileName(pfad);
    // A reception holds its file locked while it runs.
    datei.SetMode(fmOpenReadWrite | fmShareExclusive);
    datei.Open();
    if (!datei.IsOpen()) {
        DebOutObj(kUnit, "BeimStart", "Belegt oder nicht lesbar, bleibt: " + pfad.string());
        return std::nullopt;
    }
    TBinSplitPart teil(datei);
    // A part that passes its header, parse and CRC checks is kept.
    if (teil.ReadHeader() && teil.Parse() && teil.CheckPartCRC()) {
        DebOutObj(kUnit, "BeimStart", "BinSplit-Teil, bleibt: " + pfad.string());
        return std::nullopt;
    }
    // The lock is released before the move.
    datei.Close();
    std::vector<OwnRefusal> verweigert;
    const std::filesystem::path nach = MoveIntoTrash(pfad, &verweigert);
    if (nach.empty()) {
        DebOutObj(kUnit, "BeimStart", "Papierkorb gescheitert, bleibt: " + pfad.string());
        // Only into a trash of the operator's own: another user could read or delete it there.
        if (!verweigert.empty()) {
            // Only the first refusal's text is kept; files left for any other failure are not
            // listed in `geblieben`.
            if (ergebnis.papierkorbVerweigert.empty()) {
                ergebnis.papierkorbVerweigert = RefusalMessage(verweigert);
            }
            ergebnis.geblieben.push_back(pfad);
        }
        return std::nullopt;
    }
    DebOutObj(kUnit, "BeimStart", "In den Papierkorb: " + pfad.string() + " -> " + nach.string());
    return TWeggeraeumt{pfad, nach};
}

// The target a note names; nothing when it names none that can be used.
std::optional<std::filesystem::path> VermerktesZiel(const std::filesystem::path& vermerk) {
    std::ifstream in(vermerk, std::ios::binary);
    std::string text;
    std::array<char, 4096> puffer{};
    // Reads until the end of the file or until the text passes the limit, so an oversized note is
    // never read in full.
    while (in && text.size() <= kVermerkMaxBytes) {
        in.read(puffer.data(), puffer.size());
        text.append(puffer.data(), static_cast<std::size_t>(in.gcount()));
    }
    if (text.empty() || text.size() > kVermerkMaxBytes) {
        return std::nullopt;
    }
    // The whole text is the path. FertigVermerken writes it without a line end.
    std::filesystem::path ziel(text);
    // A relative path or one ending in a separator is unusable.
    if (!ziel.is_absolute() || !ziel.has_filename()) {
        return std::nullopt;
    }
    return ziel;
}

// Compares sizes first, then the contents in 64 KiB blocks. Any error or difference gives false.
bool GleicherInhalt(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::error_code fehler;
    const auto groesse = std::filesystem::file_size(a, fehler);
    if (fehler || std::filesystem::file_size(b, fehler) != groesse || fehler) {
        return false;
    }
    std::ifstream ea(a, std::ios::binary);
    std::ifstream eb(b, std::ios::binary);
    std::array<char, 65536> pa{};
    std::array<char, 65536> pb{};
    while (ea && eb) {
        ea.read(pa.data(), pa.size());
        eb.read(pb.data(), pb.size());
        if (ea.gcount() != eb.gcount() || !std::equal(pa.begin(), pa.begin() + ea.gcount(), pb.begin())) {
            return false;
        }
    }
    // Both streams must have reached their end, not stopped on a read error.
    return ea.eof() && eb.eof();
}

void Entfernen(const std::filesystem::path& pfad) {
    std::error_code ignored;
    std::filesystem::remove(pfad, ignored);
}

// Finishes the move a crash cut off: the file takes its name (a free one beside it when the name is
// taken by another file), or stays with its note for the next start when that fails again.
std::optional<TFertiggestellt> Fertigstellen(const std::filesystem::path& vermerk) {
    const std::string name = vermerk.filename().string();
    // Strips ".qvz": "x.qvf.qvz" gives "x.qvf".
    const std::filesystem::path datei = vermerk.parent_path() / name.substr(0, name.size() - kVermerk.size());
    std::error_code ignored;
    // symlink_status makes a link count as no file, as a missing file does.
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(datei, ignored))) {
        // The move was done; only the note was left.
        Entfernen(vermerk);
        return std::nullopt;
    }
    const std::optional<std::filesystem::path> ziel = VermerktesZiel(vermerk);
    if (!ziel) {
        DebOutObj(kUnit, "BeimStart", "Vermerk unbrauchbar: " + vermerk.string());
        // Without a usable target, the file is kept under a ".qvk" name where that applies. The
        // note goes, and the file is reported with the place it lies.
        const std::filesystem::path behalten = UnfertigeDateiBehalten(datei);
        Entfernen(vermerk);
        return TFertiggestellt{datei.filename(), behalten};
    }
    std::filesystem::path nach = *ziel;
    bool gespeichert = false;
    if (GleicherInhalt(datei, nach)) {
        // The copy had its name when the crash came; only the original was left.
        Entfernen(datei);
        gespeichert = true;
    } else if (int fehler = CreateFolders(nach.parent_path());
               fehler == 0 && MoveFileKio(datei, nach, true, &fehler)) {
        if (!GiveUsualMode(nach)) {
            DebOutObj(kUnit, "BeimStart", "Rechte nicht gesetzt: " + nach.string());
        }
        gespeichert = true;
    } else {
        DebOutObj(kUnit, "BeimStart",
                  "Nicht gespeichert (" + std::to_string(fehler) + "), bleibt: " + datei.string());
    }
    if (!gespeichert) {
        // On failure, note and index stay for the next start, and the entry is reported as still
        // lying in the folder.
        return TFertiggestellt{*ziel, datei};
    }
    // The index goes before the note. A crash in between leaves a note whose file is already gone,
    // and the next start only deletes that note.
    Entfernen(Index(datei));
    Entfernen(vermerk);
    // The sync makes the removals last across a crash.
    if (const OwnFolder ordner = OwnFolder::Open(vermerk.parent_path(), false); ordner.Usable()) {
        ordner.Sync();
    }
    DebOutObj(kUnit, "BeimStart", "Fertig gespeichert: " + datei.string() + " -> " + nach.string());
    return TFertiggestellt{nach, {}};
}

std::vector<std::filesystem::path> Vermerke() {
    std::vector<std::filesystem::path> vermerke;
    std::error_code fehler;
    for (std::filesystem::directory_iterator it(IncompleteFilesFolder(), fehler), ende; !fehler && it != ende;
         it.increment(fehler)) {
        std::error_code ignored;
        const std::string name = it->path().filename().string();
        // A bare ".qvz" is not a note.
        if (name.size() > kVermerk.size() && name.ends_with(kVermerk) && it->is_regular_file(ignored) &&
            !it->is_symlink(ignored)) {
            vermerke.push_back(it->path());
        }
    }
    std::sort(vermerke.begin(), vermerke.end());
    return vermerke;
}

// Lists at most kMeldungZeilen lines and counts the rest: 13 lines show 10 and "... und 3
// weitere."
std::string Liste(const std::vector<std::string>& zeilen) {
    std::string text;
    for (std::size_t i = 0; i < zeilen.size() && i < kMeldungZeilen; ++i) {
        text += "\n" + zeilen[i];
    }
    if (zeilen.size() > kMeldungZeilen) {
        text += "\n\n... und " + std::to_string(zeilen.size() - kMeldungZeilen) + " weitere.";
    }
    return text;
}

} // namespace

void FertigVermerken(const std::filesystem::path& datei, const std::filesystem::path& ziel) {
    // Only files directly in the folder of incomplete files get a note; the paths are compared
    // lexically.
    if (datei.parent_path().lexically_normal() != IncompleteFilesFolder().lexically_normal()) {
        return;
    }
    // The note must hold an absolute path, since VermerktesZiel rejects relative ones.
    const std::filesystem::path absolut = std::filesystem::absolute(ziel);
    const OwnFolder ordner = OwnFolder::Open(datei.parent_path(), false);
    // An unusable folder reports its own error, or EACCES when it has none.
    const int fehler = ordner.Usable()
                           ? ordner.ReplaceFile(Vermerk(datei).filename().string(), absolut.string(), 0600)
                           : (ordner.Error() != 0 ? ordner.Error() : EACCES);
    // A failed note is only logged; the caller goes on without one.
    if (fehler != 0) {
        DebOutObj(kUnit, "Vermerken", "Nicht vermerkt (" + std::to_string(fehler) + "): " + datei.string());
    }
}

void FertigVermerkEntfernen(const std::filesystem::path& datei) {
    const std::filesystem::path vermerk = Vermerk(datei);
    const OwnFolder ordner = OwnFolder::Open(vermerk.parent_path(), false);
    // The folder is synced only when the removal worked.
    if (ordner.Usable() && ordner.Remove(vermerk.filename().string()) == 0) {
        ordner.Sync();
    }
}

TUnfertigeBeimStart UnfertigeDateienBeimStart() {
    TUnfertigeBeimStart ergebnis;
    // A refused folder ends the work at once, with only the reason filled in.
    if (std::optional<std::string> grund = IncompleteFilesFolderRefusal()) {
        DebOutObj(kUnit, "BeimStart", "Ordner abgelehnt: " + *grund);
        ergebnis.verweigert = std::move(*grund);
        return ergebnis;
    }
    // Notes come first. A file they finish or keep is no longer a ".qvf" without a note when Reste
    // looks, and a file whose move failed keeps its note and is skipped.
    for (const std::filesystem::path& vermerk : Vermerke()) {
        if (std::optional<TFertiggestellt> fertig = Fertigstellen(vermerk)) {
            ergebnis.fertiggestellt.push_back(std::move(*fertig));
        }
    }
    std::vector<TWeggeraeumt>& weggeraeumt = ergebnis.weggeraeumt;
    for (const std::filesystem::path& satz : RemoveOrphanTrashRecords(IncompleteFilesFolder())) {
        DebOutObj(kUnit, "BeimStart", "Papierkorb-Eintrag ohne Datei entfernt: " + satz.string());
    }
    std::vector<std::filesystem::path> schreibreste;
    for (const std::filesystem::path& pfad : Reste(schreibreste)) {
        if (std::optional<TWeggeraeumt> weg = Wegraeumen(pfad, ergebnis)) {
            weggeraeumt.push_back(std::move(*weg));
        }
    }
    // Write leftovers are deleted only after the walk that found them is over.
    for (const std::filesystem::path& pfad : schreibreste) {
        std::error_code ignored;
        std::filesystem::remove(pfad, ignored);
        DebOutObj(kUnit, "BeimStart", "Schreibrest gelöscht: " + pfad.string());
    }
    return ergebnis;
}

std::string WeggeraeumtMeldung(const std::vector<TWeggeraeumt>& weggeraeumt) {
    if (weggeraeumt.empty()) {
        return {};
    }
    std::vector<std::string> zeilen;
    for (const TWeggeraeumt& weg : weggeraeumt) {
        // Each entry shows the old path and, on the next line, where it went.
        zeilen.push_back(weg.von.string() + "\n  -> " + weg.nach.string());
    }
    return "Reste abgebrochener Empfänge wurden in den Papierkorb verschoben:\n" + Liste(zeilen);
}

std::string FertiggestelltMeldung(const std::vector<TFertiggestellt>& fertiggestellt) {
    std::vector<std::string> gespeichert;
    std::vector<std::string> liegen;
    // An empty `liegt` means the file reached its target; otherwise it still lies in the folder.
    for (const TFertiggestellt& fertig : fertiggestellt) {
        if (fertig.liegt.empty()) {
            gespeichert.push_back(fertig.ziel.string());
        } else {
            liegen.push_back(fertig.ziel.filename().string() + "\n  liegt in " + fertig.liegt.string());
        }
    }
    std::string text;
    if (!gespeichert.empty()) {
        text =
            "Vollständig empfangene Dateien, deren Speichern unterbrochen wurde, sind jetzt gespeichert:\n" +
            Liste(gespeichert);
    }
    if (!liegen.empty()) {
        text += std::string(text.empty() ? "" : "\n\n") +
                "Vollständig empfangene Dateien konnten noch nicht gespeichert werden (beim nächsten Start "
                "wird es wieder versucht):\n" +
                Liste(liegen);
    }
    return text;
}

TUnfertigeBeimStart UnfertigeDateienBeimStartImHintergrund() {
    TUnfertigeBeimStart ergebnis;
    std::exception_ptr fehler;
    Event fertig(EventReset::Manual);
    // The worker writes `ergebnis` and `fehler` in this frame, so the function may only return
    // after the join below.
    std::thread arbeiter([&] {
        try {
            ergebnis = UnfertigeDateienBeimStart();
        } catch (...) {
            fehler = std::current_exception();
        }
        fertig.Set();
    });
    // Nothing but the end of the work ends the wait: the thread writes into this frame.
    while (WaitPumping({fertig}, kInfinite) != 0) {
    }
    arbeiter.join();
    if (fehler) {
        // An exception from the worker is thrown again on the calling thread.
        std::rethrow_exception(fehler);
    }
    return ergebnis;
}

namespace {

// The same ten-line cap as Liste applies, followed by the refusal text.
std::string PapierkorbMeldung(const TUnfertigeBeimStart& ergebnis) {
    std::string text = "Reste abgebrochener Empfänge bleiben, wo sie sind, denn der Papierkorb gehört "
                       "nicht allein Ihnen:\n";
    for (std::size_t i = 0; i < ergebnis.geblieben.size() && i < kMeldungZeilen; ++i) {
        text += "\n" + ergebnis.geblieben[i].string();
    }
    if (ergebnis.geblieben.size() > kMeldungZeilen) {
        text += "\n\n... und " + std::to_string(ergebnis.geblieben.size() - kMeldungZeilen) + " weitere.";
    }
    return text + "\n\n" + ergebnis.papierkorbVerweigert;
}

} // namespace

// A refused folder replaces every other message. Otherwise the message holds, in order, what was
// saved, what went to the trash and the trash refusal, separated by blank lines. When none of
// these applies, it is empty.
std::string BeimStartMeldung(const TUnfertigeBeimStart& ergebnis) {
    if (ergebnis.verweigert.empty()) {
        const std::string fertig = FertiggestelltMeldung(ergebnis.fertiggestellt);
        std::string text = WeggeraeumtMeldung(ergebnis.weggeraeumt);
        if (!ergebnis.papierkorbVerweigert.empty()) {
            text += (text.empty() ? "" : "\n\n") + PapierkorbMeldung(ergebnis);
        }
        return fertig + (fertig.empty() || text.empty() ? "" : "\n\n") + text;
    }
    return "Der Ordner für unfertige Empfänge wird nicht benutzt:\n\n" + ergebnis.verweigert +
           "\n\nAutoBIN- und DIDADIT-Empfänge werden abgelehnt, bis das behoben ist.";
}

// Only a ".qvf" without an index is renamed to ".qvk", which Reste ignores; other files are
// returned unchanged. MoveNoReplace leaves an existing ".qvk" alone, and the file then keeps its
// old name. Returns the name the file has afterwards.
std::filesystem::path UnfertigeDateiBehalten(const std::filesystem::path& datei) {
    std::error_code ignored;
    if (datei.extension() != ".qvf" || std::filesystem::exists(Index(datei), ignored)) {
        return datei;
    }
    const std::filesystem::path behalten = std::filesystem::path(datei).replace_extension(".qvk");
    const OwnFolder ordner = OwnFolder::Open(datei.parent_path(), false);
    if (const int fehler =
            ordner.MoveNoReplace(datei.filename().string(), ordner, behalten.filename().string());
        fehler != 0) {
        DebOutObj(kUnit, "Behalten", "Nicht umbenannt (" + std::to_string(fehler) + "): " + datei.string());
        return datei;
    }
    DebOutObj(kUnit, "Behalten", datei.string() + " -> " + behalten.string());
    return behalten;
}

} // namespace quarn
