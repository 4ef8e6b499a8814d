/*
 * Opens a folder for the program's own files by walking from a root down through folder
 * descriptors. On the way it records every folder that belongs to another user, is writable by
 * others, is a link or is not a folder. It then serves file operations relative to the last
 * descriptor. Open chooses the root with TrustedRoot and checks it, while Descend opens each
 * further part with openat and checks it on its descriptor; OpenBelow and Sub start the same
 * descent from a descriptor already held. Refusals collect in refusals_ and error_ keeps the last
 * errno, and every file operation first asks Usable, which needs an open descriptor and no
 * refusal.
 */
#include "platform/OwnFolder.h"

#include "platform/FileSystem.h"
#include "platform/NewFile.h"
#include "platform/XdgPaths.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quarn {
namespace {

namespace fs = std::filesystem;

// O_NOFOLLOW makes openat fail on a symbolic link in a folder's place instead of following it, and
// O_DIRECTORY fails on anything but a folder; Descend tells these failures apart afterwards.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Absolute, lexically normalized and without a trailing separator, with no links resolved. For
// example, a relative "data/" with current folder /home/u becomes /home/u/data/, and its empty
// last element is dropped to give /home/u/data.
fs::path Normal(const fs::path& folder) {
    std::error_code ignored;
    fs::path normal = fs::absolute(folder, ignored).lexically_normal();
    while (!normal.has_filename() && normal.has_relative_path()) {
        normal = normal.parent_path();
    }
    return normal;
}

// True when `path` is `root` or lies under it by name. /home/u/a relative to /home/u is "a", the
// path itself gives ".", and /home/v gives a result starting with "..". An empty result means the
// two cannot be related.
bool Below(const fs::path& path, const fs::path& root) {
    const fs::path relative = path.lexically_relative(root);
    return !relative.empty() && *relative.begin() != "..";
}

// The trusted root of `folder`: the shortest of the home and the XDG base folders that holds it, so that
// ~/.local/share is checked as two folders of the home; empty for a folder outside all of them.
fs::path TrustedRoot(const fs::path& folder) {
    fs::path root;
    std::vector<fs::path> bases = {HomeFolder(), XdgDataHome(), XdgConfigHome(), XdgCacheHome()};
    // XDG_RUNTIME_DIR is added only when it is set and non-empty.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime != '\0') {
        bases.emplace_back(runtime);
    }
    for (const fs::path& base : bases) {
        const fs::path normal = Normal(base);
        // A base that normalizes to a filesystem root such as "/" is skipped, so no folder is
        // trusted merely for lying on that root. Any other base counts only when it is the folder
        // or holds it.
        if (normal == normal.root_path() || !(normal == folder || Below(folder, normal))) {
            continue;
        }
        // Fewer path elements wins. With home /home/u (3 elements) and data home
        // /home/u/.local/share (5), the folder /home/u/.local/share/x gets /home/u.
        if (root.empty() ||
            std::distance(normal.begin(), normal.end()) < std::distance(root.begin(), root.end())) {
            root = normal;
        }
    }
    return root;
}

