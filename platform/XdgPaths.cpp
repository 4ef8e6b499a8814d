#include "platform/XdgPaths.h"

#include "platform/OwnFolder.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace quarn {
namespace {

std::filesystem::path FromEnvironment(const char* variable) {
    const char* value = std::getenv(variable);
    if (value == nullptr || *value == '\0') {
        return {};
    }
    return value;
}

// Why `folder` cannot be this user's runtime folder, or nothing when it can: a real folder of the user's
// to which nobody else has any access. With `create` a missing one is made.
std::optional<std::string> RuntimeFolderRefusal(const std::filesystem::path& folder, bool create) {
    if (create && ::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return std::string("kann nicht angelegt werden: ") + std::strerror(errno);
    }
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0) {
        return std::string("kann nicht untersucht werden: ") + std::strerror(errno);
    }
    if (S_ISLNK(info.st_mode)) {
        return "ist eine symbolische Verknüpfung";
    }
    if (!S_ISDIR(info.st_mode)) {
        return "ist kein Ordner";
    }
    if (info.st_uid != ::geteuid()) {
        return "gehört einem anderen Benutzer (uid " + std::to_string(info.st_uid) + ")";
    }
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
        return std::string("andere Benutzer haben Zugriff darauf (Rechte ") + mode + ")";
    }
    return std::nullopt;
}

// Our own runtime folder when the one at hand was refused; stderr says why.
std::filesystem::path OwnRuntimeFolder(const std::filesystem::path& refused, const std::string& why) {
    const std::filesystem::path own = QuarnFolderBelow(XdgCacheHome()) / "runtime";
    const std::optional<std::string> ownRefusal = OwnFolder::Open(own, true).Refusal();
    std::fprintf(stderr, "Quarn: Der Laufzeitordner %s wird nicht benutzt (%s); stattdessen dient %s.\n",
                 refused.c_str(), why.c_str(), own.c_str());
    if (ownRefusal) {
        std::fprintf(stderr, "Quarn: Auch dieser Ordner ist nicht privat:\n%s\n", ownRefusal->c_str());
    }
    return own;
}

} // namespace

std::filesystem::path HomeFolder() {
    if (auto home = FromEnvironment("HOME"); !home.empty()) {
        return home;
    }
    if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr) {
        return entry->pw_dir;
    }
    return std::filesystem::temp_directory_path();
}

std::filesystem::path XdgConfigHome() {
    auto folder = FromEnvironment("XDG_CONFIG_HOME");
    return folder.empty() ? HomeFolder() / ".config" : folder;
}

std::filesystem::path XdgDataHome() {
    auto folder = FromEnvironment("XDG_DATA_HOME");
    return folder.empty() ? HomeFolder() / ".local" / "share" : folder;
}

std::filesystem::path XdgCacheHome() {
    auto folder = FromEnvironment("XDG_CACHE_HOME");
    return folder.empty() ? HomeFolder() / ".cache" : folder;
}

std::filesystem::path XdgRuntimeDir() {
    if (auto folder = FromEnvironment("XDG_RUNTIME_DIR"); !folder.empty()) {
        // Whoever owns it receives the trace and can block the instance lock: the session's folder must
        // be the user's alone, as the base directory rules ask.
        const std::optional<std::string> refusal = RuntimeFolderRefusal(folder, false);
        return refusal ? OwnRuntimeFolder(folder, *refusal) : folder;
    }
    // No session runtime folder (a bare login or a container): a private one of our own.
    const std::filesystem::path shared =
        std::filesystem::temp_directory_path() / ("quarn-" + std::to_string(::getuid()));
    const std::optional<std::string> refusal = RuntimeFolderRefusal(shared, true);
    return refusal ? OwnRuntimeFolder(shared, *refusal) : shared;
}

std::filesystem::path QuarnFolderBelow(const std::filesystem::path& base) {
    return base / "Velmoor" / "Quarn";
}

} // namespace quarn
