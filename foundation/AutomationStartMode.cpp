/*
 * Works out how the program was started from its command line, and keeps the per-user bus
 * activation file for the automation server. ParseStartMode reads the switches, StartMode caches
 * its answer for the whole run, and StartModeName turns that answer into text.
 * RegisterAutomationServer writes the text from AutomationServiceText to the path from
 * AutomationServiceFile, but only once the folder has passed the own-folder checks.
 * UnregisterAutomationServer removes the file again, and failures in either end in a
 * QuarnException.
 */
#include "foundation/AutomationStartMode.h"

#include "foundation/DebOutU.h"
#include "foundation/QuarnException.h"
#include "platform/OwnFolder.h"
#include "platform/XdgPaths.h"

#include <QCoreApplication>
#include <cstring>
#include <system_error>

namespace quarn {
namespace {

constexpr std::string_view kClass = "AutomationStartMode";

} // namespace

TStartMode ParseStartMode(const QStringList& arguments) {
    // The first argument is the program itself.
    for (qsizetype at = 1; at < arguments.size(); ++at) {
        const QString& argument = arguments.at(at);
        // A switch starts with '-' or '/' and has a name after it, so a lone "-" or a plain file
        // name is passed over. The first switch that matches a known name decides the mode.
        if (argument.size() < 2 || (argument.front() != u'-' && argument.front() != u'/')) {
            continue;
        }
        // Case does not matter: "/embedding" and "-Embedding" both give Automation.
        const QString name = argument.mid(1).toUpper();
        if (name == QLatin1String("REGSERVER")) {
            return TStartMode::RegServer;
        }
        if (name == QLatin1String("UNREGSERVER")) {
            return TStartMode::UnregServer;
        }
        if (name == QLatin1String("AUTOMATION") || name == QLatin1String("EMBEDDING")) {
            return TStartMode::Automation;
        }
    }
    // With no recognised switch, including an empty argument list, the start counts as a normal
    // one.
    return TStartMode::Standalone;
}

TStartMode StartMode() {
    // This is a function-local static, so the arguments are parsed once at the first call and
    // every later call returns that result.
    static const TStartMode mode = ParseStartMode(QCoreApplication::arguments());
    return mode;
}

const char* StartModeName(TStartMode mode) {
    switch (mode) {
    case TStartMode::Automation:
        return "Automation";
    case TStartMode::RegServer:
        return "RegServer";
    case TStartMode::UnregServer:
        return "UnregServer";
    case TStartMode::Standalone:
        break;
    }
    return "Standalone";
}

std::filesystem::path AutomationServiceFile() {
    return XdgDataHome() / "dbus-1" / "services" / (std::string(kAutomationBusName) + ".service");
}

std::string AutomationServiceText(const std::filesystem::path& program) {
    // The bus splits Exec at blanks and honours shell-style quotes: a path with blanks is quoted.
    std::string exec = program.string();
    // Example: "/opt/my app/quarn" holds a blank and becomes Exec="/opt/my app/quarn" -Automation,
    // while a path without any of these characters goes in unquoted.
    if (exec.find_first_of(" \t\"'\\") != std::string::npos) {
        std::string quoted = "\"";
        for (const char c : exec) {
            // Inside the quotes, only a double quote and a backslash need a backslash before them.
            if (c == '"' || c == '\\') {
                quoted += '\\';
            }
            quoted += c;
        }
        exec = quoted + "\"";
    }
    return "[D-BUS Service]\nName=" + std::string(kAutomationBusName) + "\nExec=" + exec + " -Automation\n";
}

void RegisterAutomationServer(const std::filesystem::path& program) {
    const std::filesystem::path file = AutomationServiceFile();
    // The bus runs what the file names as this user: nobody else may change it, nor its folder, nor plant
    // a link in its place.
    const OwnFolder folder = OwnFolder::Open(file.parent_path(), true);
    if (!folder.Usable()) {
        // With no list of refusals the single refusal text is used; otherwise the whole list is
        // turned into one message.
        const std::string why =
            folder.Refusals().empty() ? *folder.Refusal() : RefusalMessage(folder.Refusals());
        throw QuarnException(kClass, "RegisterAutomationServer",
                             "Die Aktivierungsdatei " + file.string() + " wird nicht geschrieben.\n" + why);
    }
    // ReplaceFile reports a system error number, with 0 meaning success. Mode 0600 lets only the
    // owner read or write the file.
    if (const int error = folder.ReplaceFile(file.filename().string(), AutomationServiceText(program), 0600);
        error != 0) {
        throw QuarnException(kClass, "RegisterAutomationServer",
                             "Die Aktivierungsdatei " + file.string() +
                                 " kann nicht geschrieben werden: " + std::strerror(error));
    }
    DebOutObj(kClass, "RegisterAutomationServer", file.string());
}

void UnregisterAutomationServer() {
    const std::filesystem::path file = AutomationServiceFile();
    std::error_code error;
    // std::filesystem::remove does not treat a missing file as an error, so unregistering twice
    // succeeds.
    std::filesystem::remove(file, error);
    if (error) {
        throw QuarnException(kClass, "UnregisterAutomationServer", "Cannot remove " + file.string());
    }
    DebOutObj(kClass, "UnregisterAutomationServer", file.string());
}

} // namespace quarn
