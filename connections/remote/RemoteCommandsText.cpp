/*
 * Implements the commands a peer can give over a connection and registers them with the remote
 * command manager. Each command class gets the text after the command name in Execute. It answers
 * the connection through Send or reports through Meldung, and text sent out is Cp1252.
 * RegisterRemoteCommands binds each command name to a factory, either Make<> for a class here or a
 * factory function from the included headers, together with a number, a flag and a UTF-8 help
 * text.
 */
#include "connections/ConnectionsListU.h"
#include "connections/VerbindungSenden.h"
#include "connections/remote/RemoteCommandBefehle.h"
#include "connections/remote/RemoteCommandManagerU.h"
#include "foundation/ProgramGlobals.h"
#include "foundation/VersionInfo.h"
#include "platform/Clock.h"
#include "platform/Codepage.h"
#include "stations/KlaengeU.h"
#include "stations/StationenDatenbankU.h"
#include "stations/TexteU.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace quarn {
namespace {

// Ids handed to ExpandText and Play; what each one selects is decided there.
constexpr int kTextAbschied = 1;
constexpr int kTextInfo = 2;
constexpr int kTextNews = 3;
constexpr int kKlangRing = 6;

// An operator's stored text for the peer: the "^" escapes are the operator's, so they are resolved in
// the template only; the peer's name that %N puts in goes out as it is.
std::string Vorlage(int kind, const IVerbindung& connection) {
    // Without a Texte() instance, or when expansion yields nothing, the result is empty, and every
    // caller treats empty as having no text.
    std::string text;
    if (TTexte* texte = Texte()) {
        texte->ExpandText(kind, &connection, text,
                          [](std::string_view vorlage) { return CaretEscapes(vorlage); });
    }
    return text;
}

// Case-insensitive prefix test in Cp1252: the parameter must be a non-empty prefix of the word.
// For example, "DID" matches "didadit", while "didaditx" and "" do not.
bool BeginntMit(std::string_view wort, std::string_view parameter) {
    return !parameter.empty() && parameter.size() <= wort.size() &&
           Cp1252UpperCase(wort.substr(0, parameter.size())) == Cp1252UpperCase(parameter);
}

class TRemoteCommandBinmode final : public TRemoteCommand {
public:
    using TRemoteCommand::TRemoteCommand;
    // A parameter that matches neither word, or an empty one, changes nothing; the mode in effect
    // is always reported, so a bare "binmode" works as a query. For example, "auto" sets mode 2
    // and reports AUTOBIN.
    void Execute(std::string_view parameter) override {
        if (BeginntMit("didadit", parameter)) {
            Connection().SetBinMode(5);
        } else if (BeginntMit("autobin", parameter)) {
            Connection().SetBinMode(2);
        }
        const std::uint8_t mode = Connection().GetBinMode();
        Meldung(std::string("Übertragungsprotokoll: ") + (mode == 2   ? "AUTOBIN"
                                                          : mode == 5 ? "DIDADIT"
                                                                      : "unbekannt"));
    }
};

class TRemoteCommandCStatus final : public TRemoteCommand {
public:
    using TRemoteCommand::TRemoteCommand;
    void Execute(std::string_view) override {
        std::string text = std::string(TRemoteCommands::kPrefix) + "Verbindungs-Status:\r\r";
        if (const TConnectionsList* list = TConnectionsList::Instance()) {
            // The list stays locked while Count and Get are read together, so the index range
            // holds for the whole loop.
            const TConnectionsList::ScopedLock lock(*list);
            for (int i = 0; i < list->Count(); ++i) {
                const auto connection = list->Get(i);
                // snprintf cuts any line longer than 95 characters. Calls are padded to 9 columns,
                // with ">" for an outgoing link and "<" for an incoming one.
                char line[96];
                std::snprintf(line, sizeof line, "  %-9s %s %-9s\r", connection->Get_MyCall().c_str(),
                              connection->GetAusgehend() ? ">" : "<", connection->Get_Call().c_str());
                text += line;
            }
        }
        text += '\r';
        Send(text);
    }
};

class TRemoteCommandDisconnect final : public TRemoteCommand {
public:
    using TRemoteCommand::TRemoteCommand;
    void Execute(std::string_view) override { Connection().Disconnect(); }
};

class TRemoteCommandEcho final : public TRemoteCommand {
public:
    using TRemoteCommand::TRemoteCommand;
    // The peer's own bytes come back as they came: no escapes, so it cannot make us send control codes.
    void Execute(std::string_view parameter) override { Send(std::string(parameter) + "\r"); }
};

class TRemoteCommandHelp final : public TRemoteCommand {
public:
    using TRemoteCommand::TRemoteCommand;
    void Execute(std::string_view) override {
        TRemoteCommandManager* manager = RemoteCommandManager();
        // Without a manager the peer gets no answer at all.
        if (manager == nullptr) {
            return;
        }
        // Commands and display names are paired by index, and the loop stops at the shorter of the
        // two lists.
        const auto commands = manager->Commands();
        std::vector<std::string> names;
        manager->GetDisplayNames(names);
        // The longest display name sets the column width, so the help texts line up. For example,
        // names "cd" and "version" give a width of 7, and "cd" gets 5 spaces of padding.
        std::size_t breite = 0;
        for (const auto& name : names) {
            breite = std::max(breite, name.size());
        }
        const std::string call = Connection().Get_Call();
        std::string text =
            std::string(TRemoteCommands::kPrefix) + Utf8ToCp1252("Verfügbare Fernsteuerbefehle:") + "\r\r";
        std::string gesperrt;
        for (std::size_t i = 0; i < commands.size() && i < names.size(); ++i) {
            // A command the caller's call may not use is not listed with its help text. Instead it
            // is collected into one comma-separated line at the end.
            if (!manager->IsAllowedFor(call, commands[i].name)) {
                gesperrt += (gesperrt.empty() ? "" : ", ") + names[i];
                continue;
            }
            std::string zeile = "  //" + names[i] + std::string(breite - names[i].size(), ' ');
            if (!commands[i].helpText.empty()) {
                // Help texts are registered as UTF-8 and converted to Cp1252 only here.
                zeile += " - " + Utf8ToCp1252(commands[i].helpText);
            }
            text += zeile + "\r";
        }
        text += '\r';
        if (!gesperrt.empty()) {
            text += "Gesperrte Fernsteuerbefehle: " + gesperrt + ".\r\r";
        }
        Send(text);
    }
};

class TRemoteCommandInfo final : public TRemoteCommand {
public:
    using TRemoteCommand::TRemoteCommand;
    void Execute(std::string_view) override {
        // Info and News below work the same way: the peer gets the expanded template, or the
        // reports a message when it is empty.
        const std::string text = Vorlage(kTextInfo, Connection());
        if (text.empty()) {
            Meldung("Kein Info-Text vorhanden.");
        } else {
            Send(text);
        }
    }
};

class TRemoteCommandNews final : public TRemoteCommand {
public:
    using TRemoteCommand::TRemoteCommand;
    void Execute(std::string_view) override {
        const std::string text = Vorlage(kTextNews, Connection());
        if (text.empty()) {
            Meldung("Keine Neuigkeiten.");
        } else {
            Send(text);
        }
    }
};

class TRemoteCommandName final : public TRemoteCommand {
public:
    using TRemoteCommand::TRemoteCommand;
    void Execute(std::string_view parameter) override {
        // Lookup goes from the full call to the call without SSID, and finally creates a new entry
        // under the call without SSID. "Fehler." follows only when there is no database or the
        // creation gave nothing.
        TStationenDatenbank* database = StationenDatenbank();
        const std::string call = Connection().Get_Call();
        std::shared_ptr<IStationenDatenbankEintrag> entry;
        if (database != nullptr) {
            entry = database->GetEintrag(call);
            if (!entry) {
                entry = database->GetEintrag(StripSSID(call));
            }
            if (!entry) {
                entry = database->CreateEintrag(StripSSID(call));
            }
        }
        if (!entry) {
            Meldung("Fehler.");
            return;
        }
        // With a parameter, the name is stored and flushed first; without one, the stored name is
        // only read back.
        if (!parameter.empty()) {
            entry->SetName(parameter);
            // The peer hears "Hallo" only for a name that reached the disk; the flush tells the
            // operator of one that did not.
            try {
                database->Flush();
            } catch (const EStationenDatenbank&) {
                Meldung("Fehler.");
                return;
            }
        }
        const std::string name = entry->GetName();
        if (name.empty()) {
            Meldung("Name unbekannt.");
            return;
        }
        // The name is the peer's text and goes back verbatim.
        Send(std::string(TRemoteCommands::kPrefix) + "Hallo " + name + ".\r");
    }
};

class TRemoteCommandQuit final : public TRemoteCommand {
public:
    using TRemoteCommand::TRemoteCommand;
    void Execute(std::string_view) override {
        // An empty farewell sends nothing, but the disconnect still happens.
        const std::string text = Vorlage(kTextAbschied, Connection());
        if (!text.empty()) {
            Send(text);
        }
        // The graceful disconnect lets the queued farewell go out first.
        Connection().Disconnect();
    }
};

class TRemoteCommandRing final : public TRemoteCommand {
public:
    using TRemoteCommand::TRemoteCommand;
    void Execute(std::string_view) override {
        TKlaenge* klaenge = Klaenge();
        // A missing Klaenge() instance is reported the same as a failed Play.
        if (klaenge != nullptr && klaenge->Play(kKlangRing, &Connection())) {
            Meldung("Es hat geklingelt.");
        } else {
            Meldung("Es hat nicht geklingelt.");
        }
    }
};

class TRemoteCommandRTT final : public TRemoteCommand {
public:
    using TRemoteCommand::TRemoteCommand;
    void Execute(std::string_view parameter) override {
        // With no parameter, the current tick goes out inside the line "//e //rtt <ticks>". A
        // later call with a number measures the time from that number.
        const std::uint32_t jetzt = GetTickCount();
        if (parameter.empty()) {
            // The tick is printed as a signed 32-bit value so that from_chars can read it back
            // into int32, and the cast below restores the same bits. For example, 0xFFFFFF00 goes
            // out as -256.
            Send("//e //rtt " + std::to_string(static_cast<std::int32_t>(jetzt)) + "\r");
            return;
        }
        std::int32_t zahl = 0;
        const auto [end, error] =
            std::from_chars(parameter.data(), parameter.data() + parameter.size(), zahl);
        // Rejects text that is not a number, trailing characters and zero.
        if (error != std::errc{} || end != parameter.data() + parameter.size() || zahl == 0) {
            Meldung("Fehler.");
            return;
        }
        // Tick counts wrap; the difference in 32 bits is right across the wrap.
        const std::uint32_t laufzeit = jetzt - static_cast<std::uint32_t>(zahl);
        // Rounded to whole seconds: 1499 ms gives 1 and 1500 ms gives 2. Across the wrap, a send
        // at 4294967000 and a now of 704 give 1000 ms, so "1 sek." is reported.
        Meldung("Laufzeit: " + std::to_string((laufzeit + 500U) / 1000U) + " sek.");
    }
};

class TRemoteCommandSID final : public TRemoteCommand {
public:
    using TRemoteCommand::TRemoteCommand;
    void Execute(std::string_view) override { Connection().SID(); }
};

class TRemoteCommandVersion final : public TRemoteCommand {
public:
    using TRemoteCommand::TRemoteCommand;
    void Execute(std::string_view) override { Meldung("Version " + ProgramVersion()); }
};

// Adapts each command class here to the factory signature that RegisterCommand takes.
template <typename Command>
std::unique_ptr<TRemoteCommand> Make(std::shared_ptr<IVerbindung> connection, TRemoteCommands& interpreter) {
    return std::make_unique<Command>(std::move(connection), interpreter);
}

} // namespace

