/*
 * Checks an announced file size against the receivers' limit and the free space of the folder of
 * incomplete files. It also builds the channel lines that tell the operator why a reception was
 * refused or broke off. Paths and the text with umlauts are passed through Utf8ToCp1252.
 */
#include "connections/transfer/EmpfangsGroesseU.h"

#include "foundation/ProgramGlobals.h"
#include "platform/Codepage.h"

namespace quarn {

// The checks run in order: empty, then the limit, then space. Only the bytes still missing count
// against the free space. With groesse 1000, vorhanden 400 and frei 500, the 600 bytes needed
// exceed 500, so the result is KeinPlatz.
TEmpfangsGroesse PruefeEmpfangsGroesse(std::int64_t groesse, std::int64_t vorhanden, std::int64_t frei) {
    if (groesse == 0) {
        return TEmpfangsGroesse::Leer;
    }
    if (groesse > kEmpfangMaxGroesse) {
        return TEmpfangsGroesse::ZuGross;
    }
    // A frei of -1 means unknown, and the space check is skipped.
    if (frei >= 0 && groesse - vorhanden > frei) {
        return TEmpfangsGroesse::KeinPlatz;
    }
    return TEmpfangsGroesse::Passt;
}

std::string GroessenMeldung(std::string_view art, TEmpfangsGroesse pruefung, std::string_view groesse,
                            std::int64_t frei, const std::filesystem::path& ordner) {
    const std::string kopf = std::string(art) + "-Empfang abgelehnt: ";
    const std::string bytes = std::string(groesse) + " Bytes";
    switch (pruefung) {
    // A size that fits gives no message and ends with the empty string below.
    case TEmpfangsGroesse::Passt:
        break;
    case TEmpfangsGroesse::Leer:
        return kopf + "leere Datei (0 Bytes).";
    case TEmpfangsGroesse::ZuGross:
        return kopf + bytes + Utf8ToCp1252(" sind zu groß (höchstens ") + std::to_string(kEmpfangMaxGroesse) +
               " Bytes).";
    case TEmpfangsGroesse::KeinPlatz:
        return kopf + bytes + ", aber nur " + std::to_string(frei) + " Bytes frei in:\r" +
               Utf8ToCp1252(ordner.string());
    }
    return {};
}

std::string OrdnerMeldung(std::string_view art, std::string_view grund) {
    return std::string(art) + Utf8ToCp1252("-Empfang abgelehnt, der Ordner für unfertige Dateien wird nicht "
                                           "benutzt:\r") +
           Utf8ToCp1252(grund);
}

std::string SchreibFehlerMeldung(std::string_view art, int fehler, const std::filesystem::path& ordner) {
    return std::string(art) + "-Empfang: Fehler beim Schreiben (" + Utf8ToCp1252(SysErrorText(fehler)) +
           ") in:\r" + Utf8ToCp1252(ordner.string());
}

std::string DatenLiegenMeldung(const std::filesystem::path& datei) {
    return "Die Daten liegen weiterhin in:\r" + Utf8ToCp1252(datei.string());
}

} // namespace quarn