std::string ModeText(mode_t mode) {
    char text[8];
    // Type bits are masked off and four octal digits remain, so a folder of mode 040775 prints
    // 0775. Eight bytes hold the digits and the terminator.
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

std::string OwnerText(uid_t uid) {
    return "gehört einem anderen Benutzer (uid " + std::to_string(uid) + ")";
}

std::string SystemText(int error) {
    return std::strerror(error);
}

// Quoted for a shell, so the command can be copied as it stands.
std::string ShellQuoted(const fs::path& path) {
    std::string quoted = "'";
    // Each single quote closes the quoting, adds an escaped quote and reopens it, so a name it's
    // becomes 'it'\''s'.
    for (const char c : path.string()) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

} // namespace

// Entries are joined by newlines, with none after the last; an empty list gives an empty string.
std::string RefusalLines(const std::vector<OwnRefusal>& refusals) {
    std::string lines;
    for (const OwnRefusal& refusal : refusals) {
        if (!lines.empty()) {
            lines += '\n';
        }
        lines += refusal.path.string() + ": " + refusal.reason;
    }
    return lines;
}

std::string RefusalRemedy(const std::vector<OwnRefusal>& refusals) {
    std::string remedy = "Abhilfe:";
    for (const OwnRefusal& refusal : refusals) {
        // Only a folder of the user's that is open to others gets a chmod 700 command. Every other
        // refusal (foreign owner, link, not a folder, a system error) gets the advice to remove or
        // rename it. An empty list yields the heading alone.
        if (refusal.open) {
            remedy += "\n  chmod 700 " + ShellQuoted(refusal.path);
        } else {
            remedy += "\n  " + ShellQuoted(refusal.path) +
                      " entfernen oder umbenennen; Quarn legt den Ordner dann selbst neu an.";
        }
    }
    return remedy;
}

std::string RefusalMessage(const std::vector<OwnRefusal>& refusals) {
    return "Diese Ordner nutzt Quarn nicht, weil andere Benutzer dort Dateien ablegen, "
           "ersetzen oder umbenennen könnten:\n\n" +
           RefusalLines(refusals) + "\n\n" + RefusalRemedy(refusals);
}

// Each walk is opened without create, so nothing on disk changes. Only the first refusal seen for
// a path is kept, so two folders under the same refused parent name that parent once. Paths
// compare as the normalized names that the walks record.
std::vector<OwnRefusal> RefusalsOnTheWayTo(const std::vector<fs::path>& folders) {
    std::vector<OwnRefusal> all;
    for (const fs::path& folder : folders) {
        const OwnFolder walked = OwnFolder::Open(folder, false);
        for (const OwnRefusal& refusal : walked.Refusals()) {
            const bool known = std::any_of(all.begin(), all.end(),
                                           [&](const OwnRefusal& seen) { return seen.path == refusal.path; });
            if (!known) {
                all.push_back(refusal);
            }
        }
    }
    return all;
}

OwnFolder OwnFolder::Open(const fs::path& folder, bool create) {
    const fs::path target = Normal(folder);
    fs::path root = TrustedRoot(target);
    if (root.empty()) {
        // A folder the caller chose outside the user's base folders: its parent is taken as it is named.
        const fs::path parent = target.has_relative_path() ? target.parent_path() : target;
        if (create) {
            // Creation makes the parent by name only; the last element is then made and checked by
            // Descend.
            CreateFolders(parent);
        }
        // Unlike the root in the branch below, this descriptor gets no owner or mode check, and
        // links in the parent's name are followed.
        FileDescriptor parentFd(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!parentFd) {
            // No refusal is recorded here: Usable is false through the closed descriptor, and
            // Refusal reports the target with the kept errno.
            OwnFolder missing;
            missing.error_ = errno;
            missing.path_ = target;
            return missing;
        }
        return OpenBelow(std::move(parentFd), parent, target.lexically_relative(parent), create);
    }
    if (create) {
        // The root is trusted by its name; only what lies below it must be reached through descriptors.
        CreateFolders(root);
    }
    // The root is opened by name without O_NOFOLLOW, so a link among its names is followed.
    OwnFolder result(FileDescriptor(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)), root);
    if (!result.fd_) {
        result.error_ = errno;
        // A missing root is only an error, not a refusal, so RefusalsOnTheWayTo lists nothing for
        // it while Refusal still reports it.
        if (result.error_ != ENOENT) {
            result.Refuse(root, SystemText(result.error_));
        }
        return result;
    }
    struct stat info {};
    if (::fstat(result.fd_.get(), &info) != 0) {
        result.error_ = errno;
        result.Refuse(root, SystemText(result.error_));
        return result;
    }
    if (info.st_uid != ::geteuid()) {
        result.Refuse(root, OwnerText(info.st_uid));
        return result;
    }
    // A root open to others is recorded with open set, but the walk goes on so that deeper
    // refusals are named too; any refusal already makes the folder unusable.
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        result.Refuse(root, "andere Benutzer dürfen darin schreiben (Rechte " + ModeText(info.st_mode) + ")",
                      true);
    }
    result.Descend(target.lexically_relative(root), create);
    return result;
}

OwnFolder OwnFolder::OpenBelow(FileDescriptor trusted, const fs::path& trustedPath, const fs::path& relative,
                               bool create) {
    OwnFolder result(std::move(trusted), trustedPath);
    // An invalid descriptor, for example a failed dup in Sub, gives EBADF without a refusal.
    if (!result.fd_) {
        result.error_ = EBADF;
        return result;
    }
    result.Descend(relative, create);
    return result;
}

