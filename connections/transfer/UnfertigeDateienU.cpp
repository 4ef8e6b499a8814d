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
#include <exception>
#include <optional>
#include <system_error>
#include <thread>

namespace quarn {
namespace {

constexpr std::string_view kUnit = "UnfertigeDateien";
// More lines would hide the message's point; the rest is counted.
constexpr std::size_t kMeldungZeilen = 10;

std::filesystem::path Index(const std::filesystem::path& datei) {
    return std::filesystem::path(datei).replace_extension(".qvi");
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
    std::vector<std::filesystem::path> namen;
    std::error_code fehler;
    for (std::filesystem::directory_iterator it(IncompleteFilesFolder(), fehler), ende; !fehler && it != ende;
         it.increment(fehler)) {
        const std::filesystem::path& pfad = it->path();
        std::error_code ignored;
        if (!it->is_regular_file(ignored) || it->is_symlink(ignored)) {
            continue;
        }
        if (Schreibrest(pfad)) {
            schreibreste.push_back(pfad);
        } else if (pfad.extension() == ".qvf" && !std::filesystem::exists(Index(pfad), ignored)) {
            namen.push_back(pfad);
        }
    }
    std::sort(namen.begin(), namen.end());
    return namen;
}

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
    if (teil.ReadHeader() && teil.Parse() && teil.CheckPartCRC()) {
        DebOutObj(kUnit, "BeimStart", "BinSplit-Teil, bleibt: " + pfad.string());
        return std::nullopt;
    }
    datei.Close();
    std::vector<OwnRefusal> verweigert;
    const std::filesystem::path nach = MoveIntoTrash(pfad, &verweigert);
    if (nach.empty()) {
        DebOutObj(kUnit, "BeimStart", "Papierkorb gescheitert, bleibt: " + pfad.string());
        // Only into a trash of the operator's own: another user could read or delete it there.
        if (!verweigert.empty()) {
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

} // namespace

TUnfertigeBeimStart UnfertigeDateienBeimStart() {
    TUnfertigeBeimStart ergebnis;
    if (std::optional<std::string> grund = IncompleteFilesFolderRefusal()) {
        DebOutObj(kUnit, "BeimStart", "Ordner abgelehnt: " + *grund);
        ergebnis.verweigert = std::move(*grund);
        return ergebnis;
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
    std::string text = "Reste abgebrochener Empfänge wurden in den Papierkorb verschoben:\n";
    for (std::size_t i = 0; i < weggeraeumt.size() && i < kMeldungZeilen; ++i) {
        text += "\n" + weggeraeumt[i].von.string() + "\n  -> " + weggeraeumt[i].nach.string();
    }
    if (weggeraeumt.size() > kMeldungZeilen) {
        text += "\n\n... und " + std::to_string(weggeraeumt.size() - kMeldungZeilen) + " weitere.";
    }
    return text;
}

TUnfertigeBeimStart UnfertigeDateienBeimStartImHintergrund() {
    TUnfertigeBeimStart ergebnis;
    std::exception_ptr fehler;
    Event fertig(EventReset::Manual);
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
        std::rethrow_exception(fehler);
    }
    return ergebnis;
}

namespace {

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

std::string BeimStartMeldung(const TUnfertigeBeimStart& ergebnis) {
    if (ergebnis.verweigert.empty()) {
        std::string text = WeggeraeumtMeldung(ergebnis.weggeraeumt);
        if (!ergebnis.papierkorbVerweigert.empty()) {
            text += (text.empty() ? "" : "\n\n") + PapierkorbMeldung(ergebnis);
        }
        return text;
    }
    return "Der Ordner für unfertige Empfänge wird nicht benutzt:\n\n" + ergebnis.verweigert +
           "\n\nAutoBIN- und DIDADIT-Empfänge werden abgelehnt, bis das behoben ist.";
}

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
