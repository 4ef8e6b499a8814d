#include "connections/transfer/UnfertigeDateienU.h"

#include "connections/transfer/BinSplitPartU.h"
#include "connections/transfer/VerbindungAutobinReceiveU.h"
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

std::vector<std::filesystem::path> AutobinReste() {
    std::vector<std::filesystem::path> namen;
    std::error_code fehler;
    for (std::filesystem::directory_iterator it(IncompleteFilesFolder(), fehler), ende; !fehler && it != ende;
         it.increment(fehler)) {
        const std::string name = it->path().filename().string();
        std::error_code ignored;
        if (name.starts_with(TVerbindungAutobinReceive::kUnfertigPrefix) && name.ends_with(".qvf") &&
            it->is_regular_file(ignored)) {
            namen.push_back(it->path());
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
    for (const std::filesystem::path& pfad : AutobinReste()) {
        Wegraeumen(pfad);
    }
}

} // namespace quarn