// Advances fd_ and path_ one element of `relative` at a time, skipping empty and "." elements. On
// any failure fd_ is closed and path_ stays at the element that failed, so Refusal names it.
void OwnFolder::Descend(const fs::path& relative, bool create) {
    for (const fs::path& part : relative) {
        const std::string name = part.string();
        if (name.empty() || name == ".") {
            continue;
        }
        const fs::path path = path_ / part;
        bool made = false;
        FileDescriptor next(::openat(fd_.get(), name.c_str(), kFolderFlags));
        // Nothing is made below a refused folder: another user could take it away again.
        if (!next && errno == ENOENT && create && refusals_.empty()) {
            // mkdirat still applies the umask to 0700. EEXIST means the folder appeared meanwhile,
            // and the reopen below then checks whatever is there.
            if (::mkdirat(fd_.get(), name.c_str(), 0700) == 0) {
                made = true;
            } else if (errno != EEXIST) {
                error_ = errno;
                Refuse(path, "kann nicht angelegt werden: " + SystemText(error_));
                fd_.reset();
                return;
            }
            next.reset(::openat(fd_.get(), name.c_str(), kFolderFlags));
        }
        if (!next) {
            // errno is saved before fstatat can overwrite it.
            const int error = errno;
            struct stat link {};
            // A folder that is missing (without create, or below a refusal) is only an error.
            if (error == ENOENT) {
                error_ = error;
            } else if (::fstatat(fd_.get(), name.c_str(), &link, AT_SYMLINK_NOFOLLOW) == 0 &&
                       S_ISLNK(link.st_mode)) {
                Refuse(path, "ist eine symbolische Verknüpfung");
            } else if (error == ENOTDIR) {
                Refuse(path, "ist kein Ordner");
            } else {
                error_ = error;
                Refuse(path, SystemText(error));
            }
            fd_.reset();
            path_ = path;
            return;
        }
        struct stat info {};
        if (::fstat(next.get(), &info) != 0) {
            error_ = errno;
            Refuse(path, SystemText(error_));
            fd_.reset();
            path_ = path;
            return;
        }
        // A umask that takes even the owner's rights would leave a folder nobody can use.
        if (made && (info.st_mode & 07777) != 0700) {
            ::fchmod(next.get(), 0700);
            // The stored mode is set to match the fchmod, so the write check below sees 0700.
            info.st_mode = (info.st_mode & ~07777) | 0700;
        }
        // fd_ moves on before the owner check, so path_ names the folder just found. A foreign
        // folder ends the walk, while a folder of the user's that is merely open to others does
        // not.
        fd_ = std::move(next);
        path_ = path;
        if (info.st_uid != ::geteuid()) {
            // What lies below a folder of another user is that user's to change: no further look.
            Refuse(path, OwnerText(info.st_uid));
            fd_.reset();
            return;
        }
        if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
            Refuse(path, "andere Benutzer dürfen darin schreiben (Rechte " + ModeText(info.st_mode) + ")",
                   true);
        }
    }
    if (Usable()) {
        // The program's own folder keeps its contents to its owner: nobody else needs to read in it.
        struct stat info {};
        // Only the final folder, and only when usable, loses its group and other bits; the owner
        // bits stay. For example, 0755 and 0750 both become 0700.
        if (::fstat(fd_.get(), &info) == 0 && (info.st_mode & 077) != 0) {
            ::fchmod(fd_.get(), info.st_mode & 0700);
        }
    }
}

void OwnFolder::Refuse(const fs::path& path, std::string reason, bool open) {
    refusals_.push_back(OwnRefusal{path, std::move(reason), open});
}

// Refusals come first. A closed descriptor without a refusal reports path_ with error_, or with
// EBADF when no errno was kept.
std::optional<std::string> OwnFolder::Refusal() const {
    if (!refusals_.empty()) {
        return RefusalLines(refusals_);
    }
    if (!fd_) {
        return path_.string() + ": " + SystemText(error_ != 0 ? error_ : EBADF);
    }
    return std::nullopt;
}

OwnFolder OwnFolder::Sub(const std::string& name, bool create) const {
    // A sub of an unusable folder gets its refusals and the sub's own path, so the caller learns
    // why without a further walk.
    if (!Usable()) {
        OwnFolder refused;
        refused.path_ = path_ / name;
        refused.refusals_ = refusals_;
        refused.error_ = error_ != 0 ? error_ : EBADF;
        return refused;
    }
    // The descriptor is duplicated, so the new folder owns its own copy and this one stays open. A
    // name with separators walks several levels through Descend.
    return OpenBelow(FileDescriptor(::fcntl(fd_.get(), F_DUPFD_CLOEXEC, 0)), path_, name, create);
}

