#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace quarn {

// The small file-system layer under the program's file helpers. Paths are UTF-8.

// Moves `source` to `target` and never replaces anything that exists at `target`. Within one file system
// this is an atomic rename; across file systems (EXDEV) a regular file is copied to a target created
// exclusively, synced, and only then is the source deleted, so a failure leaves the source as it was.
// Returns 0 on success or the errno value of the failure (EEXIST when the target exists).
int MoveNoReplace(const std::filesystem::path& source, const std::filesystem::path& target);

// Moves a file or folder into the freedesktop trash: the home trash for names on its file system, else
// the trash of the name's own file system. The record ("<name>.trashinfo") is written whole before the
// move, so nothing lands in the trash without one; false when either failed, and then the name is where
// it was and no trash folder made for it is left behind.
bool MoveToTrash(const std::filesystem::path& name);

// Creates the missing folders of `folder`, parents included, each its owner's alone (0700) whatever the
// umask, as the XDG base directory rules ask of the folders a program makes. 0 or the errno value;
// EEXIST (as mkdir) when the name is taken by something other than a folder.
int CreateFolders(const std::filesystem::path& folder);

// Why `folder` cannot be one of the program's own folders, naming each refused folder on its way down from
// the trusted root (OwnFolder::Open: a link, another user's folder, one others may write in); nothing when
// it can. Nothing is made; read rights of others are taken from the folder itself (0700).
std::optional<std::string> OwnFolderRefusal(const std::filesystem::path& folder);
// The same, making the missing folders (0700) where that is safe.
std::optional<std::string> PrepareOwnFolder(const std::filesystem::path& folder);
// Why a file opened (without following links) in an own folder cannot be used, naming `name`; nothing
// when it can (OwnFileProblem: a regular file of this user with no second name; narrowed to 0600).
std::optional<std::string> OwnFileRefusal(int fd, const std::filesystem::path& name);

// Reads all of `name`, a file of one of the program's own folders, into `content`, opened in the folder's
// checked descriptor. A link in its place is never followed and a fifo never waited for; the folder must
// pass OwnFolderRefusal and the file OwnFileRefusal. 0, or the errno value (ENOENT when there is no such
// file, ELOOP for a link); EPERM when refused, and then `refusal` (when given) says why, naming the path.
int ReadOwnFile(const std::filesystem::path& name, std::string& content, std::string* refusal = nullptr);

// PrepareOwnFolder without the reason: false when the folder cannot serve.
bool CreatePrivateFolder(const std::filesystem::path& folder);
// Makes an open file readable and writable by its owner alone (0600), whatever the umask gave it.
bool MakeFilePrivate(int fd);
// Gives a file the mode the process's umask gives a file made anew (0666 less the umask), as a file that
// was made private elsewhere and then handed to the user should have; false when the system refused.
bool GiveUsualMode(const std::filesystem::path& file);

// True when anything of that name exists: file, folder, device or link (a dangling link too, since it
// still holds the name).
bool NameTaken(const std::filesystem::path& name);
// True for an existing folder (or a link to one).
bool FolderExists(const std::filesystem::path& name);
// True for an existing folder in which this process may create files, as the kernel answers for it:
// a read-only mount or a folder of /proc is refused even to root.
bool FolderWritable(const std::filesystem::path& name);

// The user's documents folder: XDG_DOCUMENTS_DIR from $XDG_CONFIG_HOME/user-dirs.dirs when it names an
// absolute folder; without that setting ~/Documents when that folder exists; else the home folder.
// Never the file-system root.
std::filesystem::path DocumentsFolder();

} // namespace quarn
