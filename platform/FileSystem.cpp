#include "platform/FileSystem.h"

#include "platform/FileDescriptor.h"
#include "platform/NewFile.h"
#include "platform/OwnFolder.h"
#include "platform/XdgPaths.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace quarn {
namespace {

// Copies the bytes, mode and times of `source` into `target` (which must not exist yet). The copy is
// written unnamed (or hidden) in the target's folder and synced before it takes the name, so a crash
// never leaves a part of it under the final name. 0 or the errno value; on failure nothing is named.
int CopyToNewFile(int sourceFd, const struct stat& sourceInfo, const std::filesystem::path& target) {
    NewFile copy(target.has_parent_path() ? target.parent_path() : ".", sourceInfo.st_mode & 07777);
    if (!copy.IsOpen()) {
        return copy.Error();
    }
    std::array<char, 65536> buffer;
    for (;;) {
        const ssize_t got = ::read(sourceFd, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        if (got == 0) {
            break;
        }
        if (!copy.Write(std::string_view(buffer.data(), static_cast<std::size_t>(got)))) {
            return copy.Error();
        }
    }
    const std::array<timespec, 2> times = {sourceInfo.st_atim, sourceInfo.st_mtim};
    ::futimens(copy.Fd(), times.data());
    return copy.Commit(target);
}

// The move between file systems: only a regular file can be carried over. The source goes only after
// the copy is safely on disk; when it cannot be deleted the copy is taken back, so exactly one of them
// remains.
int CopyThenDelete(const std::filesystem::path& source, const std::filesystem::path& target,
                   int renameError) {
    FileDescriptor sourceFd(::open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!sourceFd) {
        return errno == ELOOP ? renameError : errno;
    }
    struct stat sourceInfo {};
    if (::fstat(sourceFd.get(), &sourceInfo) != 0) {
        return errno;
    }
    if (!S_ISREG(sourceInfo.st_mode)) {
        return renameError;
    }
    if (const int error = CopyToNewFile(sourceFd.get(), sourceInfo, target); error != 0) {
        return error;
    }
    SyncFolder(target.has_parent_path() ? target.parent_path() : ".");
    if (::unlink(source.c_str()) != 0) {
        const int error = errno;
        ::unlink(target.c_str());
        return error;
    }
    return 0;
}

// For file systems without RENAME_NOREPLACE: a hard link fails on an existing name just as atomically.
int LinkThenUnlink(const std::filesystem::path& source, const std::filesystem::path& target,
                   int renameError) {
    if (::link(source.c_str(), target.c_str()) != 0) {
        const int error = errno;
        if (error == EEXIST || error == ENOENT || error == ENOTDIR || error == EACCES ||
            error == ENAMETOOLONG) {
            return error;
        }
        return CopyThenDelete(source, target, renameError);
    }
    if (::unlink(source.c_str()) != 0) {
        const int error = errno;
        ::unlink(target.c_str());
        return error;
    }
    return 0;
}

// The folder without a trailing separator; empty when it is empty or the root itself.
std::filesystem::path NotRoot(std::filesystem::path folder) {
    folder = folder.lexically_normal();
    if (!folder.has_filename() && folder.has_relative_path()) {
        folder = folder.parent_path();
    }
    if (folder.empty() || folder == folder.root_path()) {
        return {};
    }
    return folder;
}

std::filesystem::path HomeButNotRoot() {
    if (auto home = NotRoot(HomeFolder()); !home.empty()) {
        return home;
    }
    return std::filesystem::temp_directory_path();
}

// One value of user-dirs.dirs as the shell would read it: quoted, with backslash escapes and a leading
// "$HOME". Only absolute results count.
std::filesystem::path ParseUserDir(std::string_view value) {
    std::string text;
    if (!value.empty() && value.front() == '"') {
        value.remove_prefix(1);
        bool closed = false;
        for (std::size_t i = 0; i < value.size(); ++i) {
            if (value[i] == '\\' && i + 1 < value.size()) {
                text.push_back(value[++i]);
            } else if (value[i] == '"') {
                closed = true;
                break;
            } else {
                text.push_back(value[i]);
            }
        }
        if (!closed) {
            return {};
        }
    } else {
        text.assign(value.substr(0, value.find_first_of(" \t#")));
    }
    constexpr std::string_view kHome = "$HOME";
    if (text.starts_with(kHome) && (text.size() == kHome.size() || text[kHome.size()] == '/')) {
        return HomeFolder() / std::filesystem::path(text.substr(kHome.size())).relative_path();
    }
    std::filesystem::path folder(text);
    return folder.is_absolute() ? folder : std::filesystem::path();
}

// "name/" would follow a link where "name" does not.
std::filesystem::path WithoutTrailingSeparator(std::filesystem::path name) {
    while (!name.has_filename() && name.has_relative_path()) {
        name = name.parent_path();
    }
    return name;
}

} // namespace

int MoveNoReplace(const std::filesystem::path& source, const std::filesystem::path& target) {
    if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    const int error = errno;
    switch (error) {
    case EXDEV:
        return CopyThenDelete(source, target, error);
    case EINVAL:
    case ENOSYS:
        if (FolderExists(source)) {
            return error;
        }
        return LinkThenUnlink(source, target, error);
    default:
        return error;
    }
}

int CreateFolders(const std::filesystem::path& folder) {
    const std::filesystem::path target = WithoutTrailingSeparator(folder);
    std::filesystem::path partial;
    for (const std::filesystem::path& part : target) {
        partial /= part;
        if (part == part.root_path() || part.empty()) {
            continue;
        }
        if (::mkdir(partial.c_str(), 0700) == 0) {
            // A umask that takes even the owner's rights would leave a folder nobody can use.
            // (Without /proc the C library cannot refuse a link here; the folder was made a moment ago.)
            if (::fchmodat(AT_FDCWD, partial.c_str(), 0700, AT_SYMLINK_NOFOLLOW) != 0 &&
                errno == EOPNOTSUPP) {
                ::chmod(partial.c_str(), 0700);
            }
        } else if (errno != EEXIST) {
            return errno;
        }
    }
    struct stat info {};
    if (::stat(target.c_str(), &info) != 0) {
        return errno;
    }
    return S_ISDIR(info.st_mode) ? 0 : EEXIST;
}

std::optional<std::string> OwnFolderRefusal(const std::filesystem::path& folder) {
    return OwnFolder::Open(folder, false).Refusal();
}

std::optional<std::string> PrepareOwnFolder(const std::filesystem::path& folder) {
    return OwnFolder::Open(folder, true).Refusal();
}

std::optional<std::string> OwnFileRefusal(int fd, const std::filesystem::path& name) {
    if (auto problem = OwnFileProblem(fd)) {
        return name.string() + ": " + *problem;
    }
    return std::nullopt;
}

bool CreatePrivateFolder(const std::filesystem::path& folder) {
    return !PrepareOwnFolder(folder);
}

bool MakeFilePrivate(int fd) {
    return ::fchmod(fd, S_IRUSR | S_IWUSR) == 0;
}

bool GiveUsualMode(const std::filesystem::path& file) {
    // Read, not set and set back: umask() would change it for every thread in between.
    mode_t mask = 022;
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("Umask:")) {
            mask = static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
            break;
        }
    }
    return ::chmod(file.c_str(), 0666 & ~mask) == 0;
}