void RegisterRemoteCommands(TRemoteCommandManager& manager) {
    // The help strings are UTF-8 source text; the help command converts each one to Cp1252 before
    // sending.
    manager.RegisterCommand(Make<TRemoteCommandBinmode>, "binmode", 3, false,
                            "Wählt ein Binärübertragungsprotokoll aus");
    manager.RegisterCommand(MakeRemoteCommandCD, "cd", 2, false, "Wechselt den aktuellen Ordner");
    manager.RegisterCommand(Make<TRemoteCommandCStatus>, "cstatus", 2, false,
                            "Zeigt die bestehenden Verbindungen an");
    manager.RegisterCommand(MakeRemoteCommandDir, "dir", 3, false,
                            "Zeigt den Inhalt des aktuellen Ordners an");
    manager.RegisterCommand(Make<TRemoteCommandDisconnect>, "disconnect", 3, true, "Trennt die Verbindung");
    manager.RegisterCommand(Make<TRemoteCommandEcho>, "echo", 1, true, "Sendet Text zurück");
    manager.RegisterCommand(Make<TRemoteCommandHelp>, "help", 1, true, "Zeigt diese Hilfe an");
    manager.RegisterCommand(Make<TRemoteCommandInfo>, "info", 1, true,
                            "Zeigt Informationen über diese Station");
    manager.RegisterCommand(Make<TRemoteCommandName>, "name", 1, true,
                            "Trägt den Namen in die Datenbank ein");
    manager.RegisterCommand(Make<TRemoteCommandNews>, "news", 2, true, "Zeigt aktuelle Informationen");
    manager.RegisterCommand(Make<TRemoteCommandQuit>, "quit", 1, true,
                            "Sendet Abschiedstext und trennt die Verbindung");
    manager.RegisterCommand(MakeRemoteCommandRead, "read", 1, false, "Lädt eine Datei herunter");
    manager.RegisterCommand(Make<TRemoteCommandRing>, "ring", 2, true, "Ruft den Benutzer");
    manager.RegisterCommand(Make<TRemoteCommandRTT>, "rtt", 2, true, "Misst die Laufzeit (hin und zurück)");
    manager.RegisterCommand(Make<TRemoteCommandSID>, "sid", 3, true, "Sendet die Terminal-Station-ID");
    manager.RegisterCommand(Make<TRemoteCommandVersion>, "version", 1, true,
                            "Gibt die Version von Quarn aus");
}

} // namespace quarn
