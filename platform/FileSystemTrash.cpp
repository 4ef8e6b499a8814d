// The freedesktop trash behind MoveToTrash (declared in FileSystem.h) and Trash.h.
#include "platform/FileDescriptor.h"
#include "platform/FileSystem.h"
#include "platform/OwnFolder.h"
#include "platform/Trash.h"
#include "platform/XdgPaths.h"

#include <QByteArray>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace quarn {
namespace {

namespace fs = std::filesystem;

constexpr int kMaxNameTries = 10000;

// The trash folders made for one move, removed again (when still empty) if the move does not happen.
class MadeFolders {
public:
    MadeFolders() = default;
    MadeFolders(const MadeFolders&) = delete;
    MadeFolders& operator=(const MadeFolders&) = delete;
    ~MadeFolders() {
        if (keep_) {
            return;
        }
        for (auto it = made_.rbegin(); it != made_.rend(); ++it) {
            ::rmdir(it->c_str());
        }
    }
    // A folder this move is about to make.
    void Note(const fs::path& folder) { made_.push_back(folder); }
    // The sub-folder `name` of `folder`, made when missing.
    OwnFolder Sub(const OwnFolder& folder, const std::string& name) {
        if (!NameTaken(folder.Path() / name)) {
            Note(folder.Path() / name);
        }
        return folder.Sub(name, true);
    }
    void Keep() { keep_ = true; }

private:
    std::vector<fs::path> made_;
    bool keep_ = false;
};

std::optional<dev_t> DeviceOfNearest(fs::path path) {
    struct stat info {};
    while (::stat(path.c_str(), &info) != 0) {
        if (!path.has_relative_path()) {
            return std::nullopt;
        }
        path = path.parent_path();
    }
    return info.st_dev;
}

// The highest folder above `folder` still on `device`: the top folder of its file system.
fs::path TopFolder(fs::path folder, dev_t device) {
    while (folder.has_relative_path()) {
        struct stat info {};
        const fs::path parent = folder.parent_path();
        if (::stat(parent.c_str(), &info) != 0 || info.st_dev != device) {
            break;
        }
        folder = parent;
    }
    return folder;
}

struct TrashFolder {
    OwnFolder folder;
    // The folder the record's path is relative to; empty for an absolute one.
    fs::path top;
};

// The trash at the top of another file system: a shared ".Trash" set up by the administrator counts only
// when sticky and no link, and the user's folder in it, like ".Trash-<uid>", must be the user's own.
std::optional<TrashFolder> TopTrash(const fs::path& top, MadeFolders& made, bool create) {
    const std::string user = std::to_string(::getuid());
    const FileDescriptor topFd(::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!topFd) {
        return std::nullopt;
    }
    FileDescriptor shared(::openat(topFd.get(), ".Trash", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    if (shared && ::fstat(shared.get(), &info) == 0 && (info.st_mode & S_ISVTX) != 0) {
        if (create && !NameTaken(top / ".Trash" / user)) {
            made.Note(top / ".Trash" / user);
        }
        OwnFolder own = OwnFolder::OpenBelow(std::move(shared), top / ".Trash", user, create);
        if (own.Usable()) {
            return TrashFolder{std::move(own), top};
        }
    }
    if (create && !NameTaken(top / (".Trash-" + user))) {
        made.Note(top / (".Trash-" + user));
    }
    OwnFolder own = OwnFolder::OpenBelow(FileDescriptor(::fcntl(topFd.get(), F_DUPFD_CLOEXEC, 0)), top,
                                         ".Trash-" + user, create);
    if (own.Usable()) {
        return TrashFolder{std::move(own), top};
    }
    return std::nullopt;
}

// The trash that takes names on `device`; nothing when no trash there is the user's own (then the
// refused folders are in `refusals`).
std::optional<TrashFolder> TrashFor(const fs::path& name, dev_t device, MadeFolders& made, bool create,
                                    std::vector<OwnRefusal>* refusals) {
    const fs::path home = XdgDataHome() / "Trash";
    if (DeviceOfNearest(home) == device) {
        if (create && !NameTaken(home)) {
            made.Note(home);
        }
        OwnFolder trash = OwnFolder::Open(home, create);
        if (trash.Usable()) {
            return TrashFolder{std::move(trash), {}};
        }
        if (refusals != nullptr) {
            *refusals = trash.Refusals();
        }
        return std::nullopt;
    }
    // Moving between file systems would copy the whole file: its own file system's trash takes it.
    return TopTrash(TopFolder(name.parent_path(), device), made, create);
}

std::string Record(const fs::path& name, const fs::path& top) {
    const fs::path shown = top.empty() ? name : name.lexically_relative(top);
    const QByteArray path = QByteArray::fromStdString(shown.string()).toPercentEncoding("/");
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char date[32];
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
    return "[Trash Info]\nPath=" + path.toStdString() + "\nDeletionDate=" + date + "\n";
}

std::string Candidate(const fs::path& name, int number) {
    if (number == 0) {
        return name.filename().string();
    }
    return name.stem().string() + " (" + std::to_string(number) + ")" + name.extension().string();
}

int MoveInto(const fs::path& source, const OwnFolder& files, const std::string& target) {
    if (::renameat2(AT_FDCWD, source.c_str(), files.Fd(), target.c_str(), RENAME_NOREPLACE) != 0) {
        if (errno != EINVAL && errno != ENOSYS) {
            return errno;
        }
        // The record holds the name, so nobody following the trash rules takes it meanwhile.
        if (::renameat(AT_FDCWD, source.c_str(), files.Fd(), target.c_str()) != 0) {
            return errno;
        }
    }
    files.Sync();
    return 0;
}

// The original name a record holds, absolute and normal; nothing when it holds none.
std::optional<fs::path> RecordedPath(const OwnFolder& info, const std::string& record, const fs::path& top) {
    const FileDescriptor fd = info.OpenFile(record, O_RDONLY | O_NONBLOCK);
    if (!fd || OwnFileProblem(fd.get(), false)) {
        return std::nullopt;
    }
    std::string text;
    char buffer[4096];
    for (ssize_t got; text.size() < 65536 && (got = ::read(fd.get(), buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(got));
    }
    std::size_t start = text.starts_with("Path=") ? 0 : text.find("\nPath=");
    if (start == std::string::npos) {
        return std::nullopt;
    }
    start += text[start] == '\n' ? 6 : 5;
    const std::size_t end = text.find('\n', start);
    const std::string value = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    const fs::path path(QByteArray::fromPercentEncoding(QByteArray::fromStdString(value)).toStdString());
    return (path.is_relative() ? top / path : path).lexically_normal();
}

bool NameTakenIn(const OwnFolder& folder, const std::string& name) {
    struct stat info {};
    return ::fstatat(folder.Fd(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

} // namespace

bool MoveToTrash(const std::filesystem::path& name) {
    return !MoveIntoTrash(name, nullptr).empty();
}

std::filesystem::path MoveIntoTrash(const std::filesystem::path& name, std::vector<OwnRefusal>* refusals) {
    std::error_code error;
    const fs::path source = fs::absolute(name, error).lexically_normal();
    struct stat info {};
    if (error || !source.has_filename() || ::lstat(source.c_str(), &info) != 0) {
        return {};
    }
    MadeFolders made;
    const std::optional<TrashFolder> trash = TrashFor(source, info.st_dev, made, true, refusals);
    if (!trash) {
        return {};
    }
    const OwnFolder files = made.Sub(trash->folder, "files");
    const OwnFolder records = made.Sub(trash->folder, "info");
    if (!files.Usable() || !records.Usable()) {
        if (refusals != nullptr) {
            *refusals = files.Usable() ? records.Refusals() : files.Refusals();
        }
        return {};
    }
    const std::string record = Record(source, trash->top);
    for (int number = 0; number < kMaxNameTries; ++number) {
        const std::string candidate = Candidate(source, number);
        const std::string infoName = candidate + ".trashinfo";
        FileDescriptor fd = records.OpenFile(infoName, O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (!fd) {
            if (errno == EEXIST) {
                continue;
            }
            return {};
        }
        if (NameTakenIn(files, candidate)) {
            fd.reset();
            records.Remove(infoName);
            continue;
        }
        // A file in the trash without its record could never be restored: the record first, whole.
        if (!WriteAll(fd.get(), record) || ::fsync(fd.get()) != 0 || ::close(fd.release()) != 0 ||
            MoveInto(source, files, candidate) != 0) {
            records.Remove(infoName);
            return {};
        }
        records.Sync();
        made.Keep();
        return files.Path() / candidate;
    }
    return {};
}

std::vector<std::filesystem::path> RemoveOrphanTrashRecords(const std::filesystem::path& folder) {
    std::vector<fs::path> removed;
    std::error_code error;
    const fs::path own = fs::absolute(folder, error).lexically_normal();
    const std::optional<dev_t> device = DeviceOfNearest(own);
    if (error || !device) {
        return removed;
    }
    MadeFolders none;
    none.Keep();
    const std::optional<TrashFolder> trash = TrashFor(own, *device, none, false, nullptr);
    if (!trash) {
        return removed;
    }
    const OwnFolder files = trash->folder.Sub("files", false);
    const OwnFolder records = trash->folder.Sub("info", false);
    for (const std::string& record : records.Names()) {
        const fs::path recordPath(record);
        if (recordPath.extension() != ".trashinfo" ||
            (files.Usable() && NameTakenIn(files, recordPath.stem().string()))) {
            continue;
        }
        const std::optional<fs::path> original = RecordedPath(records, record, trash->top);
        if (original && original->parent_path() == own && records.Remove(record) == 0) {
            removed.push_back(records.Path() / record);
        }
    }
    return removed;
}

} // namespace quarn
