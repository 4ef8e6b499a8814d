#include "connections/transfer/UnfertigeDateienU.h"

#include "connections/transfer/BinSplitPartU.h"
#include "foundation/DebOutU.h"
#include "foundation/FileStreamKioU.h"
#include "foundation/FileUtilsU.h"

#include <algorithm>
#include <exception>
#include <system_error>
#include <vector>

namespace quarn {
namespace {

constexpr std::string_view kUnit = "UnfertigeDateien";

// Incomplete files no reception can take up again: a DIDADIT download resumes from the index beside its
// file; an AutoBIN reception (or a DIDADIT one that never wrote an index) starts anew.
std::vector<std::filesystem::path> Reste() {
    std::vector<std::filesystem::path> namen;
    std::error_code fehler;
    for (std::filesystem::directory_iterator it(IncompleteFilesFolder(), fehler), ende; !fehler && it != ende;
         it.increment(fehler)) {
        const std::filesystem::path& pfad = it->path();
        std::error_code ignored;
        if (pfad.extension() == ".qvf" && it->is_regular_file(ignored) &&
            !std::filesystem::exists(std::filesystem::path(pfad).replace_extension(".qvi"), ignored)) {
            namen.push_back(pfad);
        }
    }
    std::sort(namen.begin(), namen.end());
    return namen;
}

void Wegraeumen(const std::filesystem::path& pfad) {
    TFileStreamKio datei;
    datei.SetFileName(pfad);
    // A reception holds its file locked while it runs.
    datei.SetMode(fmOpenReadWrite | fmShareExclusive);
    datei.Open();
    if (!datei.IsOpen()) {
        DebOutObj(kUnit, "BeimStart", "Belegt oder nicht lesbar, bleibt: " + pfad.string());
        return;
    }
    TBinSplitPart teil(datei);
    if (teil.ReadHeader() && teil.Parse() && teil.CheckPartCRC()) {
        DebOutObj(kUnit, "BeimStart", "BinSplit-Teil, bleibt: " + pfad.string());
        return;
    }
    try {
        datei.Recycle();
        DebOutObj(kUnit, "BeimStart", "In den Papierkorb: " + pfad.string());
    } catch (const std::exception& error) {
        DebOutObj(kUnit, "BeimStart", std::string(error.what()) + ", bleibt: " + pfad.string());
    }
}

} // namespace

void UnfertigeDateienBeimStart() {
    if (!PrepareIncompleteFilesFolder()) {
        DebOutObj(kUnit, "BeimStart", "Ordner nicht angelegt: " + IncompleteFilesFolder().string());
        return;
    }
    for (const std::filesystem::path& pfad : Reste()) {
        Wegraeumen(pfad);
    }
}

} // namespace quarn
