// The station window's rules between its controls and the stored values.
#include "ui/stationen/StationenRegeln.h"

#include "foundation/InterfacesU.h"
#include "platform/Codepage.h"
#include "platform/CompoundStorage.h"

#include "stations/StationenDatenbankU.h"
#include <QCoreApplication>

namespace quarn {

// Combo rows map one to one onto the kind values from st_first to st_last, so a row in that range
// is cast straight to its kind.
TStationType TypAusAuswahl(int row) {
    if (row < static_cast<int>(TStationType::st_first) || row > static_cast<int>(TStationType::st_last)) {
        return TStationType::st_unknown;
    }
    return static_cast<TStationType>(row);
}

TIncomingConnects RegelAusAuswahl(bool firewall, int row) {
    // With "Firewall" checked, row 0 becomes rule 1, row 2 becomes rule 3. Unchecked gives 0,
    // which the range check turns into None.
    const int rule = firewall ? row + 1 : 0;
    if (rule < static_cast<int>(TIncomingConnects::Accept) ||
        rule > static_cast<int>(TIncomingConnects::Reject)) {
        return TIncomingConnects::None;
    }
    return static_cast<TIncomingConnects>(rule);
}

TFirewallAnzeige FirewallAnzeige(TIncomingConnects stationRule, int globalRule) {
    const int rule = static_cast<int>(stationRule);
    // A station rule of 1 to 3 is its own and selects row rule - 1; for example, rule 3 shows row
    // 2.
    if (rule >= 1 && rule <= 3) {
        return {true, rule - 1};
    }
    // Otherwise the global rule is shown the same way, and an out-of-range global rule falls back
    // to row 0.
    return {false, globalRule >= 1 && globalRule <= 3 ? globalRule - 1 : 0};
}

std::string NotizenZumSpeichern(const QString& memoText) {
    QString text = memoText;
    // Line ends are widened before encoding, so each CR counts toward kNotizenMax.
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    std::string bytes = QStringToCp1252(text);
    if (bytes.size() > kNotizenMax) {
        bytes.resize(kNotizenMax);
    }
    return bytes;
}

QString NotizenZumZeigen(std::string_view stored) {
    QString text = Cp1252ToQString(stored);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return text;
}

std::optional<std::string> NeuesRufzeichen(const QString& typed) {
    // The text is trimmed before encoding and upper-cased after it, so an all-blank entry yields
    // none.
    const std::string call = Cp1252UpperCase(QStringToCp1252(typed.trimmed()));
    if (call.empty()) {
        return std::nullopt;
    }
    return call;
}

QString NamenEinwand(std::string_view call, std::string_view elementName) {
    if (IsValidElementName(elementName)) {
        return {};
    }
    const auto tr = [](const char* text) {
        return QCoreApplication::translate("TStationenDatenbankDlg", text);
    };
    const QString shown = Cp1252ToQString(call);
    // The set holds five bytes, including NUL, which is why its length is given explicitly.
    if (call.find_first_of(std::string_view("/\\:!\0", 5)) != std::string_view::npos) {
        return tr("Das Rufzeichen \"%1\" darf keines der Zeichen / \\ : ! enthalten.").arg(shown);
    }
    constexpr std::size_t kNameMax = 31;
    // The characters of the name that are not the call limit what the call may use. A name that is
    // the call plus 9 characters leaves 22.
    const std::size_t rest = elementName.size() - call.size();
    return tr("Das Rufzeichen \"%1\" ist zu lang: höchstens %2 Zeichen.").arg(shown).arg(kNameMax - rest);
}

QString PasswortSpeichern(IStationenDatenbankEintrag& entry, std::string_view alterStream,
                          std::string_view myCall, TPasswortArt kind, std::string_view password,
                          TPasswortMethode method) {
    const std::string neuerStream = MakePasswortStreamName(myCall, kind, method);
    // The name is checked before anything is written, so an invalid name leaves every stream
    // untouched.
    if (QString einwand = NamenEinwand(myCall, neuerStream); !einwand.isEmpty()) {
        return einwand;
    }
    entry.SetPasswort(myCall, kind, password, method);
    // The entry only traces a failed write: what reads back tells whether the password is there.
    const std::string_view erwartet = password.substr(0, std::min(password.size(), kStationStreamLimit));
    if (entry.GetPasswortStream(neuerStream) != erwartet) {
        return QCoreApplication::translate("TStationenDatenbankDlg",
                                           "Die Stationen-Datenbank nimmt keine Änderung an.");
    }
    // The old stream is removed only after the new one reads back correctly. A stream with the
    // same name was just overwritten and stays.
    if (!alterStream.empty() && alterStream != neuerStream) {
        entry.DeleteStream(alterStream);
    }
    return {};
}

} // namespace quarn
