/*
 * Writes files that appear under their final name only once they are complete and synced. NewFile
 * opens a folder descriptor and creates an unnamed O_TMPFILE there, or falls back to a random
 * hidden name. Write adds bytes, and Commit fsyncs the file, then links or renames it into place
 * and syncs the folder. The first errno is kept in error_. The destructor removes a hidden name
 * that was never committed. WriteFileReplacing wraps the whole sequence: fchmod, Write, then
 * Commit with replace.
 */
#include "platform/NewFile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace quarn {
namespace {

// Bounds the random-name attempts in both Create and Commit.
constexpr int kMaxNameTries = 100;

// Two random_device draws are combined into one 64-bit value and printed as 16 hex digits. With
// the prefix and suffix the name has 28 characters, which fits the 40-byte buffer.
std::string HiddenName() {
    std::random_device random;
    const auto value = (static_cast<unsigned long long>(random()) << 32) | random();
    char name[40];
    std::snprintf(name, sizeof name, ".quarn-%016llx.part", value);
    return name;
}

// A bare name means the current directory: "b.txt" gives ".".
std::filesystem::path FolderOf(const std::filesystem::path& name) {
    return name.has_parent_path() ? name.parent_path() : std::filesystem::path(".");
}

// Moves `source` onto `target` in one folder; without `replace` never over an existing name.
int Rename(int folder, const std::string& source, const std::string& target, bool replace) {
    // A plain renameat replaces an existing target in one step.
    if (replace) {
        return ::renameat(folder, source.c_str(), folder, target.c_str()) == 0 ? 0 : errno;
    }
    // RENAME_NOREPLACE fails with EEXIST when the target exists.
    if (::renameat2(folder, source.c_str(), folder, target.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    // EINVAL or ENOSYS means the flag is not supported there; any other error is final.
    if (errno != EINVAL && errno != ENOSYS) {
        return errno;
    }
    // A hard link fails on an existing name just as atomically.
    if (::linkat(folder, source.c_str(), folder, target.c_str(), 0) != 0) {
        // On EEXIST the source keeps its name, and the caller gets EEXIST.
        return errno;
    }
    ::unlinkat(folder, source.c_str(), 0);
    // The unlink result is ignored, because the file is already reachable under the target name.
    return 0;
}

} // namespace

// When the folder fails to open, error_ is set and file_ stays invalid, so IsOpen is false.
NewFile::NewFile(const std::filesystem::path& folder, mode_t mode)
    : folder_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (!folder_) {
        error_ = errno;
        return;
    }
    Create(mode);
}

// The duplicate leaves the caller's descriptor its own; this object closes only the copy.
NewFile::NewFile(int folderFd, mode_t mode) : folder_(::fcntl(folderFd, F_DUPFD_CLOEXEC, 0)) {
    if (!folder_) {
        error_ = errno;
        return;
    }
    Create(mode);
}

void NewFile::Create(mode_t mode) {
    // Opening "." with O_TMPFILE makes a file that has no name, so temporary_ stays empty.
    file_.reset(::openat(folder_.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
    if (file_) {
        return;
    }
    // File systems without unnamed files (FAT, some network ones) get a hidden name.
    for (int tries = 0; tries < kMaxNameTries && !file_; ++tries) {
        // O_EXCL with O_NOFOLLOW never opens an existing file or a link. Only EEXIST leads to
        // another try; any other error stops the loop.
        const std::string name = HiddenName();
        file_.reset(::openat(folder_.get(), name.c_str(),
                             O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
        if (file_) {
            temporary_ = name;
        } else if (errno != EEXIST) {
            break;
        }
    }
    // After 100 clashes errno is EEXIST, so Error reports that.
    if (!file_) {
        error_ = errno;
    }
}

// The file closes first. An unnamed file needs no cleanup, while a hidden name left uncommitted is
// unlinked.
NewFile::~NewFile() {
    file_.reset();
    if (!committed_ && !temporary_.empty()) {
        ::unlinkat(folder_.get(), temporary_.c_str(), 0);
    }
}

// Only the first error is kept. The given error is returned so that callers can write `return
// Fail(x)`.
int NewFile::Fail(int error) {
    if (error_ == 0) {
        error_ = error;
    }
    return error;
}

// Writing without an open file records EBADF.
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

// synced_ spares a retried Commit a second fsync.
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

// Linking the /proc link with AT_SYMLINK_FOLLOW gives a name to the open file itself. It fails
// with EEXIST on a taken name.
int NewFile::LinkUnnamed(const std::string& target) {
    const std::string self = "/proc/self/fd/" + std::to_string(file_.get());
    if (::linkat(AT_FDCWD, self.c_str(), folder_.get(), target.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        return 0;
    }
    // The fallback is tried only for ENOENT while /proc/self/fd is absent; every other error is
    // returned.
    if (errno != ENOENT || ::access("/proc/self/fd", X_OK) == 0) {
        return errno;
    }
    // Without /proc only the descriptor itself can be linked.
    return ::linkat(file_.get(), "", folder_.get(), target.c_str(), AT_EMPTY_PATH) == 0 ? 0 : errno;
}

// A file that is not open, or was already committed, gets EBADF.
int NewFile::Commit(const std::filesystem::path& target, bool replace) {
    if (!file_ || committed_) {
        return Fail(EBADF);
    }
    if (const int error = Sync(); error != 0) {
        return error;
    }
    const std::string name = target.filename().string();
    // A target ending in a slash, such as "dir/", has an empty filename and gets EINVAL.
    if (name.empty()) {
        return Fail(EINVAL);
    }
    if (temporary_.empty()) {
        // An unnamed file can only be linked to a free name; a replacing one goes through a hidden name.
        if (!replace) {
            if (const int error = LinkUnnamed(name); error != 0) {
                // EEXIST is returned without being recorded, so Error stays 0 and another Commit
                // can follow.
                return error == EEXIST ? error : Fail(error);
            }
            committed_ = true;
            // Named now: a failure to sync the folder changes nothing the caller could act on.
            SyncFolderFd(folder_.get());
            return 0;
        }
        // The file gets a hidden name first, then the rename below replaces the target. Once
        // temporary_ is set, the destructor removes that name if the rename fails.
        for (int tries = 0; tries < kMaxNameTries && temporary_.empty(); ++tries) {
            const std::string hidden = HiddenName();
            if (const int error = LinkUnnamed(hidden); error == 0) {
                temporary_ = hidden;
            } else if (error != EEXIST) {
                return Fail(error);
            }
        }
        // Every try met an existing name.
        if (temporary_.empty()) {
            return Fail(EEXIST);
        }
    }
    // EEXIST is possible only without replace, and it is not recorded, so a retry stays possible.
    if (const int error = Rename(folder_.get(), temporary_, name, replace); error != 0) {
        return error == EEXIST ? error : Fail(error);
    }
    committed_ = true;
    SyncFolderFd(folder_.get());
    return 0;
}

namespace {

// A file that failed to open reports the error from its construction.
int WriteReplacing(NewFile& file, const std::filesystem::path& target, std::string_view bytes, mode_t mode) {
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

} // namespace

// For "a/b.txt" the folder is "a", and Commit keeps only "b.txt".
int WriteFileReplacing(const std::filesystem::path& target, std::string_view bytes, mode_t mode) {
    NewFile file(FolderOf(target), mode);
    return WriteReplacing(file, target, bytes, mode);
}

// `name` is taken relative to `folderFd`, and Commit uses only its last part.
int WriteFileReplacingIn(int folderFd, const std::string& name, std::string_view bytes, mode_t mode) {
    NewFile file(folderFd, mode);
    return WriteReplacing(file, name, bytes, mode);
}

// fdatasync flushes the data and the metadata needed to read it back, but not every timestamp.
int SyncFileData(int fd) {
    return ::fdatasync(fd) == 0 ? 0 : errno;
}

// The folder is opened only for this sync; the descriptor closes on return.
int SyncFolder(const std::filesystem::path& folder) {
    FileDescriptor folderFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folderFd) {
        return errno;
    }
    return SyncFolderFd(folderFd.get());
}

int SyncFolderFd(int folderFd) {
    return ::fsync(folderFd) == 0 ? 0 : errno;
}

} // namespace quarn
