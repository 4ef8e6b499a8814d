#pragma once

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>

namespace quarn::registry {

enum class ReadResult { Read, Missing, Failed };

// The whole content of a hive file. Missing when neither the file nor its folder exists (or the folder
// path is no folder); Failed on any other error, where the file may well hold data. A hive that someone
// else could have put or changed is Failed too, and `refusal` then says why, naming the file or folder:
// a symbolic link or no regular file in the hive's place, a file or folder of another user, one that
// others may write in, or a file with a second name.
ReadResult ReadWholeFile(const std::filesystem::path& file, std::string& content,
                         std::string* refusal = nullptr);

// Makes the folder of the hive files when it is missing (each new folder 0700); true when it is one of
// the program's own folders (the OwnFolder walk) and this process may write in it. A cheap look, no write:
// the store uses it to refuse changes that could never reach the disk.
bool PrepareFolder(const std::filesystem::path& folder);

// Replaces `file` by `content` so that a crash leaves the old or the new file, never a mixture
// (OwnFolder::ReplaceFile: an unnamed file, fsync, rename over the old one, fsync of the folder). The
// folder is created when missing and must be one of the program's own. False when the new content did not
// reach its place; `error` then receives the reason (an errno value, ENOSPC for a full disk).
bool WriteFileDurably(const std::filesystem::path& file, const std::string& content, int* error = nullptr);

// For tests: while one lives, every WriteFileDurably of this process fails with `error` while it writes
// the temporary file, as a full disk makes it fail.
class ScopedWriteFault {
public:
    explicit ScopedWriteFault(int error = ENOSPC);
    ~ScopedWriteFault();
    ScopedWriteFault(const ScopedWriteFault&) = delete;
    ScopedWriteFault& operator=(const ScopedWriteFault&) = delete;
};

// Renames a file that cannot be understood to "<name>.damaged-<local time>" (with a counter when that
// name is taken), so that nothing overwrites it. The new path, or nothing when it could not be moved.
std::optional<std::filesystem::path> MoveAside(const std::filesystem::path& file);

// Removes the temporary files "<file>.tmp-XXXXXX" that a crash in the middle of a write of older
// versions may have left beside `file`; one a writer still holds locked stays.
void RemoveTornTemporaries(const std::filesystem::path& file);

} // namespace quarn::registry
