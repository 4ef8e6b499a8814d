#include "platform/NewFile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <string>
#include <unistd.h>

namespace quarn {
namespace {

constexpr int kMaxNameTries = 100;

std::filesystem::path HiddenName(const std::filesystem::path& folder) {
    std::random_device random;
    const auto value = (static_cast<unsigned long long>(random()) << 32) | random();
    char name[40];
    std::snprintf(name, sizeof name, ".quarn-%016llx.part", value);
    return folder / name;
}

std::filesystem::path FolderOf(const std::filesystem::path& name) {
    return name.has_parent_path() ? name.parent_path() : std::filesystem::path(".");
}

// Moves `source` onto `target`; without `replace` never over an existing name.
int Rename(const std::filesystem::path& source, const std::filesystem::path& target, bool replace) {
    if (replace) {
        return ::rename(source.c_str(), target.c_str()) == 0 ? 0 : errno;
    }
    if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return errno;
    }
    // A hard link fails on an existing name just as atomically.
    if (::link(source.c_str(), target.c_str()) != 0) {
        return errno;
    }
    ::unlink(source.c_str());
    return 0;
}

} // namespace

NewFile::NewFile(const std::filesystem::path& folder, mode_t mode) : folder_(folder) {
    file_.reset(::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
    if (file_) {
        return;
    }
    // File systems without unnamed files (FAT, some network ones) get a hidden name.
    for (int tries = 0; tries < kMaxNameTries && !file_; ++tries) {
        const std::filesystem::path name = HiddenName(folder);
        file_.reset(::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
        if (file_) {
            temporary_ = name;
        } else if (errno != EEXIST) {
            break;
        }
    }
    if (!file_) {
        error_ = errno;
    }
}

NewFile::~NewFile() {
    file_.reset();
    if (!committed_ && !temporary_.empty()) {
        ::unlink(temporary_.c_str());
    }
}

int NewFile::Fail(int error) {
    if (error_ == 0) {
        error_ = error;
    }
    return error;
}

bool NewFile::Write(std::string_view bytes) {
    if (!file_) {
        Fail(EBADF);
        return false;
    }
    if (!WriteAll(file_.get(), bytes)) {
        Fail(errno);
        return false;
    }
    return true;
}

int NewFile::Sync() {
    if (synced_) {
        return 0;
    }
    if (::fsync(file_.get()) != 0) {
        return Fail(errno);
    }
    synced_ = true;
    return 0;
}

int NewFile::LinkUnnamed(const std::filesystem::path& target) {
    const std::string self = "/proc/self/fd/" + std::to_string(file_.get());
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        return 0;
    }
    if (errno != ENOENT || ::access("/proc/self/fd", X_OK) == 0) {
        return errno;
    }
    // Without /proc only the descriptor itself can be linked.
    return ::linkat(file_.get(), "", AT_FDCWD, target.c_str(), AT_EMPTY_PATH) == 0 ? 0 : errno;
}

int NewFile::Commit(const std::filesystem::path& target, bool replace) {
    if (!file_ || committed_) {
        return Fail(EBADF);
    }
    if (const int error = Sync(); error != 0) {
        return error;
    }
    if (temporary_.empty()) {
        // An unnamed file can only be linked to a free name; a replacing one goes through a hidden name.
        if (!replace) {
            if (const int error = LinkUnnamed(target); error != 0) {
                return error == EEXIST ? error : Fail(error);
            }
            committed_ = true;
            // Named now: a failure to sync the folder changes nothing the caller could act on.
            SyncFolder(folder_);
            return 0;
        }
        for (int tries = 0; tries < kMaxNameTries && temporary_.empty(); ++tries) {
            const std::filesystem::path name = HiddenName(folder_);
            if (const int error = LinkUnnamed(name); error == 0) {
                temporary_ = name;
            } else if (error != EEXIST) {
                return Fail(error);
            }
        }
        if (temporary_.empty()) {
            return Fail(EEXIST);
        }
    }
    if (const int error = Rename(temporary_, target, replace); error != 0) {
        return error == EEXIST ? error : Fail(error);
    }
    committed_ = true;
    SyncFolder(FolderOf(target));
    return 0;
}

int WriteFileReplacing(const std::filesystem::path& target, std::string_view bytes, mode_t mode) {
    NewFile file(FolderOf(target), mode);
    if (!file.IsOpen()) {
        return file.Error();
    }
    // Exactly the mode asked for: the umask must not narrow what its owner may do with it.
    if (::fchmod(file.Fd(), mode) != 0) {
        return errno;
    }
    if (!file.Write(bytes)) {
        return file.Error();
    }
    return file.Commit(target, true);
}

int SyncFileData(int fd) {
    return ::fdatasync(fd) == 0 ? 0 : errno;
}

int SyncFolder(const std::filesystem::path& folder) {
    FileDescriptor folderFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folderFd) {
        return errno;
    }
    return ::fsync(folderFd.get()) == 0 ? 0 : errno;
}

} // namespace quarn
