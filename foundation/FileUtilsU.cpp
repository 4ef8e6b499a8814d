/*
 * Provides file-name and file-system helpers: unique and shortened names, free space, moving
 * without replacing, the trash, and the folder of incomplete received files. It also word-wraps
 * single-byte text. Split, Cut and Fit shorten names while keeping the extension and never cutting
 * through a UTF-8 sequence. MakeUniqueFileName uses Fit to make room for a " (n)" suffix, and
 * MoveFileKio retries with it while a name is taken. Incomplete files are made only in a folder
 * that passes the own-folder checks, using exclusive creation, and an empty path signals failure.
 */
#include "foundation/FileUtilsU.h"

#include "foundation/DebOutU.h"
#include "foundation/MD5U.h"
#include "foundation/ProgramGlobals.h"
#include "platform/Codepage.h"
#include "platform/FileDescriptor.h"
#include "platform/FileSystem.h"
#include "platform/OwnFolder.h"

#include <QByteArray>
#include <QUuid>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <system_error>

namespace quarn {
namespace {

// A name taken on every try would otherwise spin for ever; a real race is lost a few times at most.
constexpr int kMaxMoveTries = 100;
// Each try of CreateIncompleteFileUnique draws a fresh random name.
constexpr int kMaxIncompleteTries = 10;

std::string Text(const std::filesystem::path& path) {
    return path.string();
}

// A name for a file inside the incomplete-files folder: one plain component, nothing that climbs out.
bool IsPlainFileName(const std::string& name) {
    // This rejects names that are empty, "." or "..", or that hold '/' or a NUL, so the file stays
    // directly in the folder.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

bool IsBreakChar(char c, std::string_view breakChars) {
    return breakChars.find(c) != std::string_view::npos;
}

// At most `bytes` bytes of UTF-8 text, ending before a sequence rather than inside it.
std::string Cut(std::string_view text, std::size_t bytes) {
    if (text.size() <= bytes) {
        return std::string(text);
    }
    // Continuation bytes look like 10xxxxxx, and backing off them puts the cut before the
    // sequence's lead byte. Example: "aé" is 61 C3 A9, so a cut at 2 lands on A9, backs off to 1
    // and gives "a".
    while (bytes > 0 && (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80) {
        --bytes;
    }
    return std::string(text.substr(0, bytes));
}

struct NameParts {
    std::string stem;
    std::string extension;
};

// Split as std::filesystem splits a file name: the extension from the last dot, none for a leading dot.
NameParts Split(const std::string& name) {
    const std::filesystem::path plain(name);
    return {plain.stem().string(), plain.extension().string()};
}

// Example: "longname" + ".txt" with maxBytes 6 becomes "lo.txt". With maxBytes 4 the extension
// leaves no room, and the result is "long" with no extension.
NameParts Fit(NameParts parts, std::size_t maxBytes) {
    if (parts.stem.size() + parts.extension.size() <= maxBytes) {
        return parts;
    }
    if (parts.extension.size() < maxBytes) {
        std::string stem = Cut(parts.stem, maxBytes - parts.extension.size());
        if (!stem.empty()) {
            return {std::move(stem), std::move(parts.extension)};
        }
    }
    // No room for a stem beside the extension: a name made of the extension alone would be hidden.
    return {Cut(parts.stem + parts.extension, maxBytes), {}};
}

} // namespace

std::filesystem::path MakeUniqueFileName(const std::filesystem::path& name) {
    // A free name is returned unchanged, with no suffix.
    if (!NameTaken(name)) {
        return name;
    }
    // A path that ends in a separator has no file name, so its last component is used instead.
    const std::filesystem::path plain = name.has_filename() ? name : name.parent_path();
    const std::filesystem::path folder = plain.parent_path();
    const NameParts parts{plain.stem().string(), plain.extension().string()};
    // This counts up until a free name turns up: if "report.txt" is taken, it tries "report
    // (1).txt", then "report (2).txt". The stem is shortened so that name and suffix stay within
    // kMaxFileNameBytes.
    for (unsigned number = 1;; ++number) {
        const std::string suffix = " (" + std::to_string(number) + ")";
        const NameParts fitted = Fit(parts, kMaxFileNameBytes - suffix.size());
        std::filesystem::path candidate = folder / (fitted.stem + suffix + fitted.extension);
        if (!NameTaken(candidate)) {
            return candidate;
        }
    }
}

std::string FitFileName(std::string_view name, std::size_t maxBytes) {
    const NameParts fitted = Fit(Split(std::string(name)), maxBytes);
    return fitted.stem + fitted.extension;
}

std::int64_t FreeBytes(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::path existing = folder;
    // A folder not yet created is measured on its nearest existing ancestor. If even the root does
    // not exist, the result is -1.
    while (!existing.empty() && !std::filesystem::exists(existing, error)) {
        if (existing == existing.parent_path()) {
            return -1;
        }
        existing = existing.parent_path();
    }
    const std::filesystem::space_info space = std::filesystem::space(existing, error);
    // std::filesystem marks a value it could not determine with all bits set, and that also gives
    // -1.
    if (error || space.available == static_cast<std::uintmax_t>(-1)) {
        return -1;
    }
    // The value is capped so that the unsigned count fits the signed result.
    return static_cast<std::int64_t>(
        std::min<std::uintmax_t>(space.available, static_cast<std::uintmax_t>(INT64_MAX)));
}

bool MoveFileKio(const std::filesystem::path& source, std::filesystem::path& destination, bool unique,
                 int* error) {
    DebOut("MoveFileKio: begin...");
    int lastError = 0;
    DebOut("MoveFileKio: Quelle: " + Text(source));
    DebOut("MoveFileKio: Ziel (ursprünglich): " + Text(destination));
    bool moved = false;
    if (source.empty() || destination.empty()) {
        DebOut("MoveFileKio: Quell- oder Zieldateiname leer...");
    } else {
        for (int tries = 0; tries < kMaxMoveTries; ++tries) {
            // When unique is set, each try takes the next free name, so a name taken between the
            // check and the move costs only one more try.
            const std::filesystem::path target = unique ? MakeUniqueFileName(destination) : destination;
            lastError = MoveNoReplace(source, target);
            if (lastError == 0) {
                destination = target;
                DebOut("MoveFileKio: Ziel (endgültig): " + Text(destination));
                moved = true;
                break;
            }
            DebOutFmt("MoveFileKio: Fehler: %d, %s", lastError, SysErrorText(lastError).c_str());
            // Only a taken name is worth another try. Any other error ends the loop at once, and
            // so does a taken name when unique is off.
            if (lastError != EEXIST) {
                DebOut("MoveFileKio: Unbekannter Fehler, Exit...");
                break;
            }
            if (!unique) {
                break;
            }
        }
    }
    // destination changes only on success, to the name actually used. The error is 0 on success,
    // otherwise the last error seen.
    if (error != nullptr) {
        *error = moved ? 0 : lastError;
    }
    DebOut("MoveFileKio: end.");
    return moved;
}

bool RecycleFile(const std::filesystem::path& name) {
    return MoveToTrash(name);
}

std::filesystem::path IncompleteFilesFolder() {
    return AppDataFolder() / "Incomplete Files";
}

bool PrepareIncompleteFilesFolder() {
    // Returns true when the folder check gave no refusal text.
    return !IncompleteFilesFolderRefusal();
}

std::optional<std::string> IncompleteFilesFolderRefusal() {
    return PrepareOwnFolder(IncompleteFilesFolder());
}

std::filesystem::path CreateIncompleteFile(std::string_view name) {
    DebOut("CreateIncompleteFile: begin...");
    std::filesystem::path created;
    // The name arrives in Windows-1252 and is stored as UTF-8, with ".qvf" appended.
    const std::string plainName = Cp1252ToUtf8(name);
    if (IsPlainFileName(plainName)) {
        const std::string fileName = plainName + ".qvf";
        const std::filesystem::path folder = IncompleteFilesFolder();
        const std::filesystem::path path = folder / fileName;
        DebOut("CreateIncompleteFile: " + Text(path));
        // Nothing goes into a folder another user could have put there or may write in; the file is made
        // in the folder that was checked.
        const OwnFolder own = OwnFolder::Open(folder, true);
        if (!own.Usable()) {
            DebOut("CreateIncompleteFile: FEHLER: " + own.Refusal().value_or(Text(folder)));
        } else if (FileDescriptor file = own.OpenFile(fileName, O_RDWR | O_CREAT | O_EXCL, 0600); file) {
            // This runs only when O_EXCL made a new file. An existing file of that name is not
            // reused, and the path stays empty.
            MakeFilePrivate(file.get());
            created = path;
        }
    }
    DebOut("CreateIncompleteFile: end.");
    return created;
}

std::filesystem::path CreateIncompleteFileUnique() {
    for (int tries = 0; tries < kMaxIncompleteTries; ++tries) {
        const QByteArray guid = QUuid::createUuid().toRfc4122();
        // The hash of a fresh random UUID serves as the name. A clash or any failure leads to
        // another try, and after ten failures an empty path is returned.
        if (auto path =
                CreateIncompleteFile(MD5Buffer(guid.constData(), static_cast<std::size_t>(guid.size())));
            !path.empty()) {
            return path;
        }
    }
    return {};
}

std::string WrapText(std::string_view text, std::string_view breakString, std::string_view breakChars,
                     int width) {
    // When breakChars is empty, line ends, blank, comma, hyphen and dot are used.
    constexpr std::string_view kDefaultBreakChars("\n\r ,-.");
    if (breakChars.empty()) {
        breakChars = kDefaultBreakChars;
    }
    // Windows-1252 has no double-byte characters: every byte is one column.
    constexpr std::size_t kNone = std::string_view::npos;
    std::string result;
    std::size_t lineStart = 0;
    std::size_t breakPos = kNone;
    int column = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            // The text's own line end: the next line counts from column 0 again.
            ++i;
            result.append(text.substr(lineStart, i - lineStart));
            lineStart = i;
            breakPos = kNone;
            column = 0;
            continue;
        }
        // The latest break character marks where the line is cut if it overflows, and it stays at
        // the end of that line.
        if (IsBreakChar(c, breakChars)) {
            breakPos = i;
        }
        ++i;
        ++column;
        // A line with no break point after its first character is not cut, so it may run past
        // width.
        if (column > width && breakPos != kNone && breakPos > lineStart) {
            // Example with width 5: "aaa bbb ccc" overflows at the second "b". "aaa " is taken,
            // then the break string, and counting resumes at 2 for "bb". The result is "aaa " +
            // break + "bbb " + break + "ccc".
            result.append(text.substr(lineStart, breakPos + 1 - lineStart));
            // Further break characters right after the overflowing one are passed over and never
            // become the next break point. When they run to the end of the text, no break string
            // is added.
            while (i < text.size() && text[i] != '\r' && text[i] != '\n' &&
                   IsBreakChar(text[i], breakChars)) {
                ++i;
            }
            if (i < text.size()) {
                result.append(breakString);
            }
            lineStart = breakPos + 1;
            breakPos = kNone;
            // The column restarts with the characters already passed since the break.
            column = static_cast<int>(i - lineStart);
        }
    }
    // Whatever follows the last break or line end is appended unchanged.
    result.append(text.substr(lineStart));
    return result;
}

} // namespace quarn
