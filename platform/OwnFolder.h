#pragma once

#include "platform/FileDescriptor.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace quarn {

// One folder or file that cannot be one of the program's own: its path and why, in the operator's words.
struct OwnRefusal {
    std::filesystem::path path;
    std::string reason;
    // True when it is the operator's own but left open to others: closing it mends it.
    bool open = false;
};

// "<path>: <reason>", one line each.
std::string RefusalLines(const std::vector<OwnRefusal>& refusals);
// What the operator is told about refused folders: each with its reason, then what to do about it.
std::string RefusalMessage(const std::vector<OwnRefusal>& refusals);
// Only what to do about them: "Abhilfe:" and a command or a step for each.
std::string RefusalRemedy(const std::vector<OwnRefusal>& refusals);
// The refusals of the walks down to each of `folders` (nothing is made), each refused folder once:
// one message can then name all that one round of the operator's mends.
std::vector<OwnRefusal> RefusalsOnTheWayTo(const std::vector<std::filesystem::path>& folders);

// Why an open file cannot serve as one of the program's own files, in the operator's words; nothing when
// it can. It must be a regular file of the user without a second name (a hard link another user placed);
// with `narrow` others' rights are taken from it (0600), on its descriptor.
std::optional<std::string> OwnFileProblem(int fd, bool narrow = true);

// A folder of the program's own, reached from a trusted root and checked on its descriptor.
//
// The root is the user's home or an XDG base folder (the shortest of them that holds the folder; a folder
// outside all of them has its parent as root); it must belong to the user, and others may not write in
// it. Each folder below it is opened relative to the one above with O_DIRECTORY|O_NOFOLLOW and checked
// once, on that descriptor: the user's own, and nobody else may write in it. Everything the program does
// with its files then goes through the descriptor, so a folder swapped after the check is never used.
class OwnFolder {
public:
    OwnFolder() = default;

    // Walks down to `folder`. With `create` the missing folders are made (0700, whatever the umask), but
    // never below a refused one. A walk goes on past a folder of the user's that is only open to others,
    // so that every refused folder of the path is named at once.
    static OwnFolder Open(const std::filesystem::path& folder, bool create);
    // The same below a folder the caller has checked by its own rules (the shared trash of a mount).
    static OwnFolder OpenBelow(FileDescriptor trusted, const std::filesystem::path& trustedPath,
                               const std::filesystem::path& relative, bool create);

    // True when every folder of the walk passed and the descriptor is open.
    bool Usable() const { return fd_.valid() && refusals_.empty(); }
    // The errno value of a walk that could not finish (ENOENT for a missing folder), 0 otherwise.
    int Error() const { return error_; }
    const std::vector<OwnRefusal>& Refusals() const { return refusals_; }
    // RefusalLines of the refusals, or the path and the error of a walk that failed; nothing when usable.
    std::optional<std::string> Refusal() const;
    int Fd() const { return fd_.get(); }
    const std::filesystem::path& Path() const { return path_; }

    // One folder below this one, made when missing with `create`, checked the same way.
    OwnFolder Sub(const std::string& name, bool create) const;

    // Opens a file of this folder; a link in its place is never followed (ELOOP). Invalid with errno set.
    FileDescriptor OpenFile(const std::string& name, int flags, mode_t mode = 0600) const;
    // OwnFileProblem of a file of this folder, naming it.
    std::optional<OwnRefusal> FileRefusal(int fd, const std::string& name, bool narrow = true) const;
    // Replaces (or makes) the file `name` with `bytes` and exactly `mode`: written unnamed, synced,
    // renamed into place and the folder synced, so a crash leaves the old file or the new one. 0 or errno.
    int ReplaceFile(const std::string& name, std::string_view bytes, mode_t mode) const;
    // Moves `name` into `target` as `targetName`, never over an existing name (EEXIST), and syncs both
    // folders. 0 or errno.
    int MoveNoReplace(const std::string& name, const OwnFolder& target, const std::string& targetName) const;
    // Removes the file `name`; 0 or errno.
    int Remove(const std::string& name) const;
    // Makes the names in the folder durable.
    int Sync() const;
    // The names in the folder, "." and ".." left out.
    std::vector<std::string> Names() const;

private:
    OwnFolder(FileDescriptor fd, std::filesystem::path path) : fd_(std::move(fd)), path_(std::move(path)) {}
    void Descend(const std::filesystem::path& relative, bool create);
    void Refuse(const std::filesystem::path& path, std::string reason, bool open = false);

    FileDescriptor fd_;
    std::filesystem::path path_;
    std::vector<OwnRefusal> refusals_;
    int error_ = 0;
};

} // namespace quarn
