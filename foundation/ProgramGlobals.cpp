/*
 * Provides process-wide helpers: the per-user application-data folder, display and platform
 * queries, errno texts, time conversions and file-type registration. The folder is fixed once by
 * CreateAppDataFolder under a mutex that AppDataFolder also takes; until then, it is derived from
 * the environment on each call. Dates convert to and from second counts with calendar arithmetic
 * alone, without time zones. File types are written to a registry store only where a value
 * differs.
 */
#include "foundation/ProgramGlobals.h"

#include "foundation/DebOutU.h"
#include "foundation/QuarnException.h"
#include "platform/Codepage.h"
#include "platform/OwnFolder.h"
#include "platform/XdgPaths.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <system_error>

namespace quarn {
namespace {

// Serializes AppDataFolder's read of the fixed folder against CreateAppDataFolder's write.
std::mutex& FolderMutex() {
    static std::mutex mutex;
    return mutex;
}

std::optional<std::filesystem::path>& FixedAppDataFolder() {
    static std::optional<std::filesystem::path> folder;
    return folder;
}

std::filesystem::path AppDataFolderFromEnvironment() {
    // Appending an empty element adds the trailing separator.
    return QuarnFolderBelow(XdgDataHome()) / "";
}

// Days from 1970-01-01 to the given proleptic Gregorian date (H. Hinnant's days_from_civil).
std::int64_t DaysFromCivil(std::int64_t year, int month, int day) {
    // Counts years from March, so January and February belong to the previous year and the leap
    // day falls at the year's end. Example 1970-01-01: year 1969, era 4, yearOfEra 369, dayOfYear
    // 306, dayOfEra 135080, and 4·146097 + 135080 − 719468 = 0.
    year -= month <= 2 ? 1 : 0;
    // Subtracting 399 makes the division round down for negative years.
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

bool IsLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) {
    static constexpr std::array<int, 12> kDays{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Month must be 1..12 to index the table; IsValid checks the range before calling this,
    // through the && short-circuit.
    return month == 2 && IsLeapYear(year) ? 29 : kDays[static_cast<std::size_t>(month - 1)];
}

bool IsValid(const LocalDateTime& value) {
    return value.month >= 1 && value.month <= 12 && value.day >= 1 &&
           value.day <= DaysInMonth(value.year, value.month) && value.hour >= 0 && value.hour < 24 &&
           value.minute >= 0 && value.minute < 60 && value.second >= 0 && value.second < 60;
}

struct FileType {
    const char* extension;
    const char* className;
    const char* description;
};

constexpr std::array<FileType, 6> kFileTypes{{
    {".qvf", "Quarn.IncompleteFile", "Quarn Incomplete File"},
    {".qvi", "Quarn.IndexFile", "Quarn Index File"},
    {".qvn", "Quarn.TextBuffer", "Quarn Text Buffer"},
    {".qvd", "Quarn.Database", "Quarn Database"},
    {".qvl", "Quarn.LanguageResource", "Quarn Language Resource"},
    {".qvs", "Quarn.SoundScheme", "Quarn Sound Scheme"},
}};

// Writes the key's default value when it differs; true when it wrote.
bool EnsureDefault(RegistryStore& store, const std::string& key, const std::string& value) {
    // Reading first avoids rewriting equal values, so the return value reports only real changes.
    if (store.ReadString(Hive::ClassesRoot, key, "") == value) {
        return false;
    }
    store.WriteString(Hive::ClassesRoot, key, "", value);
    return true;
}

} // namespace

std::filesystem::path AppDataFolder() {
    std::lock_guard lock(FolderMutex());
    return FixedAppDataFolder().value_or(AppDataFolderFromEnvironment());
}

std::filesystem::path CreateAppDataFolder() {
    const std::filesystem::path folder = AppDataFolderFromEnvironment();
    // Another user who may write in it could plant links where the program writes its files.
    if (const OwnFolder own = OwnFolder::Open(folder, true); !own.Usable()) {
        throw QuarnException("GlobalU", "CreateAppDataFolder",
                             own.Refusals().empty() ? *own.Refusal() : RefusalMessage(own.Refusals()));
    }
    // The folder is fixed only after the check succeeds.
    std::lock_guard lock(FolderMutex());
    FixedAppDataFolder() = folder;
    return folder;
}

int ColorCapability() {
    // A core application without a GUI has no screen to ask.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
        return 2;
    }
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Example: depth 8 gives 0, depth 24 gives 2, and no primary screen gives 2.
    return screen == nullptr || screen->depth() >= 16 ? 2 : 0;
}

bool HeadlessPlatform() {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
        return true;
    }
    const QString platform = QGuiApplication::platformName();
    // startsWith also covers names that begin with "minimal".
    return platform == "offscreen" || platform.startsWith("minimal");
}

