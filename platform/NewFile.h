#pragma once

#include "platform/FileDescriptor.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace quarn {

// A file that gets its final name only once it is whole and on the disk. It is written without a name
// (O_TMPFILE) or, where the file system cannot do that, under a hidden temporary name in the same
// folder; Commit syncs it and then names it. A crash before that leaves no final name behind, and one
// dropped without Commit is removed. All of it happens relative to the folder's descriptor, so the file
// lands in the folder that was opened even when a name on the way is swapped meanwhile.
class NewFile {
public:
    // Opens the file in `folder` with `mode` (the umask applies); Error() tells why when it failed.
    NewFile(const std::filesystem::path& folder, mode_t mode);
    // The same in the open folder `folderFd` (which the NewFile duplicates).
    NewFile(int folderFd, mode_t mode);
    ~NewFile();
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    bool IsOpen() const { return file_.valid(); }
    int Fd() const { return file_.get(); }
    // The errno value of the first failure, 0 while none.
    int Error() const { return error_; }

    // All of `bytes`; false on a failure (then Error()).
    bool Write(std::string_view bytes);
    // Syncs the file and gives it the name of `target` (its last part) in the folder given at
    // construction. Without `replace` an existing name is never touched: EEXIST then, and the file stays
    // unnamed for another try. With it an existing file is replaced in one step. 0 or the errno value;
    // once named, the folder is synced as far as the system allows, and the result is 0.
    int Commit(const std::filesystem::path& target, bool replace = false);

private:
    void Create(mode_t mode);
    int Fail(int error);
    int Sync();
    int LinkUnnamed(const std::string& target);

    FileDescriptor folder_;
    // Empty while the file has no name.
    std::string temporary_;
    FileDescriptor file_;
    int error_ = 0;
    bool synced_ = false;
    bool committed_ = false;
};

// Writes `bytes` to `target` as a NewFile in its folder that replaces the old file in one step: a crash
// leaves either the old file or the new one, whole. The file gets `mode` whatever the umask. 0 or the
// errno value.
int WriteFileReplacing(const std::filesystem::path& target, std::string_view bytes, mode_t mode);
// The same with the folder given by its open descriptor and the file by its name in it.
int WriteFileReplacingIn(int folderFd, const std::string& name, std::string_view bytes, mode_t mode);

// Makes what was written to `fd` durable before anything that relies on it is written; 0 or errno.
int SyncFileData(int fd);
// Makes the names in `folder` durable (a file made, renamed or removed there); 0 or errno.
int SyncFolder(const std::filesystem::path& folder);
// The same for an open folder.
int SyncFolderFd(int folderFd);

} // namespace quarn