bool NameTaken(const std::filesystem::path& name) {
    struct stat info {};
    return ::lstat(name.c_str(), &info) == 0;
}

bool FolderExists(const std::filesystem::path& name) {
    struct stat info {};
    return ::stat(name.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool FolderWritable(const std::filesystem::path& name) {
    return FolderExists(name) && ::access(name.c_str(), W_OK | X_OK) == 0;
}

std::filesystem::path DocumentsFolder() {
    std::ifstream file(XdgConfigHome() / "user-dirs.dirs");
    std::filesystem::path documents;
    constexpr std::string_view kName = "XDG_DOCUMENTS_DIR=";
    for (std::string line; std::getline(file, line);) {
        std::string_view view(line);
        view.remove_prefix(std::min(view.find_first_not_of(" \t"), view.size()));
        if (view.starts_with(kName)) {
            // The shell would let a later assignment win.
            documents = ParseUserDir(view.substr(kName.size()));
        }
    }
    if (auto folder = NotRoot(documents); !folder.empty()) {
        return folder;
    }
    // Without a setting xdg-user-dirs would name ~/Documents; use it when it is there.
    const std::filesystem::path home = HomeButNotRoot();
    if (!documents.empty() || !FolderExists(home / "Documents")) {
        return home;
    }
    return home / "Documents";
}

} // namespace quarn