int GetWindowsVersion() {
    return kWindowsVersionNewest;
}

std::string StripSSID(std::string_view call) {
    // Example: "N0CALL-7" gives "N0CALL"; without "-", find returns npos and substr keeps the
    // whole text.
    return std::string(call.substr(0, call.find('-')));
}

std::string SysErrorText(int errnoValue) {
    // glibc names every code it does not know "Unknown error <n>": that is "the system has none".
    char buffer[256];
    // The GNU form of strerror_r returns a pointer that may point to a static text rather than to
    // buffer; 13 is the length of "Unknown error".
    const char* text = ::strerror_r(errnoValue, buffer, sizeof buffer);
    if (text == nullptr || *text == '\0' || std::strncmp(text, "Unknown error", 13) == 0) {
        return "Nr. " + std::to_string(errnoValue);
    }
    std::string message(text);
    // Limited to 255 bytes.
    if (message.size() > 255) {
        message.resize(255);
    }
    return message;
}

std::string LastErrorText() {
    return SysErrorText(errno);
}

std::int64_t DateTimeToUnixTime(const LocalDateTime& value) {
    // 1970-01-01 00:00:00 also gives 0, so it reads the same as "no time".
    if (value.year < 1970 || !IsValid(value)) {
        return 0;
    }
    const std::int64_t days = DaysFromCivil(value.year, value.month, value.day);
    // Example: 1970-01-02 01:00:00 gives 1·86400 + 3600 = 90000.
    return days * 86400 + value.hour * 3600 + value.minute * 60 + value.second;
}

LocalDateTime UnixTimeToDateTime(std::int64_t seconds) {
    static const std::int64_t kLast = DateTimeToUnixTime({9999, 12, 31, 23, 59, 59});
    // Zero and negative values give the default LocalDateTime, 1970-01-01 00:00:00.
    if (seconds < 1) {
        return {};
    }
    if (seconds > kLast) {
        seconds = kLast;
    }
    const std::int64_t days = seconds / 86400;
    const std::int64_t secondOfDay = seconds % 86400;
    // civil_from_days, for days >= 0.
    const std::int64_t shifted = days + 719468;
    const std::int64_t era = shifted / 146097;
    const std::int64_t dayOfEra = shifted - era * 146097;
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t monthIndex = (5 * dayOfYear + 2) / 153;
    LocalDateTime result;
    result.day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    // The March-based index maps 0..9 to March through December and 10..11 to January and
    // February, which belong to the next year; hence the +1 below.
    result.month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    result.year = static_cast<int>(yearOfEra + era * 400 + (result.month <= 2 ? 1 : 0));
    result.hour = static_cast<int>(secondOfDay / 3600);
    result.minute = static_cast<int>(secondOfDay / 60 % 60);
    result.second = static_cast<int>(secondOfDay % 60);
    return result;
}

LocalDateTime LocalDateTimeOf(std::time_t moment) {
    std::tm parts{};
    // localtime_r writes into the local parts instead of shared storage; on failure the default
    // date is returned.
    if (::localtime_r(&moment, &parts) == nullptr) {
        return {};
    }
    // A leap second (60) is shown as the last second of its minute.
    return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
            parts.tm_hour,        parts.tm_min,     std::min(parts.tm_sec, 59)};
}

LocalDateTime LocalDateTimeNow() {
    return LocalDateTimeOf(std::time(nullptr));
}

bool AssociateFileTypes(RegistryStore& store, const std::filesystem::path& iconFile) {
    char icon[4096];
    // Builds "<path>,1" with the path in CP1252; a path longer than the buffer is truncated by
    // snprintf.
    std::snprintf(icon, sizeof icon, "%s,%d", Utf8ToCp1252(iconFile.string()).c_str(), 1);
    bool changed = false;
    for (const FileType& type : kFileTypes) {
        // `|=` rather than `||` makes every EnsureDefault run even after a change.
        changed |= EnsureDefault(store, type.extension, type.className);
        // "NoOpen" is written only when the description was written.
        if (EnsureDefault(store, type.className, type.description)) {
            // An empty "NoOpen" keeps desktops from offering to open these files with us.
            store.WriteString(Hive::ClassesRoot, type.className, "NoOpen", "");
            changed = true;
        }
        changed |= EnsureDefault(store, std::string(type.className) + "\\DefaultIcon", icon);
    }
    DebOut(changed ? "AssociateFileTypes: Dateitypen geändert."
                   : "AssociateFileTypes: Dateitypen nicht geändert.");
    return changed;
}

} // namespace quarn