FileDescriptor OwnFolder::OpenFile(const std::string& name, int flags, mode_t mode) const {
    if (!Usable()) {
        errno = EPERM;
        return FileDescriptor();
    }
    // O_NOFOLLOW and O_CLOEXEC are added to the caller's flags; `mode` matters only with O_CREAT.
    return FileDescriptor(::openat(fd_.get(), name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode));
}

std::optional<std::string> OwnFileProblem(int fd, bool narrow) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        return SystemText(errno);
    }
    if (!S_ISREG(info.st_mode)) {
        return "ist keine gewöhnliche Datei";
    }
    if (info.st_uid != ::geteuid()) {
        return OwnerText(info.st_uid);
    }
    // A second name could belong to another user's link to this file.
    if (info.st_nlink > 1) {
        return "hat weitere Namen (harte Verknüpfungen)";
    }
    // The mode is set only when it is not exactly 0600, so 0640 and 0400 both become 0600, the
    // latter gaining owner write.
    if (narrow && (info.st_mode & 07777) != 0600 && ::fchmod(fd, S_IRUSR | S_IWUSR) != 0) {
        return "die Rechte lassen sich nicht einschränken: " + SystemText(errno);
    }
    return std::nullopt;
}

std::optional<OwnRefusal> OwnFolder::FileRefusal(int fd, const std::string& name, bool narrow) const {
    if (auto problem = OwnFileProblem(fd, narrow)) {
        // `open` stays false, so RefusalRemedy advises removing the file rather than a chmod.
        return OwnRefusal{path_ / name, std::move(*problem)};
    }
    return std::nullopt;
}

int OwnFolder::ReplaceFile(const std::string& name, std::string_view bytes, mode_t mode) const {
    if (!Usable()) {
        return EPERM;
    }
    return WriteFileReplacingIn(fd_.get(), name, bytes, mode);
}

int OwnFolder::MoveNoReplace(const std::string& name, const OwnFolder& target,
                             const std::string& targetName) const {
    if (!Usable() || !target.Usable()) {
        return EPERM;
    }
    if (::renameat2(fd_.get(), name.c_str(), target.fd_.get(), targetName.c_str(), RENAME_NOREPLACE) != 0) {
        // EINVAL or ENOSYS means the kernel or filesystem lacks the flag; only then is the link
        // used instead.
        if (errno != EINVAL && errno != ENOSYS) {
            return errno;
        }
        // A hard link fails on an existing name just as atomically.
        if (::linkat(fd_.get(), name.c_str(), target.fd_.get(), targetName.c_str(), 0) != 0) {
            return errno;
        }
        ::unlinkat(fd_.get(), name.c_str(), 0);
    }
    target.Sync();
    // Both folders are synced when they are different objects, and the shared one once when they
    // are the same.
    if (&target != this) {
        Sync();
    }
    return 0;
}

int OwnFolder::Remove(const std::string& name) const {
    if (!Usable()) {
        return EPERM;
    }
    // Without AT_REMOVEDIR a folder is not removed; only non-folder names are.
    return ::unlinkat(fd_.get(), name.c_str(), 0) == 0 ? 0 : errno;
}

int OwnFolder::Sync() const {
    // Needs only an open descriptor, not a walk free of refusals.
    return fd_ ? SyncFolderFd(fd_.get()) : EBADF;
}

std::vector<std::string> OwnFolder::Names() const {
    std::vector<std::string> names;
    if (!Usable()) {
        return names;
    }
    // fdopendir takes ownership of the descriptor it gets, so a fresh one is opened on "." to keep
    // closedir from closing fd_.
    const int copy = ::openat(fd_.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* folder = copy < 0 ? nullptr : ::fdopendir(copy);
    if (folder == nullptr) {
        // When fdopendir fails, the descriptor is still this function's to close.
        if (copy >= 0) {
            ::close(copy);
        }
        return names;
    }
    while (const dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") {
            names.push_back(name);
        }
    }
    ::closedir(folder);
    // readdir order depends on the filesystem; sorting makes the result stable.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace quarn
